// qxhost end to end: scripts on real packages with their exact output, interoperability with Info-ZIP in
// both directions, the auto-load options and the host's own errors.
#include "fixtures.h"

#include "package/scramble.h"

#include <gtest/gtest.h>

namespace qxtest {
namespace {

// The engine prints this before the first script line runs, so each full output compared below
// begins with it.
const std::string kStartup = "\n== QX engine v1.3\n==  Support for custom resources engaged.\n";

// These tests run the real qxhost program as a child process inside a temporary directory. Package
// names in the scripts can therefore be relative, and what is checked is output, exit status and
// the files left behind.
class Qxhost : public ::testing::Test {
protected:
    // The settings file is written anew for each test, and its path reaches the child through the
    // environment map.
    void SetUp() override { env["QX_INSTALL_SETTINGS"] = writeInstallSettings(dir.path()).string(); }

    // Runs qxhost under a time limit: a call that never returns ends the run with status 124.
    ProcessResult host(std::vector<std::string> arguments, const std::string& script) {
        // The wrapper goes in front of the options and the "-" behind them, which makes qxhost
        // read the script from standard input. With the options --var A=1 the child runs as
        // timeout 20 qxhost --var A=1 -. In time, timeout passes on qxhost's own exit status, so
        // tests can check it directly.
        arguments.insert(arguments.begin(), {"/usr/bin/timeout", "20", (binDir() / "qxhost").string()});
        arguments.push_back("-");
        return runProcess(arguments, dir.path(), env, script);
    }
    std::string sha256sum(const fs::path& file) {
        const ProcessResult result = runProcess({"/usr/bin/sha256sum", file.string()}, dir.path());
        // The tool prints the digest first and the file name after it; 256 bits make 64
        // hexadecimal digits.
        return result.out.substr(0, 64);
    }

