// The package table, the call pattern and the query functions, driven in-process through the engine.
#include "plugin_harness.h"

namespace qxtest {
namespace {

// The prefix starts with the line break, so a line of output is normally left open until the next
// one begins. Expected texts are therefore built by plain joining. The refusal texts carry a "\n"
// of their own, so a line that follows one of them comes after an empty line.
const std::string kLine = "\nQX Engine: ";

// Every test here begins with a started engine and a written but unopened package. Its four
// entries, in stored order, have the base names readme.txt, ship.mdl, wall.png and empty.dat;
// ship.mdl and wall.png sit in the folders models and tex, which matters wherever a full stored
// name is needed.
class PackageCalls : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        start();
        package = writeGamePackage();
    }
    fs::path package;
};

TEST_F(PackageCalls, OpenKeepsTheFirstPasswordOfARecord) {
    EXPECT_EQ(open(package, "s3cret"), 0);
    // A second open of a recorded package succeeds without looking at the new password. The proof
    // comes below, where readme.txt still decodes to its right bytes.
    EXPECT_EQ(open(package, "wrong"), 0);
    EXPECT_EQ(take(), kLine + "QX_open_ " + package.string() + kLine + "QX_open_ " + package.string());
    EXPECT_EQ(addone(package, "readme.txt"), 0);
    EXPECT_EQ(registered("readme.txt"), sampleData(500, 1));
}

TEST_F(PackageCalls, NamesDifferingInLetterCaseNameOneRecord) {
    const fs::path upper = dir / "GAME.GSR";  // no such file: the record's own name opens the package
    ASSERT_EQ(open(package, "s3cret"), 0);
    // The path differs from the package's only in letter case, yet the open fails because the file
    // itself is looked for under the given spelling.
    EXPECT_EQ(open(upper, "other"), -103) << "a record is added only when its file opens";
    take();
    // The record is found whatever the letter case, and the line printed shows the record's
    // spelling, not the caller's.
    EXPECT_EQ(code(QX_EXPORT(QX_getfcount_)(S(upper.string()))), 4);
    EXPECT_EQ(take(), kLine + "QX_getfcount_ " + package.string());
}

TEST_F(PackageCalls, PackagesThatDoNotOpenAreRefusedAndNotRecorded) {
    writeFile(dir / "text.gsr", "not a zip archive at all");
    const std::string whole = readFile(package);
    // A ZIP archive keeps its directory at the end, so the first half has valid entry data but
    // nothing that lists it.
    writeFile(dir / "cut.gsr", whole.substr(0, whole.size() / 2));
    writeFile(dir / "empty.gsr", "");
    fs::create_directory(dir / "folder.gsr");
    for (const std::string name : {"missing.gsr", "text.gsr", "cut.gsr", "empty.gsr", "folder.gsr", ""}) {
        const std::string path = name.empty() ? "" : (dir / name).string();
        EXPECT_EQ(code(QX_EXPORT(QX_open_)(S(path), S("pw"))), -103) << name;
        EXPECT_EQ(take(), kLine + "QX_open_ " + path + kLine + "QX_open_ bad file or file does not exists\n") << name;
        // The code changes from -103 to -102 because the failed open left no record. A record
        // would have given a file count or a file error instead.
        EXPECT_EQ(code(QX_EXPORT(QX_getfcount_)(S(path))), -102) << name;
        EXPECT_EQ(take(), kLine + "QX_getfcount_ wrong parameter(s)\n") << name;
    }
}

