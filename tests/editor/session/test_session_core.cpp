/*
 * Covers the session rules that work without a window: the current password in its two forms, who
 * owns a package, the mark check at opening, and the helpers that prepare entry commands. The mark
 * tests build real packages in a scratch folder, run the check on them and then read the file
 * again with a separate archive object, so they see what is on disk. The other tests are mostly
 * tables of inputs and expected results.
 */
#include "editor/session/session_core.h"

#include "package_fixture.h"
#include "package/codepage.h"

using namespace session_test;
using namespace zord;

namespace {

// --- current password ------------------------------------------------------------------------------

TEST(CurrentPasswordTest, EmptyOrBlankTextGivesTheDefaultPackagePasswordAndAnEmptyUserPassword) {
    CurrentPassword password(kDefaultPassword);
    EXPECT_EQ(password.scrambled(), qx::scramble(kDefaultPassword));
    EXPECT_EQ(password.user(), "");
    ASSERT_TRUE(password.set("secret"));
    // Blank text is set after a real password, so this proves a reset to the default and not just
    // an untouched starting state.
    ASSERT_TRUE(password.set(" \t \r\n"));
    EXPECT_EQ(password.scrambled(), qx::scramble(kDefaultPassword));
    EXPECT_EQ(password.user(), "");
}

TEST(CurrentPasswordTest, TextIsTrimmedScrambledAndReadBackUnchanged) {
    struct Case {
        const char* typed;
        std::string bytes;  // what the scramble receives
        const char* user;
    };
    // Surrounding blanks are removed, then the UTF-8 text becomes one byte per character before
    // scrambling: the two bytes C3 A9 turn into E9. Cyrillic has no place in Windows-1252, so the
    // three letters become EF E0 F0 in Windows-1251.
    const Case cases[] = {
        {"  Secret pass\t", "Secret pass", "Secret pass"},
        {"caf\xC3\xA9", "caf\xE9", "caf\xC3\xA9"},                                 // Windows-1252
        {"\xD0\xBF\xD0\xB0\xD1\x80", "\xEF\xE0\xF0", "\xD0\xBF\xD0\xB0\xD1\x80"},  // Cyrillic, Windows-1251
        // Typing the default package password itself leaves the user password empty.
        {kDefaultPassword, kDefaultPassword, ""},
    };
    for (const Case& c : cases) {
        CurrentPassword password(kDefaultPassword);
        ASSERT_TRUE(password.set(c.typed)) << c.typed;
        EXPECT_EQ(password.scrambled(), qx::scramble(c.bytes)) << c.typed;
        // The user password goes back through the 8-bit form; Cyrillic comes back as the same bytes.
        EXPECT_EQ(qx::passwordBytes(password.user()), qx::passwordBytes(c.user)) << c.typed;
    }
}

TEST(CurrentPasswordTest, PasswordTheFormatCannotCarryIsRefusedAndTheOldOneKept) {
    CurrentPassword password(kDefaultPassword);
    ASSERT_TRUE(password.set("first"));
    EXPECT_FALSE(password.set("\xE5\xAF\x86\xE7\xA0\x81"));  // CJK: neither code page holds it
    // A refusal has to leave both forms alone. If only one were changed, the shown password would
    // no longer match the one used on entries.
    EXPECT_EQ(password.user(), "first");
    EXPECT_EQ(password.scrambled(), qx::scramble("first"));
}

// --- creator identity --------------------------------------------------------------------------------

TEST(OwnPackageTest, GuidsAreComparedAsValues) {
    struct Case {
        const char* field;
        bool own;
    };
    // Both sides must be well-formed GUIDs before they are compared. The "G" row fails because G
    // is not a hex digit. The row after it has the usual 38 characters, but a hyphen is missing
    // and a digit was added, so checking the length is not enough.
    const Case cases[] = {
        {kCreatorId, true},
        {"{1b4e28ba-2fa1-41d2-883f-0016d3cca427}", true},  // the same GUID in lower case
        {kForeignId, false},
        {"", false},
        {"1B4E28BA-2FA1-41D2-883F-0016D3CCA427", false},  // not in GUID form
        {"{1B4E28BA-2FA1-41D2-883F-0016D3CCA42G}", false},
        {"{1B4E28BA2FA1-41D2-883F-0016D3CCA4270}", false},
        {"not a guid", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isOwnPackage(c.field, kCreatorId), c.own) << c.field;
    // An installation without a valid identity owns nothing, not even packages with an empty field.
    EXPECT_FALSE(isOwnPackage("", ""));
    // The texts are equal, yet neither is a GUID, so a plain string comparison would give the
    // wrong answer here.
    EXPECT_FALSE(isOwnPackage("x", "x"));
}

// --- checks at opening ---------------------------------------------------------------------------------

class MarkCheckTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
    fs::path package = scratch.path() / "res.gsr";
    PackageArchive zm;
    qx::InfoBlock block{kCreatorId, "1.0"};
    int notices = 0;
    std::vector<ZipError> messageCodes;

    void SetUp() override {
        zm.OnMessage = [this](const ArchiveError& error) { messageCodes.push_back(error.kind); };
    }
    // Points the archive at the package, then runs the check with this installation's identity. No
    // password is passed, so the check has to work without one. The callback counts how often the
    // user would be told about a recreated mark.
    PackageMarkCheck open() {
        zm.setZipFileName(package.string());
        return checkPackageMark(zm, block, kCreatorId, [this] { ++notices; });
    }
    // The block as another reader of the file finds it.
    qx::InfoBlock blockInFile() {
        // A second archive object reads the comment from disk, so nothing that zm only holds in
        // memory can make a test pass.
        PackageArchive reader;
        reader.setZipFileName(package.string());
        // Starts without creator or version, so the fields found later must come from the comment.
        qx::InfoBlock found("", "");
        found.fromComment(reader.comment());
        return found;
    }
};

TEST_F(MarkCheckTest, OwnPackageIsEditableAndLeftUntouched) {
    makePackage(package, {{"a.txt", "alpha"}}, "pw", markComment(kCreatorId));
    const std::string before = readAll(package);
    const PackageMarkCheck check = open();
    EXPECT_TRUE(check.readable);
    EXPECT_FALSE(check.recreated);
    EXPECT_TRUE(check.editable);
    EXPECT_EQ(notices, 0);
    // Comparing the whole file shows that opening did not even rewrite the same mark.
    EXPECT_EQ(readAll(package), before);
}

TEST_F(MarkCheckTest, ForeignPackageIsReadOnlyAndKeepsItsMark) {
    makePackage(package, {{"a.txt", "alpha"}}, "pw", markComment(kForeignId));
    const std::string before = readAll(package);
    const PackageMarkCheck check = open();
    EXPECT_FALSE(check.editable);
    EXPECT_FALSE(check.recreated);
    EXPECT_EQ(notices, 0);
    // The foreign mark is still loaded into the block, so its fields can be shown although the
    // package cannot be edited.
    EXPECT_EQ(block.field(qx::kFieldZordId), kForeignId);
    EXPECT_EQ(readAll(package), before);
}

TEST_F(MarkCheckTest, MissingOrDamagedMarkIsRecreatedAndWrittenBackAtOnce) {
    // No comment, a damaged mark and unrelated text are all treated alike: the package gets a new
    // mark and becomes editable.
    for (const std::string& comment :
         {std::string(), std::string("QXBL9712 damaged"), std::string("a plain comment")}) {
        // Each round starts from a new file, as the mark written in the round before would
        // otherwise be found valid.
        fs::remove(package);
        makePackage(package, {{"a.txt", "alpha"}, {"b.txt", "beta"}}, "pw", comment);
        notices = 0;
        const PackageMarkCheck check = open();
        EXPECT_TRUE(check.recreated) << comment;
        EXPECT_TRUE(check.editable) << comment;
        EXPECT_EQ(notices, 1) << comment;
        const qx::InfoBlock stored = blockInFile();
        ASSERT_TRUE(stored.valid()) << comment;
        EXPECT_EQ(stored.field(qx::kFieldZordId), kCreatorId);
        EXPECT_TRUE(qx::isGuidText(stored.field(qx::kFieldId)));
        // The id in memory must be the one on disk, otherwise the session and later readers would
        // disagree about the package.
        EXPECT_EQ(stored.field(qx::kFieldId), block.field(qx::kFieldId));
        // The entries are still there and still open with their password.
        PackageArchive reader;
        reader.setZipFileName(package.string());
        // Writing the comment back must not harm the entries, so both are tested with their own
        // password.
        EXPECT_EQ(reader.test({{"*.*"}, qx::scramble("pw")}), ZipError::Ok);
        EXPECT_EQ(reader.successCount(), 2);
    }
}

TEST_F(MarkCheckTest, NewPackageGetsItsMarkWithTheFirstAdd) {
    const PackageMarkCheck check = open();
    EXPECT_TRUE(check.recreated);
    EXPECT_TRUE(check.editable);
    // Opening a name that does not exist yet creates no file. The new mark waits in zm, so the
    // first add must go through that same object.
    EXPECT_FALSE(fs::exists(package));
    const std::string id = block.field(qx::kFieldId);

    writeAll(scratch.path() / "src" / "first.txt", "first");
    AddRequest request;
    request.password = qx::scramble("pw");
    request.options = AddEncrypt;
    request.rootFolder = (scratch.path() / "src").string();
    request.files = {"first.txt"};
    ASSERT_EQ(zm.add(request), ZipError::Ok);
    const qx::InfoBlock stored = blockInFile();
    ASSERT_TRUE(stored.valid());
    // The request carries no mark, so finding the earlier id in the file shows that add wrote the
    // waiting one.
    EXPECT_EQ(stored.field(qx::kFieldId), id);
}

TEST_F(MarkCheckTest, UnreadablePackageIsNeitherMarkedNorEditable) {
    writeAll(package, "this is not a ZIP archive at all, only text");
    const std::string before = readAll(package);
    const PackageMarkCheck check = open();
    EXPECT_FALSE(check.readable);
    EXPECT_FALSE(check.editable);
    EXPECT_FALSE(check.recreated);
    EXPECT_EQ(notices, 0);
    // A file that cannot be read as a package might be something else entirely, so it must stay
    // byte for byte the same.
    EXPECT_EQ(readAll(package), before);
    EXPECT_FALSE(block.valid());
}

// --- entry command helpers ------------------------------------------------------------------------------

TEST(EntryCommandTest, NewPackageNamesTakeTheGsrExtension) {
    // Only the part after the last dot of the file name is replaced, so "my.pack.tar" keeps
    // "my.pack". The result has the extension in lower case, and a leading dot as in ".hidden"
    // does not start an extension.
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/pack", "/tmp/pack.gsr"},
        {"/tmp/pack.zip", "/tmp/pack.gsr"},
        {"/tmp/pack.GSR", "/tmp/pack.gsr"},
        {"/tmp/my.pack.tar", "/tmp/my.pack.gsr"},
        {"/tmp/dir.d/pack", "/tmp/dir.d/pack.gsr"},  // a dot in a folder is no extension
        {"/tmp/.hidden", "/tmp/.hidden.gsr"},
    };
    for (const auto& [chosen, expected] : cases) EXPECT_EQ(packageFileName(chosen), expected) << chosen;
}

