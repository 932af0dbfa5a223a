#include "editor/app/cmdline_parser.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zord {
namespace {

using Params = std::vector<std::string>;

TCmdLineParser parserOf(Params params, std::string cwd = "/work/here") {
    return TCmdLineParser([params] { return params; }, [cwd] { return cwd; });
}

struct CommandCase {
    Params params;
    TCmdCommand expected;
};

TEST(CmdLineParser, CommandCodes) {
    const std::vector<CommandCase> cases = {
        {{}, ccOpen},
        {{"pkg.gsr"}, ccOpen},
        {{"o", "pkg.gsr"}, ccOpen},
        {{"A", "pkg.gsr"}, ccAdd},
        {{"e"}, ccExtractHere},
        {{"N"}, ccNew},
        {{"s"}, ccOptions},
        {{"x", "pkg.gsr"}, ccExtractTo},
        {{"?"}, ccHelp},
        // The help switch wins wherever it stands.
        {{"X", "pkg.gsr", "-?"}, ccHelp},
        {{"/?"}, ccHelp},
        {{"A", "pkg.gsr", "\\?"}, ccHelp},
        // A command word is one whole parameter, and a switch is no command word.
        {{"Add", "pkg.gsr"}, ccOpen},
        {{"/N", "new.gsr"}, ccOpen},
        {{"-A", "pkg.gsr"}, ccOpen},
        {{"", "A"}, ccOpen},
        {{"Q"}, ccOpen},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parserOf(c.params).Command(), c.expected) << ::testing::PrintToString(c.params);
    }
}

struct SwitchCase {
    Params params;
    TCmdSwitch sw;
    bool present;
    std::string value;
};

TEST(CmdLineParser, SwitchMatchingAndValues) {
    const std::vector<SwitchCase> cases = {
        {{"-proj"}, TCmdSwitch::csProject, true, ""},
        {{"/PROJ"}, TCmdSwitch::csProject, true, ""},
        {{"\\Proj"}, TCmdSwitch::csProject, true, ""},
        {{"/PROJECT"}, TCmdSwitch::csProject, true, "ECT"},
        {{"-projMy Game"}, TCmdSwitch::csProject, true, "My Game"},
        {{"-Pabc"}, TCmdSwitch::csPassword, true, "abc"},
        {{"/p"}, TCmdSwitch::csPassword, true, ""},
        // The longest name a switch matches is the one it carries: project and package switches never
        // answer for the password.
        {{"-PROJx", "-PACKy", "-Psecret"}, TCmdSwitch::csPassword, true, "secret"},
        {{"-PROJx"}, TCmdSwitch::csPassword, false, ""},
        {{"-packData"}, TCmdSwitch::csPassword, false, ""},
        {{"-packData"}, TCmdSwitch::csPackage, true, "Data"},
        // The first switch that carries the name gives the value.
        {{"-Pone", "-Ptwo"}, TCmdSwitch::csPassword, true, "one"},
        // Quoted values lose their outer quotes; doubled quotes inside become one.
        {{"-pack\"My \"\"Pack\"\"\""}, TCmdSwitch::csPackage, true, "My \"Pack\""},
        {{"-P\"\""}, TCmdSwitch::csPassword, true, ""},
        {{"-P\""}, TCmdSwitch::csPassword, true, "\""},
        {{"-P\"open"}, TCmdSwitch::csPassword, true, "\"open"},
        {{"-@list.txt"}, TCmdSwitch::csList, true, "list.txt"},
        {{"/?"}, TCmdSwitch::csHelp, true, ""},
        // Arguments, unknown switches and empty parameters carry nothing.
        {{"P", "Pabc", ""}, TCmdSwitch::csPassword, false, ""},
        {{"-zzz", "/x"}, TCmdSwitch::csPassword, false, ""},
        {{"-"}, TCmdSwitch::csHelp, false, ""},
    };
    for (const auto& c : cases) {
        const auto parser = parserOf(c.params);
        const std::string where = ::testing::PrintToString(c.params) + " " + switchName(c.sw);
        EXPECT_EQ(parser.HasSwitch(c.sw), c.present) << where;
        EXPECT_EQ(parser.SwitchValue(c.sw), c.value) << where;
        EXPECT_EQ(parser.HasSwitchByName(switchName(c.sw)), c.present) << where;
        EXPECT_EQ(parser.SwitchValueByName(switchName(c.sw)), c.value) << where;
    }
}

TEST(CmdLineParser, QueriesByOtherNamesFollowTheSameRule) {
    const auto parser = parserOf({"-Verbose", "-PROJECT"});
    EXPECT_TRUE(parser.HasSwitchByName("verb"));
    EXPECT_EQ(parser.SwitchValueByName("VERB"), "ose");
    // "PRO" is a prefix of the longer vocabulary name PROJ that the switch carries.
    EXPECT_FALSE(parser.HasSwitchByName("PRO"));
    EXPECT_FALSE(parser.HasSwitchByName(""));
}

#ifndef _WIN32
TEST(CmdLineParser, AbsolutePathsAreArgumentsNotSwitches) {
    const test::TempFolder tmp;
    const auto parser = parserOf({"/Pa/b", tmp.str(), "/P", "/pkg.gsr"});
    // "/Pa/b" holds a second slash and the temp folder exists: both are paths.
    EXPECT_EQ(parser.SwitchValue(TCmdSwitch::csPassword), "");
    EXPECT_TRUE(parser.HasSwitch(TCmdSwitch::csPassword));
    // An existing entry right under the root is a path; a name that exists nowhere is a switch.
    EXPECT_FALSE(parserOf({"/tmp"}).HasSwitchByName("tmp"));
    EXPECT_TRUE(parserOf({"/tmpzz-nowhere"}).HasSwitchByName("tmp"));
    // A lone "/name" that exists nowhere is a switch, so it is no package.
    EXPECT_EQ(parser.PackageArgument(), "");
    std::vector<std::string> files;
    parserOf({"A", "/x/p.gsr", tmp.str()}, "/cwd").CollectFiles(&files);
    EXPECT_EQ(files, (std::vector<std::string>{tmp.str() + "/*.*"}));
}
#endif

