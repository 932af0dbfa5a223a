/*
 * Checks how passwords are sealed and opened, and how the key behind that is found, made, moved or
 * refused. protect() gives text that starts with {ZP1}, or nothing when no key can be had;
 * unprotect() takes that form and an older encoded one, and marks as unusable what it cannot open.
 * Most tests build a new protector for each stage, so that the key has to come from the file and
 * not from memory. Later tests put a protector behind an XmlStore, set up a session bus that does
 * not answer, and check the Base64 functions.
 */
#include "editor/config/protect.h"
#include "editor/config/xml_store.h"

#include "package/codepage.h"
#include "package/info_codec.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using zord::PasswordProtector;

// Options that use the given key file and leave the secret service out, so a test does not depend
// on the desktop it runs on.
PasswordProtector::Options fileKey(const fs::path& keyFile) {
    PasswordProtector::Options options;
    options.keyFile = keyFile;
    options.useSecretService = false;
    return options;
}

TEST(Protect, RoundTripsThroughTheMarkerForm) {
    zord::test::TempFolder temp;
    PasswordProtector protector(fileKey(temp.path() / "zordProtect.key"));
    // The samples cover a single letter, UTF-8 text beyond ASCII, a zero byte inside and a long
    // run. The length 9 is given because the string would otherwise end at the zero byte.
    const std::string passwords[] = {"a", "correct horse battery staple",
                                     "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C", std::string("with\0zero", 9),
                                     std::string(300, 'x')};
    for (const auto& password : passwords) {
        const auto stored = protector.protect(password);
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->starts_with("{ZP1}"));
        // At least one character lies outside the alphabet of the older encoding, so a sealed
        // value cannot be taken for an old one.
        EXPECT_NE(stored->find_first_not_of(qx::kPackingAlphabet), std::string::npos);
        // Shorter passwords are left out: a fragment such as a single letter can turn up in the
        // sealed text by chance.
        if (password.size() >= 8) {
            EXPECT_EQ(stored->find(password.substr(0, 8)), std::string::npos);
        }
        // Sealing the same password twice must give different text, or equal passwords could be
        // spotted in the file.
        EXPECT_NE(*protector.protect(password), *stored) << "nonce must differ";
        const auto back = protector.unprotect(*stored);
        EXPECT_TRUE(back.usable);
        EXPECT_EQ(back.password, password);
    }
    // An empty password stays empty, without a marker.
    EXPECT_EQ(*protector.protect(""), "");
    EXPECT_EQ(protector.keySource(), "key-file");
}

