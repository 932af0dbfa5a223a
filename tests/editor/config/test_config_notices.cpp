#include "editor/config/config_notices.h"
#include "editor/config/xml_store.h"

#include "editor/ui/messages.h"
#include "tests/support/temp_folder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct Shown {
    QString caption, instruction, content;
};

class RecordingMessages : public zord::MessageService {
public:
    explicit RecordingMessages(std::vector<Shown>& shown) : shown_(shown) {}
    int showTaskMessage(QWidget*, const QString& caption, const QString& instruction, const QString& content, int, int) override {
        shown_.push_back({caption, instruction, content});
        return zord::ResultOk;
    }
    int messageBox(QWidget*, const QString& caption, const QString& text, zord::MessageKind, int) override {
        shown_.push_back({caption, text, {}});
        return zord::ResultOk;
    }

private:
    std::vector<Shown>& shown_;
};

TEST(ConfigNotices, UnusablePasswordsAreReportedOnceAfterTheRead) {
    zord::test::TempFolder temp;
    std::vector<Shown> shown;
    auto previous = zord::installMessageService(std::make_unique<RecordingMessages>(shown));

    zord::PasswordProtector::Options mineOptions{temp.path() / "mine.key", false};
    zord::PasswordProtector::Options theirOptions{temp.path() / "theirs.key", false};
    zord::PasswordProtector mine(mineOptions), theirs(theirOptions);
    zord::XmlStore store("Configuration", zord::ReloadPolicy::EveryAccess);
    store.attach(temp.path() / "zord.xml");
    store.setProtector(&mine);
    ASSERT_TRUE(store.writeString("Defaults\\Password", *theirs.protect("foreign")));
    ASSERT_TRUE(store.writeProtected("Defaults\\Other", "mine"));
    QWidget owner;
    zord::watchUnusablePasswords(store, &owner);

    EXPECT_TRUE(store.readProtected("Defaults\\Other").usable);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.empty());

    EXPECT_FALSE(store.readProtected("Defaults\\Password").usable);
    EXPECT_TRUE(shown.empty()) << "not inside the read";
    EXPECT_FALSE(store.readProtected("Defaults\\Password").usable);
    QCoreApplication::processEvents();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Warning");
    EXPECT_EQ(shown[0].instruction, "A stored password cannot be unlocked");
    EXPECT_FALSE(shown[0].content.contains("foreign"));

    EXPECT_FALSE(store.readProtected("Defaults\\Password").usable);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.size(), 1u) << "once per run";
    zord::installMessageService(std::move(previous));
}

}  // namespace