    TempDir dir;
    std::map<std::string, std::string> env;
};

TEST_F(Qxhost, ScriptOutputIsTheDiagTextWithOneCodeLinePerCall) {
    writePackage(dir / "pack.gsr", {{"readme.txt", "hello\n", true, true}, {"gfx/logo.png", sampleData(700, 1), false}},
                 "s3cret");
    // A plain copy of the entry's bytes lets an independent tool compute the digest that dump must
    // print.
    writeFile(dir / "logo.ref", sampleData(700, 1));
    fs::create_directory(dir / "out");
    const ProcessResult result = host({}, R"(# a comment, then a blank line

QX_open_ "pack.gsr" "s3cret"
QX_getflist_ "pack.gsr" list 3
QX_itemexists_ "pack.gsr" "logo.png"
QX_addall_ "pack.gsr"
files
dump LOGO.PNG
dump missing.txt
QX_extractone_ "pack.gsr" "out" "GFX/logo.png"
QX_addn_ "pack.gsr" -1
attach
QX_close_ "pack.gsr"
files
QX_busy_
)");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Some results are easy to misread. The list has three slots for two entries, so slot 2 stays
    // empty. The lookup of logo.png fails because its stored name includes gfx/. The files command
    // shows logo.png first although it was loaded second, and after the close it prints nothing,
    // so just the code of QX_busy_ follows.
    const std::string expected =
        kStartup +
        "\nQX Engine: QX_open_ pack.gsr\n= 0\n"
        "\nQX Engine: QX_getflist_ pack.gsr\n= 0\n[0] readme.txt\n[1] logo.png\n[2] \n"
        "\nQX Engine: QX_itemexists_ pack.gsr\nQX Engine: QX_itemexists_ logo.png was not found in the pack.gsr\n= "
        "-100\n"
        "\nQX Engine: QX_addall_ pack.gsr\nQX Engine: + readme.txt\nQX Engine: + logo.png\n= 0\n"
        "logo.png 700\nreadme.txt 6\n"
        "logo.png 700 " +
        sha256sum(dir / "logo.ref") +
        "\n"
        "missing.txt is not registered\n"
        "\nQX Engine: QX_extractone_ pack.gsr\nQX Engine: x out/logo.png\n= 0\n"
        "\nQX Engine: QX_addn_ pack.gsr\n= -102\n"
        "\nQX Engine:  Support for custom resources re-engaged.\n"
        "QX Engine: QX_close_ pack.gsr\nQX Engine: QX_delall_ pack.gsr\nQX Engine: - readme.txt\nQX Engine: - "
        "logo.png\n= 0\n"
        "= 0\n"
        " (QX engine unloaded)\n";
    EXPECT_EQ(result.out, expected);
    // The entry was asked for with its folder and in another letter case, but it is written under
    // its base name, directly in the target folder.
    EXPECT_EQ(readFile(dir / "out" / "logo.png"), sampleData(700, 1));
}

// A package password whose cipher bytes include characters a shell would interpret.
std::string passwordWithShellBytes() {
    // The search tries pw0, pw1 and so on, with no upper limit, and returns the first password
    // whose key keeps its length and contains one of the listed characters.
    for (int i = 0;; ++i) {
        const std::string candidate = "pw" + std::to_string(i);
        const std::string key = cipherKeyOf(candidate);
        if (key.size() == candidate.size() && key.find_first_of("$`\"'\\;|&*? ") != std::string::npos) return candidate;
    }
}

TEST_F(Qxhost, PackagesWrittenByInfoZipLoadAndExtract) {
    const std::string password = passwordWithShellBytes();
    writeFile(dir / "level.wmb", sampleData(50000, 2));
    writeFile(dir / "skin.png", sampleData(4000, 3));
    writeFile(dir / "note.txt", "");
    // Info-ZIP gets the derived key while the script below gives the package password, so loading
    // works just when the plug-in derives the same key. The -n option stores .png files without
    // compression, so one archive covers both compressed and stored entries; -j leaves out folder
    // names.
    const ProcessResult zip = runProcess({"/usr/bin/zip", "-q", "-9", "-j", "-n", ".png", "-P", cipherKeyOf(password),
                                          "info.gsr", "level.wmb", "skin.png", "note.txt"},
                                         dir.path());
    ASSERT_EQ(zip.exitCode, 0) << zip.err;
    fs::create_directory(dir / "out");
    const ProcessResult result = host({}, "QX_open_ \"info.gsr\" \"" + password +
                                              "\"\nQX_addall_ \"info.gsr\"\ndump level.wmb\ndump skin.png\n"
                                              "QX_extractall_ \"info.gsr\" \"out/\"\n");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("level.wmb 50000 " + sha256sum(dir / "level.wmb") + "\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("skin.png 4000 " + sha256sum(dir / "skin.png") + "\n"), std::string::npos) << result.out;
    // The empty entry has no bytes to compare, so its line and the zero code straight after it
    // show that the load got through the last entry.
    EXPECT_NE(result.out.find("\nQX Engine: + note.txt\n= 0\n"), std::string::npos) << result.out;
    EXPECT_EQ(readFile(dir / "out" / "level.wmb"), sampleData(50000, 2));
    // The stored ZIP time has two-second steps.
    const auto seconds = [](const fs::path& file) {
        return std::chrono::duration_cast<std::chrono::seconds>(fs::last_write_time(file).time_since_epoch()).count();
    };
    // The original time may have an odd second or a fraction, which the ZIP field cannot hold, so
    // a difference of up to two seconds is accepted.
    EXPECT_LE(std::abs(seconds(dir / "out" / "skin.png") - seconds(dir / "skin.png")), 2);
    // A file that was merely written would normally carry a fraction of a second. A whole second
    // shows that the time was set from the entry.
    EXPECT_EQ(fs::last_write_time(dir / "out" / "skin.png").time_since_epoch() % std::chrono::seconds(1),
              std::chrono::seconds(0));
}

std::string fromHex(const std::string& hex) {
    std::string bytes;
    // Two digits make one byte, so "7077" becomes "pw". A single digit left at the end is ignored,
    // and a pair that does not start with a number makes std::stoi throw, which fails the test.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

TEST_F(Qxhost, CipherPasswordOpensPackagesInInfoZipUnzip) {
    writePackage(dir / "pack.gsr", {{"a/data.bin", sampleData(30000, 4)}, {"b.txt", "bee", false}}, "s3cret");
    const ProcessResult cipher =
        runProcess({(binDir() / "qxhost").string(), "--cipher-password", "  s3cret "}, dir.path());
    ASSERT_EQ(cipher.exitCode, 0);
    ASSERT_EQ(cipher.out.back(), '\n');
    // The program prints the key as hexadecimal digits and a line break, which is cut off before
    // decoding.
    const std::string key = fromHex(cipher.out.substr(0, cipher.out.size() - 1));
    EXPECT_EQ(key, cipherKeyOf("s3cret")) << "blanks around a package password are not part of it";
    // With -p, unzip writes the contents of both entries to standard output, one after the other
    // and without names, so the expected text is simply their concatenation.
    const ProcessResult unzip =
        runProcess({"/usr/bin/unzip", "-p", "-P", key, "pack.gsr", "a/data.bin", "b.txt"}, dir.path());
    EXPECT_EQ(unzip.exitCode, 0) << unzip.err;
    EXPECT_EQ(unzip.out, sampleData(30000, 4) + "bee");

    // A password of blanks is empty once trimmed. It is refused with status 2 and no key, and the
    // error text must not reveal the default password.
    const ProcessResult empty = runProcess({(binDir() / "qxhost").string(), "--cipher-password", " "}, dir.path(), env);
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err.find(kDefaultPassword), std::string::npos);
}

TEST_F(Qxhost, AutoLoadFollowsTheScriptObjectsGivenOnTheCommandLine) {
    writePackage(dir / "start.gsr", {{"boot.wdl", "boot"}}, "fn");
    // The package was written with the password "fn", and two candidates are offered. The load
    // succeeds, so the text from --passfunc takes precedence over QX_CustomPassword_str.
    const ProcessResult result = host({"--var", "QX_AutoLoadPackage=1", "--str", "QX_FileName_str=start.gsr", "--str",
                                       "QX_CustomPassword_str=not-this", "--passfunc", "fn"},
                                      "files\n");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The script opens nothing, yet boot.wdl is registered by the time its first command runs.
    EXPECT_EQ(
        result.out,
        kStartup +
            "\nQX Engine: Resource file is start.gsr\nQX Engine: + boot.wdl\nboot.wdl 4\n (QX engine unloaded)\n");
}

// A level of repeated rows: large once decoded, a few KiB packed.
std::string repeatedRows(std::size_t size) {
    std::string rows;
    // Room for one row more than asked avoids growing the string at the end. The loop can
    // overshoot by up to eight bytes, which the resize below cuts off: 15 MiB is 15728640 bytes,
    // 1747627 rows make 15728643, and three bytes go.
    rows.reserve(size + 9);
    while (rows.size() < size) rows += "row 0000\n";
    rows.resize(size);
    return rows;
}

// The walks over every entry decode entries ahead on worker threads within fixed amounts of memory; a first
// entry larger than half of them once decoded but small packed once left the first batch unsubmitted and the
// call waiting for ever. Every way a script loads or extracts every entry returns, with the right bytes,
// whatever the large entry's place and size around those amounts.
TEST_F(Qxhost, LargeEntriesSmallWhenPackedLoadAndExtractInEveryWalk) {
    // QX_add_ with an absent list loads every entry, like QX_addall_, so it belongs with the
    // walks.
    const std::string calls[] = {"QX_addall_ \"p.gsr\"", "QX_add_ \"p.gsr\" -", "QX_extractall_ \"p.gsr\" \"out\""};
    // The sizes lie just below and above 16 MiB and just above 32 MiB.
    for (const std::size_t mib : {15u, 17u, 33u}) {
        for (const bool largeFirst : {true, false}) {
            const std::string level = repeatedRows(mib << 20);
            std::vector<Entry> entries = {{"level.dat", level}, {"r.txt", "hi\n"}};
            if (!largeFirst) std::swap(entries[0], entries[1]);
            writePackage(dir / "p.gsr", entries, "pw");
            writeFile(dir / "level.ref", level);
            const std::string levelDump =
                "level.dat " + std::to_string(level.size()) + " " + sha256sum(dir / "level.ref");
            SCOPED_TRACE(std::to_string(mib) + " MiB, " + (largeFirst ? "first" : "second"));
            for (const std::string& call : calls) {
                // The folder is emptied before each call, so a level.dat from an earlier round
                // cannot pass for this one's result.
                fs::remove_all(dir / "out");
                fs::create_directory(dir / "out");
                const ProcessResult result = host({}, "QX_open_ \"p.gsr\" \"pw\"\n" + call + "\ndump level.dat\n");
                // A call that hangs is caught here, since the time limit turns it into a status
                // other than zero.
                ASSERT_EQ(result.exitCode, 0) << call << ": " << result.err;
                EXPECT_NE(result.out.find("\n= 0\n"), std::string::npos) << result.out;
                EXPECT_EQ(result.out.find("corrupted"), std::string::npos) << result.out;
                // Extracting registers nothing with the engine, so its result is compared on disk.
                // The loading calls leave no file, so for them the size and digest printed by dump
                // are compared.
                if (call.find("extract") != std::string::npos) {
                    EXPECT_EQ(readFile(dir / "out" / "level.dat"), level) << call;
                } else {
                    EXPECT_NE(result.out.find(levelDump), std::string::npos) << call << ": " << result.out;
                }
            }
            // The automatic load is one more walk over every entry, started by options instead of
            // a script call. No --passfunc is given here, so QX_CustomPassword_str supplies the
            // password.
            const ProcessResult autoLoad = host({"--var", "QX_AutoLoadPackage=1", "--str", "QX_FileName_str=p.gsr",
                                                 "--str", "QX_CustomPassword_str=pw"},
                                                "dump level.dat\n");
            ASSERT_EQ(autoLoad.exitCode, 0) << autoLoad.err;
            EXPECT_NE(autoLoad.out.find(levelDump), std::string::npos) << autoLoad.out;
        }
    }
}

TEST_F(Qxhost, ScriptAndCommandLineErrorsStopTheHost) {
    struct Case {
        std::vector<std::string> options;
        std::string script;
        int exitCode;
        std::string message;
    };
    // Mistakes in the script or the options end with status 2, while a plug-in that cannot be
    // loaded gives 1. In the first row the bad name stands on the second line, which the message
    // must say. The number 2097152 is one above the largest value a var takes.
    const std::vector<Case> cases = {
        {{}, "QX_busy_\nQX_nosuch_ \"x\"\n", 2, "line 2: unknown function or command: QX_nosuch_"},
        {{}, "QX_addn_ \"p.gsr\" \"0\"\n", 2, "line 1: QX_addn_ takes (SV)"},
        {{}, "QX_open_ \"p.gsr\"\n", 2, "line 1: QX_open_ takes (SS)"},
        {{}, "QX_open_ \"unterminated\n", 2, "line 1: unterminated string"},
        {{}, "QX_addn_ \"p.gsr\" 2097152\n", 2, "line 1: number out of the var range"},
        {{"--plugin", "/nonexistent/libqxpack.so"}, "", 1, "/nonexistent/libqxpack.so"},
        {{"--var", "QX_AutoLoadPackage"}, "", 2, "--var needs NAME=VALUE"},
    };
    for (const Case& c : cases) {
        const ProcessResult result = host(c.options, c.script);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.script;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    const ProcessResult partial = host({}, "QX_busy_\nbogus\nQX_busy_\n");
    // The first call has run and printed its code, the bad line stops the script, and the engine
    // is still unloaded in the usual way.
    EXPECT_EQ(partial.out, kStartup + "= 0\n (QX engine unloaded)\n") << "nothing after the bad line runs";
}

TEST_F(Qxhost, QuotedArgumentsTakeCEscapes) {
    writePackage(dir / "odd name.gsr", {{"tab\tname.txt", "t"}}, "p\"w");
    const ProcessResult result =
        host({},
             "QX_open_ \"odd name.gsr\" \"p\\\"w\"\nQX_addone_ \"odd name.gsr\" \"tab\\x09name.txt\"\n"
             "QX_getflist_ \"odd name.gsr\" [ - ]\nfiles\n");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The file is registered under its name; the diagnostic line shows the tab escaped.
    EXPECT_NE(result.out.find("\nQX Engine: + tab\\tname.txt\n= 0\n"), std::string::npos) << result.out;
    // The files command prints the name with a real tab, so the escape in the diagnostic line is a
    // matter of display and not of the registered name.
    EXPECT_NE(result.out.find("\ntab\tname.txt 1\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\nQX Engine: QX_getflist_ odd name.gsr\n= 0\n"), std::string::npos) << result.out;
}

TEST_F(Qxhost, QuotedStringsTakeEveryCEscape) {
    // dump prints a name that is not registered as it was read. An octal escape takes up to three digits and
    // keeps the low byte (\777), a hexadecimal one up to two.
    const ProcessResult result =
        host({}, R"(dump "n\n t\t r\r a\a b\b f\f v\v \\ \" \' \? \101\1012\608\1\777 \x41\x4a\x4Bc\x414\x7")"
                 "\n");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // \101 is 65, the letter A, and \1012 is the same letter followed by the digit 2, since three
    // digits are the limit. \608 stops before the 8, which is not octal, and gives the characters
    // 0 and 8. \777 is 511, of which the low byte 255 remains.
    const std::string octal = std::string("A") + "A2" + "08" + "\x01" + "\xff";
    // After two digits the rest is plain text: \x4Bc gives K and c, and \x414 gives A and 4. A
    // single digit is enough, so \x7 gives the byte 7.
    const std::string hex = std::string("AJ") + "Kc" + "A4" + "\x07";
    EXPECT_EQ(result.out, kStartup + "n\n t\t r\r a\a b\b f\f v\v \\ \" ' ? " + octal + " " + hex +
                              " is not registered\n (QX engine unloaded)\n");
}

TEST_F(Qxhost, ScriptLinesThatCannotBeReadStopTheHostBeforeTheCall) {
    // Each pair holds one script line and the exact message that it must produce, without the
    // program name and line number that the loop adds.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(dump "\q")", "unknown escape \\q"},
        {R"(dump "\8")", "unknown escape \\8"},
        {R"(dump "\xg")", "\\x needs hexadecimal digits"},
        {R"(dump "ends in a backslash\)", "unterminated string"},
        {"dump", "dump needs a file name"},
        {R"(dump "")", "dump needs a file name"},
        {R"(QX_getflist_ "p.gsr" [ "a" -x ])", "a text object holds only \"strings\" and -"},
        {R"(QX_getflist_ "p.gsr" [ "a" - )", "missing ]"},
        {R"(QX_getflist_ "p.gsr" list)", "list needs a count from 0 to 1000000"},
        {R"(QX_getflist_ "p.gsr" list 1000001)", "list needs a count from 0 to 1000000"},
        {R"(QX_addn_ "p.gsr" -2097153)", "number out of the var range: -2097153"},
        {R"(QX_addn_ "p.gsr" ])", "unexpected argument: ]"},
        {R"(QX_addn_ "p.gsr" 12x)", "unexpected argument: 12x"},
        {R"(QX_busy_ -)", "QX_busy_ takes (): S a \"string\" or -, T a [text], list N or -, V a number"},
    };
    for (const auto& [line, message] : cases) {
        // A good call stands before each bad line. Its single "= 0" shows that the script was
        // running, and that no code line follows shows that the bad line never became a call.
        const ProcessResult result = host({}, "QX_busy_\n" + line + "\n");
        EXPECT_EQ(result.exitCode, 2) << line;
        EXPECT_EQ(result.err, "qxhost: line 2: " + message + "\n") << line;
        EXPECT_EQ(result.out, kStartup + "= 0\n (QX engine unloaded)\n") << line;
    }
    // The edges of what is accepted.
    const ProcessResult edges = host({}, R"(QX_getflist_ - list 0
QX_getflist_ - [ "a" -]
QX_addn_ - -2097152
QX_addn_ - 2097151
)");
    EXPECT_EQ(edges.exitCode, 0) << edges.err;
}

TEST_F(Qxhost, CommandLineOptionsAreCheckedBeforeThePluginLoads) {
    const std::string qxhost = (binDir() / "qxhost").string();
    // Unlike host(), this adds neither the time limit nor the final "-", so the program sees
    // exactly the arguments of the case.
    const auto run = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), qxhost);
        return runProcess(arguments, dir.path(), env);
    };
    // The unknown option after --help is not reported: help is answered as soon as it is met. Its
    // output also serves as the expected usage text in the cases below.
    const ProcessResult help = run({"--help", "--bogus"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: qxhost [--plugin PATH]", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");

    struct Case {
        std::vector<std::string> arguments;
        std::string problem;
    };
    // A name is required before the equals sign, so "=1" is refused. Numbers are refused one step
    // outside either end of the range, or with anything left over after the digits. Just one
    // script is taken, and "-" counts as one.
    const std::vector<Case> cases = {
        {{"--plugin"}, "--plugin needs a path"},
        {{"--str", "QX_FileName_str"}, "--str needs NAME=VALUE"},
        {{"--var", "=1"}, "--var needs NAME=VALUE"},
        {{"--var", "QX_AutoLoadPackage=2097152"},
         "--var needs an integer in the var range: QX_AutoLoadPackage=2097152"},
        {{"--var", "QX_AutoLoadPackage=-2097153"},
         "--var needs an integer in the var range: QX_AutoLoadPackage=-2097153"},
        {{"--var", "QX_AutoLoadPackage=1x"}, "--var needs an integer in the var range: QX_AutoLoadPackage=1x"},
        {{"--passfunc"}, "--passfunc needs a text"},
        {{"--cipher-password"}, "--cipher-password needs a password"},
        {{"one.qxs", "two.qxs"}, "unexpected argument two.qxs"},
        {{"-", "one.qxs"}, "unexpected argument one.qxs"},
        {{"--bogus"}, "unexpected argument --bogus"},
    };
    for (const Case& c : cases) {
        const ProcessResult result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.problem;
        // The usage text follows the problem on the error stream, and the comparison covers the
        // whole stream, so nothing else may be printed there.
        EXPECT_EQ(result.err, "qxhost: " + c.problem + "\n" + help.out);
        // Without even the startup text, it is clear that the engine was not started.
        EXPECT_EQ(result.out, "");
    }
    // Both the plug-in and the script are missing, so the message tells which is tried first. The
    // status is 2, not the 1 of a failed plug-in load, and no usage text follows.
    const ProcessResult missing = run({"--plugin", "/nonexistent/libqxpack.so", "missing.qxs"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "qxhost: cannot read missing.qxs\n") << "the script is opened before the plug-in loads";
    const ProcessResult edges =
        host({"--var", "LOW=-2097152", "--var", "HIGH=2097151", "--str", "EMPTY=", "--passfunc", ""}, "QX_busy_\n");
    EXPECT_EQ(edges.exitCode, 0) << edges.err;
    EXPECT_EQ(edges.out, kStartup + "= 0\n (QX engine unloaded)\n");
}

}  // namespace
}  // namespace qxtest
