#include "editor/app/command_line_parser.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zord {
namespace {

using Params = std::vector<std::string>;

CommandLineParser parserOf(Params params, std::string cwd = "/work/here") {
    return CommandLineParser([params] { return params; }, [cwd] { return cwd; });
}

struct CommandCase {
    Params params;
    CommandCode expected;
};

TEST(commandLineParser, CommandCodes) {
    const std::vector<CommandCase> cases = {
        {{}, CommandCode::Open},
        {{"pkg.gsr"}, CommandCode::Open},
        {{"o", "pkg.gsr"}, CommandCode::Open},
        {{"A", "pkg.gsr"}, CommandCode::Add},
        {{"e"}, CommandCode::ExtractHere},
        {{"N"}, CommandCode::New},
        {{"s"}, CommandCode::Options},
        {{"x", "pkg.gsr"}, CommandCode::ExtractTo},
        {{"?"}, CommandCode::Help},
        // The help switch wins wherever it stands.
        {{"X", "pkg.gsr", "-?"}, CommandCode::Help},
        {{"/?"}, CommandCode::Help},
        {{"A", "pkg.gsr", "\\?"}, CommandCode::Help},
        // A command word is one whole parameter, and a switch is no command word.
        {{"Add", "pkg.gsr"}, CommandCode::Open},
        {{"/N", "new.gsr"}, CommandCode::Open},
        {{"-A", "pkg.gsr"}, CommandCode::Open},
        {{"", "A"}, CommandCode::Open},
        {{"Q"}, CommandCode::Open},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parserOf(c.params).command(), c.expected) << ::testing::PrintToString(c.params);
    }
}

struct SwitchCase {
    Params params;
    CommandSwitch sw;
    bool present;
    std::string value;
};

TEST(commandLineParser, SwitchMatchingAndValues) {
    const std::vector<SwitchCase> cases = {
        {{"-proj"}, CommandSwitch::Project, true, ""},
        {{"/PROJ"}, CommandSwitch::Project, true, ""},
        {{"\\Proj"}, CommandSwitch::Project, true, ""},
        {{"/PROJECT"}, CommandSwitch::Project, true, "ECT"},
        {{"-projMy Game"}, CommandSwitch::Project, true, "My Game"},
        {{"-Pabc"}, CommandSwitch::Password, true, "abc"},
        {{"/p"}, CommandSwitch::Password, true, ""},
        // The longest name a switch matches is the one it carries: project and package switches never
        // answer for the password.
        {{"-PROJx", "-PACKy", "-Psecret"}, CommandSwitch::Password, true, "secret"},
        {{"-PROJx"}, CommandSwitch::Password, false, ""},
        {{"-packData"}, CommandSwitch::Password, false, ""},
        {{"-packData"}, CommandSwitch::Package, true, "Data"},
        // The first switch that carries the name gives the value.
        {{"-Pone", "-Ptwo"}, CommandSwitch::Password, true, "one"},
        // Quoted values lose their outer quotes; doubled quotes inside become one.
        {{"-pack\"My \"\"Pack\"\"\""}, CommandSwitch::Package, true, "My \"Pack\""},
        {{"-P\"\""}, CommandSwitch::Password, true, ""},
        {{"-P\""}, CommandSwitch::Password, true, "\""},
        {{"-P\"open"}, CommandSwitch::Password, true, "\"open"},
        {{"-@list.txt"}, CommandSwitch::List, true, "list.txt"},
        {{"/?"}, CommandSwitch::Help, true, ""},
        // Arguments, unknown switches and empty parameters carry nothing.
        {{"P", "Pabc", ""}, CommandSwitch::Password, false, ""},
        {{"-zzz", "/x"}, CommandSwitch::Password, false, ""},
        {{"-"}, CommandSwitch::Help, false, ""},
    };
    for (const auto& c : cases) {
        const auto parser = parserOf(c.params);
        const std::string where = ::testing::PrintToString(c.params) + " " + switchName(c.sw);
        EXPECT_EQ(parser.hasSwitch(c.sw), c.present) << where;
        EXPECT_EQ(parser.switchValue(c.sw), c.value) << where;
        EXPECT_EQ(parser.hasSwitchByName(switchName(c.sw)), c.present) << where;
        EXPECT_EQ(parser.switchValueByName(switchName(c.sw)), c.value) << where;
    }
}

TEST(commandLineParser, QueriesByOtherNamesFollowTheSameRule) {
    const auto parser = parserOf({"-Verbose", "-PROJECT"});
    EXPECT_TRUE(parser.hasSwitchByName("verb"));
    EXPECT_EQ(parser.switchValueByName("VERB"), "ose");
    // "PRO" is a prefix of the longer vocabulary name PROJ that the switch carries.
    EXPECT_FALSE(parser.hasSwitchByName("PRO"));
    EXPECT_FALSE(parser.hasSwitchByName(""));
}

