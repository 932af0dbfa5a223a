/*
 * Drives the properties dialog from the outside and checks what reaches the info block, the
 * password callback, the comment writer and the settings store. A fixture holds all four and hands
 * them to the dialog through a context; a test then edits widgets, confirms or cancels, and
 * compares the fixture's state. A recurring rule is that a refused or cancelled dialog leaves
 * everything as it was, so several tests compare the block's full text before and after. The
 * compression and history functions are tested on their own, without a window.
 */
#include "tests/support/temp_config.h"
#include "editor/config/config_store.h"
#include "editor/session/properties_dialog.h"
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

// Lets the dialog report errors without opening a modal box. The recorded strings tell a test how
// many messages appeared and what they said, and Ok is returned so the caller carries on at once.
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

// Each test gets a new fixture object, so the block, the settings and the recorded calls never
// carry over. dir comes before config because the settings live in that folder and must be closed
// before it is removed.
class PropTest : public ::testing::Test {
protected:
    void SetUp() override {
        zord::test::openTestConfig(config, dir.path().toStdString());
        // The block is recreated before its fields are set, so the values below belong to the
        // block the dialog will read.
        block.recreate();
        block.setField(qx::kFieldAuthor, "Ann");
        block.setField(qx::kFieldProject, "Quest");
        block.setField(qx::kFieldPackage, "Textures");
        block.setField(qx::kFieldVersion, "2.5");
        block.setField(qx::kFieldDate, "03/14/2025");
        block.setField(qx::kFieldDescription, "Short & <sweet>");
        auto owned = std::make_unique<Messages>();
        // Read before the move hands the object to the message service; later the fixture may look
        // at it but must not delete it.
        messages = owned.get();
        zord::installMessageService(std::move(owned));
    }
    // The service is installed globally, so it is taken out again, and messages is not to be used
    // past this point.
    void TearDown() override { zord::installMessageService(nullptr); }

    // Passing false gives the view of someone else's package. The callbacks hold a pointer to the
    // fixture, so the dialog has to be gone before the fixture is.
    zord::PropertiesContext context(bool editable = true) {
        zord::PropertiesContext c;
        c.infoBlock = &block;
        c.editable = editable;
        c.userPassword = "old pw";
        c.totals = {3, 1000, 450};
        // The result imitates the session accepting or refusing a password. The text is stored
        // first, so an empty passwordsSet means the dialog never asked at all.
        c.setCurrentPassword = [this](const QString& text) {
            passwordsSet.push_back(text);
            return acceptPasswords;
        };
        // Only counts the calls; the block itself is changed by the dialog through the infoBlock
        // pointer.
        c.writeInfoBlock = [this] { ++commentsWritten; };
        return c;
    }

