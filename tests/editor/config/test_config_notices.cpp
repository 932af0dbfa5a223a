/*
 * Checks how trouble with the stored configuration is put to the user and the log: passwords that
 * cannot be unlocked, saves that fail, a damaged key file, and the wording of the error values
 * behind them. The tests that expect a message install a recorder as the message service, provoke
 * the failure, then run processEvents, because the notices are looked for after the event loop has
 * turned. The recorder writes into a vector owned by the test, so the previous service is put back
 * while that vector still exists.
 */
#include "editor/config/config_notices.h"
#include "editor/config/config_store.h"
#include "editor/config/xml_store.h"

#include "editor/ui/messages.h"
#include "tests/support/temp_folder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// One recorded message; a plain message box fills caption and instruction and leaves content
// empty.
struct Shown {
    QString caption, instruction, content;
};

// Both overrides note the texts and answer ResultOk at once, so no dialog opens and waits for a
// click.
class RecordingMessages : public zord::MessageService {
public:
    explicit RecordingMessages(std::vector<Shown>& shown) : shown_(shown) {}
    int showTaskMessage(QWidget*, const QString& caption, const QString& instruction, const QString& content, int,
                        int) override {
        shown_.push_back({caption, instruction, content});
        return zord::ResultOk;
    }
    int messageBox(QWidget*, const QString& caption, const QString& text, zord::MessageKind, int) override {
        shown_.push_back({caption, text, {}});
        return zord::ResultOk;
    }

private:
    // A reference, because the recorder itself is handed over to installMessageService; the test
    // goes on reading the vector it kept, which must outlive the installed recorder.
    std::vector<Shown>& shown_;
};

TEST(ConfigNotices, UnusablePasswordsAreReportedOnceAfterTheRead) {
    zord::test::TempFolder temp;
    std::vector<Shown> shown;
    auto previous = zord::installMessageService(std::make_unique<RecordingMessages>(shown));

    // The two protectors have separate key files, so what one seals the other cannot open.
    zord::PasswordProtector::Options mineOptions{temp.path() / "mine.key", false};
    zord::PasswordProtector::Options theirOptions{temp.path() / "theirs.key", false};
    zord::PasswordProtector mine(mineOptions), theirs(theirOptions);
    zord::XmlStore store("Configuration", zord::ReloadPolicy::EveryAccess);
    store.attach(temp.path() / "zord.xml");
    store.setProtector(&mine);
    // writeString stores the text as it is, so the value sealed by the other protector gets in
    // without being sealed again by the store's own.
    ASSERT_TRUE(store.writeString("Defaults\\Password", *theirs.protect("foreign")));
    ASSERT_TRUE(store.writeProtected("Defaults\\Other", "mine"));
    QWidget owner;
    zord::watchUnusablePasswords(store, &owner);

    // The control case: a password that opens leads to no message, even after the event loop has
    // run.
    EXPECT_TRUE(store.readProtected("Defaults\\Other").usable);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.empty());

    EXPECT_FALSE(store.readProtected("Defaults\\Password").usable);
    EXPECT_TRUE(shown.empty()) << "not inside the read";
    // A second failing read before the event loop runs; both together still give one message.
    EXPECT_FALSE(store.readProtected("Defaults\\Password").usable);
    QCoreApplication::processEvents();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Warning");
    EXPECT_EQ(shown[0].instruction, "A stored password cannot be unlocked");
    // The sealed value was made from this word, so the message must not carry it.
    EXPECT_FALSE(shown[0].content.contains("foreign"));

    EXPECT_FALSE(store.readProtected("Defaults\\Password").usable);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.size(), 1u) << "once per run";
    // Puts the earlier service back before shown goes out of scope, as the recorder still refers
    // to it.
    zord::installMessageService(std::move(previous));
}

