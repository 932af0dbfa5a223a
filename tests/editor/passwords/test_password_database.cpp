/*
 * Checks a password store that keeps package entries in an XML file, by driving it through its
 * public calls and then examining the file itself. Tests typically store entries in an inner
 * scope, let that database close, and then read the raw text, open a second XML reader or open a
 * fresh database on the same path. Hand-written files cover input the store would not produce
 * itself, such as overlong texts, an older password form and truncated XML. The last test covers
 * the process-wide instance, which has to be set up before use and released before its file and
 * protector go away.
 */
#include "editor/passwords/password_database.h"

#include "package/info_codec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Gives each test its own directory, protector and list of damage reports, so no file or key
// carries over from one test to the next.
class PassDBTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name together keep test processes running at the same time out
        // of each other's files.
        dir = fs::temp_directory_path() / ("zord-passdb-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can be reused, so a directory left by an interrupted run is emptied first.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Made only after the directory exists, because its key file is placed there.
        protector = makeProtector("key");
    }
    void TearDown() override { fs::remove_all(dir); }

    // The name picks the key file: the same name reaches the same file again, while a different
    // name stands in for another user's key.
    std::unique_ptr<zord::PasswordProtector> makeProtector(const std::string& keyName) {
        zord::PasswordProtector::Options options;
        options.keyFile = dir / (keyName + ".key");
        // Keeps the key in the test directory, so the result does not depend on a secret service
        // running on the machine.
        options.useSecretService = false;
        return std::make_unique<zord::PasswordProtector>(options);
    }
    // Opens a new database on the fixture's file, under the fixture's protector unless another is
    // passed. The protector is handed over as a raw pointer and stays owned by the caller, and the
    // callback captures the fixture, so the database must not outlive either.
    std::unique_ptr<zord::PasswordDatabase> open(zord::PasswordProtector* with = nullptr) {
        return std::make_unique<zord::PasswordDatabase>(
            file(), damaged(), with ? with : protector.get(),
            [this](const zord::DamagedFileReport& r) { reports.push_back(r); });
    }
    fs::path file() const { return dir / "zordPassDB.xml"; }
    fs::path damaged() const { return dir / "zordPassDBOld.xml"; }
    std::string fileText() const {
        std::ifstream in(file(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next line opens the file. Earlier content is replaced.
    void writeFile(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }

    fs::path dir;
    std::unique_ptr<zord::PasswordProtector> protector;
    std::vector<zord::DamagedFileReport> reports;
};

// The Ids contain letters as well as digits, which is what makes a comparison in another letter
// case meaningful.
constexpr const char* kId1 = "{11111111-AAAA-4BBB-8CCC-000000000001}";
constexpr const char* kId2 = "{22222222-AAAA-4BBB-8CCC-000000000002}";
constexpr const char* kId3 = "{33333333-AAAA-4BBB-8CCC-000000000003}";

// The password and path of the first entry contain XML markup characters, so the file must still
// parse after they are written.
TEST_F(PassDBTest, StoreFindAndReloadKeepPasswordsProtected) {
    {
        auto db = open();
        // The return value is the entry's index: 0 for the first Id, 1 for the second.
        EXPECT_EQ(db->storePackage(kId1, "s3cret&<pw>", "Proj", "Pack", "1.0", "01/02/2024", "/games/a & b.gsr"), 0);
        EXPECT_EQ(db->storePackage(kId2, "other", "P2", "K2", "2.0", "", "/games/b.gsr"), 1);
        // Same Id in other letter case: the first entry is refreshed in place.
        std::string lower = kId1;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(db->storePackage(lower, "changed", "Proj", "Pack", "1.1", "03/04/2025", "/moved/a.gsr"), 0);
        EXPECT_EQ(db->count(), 2);
        // The refreshed entry keeps the spelling of the Id it was first stored with, not the
        // lower-case one.
        EXPECT_EQ(db->id(0), kId1);
        ASSERT_NE(db->findPackage(lower), nullptr);
        EXPECT_TRUE(db->hasPackage(kId2));
        EXPECT_FALSE(db->hasPackage(kId3));
        EXPECT_EQ(db->findPackage(kId3), nullptr);
    }
    const std::string text = fileText();
    EXPECT_EQ(text.find("changed"), std::string::npos) << "a password was written in clear";
    EXPECT_EQ(text.find("other"), std::string::npos) << "a password was written in clear";
    EXPECT_NE(text.find("<PasswordsDataBase>"), std::string::npos);
    // The braces of the Id become underscores, since an XML element name can neither contain
    // braces nor start with a digit.
    EXPECT_NE(text.find("<_11111111-AAAA-4BBB-8CCC-000000000001_>"), std::string::npos);
    // Read and write for the owner and nothing for group or others, mode 0600.
    EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    auto db = open();
    ASSERT_EQ(db->count(), 2);
    const zord::StoredPackage* e = db->findPackage(kId1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(zord::PasswordDatabase::plainPassword(*e), "changed");
    EXPECT_EQ(e->version, "1.1");
    EXPECT_EQ(e->date, "03/04/2025");
    EXPECT_EQ(e->path, "/moved/a.gsr");
    // The second entry is still at index 1, so the list order survives a reload.
    EXPECT_EQ(zord::PasswordDatabase::plainPassword(db->entry(1)), "other");
    EXPECT_TRUE(reports.empty());
}

TEST_F(PassDBTest, IdentityTextsAreCutTo255CharactersOnStoreAndLoad) {
    const std::string project(300, 'p');
    std::string cyrillic;
    for (int i = 0; i < 300; ++i) cyrillic += "\xD0\xB6";  // U+0436, two bytes each
    {
        auto db = open();
        // Each identity text is 300 characters long, but the Cyrillic one takes 600 bytes, which
        // separates a cut by characters from a cut by bytes.
        db->storePackage(kId1, "pw", project, cyrillic, "1", "d", std::string(300, 'x'));
        EXPECT_EQ(db->entry(0).project, std::string(255, 'p'));
        // 255 characters of two bytes each make 510 bytes; a cut at 255 bytes would have split a
        // character in half.
        EXPECT_EQ(db->entry(0).package.size(), 510u);
        EXPECT_EQ(db->entry(0).path.size(), 300u) << "the path is not cut";
    }
    // A file written by hand with longer texts is cut when loaded.
    writeFile(
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<PasswordsDataBase><Packages><Count>1</Count>"
        "<Item0>" +
        std::string(kId2) +
        "</Item0></Packages><_22222222-AAAA-4BBB-8CCC-000000000002_>"
        "<Date>" +
        std::string(256, '9') + "</Date></_22222222-AAAA-4BBB-8CCC-000000000002_></PasswordsDataBase>\n");
    auto db = open();
    ASSERT_EQ(db->count(), 1);
    // The file held 256 nines, one over the limit, so exactly one is dropped.
    EXPECT_EQ(db->entry(0).date, std::string(255, '9'));
}

TEST_F(PassDBTest, EmptyIdStoresNothing) {
    auto db = open();
    EXPECT_EQ(db->storePackage("", "pw", "a", "b", "c", "d", "e"), -1);
    EXPECT_EQ(db->count(), 0);
    // A refused store must not even create the file.
    EXPECT_FALSE(fs::exists(file()));
    // An Id that would name the list's own element is refused too.
    EXPECT_EQ(db->storePackage("Packages", "pw", "a", "b", "c", "d", "e"), -1);
    EXPECT_EQ(db->count(), 0);
}

TEST_F(PassDBTest, DeletingTheMiddleEntryRewritesTheListAndDropsItsElement) {
    {
        auto db = open();
        db->storePackage(kId1, "1", "", "", "", "", "");
        db->storePackage(kId2, "2", "", "", "", "", "");
        db->storePackage(kId3, "3", "", "", "", "", "");
        // Removing the middle entry forces the later one to move from index 2 to index 1.
        db->deletePackage(kId2);
        EXPECT_EQ(db->count(), 2);
        EXPECT_EQ(db->id(1), kId3);
    }
    // Reads the file through a separate store, so the checks see what was written and not what the
    // database holds in memory.
    zord::XmlStore raw(zord::kPassDBRoot, zord::ReloadPolicy::EveryAccess);
    // attach hands back an error when it fails, so no value means the file was read.
    ASSERT_FALSE(raw.attach(file()).has_value());
    std::vector<std::string> ids;
    ASSERT_TRUE(raw.readStringList("Packages", ids));
    EXPECT_EQ(ids, (std::vector<std::string>{kId1, kId3}));
    EXPECT_EQ(raw.readInteger("Packages\\Count", -1), 2);
    // Items count from zero: with two left, Item0 and Item1 remain, and a leftover Item2 would be
    // a stale third.
    EXPECT_FALSE(raw.exists("Packages\\Item2"));
    EXPECT_FALSE(raw.exists(zord::entryElementName(kId2)));
    // Elements are named after the Id and not the index, so the moved entry keeps its own element.
    EXPECT_TRUE(raw.exists(zord::entryElementName(kId3) + "\\Password"));
}

// The file lists two Ids but has an element for the second only, whose password is in the older
// encoded form.
TEST_F(PassDBTest, ListedIdWithoutElementAndLegacyPasswordForm) {
    const std::string legacy = qx::encodeInfoText("old\\pw");
    writeFile(
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<PasswordsDataBase>\n"
        "  <Packages><Count>2</Count><Item0>" +
        std::string(kId1) + "</Item0><Item1>" + kId2 +
        "</Item1></Packages>\n"
        "  <_22222222-AAAA-4BBB-8CCC-000000000002_><Project>Old</Project><Password>" +
        legacy + "</Password></_22222222-AAAA-4BBB-8CCC-000000000002_>\n</PasswordsDataBase>\n");
    {
        auto db = open();
        ASSERT_EQ(db->count(), 2);
        const zord::StoredPackage& bare = db->entry(0);
        EXPECT_EQ(zord::PasswordDatabase::plainPassword(bare), "");
        EXPECT_EQ(bare.project, "");
        EXPECT_EQ(bare.path, "");
        // An entry without a password counts as usable with an empty one, unlike an entry whose
        // password cannot be unsealed.
        EXPECT_TRUE(bare.usable());
        EXPECT_EQ(zord::PasswordDatabase::plainPassword(db->entry(1)), "old\\pw");
        EXPECT_EQ(db->entry(1).project, "Old");
        // Storing the same password again is what replaces the older form in the file.
        db->storePackage(kId2, "old\\pw", "Old", "", "", "", "/p.gsr");
    }
    EXPECT_EQ(fileText().find(legacy), std::string::npos);
    zord::XmlStore raw(zord::kPassDBRoot, zord::ReloadPolicy::EveryAccess);
    raw.attach(file());
    EXPECT_TRUE(zord::isProtectedForm(raw.readString(zord::entryElementName(kId2) + "\\Password")));
    // The temporary database lives until the end of the full expression, so the entry reference is
    // still valid inside plainPassword.
    EXPECT_EQ(zord::PasswordDatabase::plainPassword(open()->entry(1)), "old\\pw");
}

TEST_F(PassDBTest, DamagedFileIsMovedAsideAndTheDatabaseStartsEmpty) {
    writeFile("<PasswordsDataBase><Packages><Count>1</Count>");  // cut short: not XML
    fs::remove(damaged());
    // Occupies the target name, so the test also shows that an earlier damaged copy is
    // overwritten.
    std::ofstream(damaged()) << "an older damaged copy";
    auto db = open();
    EXPECT_EQ(db->count(), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].damagedCopy, damaged());
    EXPECT_TRUE(reports[0].moved);
    EXPECT_EQ(reports[0].error.kind, zord::StoreReadError::Kind::NotXml);
    // The bad file was moved, not copied, and no new one appears until something is stored.
    EXPECT_FALSE(fs::exists(file()));
    std::ifstream copy(damaged());
    std::string first;
    std::getline(copy, first);
    EXPECT_EQ(first, "<PasswordsDataBase><Packages><Count>1</Count>");
    EXPECT_EQ(db->storePackage(kId1, "pw", "", "", "", "", ""), 0);
    EXPECT_TRUE(fs::exists(file()));
    EXPECT_EQ(open()->count(), 1);
}

// An entry sealed under a foreign key keeps its readable fields, reports itself as unusable and
// yields an empty password.
TEST_F(PassDBTest, PasswordSealedUnderAnotherKeyIsUnusableAndKeptUntilStoredAgain) {
    {
        auto db = open();
        db->storePackage(kId1, "mine", "P", "", "", "", "");
    }
    auto stranger = makeProtector("other-account");
    {
        auto db = open(stranger.get());
        ASSERT_EQ(db->count(), 1);
        EXPECT_FALSE(db->entry(0).usable());
        EXPECT_EQ(zord::PasswordDatabase::plainPassword(db->entry(0)), "");
        EXPECT_EQ(db->entry(0).project, "P");
    }
    // Loading and closing under the other key did not destroy the value.
    EXPECT_EQ(zord::PasswordDatabase::plainPassword(open()->entry(0)), "mine");
}

TEST_F(PassDBTest, GlobalAccessorCreatesOnFirstUseAndReleases) {
    // Setup only records the paths and the protector; the file is not opened until the accessor is
    // first called.
    zord::setupPasswordDatabase({file(), damaged(), protector.get(), {}, {}});
    EXPECT_FALSE(zord::passDBCreated());
    zord::passwordDatabase().storePackage(kId1, "pw", "", "", "", "", "");
    EXPECT_TRUE(zord::passDBCreated());
    EXPECT_EQ(&zord::passwordDatabase(), &zord::passwordDatabase());
    zord::releasePasswordDatabase();
    EXPECT_FALSE(zord::passDBCreated());
    // The accessor builds a new instance after a release, and the count of 1 shows that it loaded
    // the saved file.
    EXPECT_EQ(zord::passwordDatabase().count(), 1);
    // The global instance would outlive the fixture, so it is released before the directory is
    // removed and the protector destroyed.
    zord::releasePasswordDatabase();
}

}  // namespace
