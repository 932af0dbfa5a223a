/*
 * Tests how PasswordActions links an open package to its stored password. It asks a callback for
 * the session's state, finds the entry by package id, and then stores the password, hands the
 * stored one back through setCurrentPassword, or deletes the entry. rules() reports which of these
 * are possible, and the commands return false when they are not. The fixture builds the protector,
 * the database and the actions in that order, as each relies on the one before.
 */
#include "editor/passwords/password_actions.h"
#include "editor/passwords/password_database.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr const char* kId = "{0A0A0A0A-1111-4222-8333-444444444444}";

// A package session reduced to what the password actions touch: the current password (empty = the default
// package password) and the package's identity.
struct FakeSession {
    // In order: open, editable, id, user password, project, package, version, date and path.
    zord::PackagePasswordState state{true, true, kId, "", "Proj", "Pack", "1.0", "01/01/2025", "/games/a.gsr"};
    // Counts only the changes made through the callback. Tests that assign state.userPassword
    // directly, as if the user had typed it, do not raise it.
    int passwordChanges = 0;
    void setCurrentPassword(const std::string& text) {
        ++passwordChanges;
        state.userPassword = text;  // already trimmed in these tests
    }
};

class PasswordActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's files. The directory is still emptied first, in case an earlier run left one of
        // the same name.
        dir = fs::temp_directory_path() / ("zord-passactions-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        zord::PasswordProtector::Options options;
        // With the key in the test's own directory and the secret service off, the tests need no
        // desktop keyring.
        options.keyFile = dir / "key";
        options.useSecretService = false;
        protector = std::make_unique<zord::PasswordProtector>(options);
        db = std::make_unique<zord::PasswordDatabase>(dir / "db.xml", dir / "dbOld.xml", protector.get());
        // Looks db up on each call instead of keeping a reference, because some tests replace the
        // database while actions lives on.
        actions = std::make_unique<zord::PasswordActions>([this]() -> zord::PasswordDatabase& { return *db; });
        actions->packageState = [this] { return session.state; };
        actions->setCurrentPassword = [this](const std::string& p) { session.setCurrentPassword(p); };
    }
    void TearDown() override {
        // The actions go before the database they reach, and the database before the directory
        // that holds its files.
        actions.reset();
        db.reset();
        fs::remove_all(dir);
    }

    fs::path dir;
    // The database holds a raw pointer to the protector, so the protector is declared first and is
    // destroyed after it.
    std::unique_ptr<zord::PasswordProtector> protector;
    std::unique_ptr<zord::PasswordDatabase> db;
    std::unique_ptr<zord::PasswordActions> actions;
    FakeSession session;
};

TEST_F(PasswordActionsTest, EnablingTable) {
    struct Case {
        bool open, editable, stored;
        const char* storedPassword;
        const char* userPassword;
        bool store, retrieve, remove;
    };
    const Case cases[] = {
        {false, false, false, "", "pw", false, false, false},
        {true, false, true, "pw", "other", false, false, false},  // foreign package: nothing
        {true, true, false, "", "", false, false, false},         // default package password: nothing to store
        {true, true, false, "", "pw", true, false, false},
        {true, true, true, "pw", "pw", false, false, true},
        {true, true, true, "pw", "other", false, true, false},
        {true, true, true, "pw", "", false, true, false},
        {true, true, true, "pw", "PW", false, true, false},  // passwords are compared exactly
    };
    int round = 0;
    for (const Case& c : cases) {
        // Each row gets a file of its own, case0.xml, case1.xml and so on, so an entry stored for
        // one row cannot show up in the next.
        db = std::make_unique<zord::PasswordDatabase>(dir / ("case" + std::to_string(round++) + ".xml"),
                                                      dir / "old.xml", protector.get());
        if (c.stored) db->storePackage(kId, c.storedPassword, "", "", "", "", "");
        session.state.open = c.open;
        session.state.editable = c.editable;
        session.state.userPassword = c.userPassword;
        // No row allows more than one of store, retrieve and remove. With "pw" stored, the user
        // password "pw" allows only remove and "other" allows only retrieve; with nothing stored,
        // "pw" allows only store.
        const zord::PasswordRules r = actions->rules();
        const std::string where = std::string("open ") + (c.open ? "1" : "0") + " editable " +
                                  (c.editable ? "1" : "0") + " stored '" + c.storedPassword + "' user '" +
                                  c.userPassword + "'";
        EXPECT_EQ(r.store, c.store) << where;
        EXPECT_EQ(r.retrieve, c.retrieve) << where;
        EXPECT_EQ(r.remove, c.remove) << where;
        // The manager depends on the database alone, so it is available in the foreign package row
        // too, where the other three are off.
        EXPECT_EQ(r.manager, c.stored) << where;
        EXPECT_EQ(r.entries, c.stored ? 1 : 0) << where;
    }
}