TEST_F(PackageCalls, EveryFunctionRefusesAnAbsentOrUnknownPackage) {
    // This is a well-formed path that was never opened, so it passes any test for an absent text
    // and must be refused by the table lookup.
    A6String* unknown = S((dir / "unknown.gsr").string());
    A6String* item = S("readme.txt");
    A6Text* list = T({S("readme.txt")});
    // One row per function. The name ends in a blank so that it joins directly with the refusal
    // text, and the call takes the package as its one open argument, with the others fixed inside
    // the lambda.
    struct Case {
        const char* name;
        std::function<var(A6String*)> call;
    };
    const std::vector<Case> cases = {
        {"QX_close_ ", [&](A6String* p) { return QX_EXPORT(QX_close_)(p); }},
        {"QX_getfcount_ ", [&](A6String* p) { return QX_EXPORT(QX_getfcount_)(p); }},
        {"QX_getflist_ ", [&](A6String* p) { return QX_EXPORT(QX_getflist_)(p, list); }},
        {"QX_itemexists_ ", [&](A6String* p) { return QX_EXPORT(QX_itemexists_)(p, item); }},
        {"QX_add_ ", [&](A6String* p) { return QX_EXPORT(QX_add_)(p, list); }},
        {"QX_addone_ ", [&](A6String* p) { return QX_EXPORT(QX_addone_)(p, item); }},
        {"QX_addn_ ", [&](A6String* p) { return QX_EXPORT(QX_addn_)(p, 0); }},
        {"QX_addall_ ", [&](A6String* p) { return QX_EXPORT(QX_addall_)(p); }},
        {"QX_del_ ", [&](A6String* p) { return QX_EXPORT(QX_del_)(p, list); }},
        {"QX_delone_ ", [&](A6String* p) { return QX_EXPORT(QX_delone_)(p, item); }},
        {"QX_deln_ ", [&](A6String* p) { return QX_EXPORT(QX_deln_)(p, 0); }},
        {"QX_delall_ ", [&](A6String* p) { return QX_EXPORT(QX_delall_)(p); }},
        {"QX_extract_ ", [&](A6String* p) { return QX_EXPORT(QX_extract_)(p, nullptr, list); }},
        {"QX_extractone_ ", [&](A6String* p) { return QX_EXPORT(QX_extractone_)(p, nullptr, item); }},
        {"QX_extractn_ ", [&](A6String* p) { return QX_EXPORT(QX_extractn_)(p, nullptr, 0); }},
        {"QX_extractall_ ", [&](A6String* p) { return QX_EXPORT(QX_extractall_)(p, nullptr); }},
    };
    for (const Case& c : cases) {
        // The cast gives both elements of the braced list the same type; with a bare nullptr the
        // loop's list type could not be deduced.
        for (A6String* target : {static_cast<A6String*>(nullptr), unknown}) {
            EXPECT_EQ(code(c.call(target)), -102) << c.name;
            EXPECT_EQ(take(), kLine + c.name + "wrong parameter(s)\n") << c.name;
        }
    }
    // QX_open_ stays out of the table because an unknown path is its normal input. For it, just
    // the absent package is a wrong parameter.
    EXPECT_EQ(code(QX_EXPORT(QX_open_)(nullptr, S("pw"))), -102);
    EXPECT_EQ(take(), kLine + "QX_open_ wrong parameter(s)\n");
    EXPECT_TRUE(engine->addBufferLog().empty());
}

TEST_F(PackageCalls, EmptyItemTextsAndAbsentListsAreWrongParameters) {
    ASSERT_EQ(open(package, "s3cret"), 0);
    A6String* p = S(package.string());
    take();
    EXPECT_EQ(code(QX_EXPORT(QX_itemexists_)(p, S(""))), -102);
    EXPECT_EQ(code(QX_EXPORT(QX_itemexists_)(p, nullptr)), -102);
    EXPECT_EQ(code(QX_EXPORT(QX_addone_)(p, S(""))), -102);
    EXPECT_EQ(code(QX_EXPORT(QX_delone_)(p, nullptr)), -102);
    EXPECT_EQ(code(QX_EXPORT(QX_extractone_)(p, nullptr, S(""))), -102);
    EXPECT_EQ(code(QX_EXPORT(QX_getflist_)(p, nullptr)), -102);
    // No line with the package name comes before these refusals, so the arguments are checked
    // before the call announces itself. A list that is too short is found later, after that
    // announcement.
    EXPECT_EQ(take(), kLine + "QX_itemexists_ wrong parameter(s)\n" + kLine + "QX_itemexists_ wrong parameter(s)\n" +
                          kLine + "QX_addone_ wrong parameter(s)\n" + kLine + "QX_delone_ wrong parameter(s)\n" +
                          kLine + "QX_extractone_ wrong parameter(s)\n" + kLine + "QX_getflist_ wrong parameter(s)\n");
}

