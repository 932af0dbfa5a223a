/*
 * Checks the package properties form and the two calculations behind it, the compression figures
 * and the history lists. The form tests share a fixture that supplies a real info block, a
 * settings store in a temporary folder and callbacks that only record what the form asks for. A
 * test builds the form from that context, works its widgets as a user would, then reads the block,
 * the recorded calls and the settings. The expected texts depend on US number formatting, so main
 * sets the locale before running any test.
 */
#include "editor/config/config_store.h"
#include "editor/session/tfm_prop.h"
#include "editor/ui/messages.h"
#include "package/info_block.h"

#include <QApplication>
#include <QDate>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr const char* kCreator = "{12345678-ABCD-4EF0-8123-456789ABCDEF}";

// Replaces real message boxes, which would wait for a user and stall the run. It answers Ok at
// once and keeps one string per call: the instruction of a task message, or the text of a plain
// box.
class Messages final : public zord::MessageService {
public:
    std::vector<QString> shown;
    int showTaskMessage(QWidget*, const QString&, const QString& instruction, const QString&, int, int) override {
        shown.push_back(instruction);
        return zord::ResultOk;
    }
    int messageBox(QWidget*, const QString&, const QString& text, zord::MessageKind, int) override {
        shown.push_back(text);
        return zord::ResultOk;
    }
};

// Members are destroyed in reverse order, so dir, declared first, outlives the config stored
// inside it.
class PropTest : public ::testing::Test {
protected:
    void SetUp() override {
        zord::PasswordProtector::Options options;
        // The key file sits in the temporary folder and the secret service is off, so a run does
        // not depend on the desktop's keyring.
        options.keyFile = std::filesystem::path(dir.path().toStdString()) / "key";
        options.useSecretService = false;
        config.open({std::filesystem::path(dir.path().toStdString()), "zord"}, &options);
        block.Recreate();
        // Project and package must both be non-blank here, otherwise OK would start out disabled
        // in every test that relies on it.
        block.SetField(qx::kFieldAuthor, "Ann");
        block.SetField(qx::kFieldProject, "Quest");
        block.SetField(qx::kFieldPackage, "Textures");
        block.SetField(qx::kFieldVersion, "2.5");
        block.SetField(qx::kFieldDate, "03/14/2025");
        block.SetField(qx::kFieldDescription, "Short & <sweet>");
        auto owned = std::make_unique<Messages>();
        // The raw pointer is taken before the move, because owned is null afterwards. The
        // installed service owns the object and messages only observes it.
        messages = owned.get();
        zord::installMessageService(std::move(owned));
    }
    // Removes the recorder so it does not carry over into the next test; messages must not be used
    // after this.
    void TearDown() override { zord::installMessageService(nullptr); }

    // Builds the input for one form. The callbacks capture the fixture, so a form made from this
    // context must not outlive the test.
    zord::PropertiesContext context(bool editable = true) {
        zord::PropertiesContext c;
        // A pointer, so whatever the form stores is visible in the fixture's block without a read
        // back from a file.
        c.infoBlock = &block;
        c.editable = editable;
        c.userPassword = "old pw";
        // File count, uncompressed size and compressed size, in that order: 450 of 1000 gives the
        // 0.45 ratio checked below.
        c.totals = {3, 1000, 450};
        // Records the text before answering, so refused attempts are listed too. acceptPasswords
        // is read at the time of the call, so a test can change it after building the context.
        c.setCurrentPassword = [this](const QString& text) {
            passwordsSet.push_back(text);
            return acceptPasswords;
        };
        c.writeInfoBlock = [this] { ++commentsWritten; };
        return c;
    }

    QTemporaryDir dir;
    zord::ConfigStore config;
    qx::TQXInfoBlock block{kCreator, "1.3"};
    Messages* messages = nullptr;
    std::vector<QString> passwordsSet;
    bool acceptPasswords = true;
    int commentsWritten = 0;
};

TEST(PropStatistics, GaugeRatioAndSavedShare) {
    struct Case {
        std::uint64_t uncompressed, compressed;
        int position, saved;
        const char* ratio;
    };
    // The gauge position is compressed size as a rounded percentage of uncompressed size, held at
    // 100, and saved is the rest up to 100. For 1234567 of 2000000 that is 61.7, so 62 and 38. At
    // 1200 of 1000 the gauge stops at 100 with nothing saved, while the ratio text still says
    // 1.20. An empty package counts as 100, which avoids dividing by zero.
    const Case cases[] = {
        {1000, 450, 45, 55, "0.45"},
        {0, 0, 100, 0, "1,00"},
        {2000000, 1234567, 62, 38, "0.62"},
        {1000, 1200, 100, 0, "1.20"},  // stored files plus encryption headers: larger than the files
        {1000, 0, 0, 100, "0.00"},
        {1000, 996, 100, 0, "1.00"},   // 99.6 rounds up
    };
    for (const Case& c : cases) {
        const zord::PackageTotals totals{1, c.uncompressed, c.compressed};
        const auto gauge = zord::compressionGauge(totals);
        EXPECT_EQ(gauge.position, c.position) << c.compressed << "/" << c.uncompressed;
        EXPECT_EQ(gauge.saved, c.saved) << c.compressed << "/" << c.uncompressed;
        EXPECT_EQ(zord::compressionRatioText(totals), c.ratio) << c.compressed << "/" << c.uncompressed;
    }
}