// The core hands errors over as values; the window layer words them with the sentences the store used to build.
TEST(ConfigNotices, StoreErrorsAreWordedAsBefore) {
    using zord::StoreReadError;
    using zord::StoreWriteError;
    using Read = StoreReadError::Kind;
    using Write = StoreWriteError::Kind;
    const std::error_code denied = std::make_error_code(std::errc::permission_denied);
    // The system's wording differs between platforms, so the expected sentences are built from the
    // same error code.
    const std::string deniedText = denied.message();
    EXPECT_EQ(zord::errorText(StoreWriteError{Write::CannotWrite, "/c/zord.xml", denied}),
              QString::fromStdString("Cannot write /c/zord.xml: " + deniedText));
    EXPECT_EQ(zord::errorText(StoreWriteError{Write::CannotCreateFolder, "/c/Varnok", denied}),
              QString::fromStdString("Cannot create the folder: " + deniedText + ": /c/Varnok"));
    // Without an error code the sentence carries no system text, and the kinds below, which have
    // no path either, are fixed sentences.
    EXPECT_EQ(zord::errorText(StoreWriteError{Write::FileUnreadable, "/c/zord.xml", {}}),
              "The file /c/zord.xml cannot be read; it is left unchanged");
    EXPECT_EQ(zord::errorText(StoreWriteError{Write::NotAttached, {}, {}}), "The store is not attached to a file");
    EXPECT_EQ(zord::errorText(StoreWriteError{Write::NoKeyForPassword, {}, {}}),
              "No key is available to protect the password; it was not stored");
    EXPECT_EQ(zord::errorText(StoreWriteError{Write::NoKeyForPasswords, {}, {}}),
              "No key is available to protect the passwords; they were not stored");

    // For reading errors the text is the bare sentence, although path and error code are passed
    // in.
    EXPECT_EQ(zord::errorText(StoreReadError{Read::CannotOpen, "/c/zord.xml", denied, {}}), "Cannot open the file");
    EXPECT_EQ(zord::errorText(StoreReadError{Read::TooLarge, "/c/zord.xml", {}, {}}), "The file is too large");
    EXPECT_EQ(zord::errorText(StoreReadError{Read::CannotRead, "/c/zord.xml", denied, {}}), "Cannot read the file");
    // With xml.kind left at its initial value the parser's own detail becomes the text. The kinds
    // set further down bring their own sentences, even though parserDetail is still filled.
    StoreReadError notXml{Read::NotXml, "/c/zord.xml", {}, {}};
    notXml.xml.parserDetail = "Start-end tags mismatch";
    EXPECT_EQ(zord::errorText(notXml), "Start-end tags mismatch");
    notXml.xml.kind = qx::xml::LoadError::Kind::NoDocumentElement;
    EXPECT_EQ(zord::errorText(notXml), "No document element found");
    notXml.xml.kind = qx::xml::LoadError::Kind::NestedTooDeeply;
    EXPECT_EQ(zord::errorText(notXml), "Elements are nested too deeply");

    EXPECT_EQ(zord::errorText(zord::KeyError{zord::KeyError::Kind::CannotCreateKeyFile, "/c/zordProtect.key", denied}),
              "cannot create the key file");
    EXPECT_EQ(zord::errorText(zord::KeyError{zord::KeyError::Kind::KeyFileDamaged, "/c/zordProtect.key", {}}),
              "the key file is damaged");
}

// A save that fails while the editor runs is not dropped: every one reaches the log in those words, and the
// user is told once a run what could not be saved and where.
TEST(ConfigNotices, FailedSavesAreLoggedAndToldOnce) {
    zord::test::TempFolder temp;
    // A regular file where a folder is needed makes the folder's creation fail whatever rights the
    // user running the test has.
    zord::test::writeAll(temp.path() / "blocker", "a file, not a folder");
    std::vector<Shown> shown;
    auto previousMessages = zord::installMessageService(std::make_unique<RecordingMessages>(shown));
    zord::XmlStore store("Configuration", zord::ReloadPolicy::EveryAccess);
    store.attach(temp.path() / "blocker" / "zord.xml");
    zord::reportWriteErrors(store);
    // Static, because a message handler is a plain function pointer and its lambda can capture
    // nothing. It outlives the test body, hence the clear before use.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg) logged.push_back(text);
        });
    // Two failed writes are expected to give two log lines but a single message.
    EXPECT_FALSE(store.writeString("A", "x"));
    EXPECT_FALSE(store.writeString("B", "y"));
    QCoreApplication::processEvents();
    // The handler goes back before the first ASSERT, which could leave the test early.
    qInstallMessageHandler(previous);
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged[0].startsWith("Cannot create the folder: ")) << logged[0].toStdString();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].instruction, "Your settings could not be saved");
    EXPECT_TRUE(shown[0].content.contains(QString::fromStdString((temp.path() / "blocker").string())))
        << shown[0].content.toStdString();
    zord::installMessageService(std::move(previousMessages));
}

// A key file that cannot be read is the user's to mend (it is kept): the editor says so once, naming the file.
TEST(ConfigNotices, UnreadableKeyFileIsReportedOnce) {
    zord::test::TempFolder temp;
    std::vector<Shown> shown;
    auto previous = zord::installMessageService(std::make_unique<RecordingMessages>(shown));
    const fs::path key = temp.path() / "data" / "zordProtect.key";
    // Seven bytes, where a key file holds 32.
    zord::test::writeAll(key, "damaged");
    QWidget owner;
    // Two stores, one after the other, with two refused writes each: four failures and one
    // message, so the limit holds for the process and not for a single store.
    for (int run = 0; run < 2; ++run) {
        zord::ConfigStore store;
        // The watch is set before open, so it is in place before the key can first be needed.
        zord::watchKeyFile(store, &owner);
        zord::PasswordProtector::Options options{key, false};
        store.open({temp.path() / "config", "zord", temp.path() / "data"}, &options);
        EXPECT_FALSE(store.setValue(zord::keys::DefaultsPassword, "pw"));
        EXPECT_FALSE(store.setValue(zord::keys::DefaultsPassword, "pw again"));
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Warning");
    EXPECT_EQ(shown[0].instruction, "The key of stored passwords cannot be read");
    EXPECT_TRUE(shown[0].content.contains(QString::fromStdString(key.string()))) << shown[0].content.toStdString();
    EXPECT_TRUE(shown[0].content.contains("the key file is damaged"));
    EXPECT_EQ(zord::test::readAll(key), "damaged");
    zord::installMessageService(std::move(previous));
}

}  // namespace