TEST(Protect, KeyFileIsCreatedOwnerOnlyAndReused) {
    zord::test::TempFolder temp;
    // The folder deep does not exist yet, so the protector has to make it along with the key.
    const fs::path key = temp.path() / "deep" / "zordProtect.key";
    std::string stored;
    {
        PasswordProtector protector(fileKey(key));
        stored = *protector.protect("pw");
    }
    ASSERT_TRUE(fs::exists(key));
    EXPECT_EQ(fs::file_size(key), 32u);
    EXPECT_EQ(fs::status(key).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // The first protector is gone, so the value opens only if the same key is read back from the
    // file.
    PasswordProtector later(fileKey(key));
    EXPECT_EQ(later.unprotect(stored).password, "pw");
    // A key file that others can read is made private again.
    fs::permissions(key, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    // A new protector has to load the file again, and the mode is put right on that occasion.
    PasswordProtector again(fileKey(key));
    EXPECT_TRUE(again.unprotect(stored).usable);
    EXPECT_EQ(fs::status(key).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(Protect, LegacyCodecFormStaysReadable) {
    zord::test::TempFolder temp;
    PasswordProtector protector(fileKey(temp.path() / "k"));
    // Without the marker the value is taken for the older encoding, which needs no key.
    EXPECT_EQ(protector.unprotect(qx::encodeInfoText("oldpass")).password, "oldpass");
    EXPECT_TRUE(protector.unprotect(qx::encodeInfoText("oldpass")).usable);
    // Old passwords are 8-bit text: Windows-1252 bytes become their characters.
    EXPECT_EQ(protector.unprotect(qx::encodeInfoText("caf\xE9")).password, "caf\xC3\xA9");
    // passwordBytes turns the characters back into the original bytes, so a password typed in
    // another 8-bit code page, as these three bytes may be, is not lost.
    EXPECT_EQ(qx::passwordBytes(protector.unprotect(qx::encodeInfoText("\xEF\xE0\xF0")).password), "\xEF\xE0\xF0");
    EXPECT_EQ(protector.unprotect("").password, "");
    EXPECT_TRUE(protector.unprotect("").usable);
    EXPECT_FALSE(fs::exists(temp.path() / "k")) << "reading old forms needs no key";
}

TEST(Protect, ValuesFromAnotherKeyOrDamagedAreUnusable) {
    zord::test::TempFolder temp;
    PasswordProtector mine(fileKey(temp.path() / "mine.key"));
    PasswordProtector theirs(fileKey(temp.path() / "theirs.key"));
    const std::string stored = *theirs.protect("their secret");
    std::string flipped = *mine.protect("my secret");
    // Position 10 lies behind the five characters of the marker. One letter is swapped for
    // another, so the text is still valid Base64 and the damage must be noticed when the value is
    // opened.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    // Besides the foreign and the altered value: nothing after the marker, text that is not
    // Base64, three bytes, which is too short, and 48 bytes that were not sealed with this key.
    const std::string cases[] = {
        stored, flipped, "{ZP1}", "{ZP1}not base64!", "{ZP1}AAAA", "{ZP1}" + std::string(64, 'A')};
    for (const auto& value : cases) {
        const auto result = mine.unprotect(value);
        EXPECT_FALSE(result.usable) << value;
        EXPECT_EQ(result.password, "") << value;
    }
}

// A key file that exists but cannot be read is never replaced: no new key is made (values sealed under the
// old one would be lost for good), the file stays as it is, and the window is told once.
TEST(Protect, UnreadableKeyFileIsKeptAndReportedOnce) {
    zord::test::TempFolder temp;
    const fs::path key = temp.path() / "zordProtect.key";
    using Kind = zord::KeyError::Kind;
    // plant puts the unreadable thing at the key's path; kind is the error expected for it.
    const struct {
        const char* what;
        std::function<void()> plant;
        Kind kind;
    } cases[] = {
        {"too short", [&] { zord::test::writeAll(key, "short"); }, Kind::KeyFileDamaged},
        {"too long", [&] { zord::test::writeAll(key, std::string(33, 'k')); }, Kind::KeyFileDamaged},
        {"a folder", [&] { fs::create_directory(key); }, Kind::KeyFileDamaged},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0); }, Kind::KeyFileDamaged},
        {"a link to nothing readable", [&] { fs::create_symlink(temp.path(), key); }, Kind::KeyFileDamaged},
    };
    for (const auto& c : cases) {
        // remove_all removes a link itself and does not follow it. That matters for a case placed
        // after the link, whose target is the whole temporary folder.
        fs::remove_all(key);
        c.plant();
        // symlink_status looks at the link and not at its target, so the comparison below notices
        // a link that was replaced.
        const auto before = fs::symlink_status(key).type();
        // Contents are read for a regular file only; opening a FIFO to read would wait for a
        // writer.
        const std::string contents = fs::is_regular_file(key) ? zord::test::readAll(key) : "";
        PasswordProtector protector(fileKey(key));
        std::vector<zord::KeyError> told;
        // Set before the first use of the key, since the loading that follows makes the one
        // report.
        protector.onKeyFileUnreadable = [&](const zord::KeyError& error) { told.push_back(error); };
        EXPECT_FALSE(protector.protect("pw")) << c.what;
        EXPECT_FALSE(protector.protect("again")) << c.what;
        // Three calls need the key and fail, yet a single report is expected. This value carries
        // the marker, so opening it cannot do without a key.
        EXPECT_FALSE(protector.unprotect("{ZP1}" + std::string(64, 'A')).usable) << c.what;
        ASSERT_EQ(told.size(), 1u) << c.what;
        EXPECT_EQ(told[0].kind, c.kind) << c.what;
        EXPECT_EQ(told[0].subject, key) << c.what;
        // keyError() goes on giving the reason after the callback has been used up.
        ASSERT_TRUE(protector.keyError()) << c.what;
        EXPECT_EQ(protector.keyError()->kind, c.kind) << c.what;
        EXPECT_EQ(fs::symlink_status(key).type(), before) << c.what;
        if (!contents.empty()) {
            EXPECT_EQ(zord::test::readAll(key), contents) << c.what;
        }
        // One entry in the folder means that neither a new key nor a backup was put beside the
        // file.
        EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), {}), 1) << c.what << ": nothing set aside";
    }
}

