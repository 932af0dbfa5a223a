// Start-up lines, script binding, the auto-load and its password order, and unload.
#include "plugin_harness.h"

namespace qxtest {
namespace {

// The newline comes first, so expected output is built by plain concatenation; only the error
// lines checked below also end in one.
const std::string kLine = "\nQX Engine: ";
const std::string kStartup = "\n== QX engine v1.3\n==  Support for custom resources engaged.\n";

class Lifecycle : public PluginTest {
protected:
    // The auto-load names its package without a folder, so the working directory has to be the one
    // the tests write resource.gsr into.
    void SetUp() override {
        PluginTest::SetUp();
        previous = fs::current_path();
        fs::current_path(dir.path());
    }
    // The old directory comes back last; left out, whatever runs next in this process would
    // resolve relative paths against this test's folder.
    void TearDown() override {
        PluginTest::TearDown();
        fs::current_path(previous);
    }
    void definePassFunction(const std::string& text) {
        // The text is captured by value because the engine calls the function after
        // definePassFunction has returned. Each call replaces the recorded arguments, so the
        // number of calls has to come from callCount.
        engine->defineFunction("QX_PassFunc", [this, text](var a, var b, var c, var d) {
            passFunctionArguments = {a, b, c, d};
            return reinterpret_cast<A6Word>(engine->newString(text));
        });
    }
    // Starts the plug-in with an auto-load of two entries during which raise() runs at the first "+ "
    // piece, and returns the output after that piece.
    std::string autoLoadRaising(const std::function<void()>& raise) {
        writePackage(dir / "resource.gsr", {{"a.txt", "alpha"}, {"b.txt", "beta"}}, kDefaultPassword);
        // A var keeps its whole part above ten low bits, so 1 << 10 is the value one.
        engine->defineVar("QX_AutoLoadPackage", 1 << 10);
        bool raised = false;
        onDiag = [&](const std::string& text) {
            if (text != "+ " || raised) return;
            // The flag is set before raise() because raise() throws and nothing after it in the
            // handler runs.
            raised = true;
            raise();
        };
        // The start still has to return 630: the exception must not escape from the auto-load into
        // the caller.
        EXPECT_EQ(module.start(engine->block()), 630);
        // The handler holds references to this function's locals and must be gone before they are.
        onDiag = nullptr;
        const std::string before =
            kStartup + kLine + "Resource file is resource.gsr" + kLine + "Empty password was given" + kLine + "+ ";
        const std::string all = take();
        EXPECT_EQ(all.substr(0, before.size()), before);
        // The min keeps substr from throwing when the output is shorter than the expected
        // beginning, which the check above has already reported.
        return all.substr(std::min(before.size(), all.size()));
    }
    fs::path previous;
    std::vector<var> passFunctionArguments;
};

TEST_F(Lifecycle, NotificationsPrintStartUpBindOnceAndUnload) {
    ASSERT_EQ(module.start(engine->block()), 630);
    EXPECT_EQ(take(), kStartup);
    EXPECT_EQ(engine->lookupCount("QX_AutoLoadPackage"), 1);
    EXPECT_EQ(engine->lookupCount("QX_FileName_str"), 0) << "looked up only when the switch is on";
    // Both names are looked up once although neither is defined and no auto-load runs, so these
    // two are bound at every start, unlike the file name.
    EXPECT_EQ(engine->lookupCount("QX_PassFunc"), 1);
    EXPECT_EQ(engine->lookupCount("QX_CustomPassword_str"), 1);
    module.threadAttach();
    module.threadAttach();
    // Each attach prints one line, and the text's own leading space follows the one that ends
    // kLine.
    EXPECT_EQ(take(), kLine + " Support for custom resources re-engaged." + kLine +
                          " Support for custom resources re-engaged.");
    EXPECT_EQ(engine->lookupCount("QX_AutoLoadPackage"), 1) << "nothing is bound again";
    module.stop();
    EXPECT_EQ(take(), " (QX engine unloaded)");
}

TEST_F(Lifecycle, AutoLoadIsOffWhenTheSwitchIsZeroOrMissing) {
    writePackage(dir / "resource.gsr", {{"a.txt", "a"}}, kDefaultPassword);
    engine->defineVar("QX_AutoLoadPackage", 0);
    // Package and file name are both in place, so the zero switch alone keeps the auto-load from
    // running.
    engine->defineString("QX_FileName_str", "resource.gsr");
    start();
    EXPECT_EQ(engine->lookupCount("QX_FileName_str"), 0);
    EXPECT_TRUE(engine->files().empty());
}

TEST_F(Lifecycle, AutoLoadOpensResourceGsrWhenNoNameIsGiven) {
    writePackage(dir / "resource.gsr", {{"a.txt", "alpha"}, {"f/b.txt", "beta"}}, "custom");
    for (const bool emptyName : {false, true}) {
        SCOPED_TRACE(emptyName);
        // The qualified calls give each round a fresh engine without touching the working
        // directory. Running Lifecycle::SetUp again here would overwrite previous with the test's
        // own folder.
        PluginTest::TearDown();
        PluginTest::SetUp();
        engine->defineVar("QX_AutoLoadPackage", 1 << 10);
        engine->defineString("QX_CustomPassword_str", "custom");
        // The first round leaves the name undefined and the second defines it as empty; both must
        // fall back to resource.gsr.
        if (emptyName) engine->defineString("QX_FileName_str", "");
        ASSERT_EQ(module.start(engine->block()), 630);
        EXPECT_EQ(take(), kStartup + kLine + "Resource file is resource.gsr" + kLine + "+ a.txt" + kLine + "+ b.txt");
        EXPECT_EQ(registered("b.txt"), "beta");
        // The different case must still find the package, and 2 is its number of entries.
        EXPECT_EQ(code(QX_EXPORT(QX_getfcount_)(S("RESOURCE.GSR"))), 2) << "the package is in the table";
    }
}

TEST_F(Lifecycle, PassFunctionRunsOnceAndOverridesEveryOpenPassword) {
    writePackage(dir / "levels.gsr", {{"l1.wmb", sampleData(3000, 1)}}, "fromfunc");
    writePackage(dir / "more.gsr", {{"l2.wmb", sampleData(3000, 2)}}, "fromfunc");
    engine->defineVar("QX_AutoLoadPackage", 1 << 10);
    engine->defineString("QX_FileName_str", "levels.gsr");
    engine->defineString("QX_CustomPassword_str", "ignored");
    definePassFunction("fromfunc");
    start();
    EXPECT_EQ(engine->callCount("QX_PassFunc"), 1);
    EXPECT_EQ(passFunctionArguments, (std::vector<var>{0, 0, 0, 0}));
    // With a pass function present, the custom password is not even looked up.
    EXPECT_EQ(engine->lookupCount("QX_CustomPassword_str"), 0);
    EXPECT_EQ(registered("l1.wmb"), sampleData(3000, 1));
    ASSERT_EQ(open(dir / "more.gsr", "the argument is ignored"), 0);
    // Opening succeeds under a wrong password too, so only loading the entry proves that the
    // function's result was used.
    EXPECT_EQ(addall(dir / "more.gsr"), 0);
    EXPECT_EQ(registered("l2.wmb"), sampleData(3000, 2));
    // The second open reuses the result obtained at start instead of calling the function again.
    EXPECT_EQ(engine->callCount("QX_PassFunc"), 1);
}

TEST_F(Lifecycle, EmptyPassFunctionResultMeansTheDefaultPasswordEverywhere) {
    writePackage(dir / "resource.gsr", {{"a.txt", "alpha"}}, kDefaultPassword);
    writePackage(dir / "more.gsr", {{"b.txt", "beta"}}, kDefaultPassword);
    engine->defineVar("QX_AutoLoadPackage", 1 << 10);
    // An empty result still counts as an answer: it displaces the argument given to the later
    // open, and the default password is used in its place.
    definePassFunction("");
    ASSERT_EQ(module.start(engine->block()), 630);
    EXPECT_EQ(take(), kStartup + kLine + "Resource file is resource.gsr" + kLine + "Empty password was given" + kLine +
                          "+ a.txt");
    ASSERT_EQ(open(dir / "more.gsr", "not used"), 0);
    EXPECT_EQ(take(), kLine + "QX_open_ " + (dir / "more.gsr").string() + kLine + "QX_open_ Empty password was given");
    EXPECT_EQ(addall(dir / "more.gsr"), 0);
    EXPECT_EQ(registered("b.txt"), "beta");
    // The messages may say that the password was empty, but must not print the default that
    // replaces it.
    EXPECT_EQ(out.find(kDefaultPassword), std::string::npos);
}

TEST_F(Lifecycle, CustomPasswordServesTheAutoLoadOnly) {
    writePackage(dir / "resource.gsr", {{"a.txt", "alpha"}}, "custom");
    writePackage(dir / "more.gsr", {{"b.txt", sampleData(2000, 3)}}, "custom");
    engine->defineVar("QX_AutoLoadPackage", 1 << 10);
    engine->defineString("QX_CustomPassword_str", "custom");
    start();
    EXPECT_EQ(registered("a.txt"), "alpha");
    ASSERT_EQ(open(dir / "more.gsr", nullptr), 0);
    // The wrong key does not show at open, which returned 0; it shows as a negative code once an
    // entry is read.
    EXPECT_LT(addall(dir / "more.gsr"), 0) << "QX_open_ without a password takes the default, not the custom one";
}

TEST_F(Lifecycle, AnAutoLoadPackageThatDoesNotOpenLeavesTheTableEmpty) {
    writeFile(dir / "resource.gsr", "garbage");
    engine->defineVar("QX_AutoLoadPackage", 1 << 10);
    ASSERT_EQ(module.start(engine->block()), 630);
    // The failed open takes the place of the password line, although no password was defined here.
    EXPECT_EQ(take(),
              kStartup + kLine + "Resource file is resource.gsr" + kLine + "bad file or file does not exists\n");
    EXPECT_EQ(code(QX_EXPORT(QX_getfcount_)(S("resource.gsr"))), -102);
}

TEST_F(Lifecycle, AutoLoadStopsAtTheFirstFailingEntryAndKeepsThePackageOpen) {
    writePackage(dir / "resource.gsr", {{"a.txt", "alpha"}, {"b.txt", sampleData(5000, 4)}, {"c.txt", "gamma"}},
                 kDefaultPassword);
    std::string bytes = readFile(dir / "resource.gsr");
    // The first match is the name in the local header, ahead of the central directory. Skipping
    // its 5 characters and 100 more bytes lands in the entry's data and leaves the headers intact.
    const std::size_t at = bytes.find("b.txt") + 5 + 100;
    for (std::size_t i = 0; i < 300; ++i) bytes[at + i] = static_cast<char>(i * 91);
    writeFile(dir / "resource.gsr", bytes);
    engine->defineVar("QX_AutoLoadPackage", 1 << 10);
    ASSERT_EQ(module.start(engine->block()), 630);
    EXPECT_EQ(take(), kStartup + kLine + "Resource file is resource.gsr" + kLine + "Empty password was given" + kLine +
                          "+ a.txt" + kLine + "b.txt is corrupted in resource.gsr\n");
    EXPECT_EQ(registered("a.txt"), "alpha");
    EXPECT_FALSE(engine->file("c.txt"));
    // The count is of entries in the package, not of loaded ones, so it stays 3 with only a.txt
    // registered.
    EXPECT_EQ(code(QX_EXPORT(QX_getfcount_)(S("resource.gsr"))), 3);
}

// An exception during the auto-load (here thrown by the engine's diag service at the first loaded entry)
// ends it and keeps the package it opened; running out of memory ends it silently, any other cause is
// reported on the auto-load's error line.
TEST_F(Lifecycle, AnExceptionEndsTheAutoLoadWithItsOwnCause) {
    // The throw comes at the "+ " piece, before the name is printed, so the error line follows the
    // mark directly and b.txt is not tried.
    EXPECT_EQ(autoLoadRaising([] { throw std::runtime_error("engine refused the name"); }),
              kLine + "engine refused the name\n");
    EXPECT_EQ(code(QX_EXPORT(QX_getfcount_)(S("resource.gsr"))), 2) << "the package stays open";
}

TEST_F(Lifecycle, RunningOutOfMemoryEndsTheAutoLoadSilently) {
    // Nothing follows the mark: no name, no error line and no second entry.
    EXPECT_EQ(autoLoadRaising([] { throw std::bad_alloc(); }), "");
    EXPECT_EQ(code(QX_EXPORT(QX_getfcount_)(S("resource.gsr"))), 2) << "the package stays open";
}

}  // namespace
}  // namespace qxtest