TEST(PropHistory, NewEntriesGoFirstOnceAndTheListIsBounded) {
    EXPECT_EQ(zord::withHistoryEntry({"b", "c"}, "a"), QStringList({"a", "b", "c"}));
    // The comparison ignores case, and a known entry keeps both its spelling and its place: "C"
    // neither replaces "c" nor moves it to the front.
    EXPECT_EQ(zord::withHistoryEntry({"b", "c"}, "C"), QStringList({"b", "c"}));
    EXPECT_EQ(zord::withHistoryEntry({"b"}, ""), QStringList({"b"}));
    QStringList full;
    for (int i = 0; i < 25; ++i) full << QString::number(i);
    // The list already holds 25 entries, 0 to 24. Putting "new" in front pushes out the last one,
    // 24, so 23 ends the list.
    const QStringList bounded = zord::withHistoryEntry(full, "new");
    EXPECT_EQ(bounded.size(), 25);
    EXPECT_EQ(bounded.front(), "new");
    EXPECT_EQ(bounded.back(), "23");
}

TEST_F(PropTest, ShowsTheBlockAndTheStatistics) {
    zord::TfmProp form(config, context());
    EXPECT_EQ(form.pcProp->currentIndex(), 0);
    EXPECT_EQ(form.edPassword->text(), "old pw");
    EXPECT_EQ(form.edPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.edAuthor->text(), "Ann");
    EXPECT_DOUBLE_EQ(form.edVersion->value(), 2.5);
    EXPECT_EQ(form.edDate->text(), "03/14/2025");
    // The ampersand and angle brackets must survive as typed, so the text may not be treated as
    // markup.
    EXPECT_EQ(form.edDescription->toPlainText(), "Short & <sweet>");
    // The value labels end in a space, which is part of the expected text.
    EXPECT_EQ(form.lbFiles->text(), "3 ");
    EXPECT_EQ(form.lbUncompressed->text(), "1,000 ");
    EXPECT_EQ(form.lbCompressed->text(), "450 ");
    EXPECT_EQ(form.lbRatio->text(), "0.45 ");
    EXPECT_EQ(form.pbRatio->value(), 45);
    EXPECT_EQ(form.pbRatio->toolTip(), "<b>55%</b> of original size gone after compression.");
    EXPECT_EQ(form.lbFileId->text(), QString::fromStdString(block.Field(qx::kFieldId)) + " ");
    EXPECT_EQ(form.lbMarkVersion->text(), "1.3 ");
    EXPECT_TRUE(form.bbOk->isEnabled());
}

TEST_F(PropTest, OkNeedsProjectAndPackageNames) {
    zord::TfmProp form(config, context());
    // A name of blanks counts as missing. setText emits textChanged but not textEdited, so the
    // button has to follow textChanged to pass here.
    form.edProject->setText("   ");
    EXPECT_FALSE(form.bbOk->isEnabled());
    form.edProject->setText("P");
    form.edPackage->clear();
    EXPECT_FALSE(form.bbOk->isEnabled());
    QTest::keyClicks(form.edPackage, "K");
    EXPECT_TRUE(form.bbOk->isEnabled());

    // The second form starts from an empty project name, which shows that OK is also set at
    // construction and not only after an edit.
    block.SetField(qx::kFieldProject, "");
    zord::TfmProp fresh(config, context());
    EXPECT_FALSE(fresh.bbOk->isEnabled());
    // Calling accept directly skips the button, so the check must also hold inside accept itself.
    fresh.accept();  // a disabled OK writes nothing
    EXPECT_EQ(commentsWritten, 0);
    EXPECT_TRUE(passwordsSet.empty());
}

TEST_F(PropTest, ForeignPackageIsShownReadOnlyWithoutOk) {
    // With an empty date, a form that filled in today for a foreign package would be caught by the
    // last check.
    block.SetField(qx::kFieldDate, "");
    zord::TfmProp form(config, context(false));
    for (QWidget* w : std::initializer_list<QWidget*>{form.edPassword, form.bbGenerator, form.edAuthor, form.edCprt,
                                                      form.edProject, form.edPackage, form.edVersion, form.edDate})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // The two memos are read-only instead of disabled, so long texts can still be scrolled and
    // selected.
    EXPECT_TRUE(form.edDescription->isReadOnly());
    EXPECT_TRUE(form.edComments->isReadOnly());
    EXPECT_TRUE(form.bbOk->isHidden());
    EXPECT_EQ(form.edProject->text(), "Quest");
    // Looks for digits, not for an empty string, so separators left in the field would not fail
    // the test.
    EXPECT_FALSE(form.edDate->text().contains(QRegularExpression("[0-9]"))) << "no date is made up for a foreign package";
}