TEST_F(PackageCalls, EmptyOrAbsentPasswordUsesTheInstallationDefault) {
    const fs::path byDefault = dir / "default.gsr";
    writePackage(byDefault, {{"a.txt", sampleData(100, 7)}}, kDefaultPassword);
    // An absent and an empty password must behave alike: both open a package that was written with
    // the default one.
    for (const char* password : {static_cast<const char*>(nullptr), ""}) {
        ASSERT_EQ(open(byDefault, password), 0);
        EXPECT_EQ(take(), kLine + "QX_open_ " + byDefault.string() + kLine + "QX_open_ Empty password was given");
        EXPECT_EQ(addall(byDefault), 0);
        EXPECT_EQ(registered("a.txt"), sampleData(100, 7));
        // The close is needed between the two rounds. A record keeps its first password, so
        // without it the second open would reuse the first round's record and show nothing about
        // the empty text.
        ASSERT_EQ(code(QX_EXPORT(QX_close_)(S(byDefault.string()))), 0);
        take();
    }
    EXPECT_EQ(out.find(kDefaultPassword), std::string::npos);
}

TEST_F(PackageCalls, FileCountAndListGiveBaseNamesInStoredOrder) {
    ASSERT_EQ(open(package, "s3cret"), 0);
    A6String* p = S(package.string());
    EXPECT_EQ(code(QX_EXPORT(QX_getfcount_)(p)), 4);

    A6String* keep = S("untouched");
    // Five slots face four entries. Slot 1 is absent, so ship.mdl is dropped rather than moved on
    // to slot 2, which gets wall.png. Slot 4 lies past the last entry and must keep its text.
    A6Text* list = T({S(""), nullptr, S("old"), S(""), keep});
    take();
    EXPECT_EQ(code(QX_EXPORT(QX_getflist_)(p, list)), 0);
    EXPECT_EQ(take(), kLine + "QX_getflist_ " + package.string());
    EXPECT_EQ(qxhost::Engine::textOf(qxhost::Engine::stringAt(list, 0)), "readme.txt");
    EXPECT_EQ(qxhost::Engine::stringAt(list, 1), nullptr) << "an absent string is skipped";
    EXPECT_EQ(qxhost::Engine::textOf(qxhost::Engine::stringAt(list, 2)), "wall.png");
    EXPECT_EQ(qxhost::Engine::textOf(qxhost::Engine::stringAt(list, 3)), "empty.dat");
    EXPECT_EQ(qxhost::Engine::textOf(keep), "untouched");

    // Three slots cannot take four names. The call refuses the list before writing to it, so the
    // loop below still finds a, b and c.
    A6Text* tooShort = T({S("a"), S("b"), S("c")});
    EXPECT_EQ(code(QX_EXPORT(QX_getflist_)(p, tooShort)), -102);
    EXPECT_EQ(take(), kLine + "QX_getflist_ " + package.string() + kLine + "QX_getflist_ wrong parameter(s)\n");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(qxhost::Engine::textOf(qxhost::Engine::stringAt(tooShort, i)),
                  std::string(1, static_cast<char>('a' + i)));
}