#ifndef _WIN32
TEST(commandLineParser, AbsolutePathsAreArgumentsNotSwitches) {
    const test::TempFolder tmp;
    const std::string newPackage = tmp.str() + "/new.gsr";  // does not exist yet, its folder does
    // A "/" parameter is a path when it exists or its folder part exists; otherwise it is a switch, even with
    // a second "/" in its value.
    struct Case {
        std::string parameter;
        bool isPath;
    } cases[] = {
        {tmp.str(), true},          {newPackage, true},        {"/tmp", true}, {"/Pmy/pass", false},
        {"/@/tmp/list.txt", false}, {"/tmpzz-nowhere", false}, {"/P", false},  {"/pkg.gsr", false},
    };
    for (const Case& c : cases) {
        const auto parser = parserOf({c.parameter});
        EXPECT_EQ(parser.hasSwitchByName(c.parameter.substr(1, 1)), !c.isPath) << c.parameter;
    }
    EXPECT_EQ(parserOf({"/Pmy/pass"}).switchValue(CommandSwitch::Password), "my/pass");
    EXPECT_EQ(parserOf({"/@/tmp/list.txt"}).switchValue(CommandSwitch::List), "/tmp/list.txt");
    EXPECT_EQ(parserOf({newPackage}).packageArgument(), newPackage);
    std::vector<std::string> files;
    parserOf({"A", "/x/p.gsr", tmp.str()}, "/cwd").collectFiles(&files);
    EXPECT_EQ(files, (std::vector<std::string>{tmp.str() + "/*.*"}));
}
#endif

TEST(commandLineParser, ValueIsCutAt260CharactersBeforeUnquoting) {
    const std::string longText(300, 'k');
    EXPECT_EQ(parserOf({"-P" + longText}).switchValue(CommandSwitch::Password), std::string(260, 'k'));
    // The closing quote falls beyond the cut, so the text stays as it is.
    const std::string quoted = "\"" + std::string(300, 'q') + "\"";
    const std::string value = parserOf({"-P" + quoted}).switchValue(CommandSwitch::Password);
    EXPECT_EQ(value, quoted.substr(0, 260));
    // A quoted value that fits is unquoted after the cut.
    const std::string fits = "\"" + std::string(258, 'f') + "\"";
    EXPECT_EQ(parserOf({"-P" + fits}).switchValue(CommandSwitch::Password), std::string(258, 'f'));
}

TEST(commandLineParser, packageArgument) {
    const struct {
        Params params;
        std::string expected;
    } cases[] = {
        {{"O", "pkg.gsr"}, "/work/here/pkg.gsr"},
        {{"pkg.GSR"}, "/work/here/pkg.GSR"},
        {{"A", "dir/p.gsr", "q.gsr"}, "dir/p.gsr"},
        {{"A", "/tmp/p.gsr"}, "/tmp/p.gsr"},  // its folder exists; "/abs/p.gsr" would be a switch
        {{"-Pa.gsr", "readme.txt"}, ""},
        {{"A", "pkg.gsr.txt", "gsr"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parserOf(c.params).packageArgument(), c.expected) << ::testing::PrintToString(c.params);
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
    const Params params = {"A",          "pkg.gsr",  "readme.txt", "data", "sub/a.txt", "sub/deeper",
                           "second.GSR", "-Psecret", "-PROJ",      "",     "Z",         cwd.str() + "/data/"};
    std::vector<std::string> files = {"stale"};
    parserOf(params, cwd.str()).collectFiles(&files);
    const std::vector<std::string> expected = {
        at("readme.txt"),  // no folder part: the current folder goes in front, whether or not it exists
        at("data/*.*"),    // an existing folder is expanded
        "sub/a.txt",       // a relative folder part stays relative
        "sub/deeper/*.*",  // ... and is expanded when it names an existing folder
        at("second.GSR"),  // only the first package argument is the package
        at("data/*.*"),    // a trailing separator is not doubled
    };
    EXPECT_EQ(files, expected);
}

TEST_F(CollectFilesTest, ListFileEntriesFollowTheArguments) {
    cwd.mkdir("data");
    cwd.write("lists/files.txt", "\xEF\xBB\xBFone.txt\r\n\r\ndata\r\n/abs/x.gsr\r\n   \r\nZ\nsub/b.txt");
    std::vector<std::string> files;
    parserOf({"A", "pkg.gsr", "extra.txt", "-@lists/files.txt"}, cwd.str()).collectFiles(&files);
    const std::vector<std::string> expected = {
        at("extra.txt"), at("one.txt"), at("data/*.*"),
        "/abs/x.gsr",  // list lines are not checked for the package suffix
        at("Z"),       // nor for one-character length
        "sub/b.txt",
    };
    EXPECT_EQ(files, expected);
}

TEST_F(CollectFilesTest, UnusableListFileAddsNothing) {
    cwd.mkdir("folder");
    for (const std::string listSwitch : {"-@missing.txt", "-@folder", "-@"}) {
        std::vector<std::string> files = {"stale"};
        parserOf({"A", "pkg.gsr", listSwitch}, cwd.str()).collectFiles(&files);
        EXPECT_TRUE(files.empty()) << listSwitch;
    }
}

TEST(CmdLineParserGlobal, ExistsOnlyWithParameters) {
    const char* none[] = {"zord"};
    setProcessParameters(1, none);
    EXPECT_EQ(commandLineParser(), nullptr);
    EXPECT_FALSE(commandLineParserExists());

    const char* some[] = {"zord", "X", "pkg.gsr"};
    setProcessParameters(3, some);
    CommandLineParser* parser = commandLineParser();
    ASSERT_NE(parser, nullptr);
    EXPECT_TRUE(commandLineParserExists());
    EXPECT_EQ(commandLineParser(), parser);
    EXPECT_EQ(parser->command(), CommandCode::ExtractTo);

    // The parser reads the parameters afresh on every query.
    const char* changed[] = {"zord", "S"};
    setProcessParameters(2, changed);
    EXPECT_EQ(parser->command(), CommandCode::Options);

    destroyCommandLineParser();
    EXPECT_FALSE(commandLineParserExists());
    setProcessParameters(1, none);
    EXPECT_EQ(commandLineParser(), nullptr);
}

}  // namespace
}  // namespace zord