TEST_F(PropTest, OkSetsThePasswordWritesFieldsHistoriesAndTheComment) {
    // The block's author is "Ann", which equals the stored "ann" apart from case, so this list
    // must come out unchanged.
    config.setValue(zord::keys::HistoryAuthor, std::vector<std::string>{"ann", "Bob"});
    block.SetField(qx::kFieldDate, "");
    zord::TfmProp form(config, context());
    EXPECT_EQ(form.edDate->text(), QLocale().toString(QDate::currentDate(), "MM/dd/yyyy")) << "today when empty";
    form.edPassword->clear();
    form.edCprt->setText("(c) Us");
    form.edProject->setText("Quest II");
    form.edVersion->setValue(3.1);
    form.edDate->setText("12/24/2025");
    form.edComments->setPlainText("more");
    form.show();
    // Return would normally add a line break in a plain text edit, so the form has to catch the
    // key first. The stored comment "more" confirms that no break got in.
    QTest::keyClick(form.edComments, Qt::Key_Return);  // Enter in a memo confirms
    EXPECT_EQ(form.result(), QDialog::Accepted);

    // An assertion that ends the test, since the next line reads element 0.
    ASSERT_EQ(passwordsSet.size(), 1u);
    EXPECT_EQ(passwordsSet[0], "") << "an empty field asks for the default package password";
    EXPECT_EQ(commentsWritten, 1);
    EXPECT_EQ(block.Field(qx::kFieldCopyrights), "(c) Us");
    EXPECT_EQ(block.Field(qx::kFieldProject), "Quest II");
    EXPECT_EQ(block.Field(qx::kFieldVersion), "3.1");
    EXPECT_EQ(block.Field(qx::kFieldDate), "12/24/2025");
    EXPECT_EQ(block.Field(qx::kFieldComments), "more");
    EXPECT_EQ(block.Field(qx::kFieldDescription), "Short & <sweet>");
    EXPECT_EQ(config.value(zord::keys::HistoryAuthor), (std::vector<std::string>{"ann", "Bob"})) << "Ann is known";
    // This history had no entries before, so the list holds just the value typed in the form.
    EXPECT_EQ(config.value(zord::keys::HistoryCopyrights), (std::vector<std::string>{"(c) Us"}));
    EXPECT_EQ(config.value(zord::keys::HistoryProjectName), (std::vector<std::string>{"Quest II"}));
    EXPECT_EQ(config.value(zord::keys::HistoryPackageName), (std::vector<std::string>{"Textures"}));
}

TEST_F(PropTest, CancelAndRefusedPasswordsChangeNothing) {
    // The text of the whole block is kept, so a change to any field would show and not just one to
    // the edited ones.
    const std::string before = block.DocumentText();
    {
        zord::TfmProp form(config, context());
        form.edProject->setText("Changed");
        form.edPassword->setText("new");
        form.bbCancel->click();
    }
    EXPECT_TRUE(passwordsSet.empty());
    EXPECT_EQ(block.DocumentText(), before);

    // From here the callback refuses each password. The refusal comes from this flag and not from
    // the characters typed below.
    acceptPasswords = false;
    zord::TfmProp form(config, context());
    form.show();
    form.edPassword->setText("\xE2\x98\x83 snowman");
    form.edProject->setText("Changed");
    form.bbOk->click();
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(messages->shown.size(), 1u);
    EXPECT_FALSE(messages->shown[0].contains("snowman")) << "the password is never shown in an error";
    // The project name was edited as well, so an unchanged block shows that the password is
    // settled before any field is stored.
    EXPECT_EQ(block.DocumentText(), before);
    EXPECT_EQ(commentsWritten, 0);
    EXPECT_FALSE(config.value(zord::keys::HistoryProjectName, {"none"}).empty());
    // The second argument is the fallback for a missing setting. Getting "none" back shows that no
    // history was written.
    EXPECT_EQ(config.value(zord::keys::HistoryProjectName, {"none"}), (std::vector<std::string>{"none"}));
}

TEST_F(PropTest, GeneratorButtonAndCtrlGFillThePassword) {
    auto c = context();
    int runs = 0;
    // The first run returns a password and the second an empty string, which stands for a
    // cancelled generator.
    c.runGenerator = [&] { return ++runs == 1 ? QString("Gen3rated") : QString(); };
    zord::TfmProp form(config, std::move(c));
    form.show();
    form.activateWindow();
    // Key events depend on focus, and focus needs an active window, so the test stops here if
    // activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::mouseClick(form.bbGenerator, Qt::LeftButton);
    EXPECT_EQ(form.edPassword->text(), "Gen3rated");
    form.edPassword->setFocus();
    QTest::keyClick(form.edPassword, Qt::Key_G, Qt::ControlModifier);  // cancelled generator: field kept
    // Two runs prove that Ctrl+G reached the generator; the unchanged text alone would also fit a
    // shortcut that did nothing.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(form.edPassword->text(), "Gen3rated");
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    // Both variables are set before QApplication exists, so paths derived from them point into the
    // temporary folder and not the user's own settings.
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit().constData(), 1);
    // Draws without a display unless the caller has already chosen a platform. Qt reads this when
    // the application object is created, so it must come first.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Fixes the thousands separator and decimal point, so "1,000" and "0.45" do not depend on the
    // machine's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