TEST_F(PackageCalls, ItemLookupUsesTheFullStoredNameInAnyLetterCase) {
    ASSERT_EQ(open(package, "s3cret"), 0);
    A6String* p = S(package.string());
    take();
    EXPECT_EQ(code(QX_EXPORT(QX_itemexists_)(p, S("MODELS/Ship.MDL"))), 0);
    // A backslash matches the stored forward slash, just as letter case is ignored.
    EXPECT_EQ(code(QX_EXPORT(QX_itemexists_)(p, S("tex\\WALL.png"))), 0);
    EXPECT_EQ(take(), kLine + "QX_itemexists_ " + package.string() + kLine + "QX_itemexists_ " + package.string());
    // The base name alone is not enough: the entry is stored under its folder, so the lookup gives
    // -100.
    EXPECT_EQ(code(QX_EXPORT(QX_itemexists_)(p, S("ship.mdl"))), -100);
    EXPECT_EQ(take(), kLine + "QX_itemexists_ " + package.string() + kLine +
                          "QX_itemexists_ ship.mdl was not found in the " + package.string());
}

TEST_F(PackageCalls, CloseUnloadsAndRemovesTheRecord) {
    ASSERT_EQ(open(package, "s3cret"), 0);
    ASSERT_EQ(addone(package, "readme.txt"), 0);
    take();
    EXPECT_EQ(code(QX_EXPORT(QX_close_)(S(package.string()))), 0);
    const std::string p = package.string();
    // The close runs the unload of all entries and prints its line too. The walk names all four
    // entries, although readme.txt is the one that was loaded.
    EXPECT_EQ(take(), kLine + "QX_close_ " + p + kLine + "QX_delall_ " + p + kLine + "- readme.txt" + kLine +
                          "- ship.mdl" + kLine + "- wall.png" + kLine + "- empty.dat");
    EXPECT_TRUE(engine->files().empty());
    EXPECT_EQ(code(QX_EXPORT(QX_getfcount_)(S(p))), -102);
}

TEST_F(PackageCalls, CloseOfADeletedPackageFileKeepsTheRecord) {
    ASSERT_EQ(open(package, "s3cret"), 0);
    ASSERT_EQ(addone(package, "readme.txt"), 0);
    const std::string bytes = readFile(package);
    fs::remove(package);
    take();
    // The package file is needed to close. When it is gone the call stops before unloading
    // anything, so readme.txt stays registered.
    EXPECT_EQ(code(QX_EXPORT(QX_close_)(S(package.string()))), -103);
    EXPECT_EQ(take(), kLine + "QX_close_ " + package.string() + kLine + "QX_close_ bad file or file does not exists\n");
    EXPECT_EQ(registered("readme.txt"), sampleData(500, 1));
    // With the same bytes back in place the count works without another open, which a removed
    // record could not do.
    writeFile(package, bytes);
    EXPECT_EQ(code(QX_EXPORT(QX_getfcount_)(S(package.string()))), 4) << "the record stayed";
}