    QTemporaryDir dir;
    zord::ConfigStore config;
    qx::InfoBlock block{kCreator, "1.3"};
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
    // Position and saved add up to 100 in each row. With 996 of 1000, 99.6 percent rounds to 100,
    // so nothing counts as saved and the text rounds to 1.00 too. When the compressed size is
    // larger, the position is capped at 100 so that saved cannot go negative.
    const Case cases[] = {
        {1000, 450, 45, 55, "0.45"},  {0, 0, 100, 0, "1,00"},      {2000000, 1234567, 62, 38, "0.62"},
        {1000, 1200, 100, 0, "1.20"},  // stored files plus encryption headers: larger than the files
        {1000, 0, 0, 100, "0.00"},    {1000, 996, 100, 0, "1.00"},  // 99.6 rounds up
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
    // A repeat that differs only in case leaves the list untouched, including its order.
    EXPECT_EQ(zord::withHistoryEntry({"b", "c"}, "C"), QStringList({"b", "c"}));
    // An empty entry is dropped, so fields left blank do not fill the history with blank lines.
    EXPECT_EQ(zord::withHistoryEntry({"b"}, ""), QStringList({"b"}));
    QStringList full;
    for (int i = 0; i < 25; ++i) full << QString::number(i);
    // One entry goes in and one falls off the end: 25 numbers plus "new" would be 26, so 24 is
    // lost.
    const QStringList bounded = zord::withHistoryEntry(full, "new");
    EXPECT_EQ(bounded.size(), 25);
    EXPECT_EQ(bounded.front(), "new");
    EXPECT_EQ(bounded.back(), "23");
}

TEST_F(PropTest, ShowsTheBlockAndTheStatistics) {
    zord::PropertiesDialog form(config, context());
    EXPECT_EQ(form.pages->currentIndex(), 0);
    EXPECT_EQ(form.passwordEdit->text(), "old pw");
    EXPECT_EQ(form.passwordEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.authorEdit->text(), "Ann");
    EXPECT_DOUBLE_EQ(form.versionSpin->value(), 2.5);
    EXPECT_EQ(form.dateEdit->text(), "03/14/2025");
    EXPECT_EQ(form.descriptionEdit->toPlainText(), "Short & <sweet>");
    EXPECT_EQ(form.filesLabel->text(), "3 ");
    EXPECT_EQ(form.uncompressedLabel->text(), "1,000 ");
    EXPECT_EQ(form.compressedLabel->text(), "450 ");
    EXPECT_EQ(form.ratioLabel->text(), "0.45 ");
    // The gauge shows the compressed share, 45, while its tooltip gives the rest, 55 percent, as
    // saved.
    EXPECT_EQ(form.ratioGauge->value(), 45);
    EXPECT_EQ(form.ratioGauge->toolTip(), "<b>55%</b> of original size gone after compression.");
    // The expected id is read from the block, because it is not one of the values set by the
    // fixture.
    EXPECT_EQ(form.fileIdLabel->text(), QString::fromStdString(block.field(qx::kFieldId)) + " ");
    EXPECT_EQ(form.markVersionLabel->text(), "1.3 ");
    EXPECT_TRUE(form.okButton->isEnabled());
}

TEST_F(PropTest, OkNeedsProjectAndPackageNames) {
    zord::PropertiesDialog form(config, context());
    // Blanks alone do not count as a name, so the text has to be trimmed before it is tested.
    form.projectEdit->setText("   ");
    EXPECT_FALSE(form.okButton->isEnabled());
    form.projectEdit->setText("P");
    form.packageEdit->clear();
    EXPECT_FALSE(form.okButton->isEnabled());
    // The project is already "P", so a single typed letter in the package field completes both
    // conditions.
    QTest::keyClicks(form.packageEdit, "K");
    EXPECT_TRUE(form.okButton->isEnabled());

    block.setField(qx::kFieldProject, "");
    // Built after the block's project was emptied, to show that the button state is worked out
    // when the dialog opens.
    zord::PropertiesDialog fresh(config, context());
    EXPECT_FALSE(fresh.okButton->isEnabled());
    // Bypasses the button, so accept needs its own check for missing names.
    fresh.accept();  // a disabled OK writes nothing
    EXPECT_EQ(commentsWritten, 0);
    EXPECT_TRUE(passwordsSet.empty());
}

TEST_F(PropTest, ForeignPackageIsShownReadOnlyWithoutOk) {
    // The empty date tells the two modes apart: an editable dialog offers today's date, a
    // read-only one must leave the field without digits.
    block.setField(qx::kFieldDate, "");
    zord::PropertiesDialog form(config, context(false));
    for (QWidget* w :
         std::initializer_list<QWidget*>{form.passwordEdit, form.generatorButton, form.authorEdit, form.copyrightEdit,
                                         form.projectEdit, form.packageEdit, form.versionSpin, form.dateEdit})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Read-only and not disabled, so the reader can still scroll through the memos and copy from
    // them.
    EXPECT_TRUE(form.descriptionEdit->isReadOnly());
    EXPECT_TRUE(form.commentsEdit->isReadOnly());
    EXPECT_TRUE(form.okButton->isHidden());
    EXPECT_EQ(form.projectEdit->text(), "Quest");
    EXPECT_FALSE(form.dateEdit->text().contains(QRegularExpression("[0-9]")))
        << "no date is made up for a foreign package";
}

TEST_F(PropTest, OkSetsThePasswordWritesFieldsHistoriesAndTheComment) {
    // "ann" is stored in lower case on purpose: the dialog's "Ann" must be recognised as the same
    // entry and not be added in front.
    config.setValue(zord::keys::HistoryAuthor, std::vector<std::string>{"ann", "Bob"});
    block.setField(qx::kFieldDate, "");
    zord::PropertiesDialog form(config, context());
    EXPECT_EQ(form.dateEdit->text(), QLocale().toString(QDate::currentDate(), "MM/dd/yyyy")) << "today when empty";
    // An emptied field is still passed on, as an empty string, instead of being taken for "no
    // change".
    form.passwordEdit->clear();
    form.copyrightEdit->setText("(c) Us");
    form.projectEdit->setText("Quest II");
    form.versionSpin->setValue(3.1);
    form.dateEdit->setText("12/24/2025");
    form.commentsEdit->setPlainText("more");
    form.show();
    // The edit would normally insert a line break for this key. The dialog must take it first,
    // which the stored text "more" also confirms.
    QTest::keyClick(form.commentsEdit, Qt::Key_Return);  // Enter in a memo confirms
    EXPECT_EQ(form.result(), QDialog::Accepted);

    // Exactly one request, and the test ends here if there is none, because the next line reads
    // the first element.
    ASSERT_EQ(passwordsSet.size(), 1u);
    EXPECT_EQ(passwordsSet[0], "") << "an empty field asks for the default package password";
    EXPECT_EQ(commentsWritten, 1);
    EXPECT_EQ(block.field(qx::kFieldCopyrights), "(c) Us");
    EXPECT_EQ(block.field(qx::kFieldProject), "Quest II");
    EXPECT_EQ(block.field(qx::kFieldVersion), "3.1");
    EXPECT_EQ(block.field(qx::kFieldDate), "12/24/2025");
    EXPECT_EQ(block.field(qx::kFieldComments), "more");
    // The description was not edited in the dialog, so it must be written back exactly as it was
    // read.
    EXPECT_EQ(block.field(qx::kFieldDescription), "Short & <sweet>");
    EXPECT_EQ(config.value(zord::keys::HistoryAuthor), (std::vector<std::string>{"ann", "Bob"})) << "Ann is known";
    EXPECT_EQ(config.value(zord::keys::HistoryCopyrights), (std::vector<std::string>{"(c) Us"}));
    EXPECT_EQ(config.value(zord::keys::HistoryProjectName), (std::vector<std::string>{"Quest II"}));
    EXPECT_EQ(config.value(zord::keys::HistoryPackageName), (std::vector<std::string>{"Textures"}));
}

TEST_F(PropTest, CancelAndRefusedPasswordsChangeNothing) {
    const std::string before = block.documentText();
    {
        // The inner scope destroys the cancelled dialog before the second one is built on the same
        // block.
        zord::PropertiesDialog form(config, context());
        form.projectEdit->setText("Changed");
        form.passwordEdit->setText("new");
        form.cancelButton->click();
    }
    EXPECT_TRUE(passwordsSet.empty());
    EXPECT_EQ(block.documentText(), before);

    // Makes the callback refuse from now on, whatever the text is.
    acceptPasswords = false;
    zord::PropertiesDialog form(config, context());
    form.show();
    // The space after the last escape ends it, so the letters that follow are not read as hex
    // digits.
    form.passwordEdit->setText("\xE2\x98\x83 snowman");
    form.projectEdit->setText("Changed");
    form.okButton->click();
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(messages->shown.size(), 1u);
    EXPECT_FALSE(messages->shown[0].contains("snowman")) << "the password is never shown in an error";
    // Since the project name was changed too, this shows that a refused password stops accept
    // before the fields are stored.
    EXPECT_EQ(block.documentText(), before);
    EXPECT_EQ(commentsWritten, 0);
    EXPECT_FALSE(config.value(zord::keys::HistoryProjectName, {"none"}).empty());
    // "none" is only the fallback for a setting that does not exist, so seeing it means no history
    // entry was saved.
    EXPECT_EQ(config.value(zord::keys::HistoryProjectName, {"none"}), (std::vector<std::string>{"none"}));
}

TEST_F(PropTest, AnImpossibleDateIsRefusedBeforeAnythingIsStored) {
    const std::string before = block.documentText();
    zord::PropertiesDialog form(config, context());
    form.show();
    form.projectEdit->setText("Changed");
    // Month 10 exists but has no day 35. The text has the right shape, so only a calendar check
    // can refuse it.
    form.dateEdit->setText("10/35/0420");
    form.okButton->click();
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(messages->shown.size(), 1u);
    // The message quotes the text as typed, so the user can see which value was refused.
    EXPECT_TRUE(messages->shown[0].contains("'10/35/0420' is not a valid date.")) << messages->shown[0].toStdString();
    EXPECT_EQ(block.documentText(), before);
    EXPECT_EQ(commentsWritten, 0);
    // A real day is taken.
    form.dateEdit->setText("02/29/2024");
    // The same dialog is used again, which shows that a refusal leaves it open and usable. 2024 is
    // a leap year, so February 29 is a real date and the dialog closes.
    form.okButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(block.field(qx::kFieldDate), "02/29/2024");
}

TEST_F(PropTest, GeneratorButtonAndCtrlGFillThePassword) {
    auto c = context();
    int runs = 0;
    // runs is captured by reference and declared before the dialog, so it is still alive whenever
    // the dialog calls this. From the second call on, the empty result means the user cancelled.
    c.runGenerator = [&] { return ++runs == 1 ? QString("Gen3rated") : QString(); };
    zord::PropertiesDialog form(config, std::move(c));
    form.show();
    form.activateWindow();
    // Without an active window the focus and the key press below would not be dependable, so the
    // test gives up here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::mouseClick(form.generatorButton, Qt::LeftButton);
    EXPECT_EQ(form.passwordEdit->text(), "Gen3rated");
    form.passwordEdit->setFocus();
    QTest::keyClick(form.passwordEdit, Qt::Key_G, Qt::ControlModifier);  // cancelled generator: field kept
    // Shows that the shortcut did start the generator, so the text was kept because of the empty
    // result.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(form.passwordEdit->text(), "Gen3rated");
}

}  // namespace