// A key file others can read is made private when it is the user's own; another user's is used as it is and
// reported once, its mode left alone.
TEST(Protect, AKeyFileOthersCanReadIsMadePrivateOrReported) {
    zord::test::TempFolder temp;
    const fs::path key = temp.path() / "zordProtect.key";
    std::string stored;
    {
        PasswordProtector protector(fileKey(key));
        stored = *protector.protect("pw");
    }
    fs::permissions(key, fs::perms(0644));
    {
        PasswordProtector protector(fileKey(key));
        std::vector<zord::KeyError> told;
        protector.onKeyFileUnreadable = [&](const zord::KeyError& error) { told.push_back(error); };
        EXPECT_EQ(protector.unprotect(stored).password, "pw");
        // Putting right the mode of the user's own file is done quietly.
        EXPECT_TRUE(told.empty());
        EXPECT_EQ(fs::status(key).permissions() & fs::perms::all, fs::perms(0600));
    }
    fs::permissions(key, fs::perms(0644));
    // Handing a file to another user takes root rights, so an ordinary run stops here with the
    // first half already checked.
    if (::chown(key.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "giving the key file to another user needs root";
    PasswordProtector protector(fileKey(key));
    std::vector<zord::KeyError> told;
    protector.onKeyFileUnreadable = [&](const zord::KeyError& error) { told.push_back(error); };
    EXPECT_EQ(protector.unprotect(stored).password, "pw");
    // The exposed key still serves for opening and sealing, and the two uses together give one
    // report.
    EXPECT_TRUE(protector.protect("again"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, zord::KeyError::Kind::KeyFileExposed);
    // A run that gets this far could change the mode, so 0644 shows that the file was left alone
    // on purpose.
    EXPECT_EQ(fs::status(key).permissions() & fs::perms::all, fs::perms(0644));
}

// Dotfile managers keep the key file as a link to their own copy: the key is read through the link, which
// stays a link.
TEST(Protect, KeyFileIsReadThroughASymbolicLink) {
    zord::test::TempFolder temp;
    const fs::path real = temp.path() / "dotfiles" / "zordProtect.key";
    std::string stored;
    {
        PasswordProtector protector(fileKey(real));
        stored = *protector.protect("pw");
    }
    // Kept to compare at the end, as sealing through the link must not rewrite the real file.
    const std::string key = zord::test::readAll(real);
    const fs::path link = temp.path() / "data" / "zordProtect.key";
    fs::create_directories(link.parent_path());
    fs::create_symlink(real, link);
    PasswordProtector protector(fileKey(link));
    bool told = false;
    protector.onKeyFileUnreadable = [&](const zord::KeyError&) { told = true; };
    EXPECT_EQ(protector.unprotect(stored).password, "pw");
    // Sealing through the link has to work as well as opening.
    EXPECT_EQ(protector.unprotect(*protector.protect("new")).password, "new");
    EXPECT_FALSE(told);
    // A new file renamed over this path would have replaced the link with a regular file.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(zord::test::readAll(real), key);
    EXPECT_EQ(std::distance(fs::directory_iterator(link.parent_path()), {}), 1);
}

// The key file moves from the configuration folder to the data folder the first time the key is needed;
// a key file already in the data folder wins and the old one is left alone.
TEST(Protect, KeyFileMovesOutOfTheConfigurationFolder) {
    zord::test::TempFolder temp;
    const fs::path former = temp.path() / "config" / "zordProtect.key";
    const fs::path moved = temp.path() / "data" / "zordProtect.key";
    std::string stored;
    {
        PasswordProtector protector(fileKey(former));
        stored = *protector.protect("pw");
    }
    const std::string key = zord::test::readAll(former);
    PasswordProtector::Options options = fileKey(moved);
    // The old place is searched only because it is named here; fileKey leaves it unset.
    options.formerKeyFile = former;
    {
        PasswordProtector protector(options);
        // Opening the value is what triggers the move, and success shows that the old key was used
        // and no new one made.
        EXPECT_EQ(protector.unprotect(stored).password, "pw");
    }
    EXPECT_FALSE(fs::exists(former));
    EXPECT_EQ(zord::test::readAll(moved), key);
    EXPECT_EQ(fs::status(moved).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // This key has the right length of 32 bytes and could be loaded, so a protector that preferred
    // the old place would fail to open the stored value.
    zord::test::writeAll(former, std::string(32, 'o'));
    PasswordProtector again(options);
    EXPECT_EQ(again.unprotect(stored).password, "pw");
    EXPECT_EQ(zord::test::readAll(former), std::string(32, 'o'));
    EXPECT_EQ(zord::test::readAll(moved), key);

    // A former key file that cannot be read stays where it is, and no new key is made.
    fs::remove(moved);
    // With the moved key gone, the damaged old file is the one key left to find.
    zord::test::writeAll(former, "damaged");
    PasswordProtector damaged(options);
    int told = 0;
    damaged.onKeyFileUnreadable = [&](const zord::KeyError& error) {
        ++told;
        // The error names the old file, the one the user has to look at, and not the new place.
        EXPECT_EQ(error.subject, former);
    };
    EXPECT_FALSE(damaged.protect("pw"));
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(fs::exists(moved));
    EXPECT_EQ(zord::test::readAll(former), "damaged");
}

TEST(Protect, WithoutAKeyNothingIsStored) {
    zord::test::TempFolder temp;
    // A file stands where the key's folder should be, so creating that folder fails with
    // not_a_directory.
    zord::test::writeAll(temp.path() / "blocker", "a file, not a folder");
    PasswordProtector protector(fileKey(temp.path() / "blocker" / "zordProtect.key"));
    EXPECT_FALSE(protector.protect("pw"));
    ASSERT_TRUE(protector.keyError());
    EXPECT_EQ(protector.keyError()->kind, zord::KeyError::Kind::CannotCreateFolder);
    EXPECT_EQ(protector.keyError()->detail, std::errc::not_a_directory);

    zord::XmlStore store("Configuration", zord::ReloadPolicy::EveryAccess);
    store.attach(temp.path() / "zord.xml");
    store.setProtector(&protector);
    std::vector<zord::StoreWriteError> reported;
    store.onWriteError = [&](const zord::StoreWriteError& error) { reported.push_back(error); };
    EXPECT_FALSE(store.writeProtected("Defaults\\Password", "pw"));
    // A list gives one error of the plural kind, not one for each item.
    EXPECT_FALSE(store.writeProtectedList("History\\DefaultPasswords", {"a", "b"}));
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].kind, zord::StoreWriteError::Kind::NoKeyForPassword);
    EXPECT_EQ(reported[1].kind, zord::StoreWriteError::Kind::NoKeyForPasswords);
    // Refused writes must not leave a configuration file behind.
    EXPECT_FALSE(fs::exists(temp.path() / "zord.xml"));
}

TEST(Protect, ProtectedListLeavesOutItemsThatCannotBeOpened) {
    zord::test::TempFolder temp;
    PasswordProtector mine(fileKey(temp.path() / "mine.key"));
    PasswordProtector theirs(fileKey(temp.path() / "theirs.key"));
    zord::XmlStore store("Configuration", zord::ReloadPolicy::EveryAccess);
    store.attach(temp.path() / "zord.xml");
    store.setProtector(&mine);
    // Written as a plain list, which lets one sealed by another key, one in the older form and an
    // empty item stand beside a good one.
    ASSERT_TRUE(store.writeStringList("History\\DefaultPasswords", {*mine.protect("one"), *theirs.protect("foreign"),
                                                                    qx::encodeInfoText("legacy"), ""}));
    std::vector<std::string> list;
    // Starts at -1, so the 1 checked below must have been set by the call.
    int unusable = -1;
    ASSERT_TRUE(store.readProtectedList("History\\DefaultPasswords", list, &unusable));
    // The order is kept and the empty item stays; just the foreign one is left out and counted.
    EXPECT_EQ(list, (std::vector<std::string>{"one", "legacy", ""}));
    EXPECT_EQ(unusable, 1);

    ASSERT_TRUE(store.writeString("Defaults\\Password", *theirs.protect("x")));
    const auto single = store.readProtected("Defaults\\Password");
    EXPECT_FALSE(single.usable);
    // Writing always produces the marker form, also over an old value.
    ASSERT_TRUE(store.writeString("Defaults\\Password", qx::encodeInfoText("legacy")));
    // Reading the old form and writing it back is how such a value gets sealed with the key.
    ASSERT_TRUE(store.writeProtected("Defaults\\Password", store.readProtected("Defaults\\Password").password));
    EXPECT_TRUE(store.readString("Defaults\\Password").starts_with("{ZP1}"));
    EXPECT_EQ(store.readProtected("Defaults\\Password").password, "legacy");
}

// A session bus that is missing, or that accepts connections and never answers, must not stall the editor:
// the key file takes over.
TEST(Protect, UnansweringSessionBusFallsBackToTheKeyFile) {
    zord::test::TempFolder temp;
    const fs::path socketPath = temp.path() / "silent-bus";
    // A socket that listens but is not accepted from: the system completes the connection, and
    // then no answer comes.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);

    // The first address has no socket behind it and fails on connecting; the second connects and
    // has to run into the timeout.
    for (const std::string& bus :
         {"unix:path=" + (temp.path() / "no-such-bus").string(), "unix:path=" + socketPath.string()}) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
        // Both rounds use the same key file, so the first makes the key and the second finds it
        // there.
        PasswordProtector::Options options = fileKey(temp.path() / "zordProtect.key");
        options.useSecretService = true;
        // Bounds the wait for the silent bus to 300 milliseconds, so the test itself stays short.
        options.secretServiceTimeout = std::chrono::milliseconds(300);
        PasswordProtector protector(options);
        const auto stored = protector.protect("pw");
        ASSERT_TRUE(stored) << bus;
        EXPECT_EQ(protector.keySource(), "key-file") << bus;
        EXPECT_EQ(protector.unprotect(*stored).password, "pw");
    }
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::close(listener);
}

TEST(Protect, Base64FollowsRfc4648) {
    // The samples end in each way a group can. One byte left over gives two padding signs, two
    // give one, and three give none: f is 01100110, split into 011001 for Z and 10 filled up with
    // zeros for g.
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(zord::base64Encode(c.bytes), c.text);
        EXPECT_EQ(zord::base64Decode(c.text), std::string(c.bytes));
    }
    // Decoding is strict: absent or short padding, a character outside the alphabet and a trailing
    // line break are refused, not skipped.
    for (const char* bad : {"Zg", "Zg=", "Z!==", "Zm9v\n"}) EXPECT_FALSE(zord::base64Decode(bad)) << bad;
}

}  // namespace