// An exception that escapes a call's work (here thrown by the engine's diag service in the middle of a
// walk) ends the call with a code instead of crossing into the engine: running out of memory gives -4 and
// no line of its own; any other cause gives -2 and its text on the call's error line. The busy flag is
// cleared either way.
TEST_F(PackageCalls, AnExceptionEndsTheCallWithItsOwnCause) {
    // Each row holds what to throw, the code the call must return, and the text that must follow
    // the interrupted output.
    struct Case {
        std::function<void()> raise;
        int code;
        std::string line;
    };
    const Case cases[] = {
        {[] { throw std::bad_alloc(); }, -4, ""},
        {[] { throw std::runtime_error("engine refused the name"); }, -2,
         kLine + "QX_addall_ engine refused the name\n"},
        {[] { throw 42; }, -2, kLine + "QX_addall_ unknown exception\n"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(open(package, "s3cret"), 0);
        take();
        bool raised = false;
        onDiag = [&](const std::string& text) {
            // The "+ " arrives as a diag text of its own, ahead of the entry name. Throwing there
            // stops the walk between the two, which is why the expected output has a "+ " with no
            // name after it.
            if (text != "+ " || raised) return;
            raised = true;
            c.raise();
        };
        EXPECT_EQ(addall(package), c.code) << c.line;
        // The hook refers to variables of this loop round, so it must be removed before they go
        // out of scope, and before the second load, which has to run undisturbed.
        onDiag = nullptr;
        EXPECT_EQ(take(), kLine + "QX_addall_ " + package.string() + kLine + "+ " + c.line);
        EXPECT_EQ(code(QX_EXPORT(QX_busy_)()), 0) << c.line;
        EXPECT_EQ(addall(package), 0) << "the next call runs: " << c.line;
        // Closing removes the record and what the second load registered, so the next cause starts
        // from the same state.
        ASSERT_EQ(code(QX_EXPORT(QX_close_)(S(package.string()))), 0);
    }
}

TEST_F(PackageCalls, ACallDuringAnotherIsRefusedAndChangesNothing) {
    ASSERT_EQ(open(package, "s3cret"), 0);
    A6String* p = S(package.string());
    std::vector<int> busyDuring;
    std::vector<int> nested;
    std::string nestedOutput;
    bool done = false;
    // The hook runs inside QX_addall_, at the first entry, and calls back into the plug-in from
    // there. The done flag keeps the nested calls to a single round while the walk goes on over
    // the other entries.
    onDiag = [&](const std::string& text) {
        if (text != "+ " || done) return;
        done = true;
        // QX_busy_ is the call that still answers during another one: it gives 1 here, where the
        // two below get -104.
        busyDuring.push_back(code(QX_EXPORT(QX_busy_)()));
        // The outer call has already written text, so the position is kept to cut out just what
        // the nested calls add.
        const std::size_t before = out.size();
        nested.push_back(code(QX_EXPORT(QX_delall_)(p)));
        nested.push_back(code(QX_EXPORT(QX_open_)(S((dir / "other.gsr").string()), S("x"))));
        nestedOutput = out.substr(before);
    };
    EXPECT_EQ(addall(package), 0);
    EXPECT_EQ(busyDuring, std::vector<int>{1});
    EXPECT_EQ(nested, (std::vector<int>{-104, -104}));
    EXPECT_EQ(nestedOutput, kLine + "QX_delall_ was called while other routine in progress, CHECK YOUR CODE!!!\n" +
                                kLine + "QX_open_ was called while other routine in progress, CHECK YOUR CODE!!!\n");
    EXPECT_EQ(code(QX_EXPORT(QX_busy_)()), 0);
    EXPECT_EQ(engine->files().size(), 4u) << "the refused unload changed nothing";
    EXPECT_EQ(code(QX_EXPORT(QX_getfcount_)(S((dir / "other.gsr").string()))), -102)
        << "the refused open added nothing";
}

TEST_F(PackageCalls, NamesOfAnyLengthAreHandledWhole) {
    // The base name has 304 characters and the other entry's folder 600, so a name buffer of a
    // usual fixed size would cut either one.
    const std::string longBase = std::string(300, 'n') + ".txt";
    const fs::path longPackage = dir / "long.gsr";
    writePackage(longPackage, {{"folder/" + longBase, "payload"}, {std::string(600, 'd') + "/x.bin", "second"}}, "pw");
    ASSERT_EQ(open(longPackage, "pw"), 0);
    A6String* p = S(longPackage.string());
    A6Text* list = T({S(""), S("")});
    EXPECT_EQ(code(QX_EXPORT(QX_getflist_)(p, list)), 0);
    EXPECT_EQ(qxhost::Engine::textOf(qxhost::Engine::stringAt(list, 0)), longBase);
    EXPECT_EQ(qxhost::Engine::textOf(qxhost::Engine::stringAt(list, 1)), "x.bin");
    // The folder is given in capitals, so the comparison without letter case also has to run over
    // the whole long name.
    EXPECT_EQ(code(QX_EXPORT(QX_itemexists_)(p, S("FOLDER/" + longBase))), 0);
    EXPECT_EQ(addall(longPackage), 0);
    EXPECT_EQ(registered(longBase), "payload");
    EXPECT_EQ(registered("x.bin"), "second");
}

}  // namespace
}  // namespace qxtest