TEST_F(PasswordActionsTest, CommandsRunOnlyWhenEnabled) {
    // Default package password in force: store does nothing.
    EXPECT_FALSE(actions->storePassword());
    EXPECT_EQ(db->count(), 0);
    session.state.userPassword = "pw";
    EXPECT_TRUE(actions->storePassword());
    ASSERT_EQ(db->count(), 1);
    // Refers to the entry inside the database, so it must not be used after the delete further
    // down.
    const zord::StoredPackage& e = db->entry(0);
    EXPECT_EQ(zord::PasswordDatabase::plainPassword(e), "pw");
    EXPECT_EQ(e.project, "Proj");
    EXPECT_EQ(e.package, "Pack");
    EXPECT_EQ(e.version, "1.0");
    EXPECT_EQ(e.date, "01/01/2025");
    EXPECT_EQ(e.path, "/games/a.gsr");
    EXPECT_FALSE(actions->storePassword()) << "already stored";
    // The entry and the session both hold "pw", so there is nothing to retrieve and the callback
    // is not called.
    EXPECT_FALSE(actions->retrievePassword()) << "same password";
    EXPECT_EQ(session.passwordChanges, 0);

    // An empty password means the default one, which differs from the stored "pw", so retrieving
    // is possible again. Afterwards the two are equal, and the deletion below needs exactly that.
    session.state.userPassword = "";
    EXPECT_TRUE(actions->retrievePassword());
    EXPECT_EQ(session.state.userPassword, "pw");

    int asked = 0;
    // Called once for each attempt: the refusal makes asked 1 and the consent makes it 2.
    actions->confirmDelete = [&] {
        ++asked;
        return false;
    };
    EXPECT_FALSE(actions->deletePassword());
    EXPECT_EQ(db->count(), 1) << "any answer but Yes keeps the entry";
    actions->confirmDelete = [&] {
        ++asked;
        return true;
    };
    EXPECT_TRUE(actions->deletePassword());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(db->count(), 0);
}

TEST_F(PasswordActionsTest, OpeningRetrievesAndFollowsTheMovedPackage) {
    // The entry differs from the session in project, package, version, date and path, so each
    // refreshed field can be recognised.
    db->storePackage(kId, "stored", "Old project", "Old", "0.9", "", "/old/place/a.gsr");
    session.state.path = "/new/place/a.gsr";
    actions->packageOpened();
    // The session began with an empty password and now has the stored one. The entry takes its
    // path and project from the session but keeps its own password.
    EXPECT_EQ(session.state.userPassword, "stored");
    const zord::StoredPackage* e = db->findPackage(kId);
    EXPECT_EQ(e->path, "/new/place/a.gsr");
    EXPECT_EQ(e->project, "Proj");
    EXPECT_EQ(zord::PasswordDatabase::plainPassword(*e), "stored");
    // The file has the new location too.
    db.reset();
    db = std::make_unique<zord::PasswordDatabase>(dir / "db.xml", dir / "dbOld.xml", protector.get());
    EXPECT_EQ(db->findPackage(kId)->path, "/new/place/a.gsr");
}

TEST_F(PasswordActionsTest, OpeningDoesNothingForForeignPackagesOrWithTheModeOff) {
    db->storePackage(kId, "stored", "", "", "", "", "/old/a.gsr");
    session.state.editable = false;
    actions->packageOpened();
    EXPECT_EQ(session.passwordChanges, 0);
    // The old path shows that the entry was not refreshed either.
    EXPECT_EQ(db->findPackage(kId)->path, "/old/a.gsr");

    session.state.editable = true;
    // Switches the automatic handling off for opened and created packages alike. The tests that
    // leave autoManage unset get it switched on.
    actions->autoManage = [] { return false; };
    actions->packageOpened();
    actions->packageCreated();
    EXPECT_EQ(session.passwordChanges, 0);
    EXPECT_EQ(db->findPackage(kId)->path, "/old/a.gsr");
}

TEST_F(PasswordActionsTest, ChangedPasswordOfAStoredPackageIsNotStoredAutomatically) {
    session.state.userPassword = "first";
    // No entry exists for this id yet, so creating the package stores "first".
    actions->packageCreated();
    ASSERT_TRUE(db->hasPackage(kId));
    session.state.userPassword = "second";
    // An entry exists by now, so confirming the properties leaves "first" in place instead of
    // overwriting it with "second".
    actions->propertiesConfirmed();
    EXPECT_EQ(zord::PasswordDatabase::plainPassword(*db->findPackage(kId)), "first");
    const zord::PasswordRules r = actions->rules();
    // "second" in the session against "first" in the entry: the stored password can be fetched
    // back, but the entry cannot be deleted while the two differ.
    EXPECT_TRUE(r.retrieve);
    EXPECT_FALSE(r.remove);
    // A new package without a user password stores nothing.
    session.state.id = "{0B0B0B0B-1111-4222-8333-444444444444}";
    session.state.userPassword = "";
    actions->packageCreated();
    // The one entry is that of the first package.
    EXPECT_EQ(db->count(), 1);
}

}  // namespace