TEST(CmdLineParser, ValueIsCutAt260CharactersBeforeUnquoting) {
    const std::string longText(300, 'k');
    EXPECT_EQ(parserOf({"-P" + longText}).SwitchValue(TCmdSwitch::csPassword), std::string(260, 'k'));
    // The closing quote falls beyond the cut, so the text stays as it is.
    const std::string quoted = "\"" + std::string(300, 'q') + "\"";
    const std::string value = parserOf({"-P" + quoted}).SwitchValue(TCmdSwitch::csPassword);
    EXPECT_EQ(value, quoted.substr(0, 260));
    // A quoted value that fits is unquoted after the cut.
    const std::string fits = "\"" + std::string(258, 'f') + "\"";
    EXPECT_EQ(parserOf({"-P" + fits}).SwitchValue(TCmdSwitch::csPassword), std::string(258, 'f'));
}

TEST(CmdLineParser, PackageArgument) {
    const struct {
        Params params;
        std::string expected;
    } cases[] = {
        {{"O", "pkg.gsr"}, "/work/here/pkg.gsr"},
        {{"pkg.GSR"}, "/work/here/pkg.GSR"},
        {{"A", "dir/p.gsr", "q.gsr"}, "dir/p.gsr"},
        {{"A", "/abs/p.gsr"}, "/abs/p.gsr"},
        {{"-Pa.gsr", "readme.txt"}, ""},
        {{"A", "pkg.gsr.txt", "gsr"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parserOf(c.params).PackageArgument(), c.expected) << ::testing::PrintToString(c.params);
    }
}

class CollectFilesTest : public ::testing::Test {
protected:
    test::TempFolder cwd;
    std::string at(const std::string& relative) const { return cwd.str() + "/" + relative; }
};

TEST_F(CollectFilesTest, ArgumentsAreQualifiedExpandedAndThePackageSkipped) {
    cwd.mkdir("data");
    cwd.mkdir("sub/deeper");
    const Params params = {"A",        "pkg.gsr",   "readme.txt", "data",  "sub/a.txt", "sub/deeper",
                           "second.GSR", "-Psecret", "-PROJ",     "",      "Z",         cwd.str() + "/data/"};
    std::vector<std::string> files = {"stale"};
    parserOf(params, cwd.str()).CollectFiles(&files);
    const std::vector<std::string> expected = {
        at("readme.txt"),     // no folder part: the current folder goes in front, whether or not it exists
        at("data/*.*"),       // an existing folder is expanded
        "sub/a.txt",          // a relative folder part stays relative
        "sub/deeper/*.*",     // ... and is expanded when it names an existing folder
        at("second.GSR"),     // only the first package argument is the package
        at("data/*.*"),       // a trailing separator is not doubled
    };
    EXPECT_EQ(files, expected);
}

TEST_F(CollectFilesTest, ListFileEntriesFollowTheArguments) {
    cwd.mkdir("data");
    cwd.write("lists/files.txt", "\xEF\xBB\xBFone.txt\r\n\r\ndata\r\n/abs/x.gsr\r\n   \r\nZ\nsub/b.txt");
    std::vector<std::string> files;
    parserOf({"A", "pkg.gsr", "extra.txt", "-@lists/files.txt"}, cwd.str()).CollectFiles(&files);
    const std::vector<std::string> expected = {
        at("extra.txt"), at("one.txt"), at("data/*.*"),
        "/abs/x.gsr",    // list lines are not checked for the package suffix
        at("Z"),         // nor for one-character length
        "sub/b.txt",
    };
    EXPECT_EQ(files, expected);
}

TEST_F(CollectFilesTest, UnusableListFileAddsNothing) {
    cwd.mkdir("folder");
    for (const std::string listSwitch : {"-@missing.txt", "-@folder", "-@"}) {
        std::vector<std::string> files = {"stale"};
        parserOf({"A", "pkg.gsr", listSwitch}, cwd.str()).CollectFiles(&files);
        EXPECT_TRUE(files.empty()) << listSwitch;
    }
}

TEST(CmdLineParserGlobal, ExistsOnlyWithParameters) {
    const char* none[] = {"zord"};
    setProcessParameters(1, none);
    EXPECT_EQ(CmdLineParser(), nullptr);
    EXPECT_FALSE(CmdLineParserExists());

    const char* some[] = {"zord", "X", "pkg.gsr"};
    setProcessParameters(3, some);
    TCmdLineParser* parser = CmdLineParser();
    ASSERT_NE(parser, nullptr);
    EXPECT_TRUE(CmdLineParserExists());
    EXPECT_EQ(CmdLineParser(), parser);
    EXPECT_EQ(parser->Command(), ccExtractTo);

    // The parser reads the parameters afresh on every query.
    const char* changed[] = {"zord", "S"};
    setProcessParameters(2, changed);
    EXPECT_EQ(parser->Command(), ccOptions);

    DestroyCmdLineParser();
    EXPECT_FALSE(CmdLineParserExists());
    setProcessParameters(1, none);
    EXPECT_EQ(CmdLineParser(), nullptr);
}

}  // namespace
}  // namespace zord