TEST(EntryCommandTest, TestResultCountsFolderEntriesAndFailures) {
    // The first two numbers add up to the total and the third is how many passed: 10 + 2 = 12
    // against 12 leaves none bad, while 12 + 0 against 10 leaves 2.
    const TestResult ok = testResult(10, 2, 12);
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.total, 12);
    const TestResult bad = testResult(12, 0, 10);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.bad, 2);
}

TEST(EntryCommandTest, SelectionSpecIsReversedUnlessEveryOrNoEntryIsSelected) {
    EXPECT_EQ(selectionSpec({"a", "b", "c"}, 5), (std::vector<std::string>{"c", "b", "a"}));
    // An empty spec stands for the whole package, but an empty selection gives the same result, so
    // a caller must tell the two apart before using it.
    EXPECT_TRUE(selectionSpec({"a", "b", "c"}, 3).empty());
    EXPECT_TRUE(selectionSpec({}, 3).empty());
}

TEST(EntryCommandTest, NamedExtractTakesTheFirstFolderAndTheFileNames) {
    // The folder of the first path becomes the destination and the bare names come out in reverse
    // order. With 2 of 5 entries they are listed; with 2 of 2 the spec is left empty.
    const auto some = planNamedExtract({"/tmp/drop/a.txt", "/tmp/drop/b.txt"}, 5);
    ASSERT_TRUE(some);
    EXPECT_EQ(some->destination, "/tmp/drop");
    EXPECT_EQ(some->spec, (std::vector<std::string>{"b.txt", "a.txt"}));
    const auto all = planNamedExtract({"/tmp/drop/a.txt", "/tmp/drop/b.txt"}, 2);
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->spec.empty());
    // No names means there is nothing to plan, so the result is empty and must be checked before
    // it is used.
    EXPECT_FALSE(planNamedExtract({}, 2));
    EXPECT_FALSE(planNamedExtract({"a.txt"}, 2));  // no folder to extract into
}

}  // namespace
