/*
 * Drives the preferences dialog through its widgets and compares what the controls show, what the
 * configuration store holds, and what a fake skin engine and a fake file association were told. A
 * typical test fills the store, builds the dialog, edits controls, presses OK, Cancel or Defaults
 * and reads the store back. The store must be filled before the dialog is built, because the
 * controls take their values during construction. Optional partners such as the skin, the
 * association or the main window reach the dialog through its context, and a dialog without them
 * disables the controls concerned.
 */
#include "tests/support/temp_config.h"
#include "editor/options/options_dialog.h"

#include "editor/options/compression_pages.h"
#include "editor/options/general_pages.h"
#include "editor/options/generator_page.h"
#include "editor/options/manager_pages.h"
#include "editor/options/shell_pages.h"
#include "editor/options/skin_page.h"

#include "editor/config/config_store.h"
#include "editor/options/options_tree.h"
#include "editor/ui/dialogs.h"
#include "tests/support/scripted_messages.h"

#include <cstdlib>
#include <fstream>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QSpinBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zo = zord::options;
using keys = zord::keys;

namespace {

// The skin engine as the dialog sees it, recording what it was told.
class FakeSkin : public zord::SkinControl {
public:
    // The order matters to the tests: index 0 of the skin combo is BlueGauze, while the fake
    // starts on Dark, so choosing index 0 is a real change.
    QStringList skins() const override { return {"BlueGauze", "Dark"}; }
    bool active() const override { return active_; }
    void setActive(bool active) override { active_ = active; }
    QString skinName() const override { return name_; }
    void setSkinName(const QString& name) override { name_ = name; }
    int hueOffset() const override { return hue_; }
    void setHueOffset(int degrees) override { hue_ = degrees; }
    int saturation() const override { return saturation_; }
    void setSaturation(int percent) override { saturation_ = percent; }

    // The starting state differs from the factory state in each field (off against on, Dark
    // against BlueGauze, 40 and 30 against 0), so both a reset by Defaults and a return by Cancel
    // can be told from doing nothing.
    bool active_ = false;
    QString name_ = "Dark";
    int hue_ = 40;
    int saturation_ = 30;
};

// The file association, recording the calls; a part may be made to fail.
class FakeAssociation : public zord::ShellAssociation {
public:
    // The lookup throws for a part the map does not hold, so a new association part needs an entry
    // in the map below.
    bool isPartRegistered(zord::AssociationPart part) const override { return registered.at(part); }
    bool setPartRegistered(zord::AssociationPart part, bool on, QString* error) override {
        // The call is recorded before the failure check, so a part that fails still appears in the
        // list and the tests can see that it was attempted.
        calls.push_back({part, on});
        // While no failing part is set, the empty optional compares unequal to every part and each
        // call succeeds.
        if (part == failing) {
            *error = "cannot write";
            // A failed call leaves the registered state as it was and hands the reason back
            // through the error text, which the dialog is expected to show.
            return false;
        }
        registered[part] = on;
        return true;
    }

    // Just the icon starts registered, which gives the tests one box that opens checked and must
    // not be registered a second time.
    std::map<zord::AssociationPart, bool> registered = {{zord::AssociationPart::Open, false},
                                                        {zord::AssociationPart::Icon, true},
                                                        {zord::AssociationPart::ShellNew, false},
                                                        {zord::AssociationPart::ContextMenu, false}};
    // Kept in call order, because the tests compare the whole sequence and not just the final
    // state.
    std::vector<std::pair<zord::AssociationPart, bool>> calls;
    std::optional<zord::AssociationPart> failing;
};

// A configuration store in the test's temporary home, and the dialog's languages.
class OptionsDialogTest : public ::testing::Test {
protected:
    // Removing a file that does not exist is no error, so the first test of a run passes here too.
    // The store is opened after the removal; opened before it, it could still hold the values an
    // earlier test wrote.
    void SetUp() override {
        // Every test starts from an empty configuration file.
        std::filesystem::remove(zord::UserDataPaths{zord::userDataFolder(), "zord"}.configFile());
        zord::test::openTestConfig(store, zord::userDataFolder());
    }

    // Each test gets its own fixture and so its own store, but rounds of a loop inside one test
    // share it and see what earlier rounds wrote.
    zord::ConfigStore store;
    // The smallest context a dialog can be built with: three language codes, their captions in the
    // same order, and "de" as the language in force. Tests copy it and add a skin, an association,
    // a main window or the extension module as they need.
    zord::OptionsContext context() const {
        zord::OptionsContext context;
        context.languages = {{"en", "de", "ru"}, {"English", "Deutsch", "Русский"}, "de"};
        return context;
    }
};

}  // namespace

// Walking the tree top to bottom selects the pages one after the other, each showing its own caption.
TEST_F(OptionsDialogTest, EveryPageIsReachableFromTheTreeInOrder) {
    zord::OptionsDialog dialog(store, context());
    ASSERT_EQ(dialog.pages->count(), zo::kOptionsNodeCount);
    EXPECT_EQ(dialog.currentPage(), zo::PageGeneral);
    // The counter runs beside the iterator, which visits a parent before its children. It
    // therefore checks that page numbers, stack positions and the order of the node table are one
    // and the same numbering.
    int expected = 0;
    for (QTreeWidgetItemIterator it(dialog.tree); *it; ++it, ++expected) {
        QTreeWidgetItem* node = *it;
        dialog.tree->setCurrentItem(node);
        EXPECT_EQ(dialog.currentPage(), expected) << node->text(0).toStdString();
        EXPECT_EQ(node->text(0).toStdString(), zo::optionsNodes()[expected].caption);
        // Top-level nodes are bold and nested ones are not.
        EXPECT_EQ(node->font(0).bold(), node->parent() == nullptr) << node->text(0).toStdString();
        // Any label would match this search, so the check relies on the caption being the label
        // that findChild meets first on each page.
        const auto* caption = dialog.pages->currentWidget()->findChild<QLabel*>();
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), node->text(0));
        if (node->childCount() > 0) {
            EXPECT_TRUE(node->isExpanded()) << node->text(0).toStdString();
        }
    }
    // A tree with too few nodes would end the loop early without a failure, so the final count has
    // to be compared as well.
    EXPECT_EQ(expected, zo::kOptionsNodeCount);
}

// The window title is the path of captions from the top of the tree to the selected node, so a
// nested page such as File List shows its parent too.
TEST_F(OptionsDialogTest, CaptionFollowsTheSelectedNode) {
    zord::OptionsDialog dialog(store, context());
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Preferences » General"));
    // The list mixes top-level and nested pages and returns to General at the end, which shows
    // that the title drops the parts of a deeper page instead of keeping them.
    const struct {
        int page;
        const char* caption;
    } cases[] = {
        {zo::PageFileList, "Preferences » Visual » File List"},
        {zo::PageShellIntegration, "Preferences » Shell Integration"},
        {zo::PageAdditionalColumns, "Preferences » Shell Integration » Additional columns"},
        {zo::PageRecentPackages, "Preferences » Managers » Recent Packages"},
        {zo::PageAdd, "Preferences » Compression » Add"},
        {zo::PageGeneral, "Preferences » General"},
    };
    for (const auto& c : cases) {
        dialog.tree->setCurrentItem(dialog.nodeOfPage(c.page));
        EXPECT_EQ(dialog.currentPage(), c.page);
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.caption));
    }
}

// Besides the buttons, this checks that the help number of the dialog is defined in the help
// sources, which it finds through the environment variable QX_TEST_SOURCE.
TEST_F(OptionsDialogTest, ButtonsAndHelpContext) {
    zord::OptionsDialog dialog(store, context());
    EXPECT_EQ(zord::helpContextOf(&dialog), zord::kOptionsHelpContext);
    // The context is one the help files map to a topic.
    const char* source = std::getenv("QX_TEST_SOURCE");
    // Building a std::string from a null pointer is undefined, so the test has to stop here when
    // the variable is not set.
    ASSERT_NE(source, nullptr);
    std::ifstream map(std::string(source) + "/help/context.h");
    // The extra parentheses around the first iterator keep this line from being parsed as the
    // declaration of a function.
    const std::string defined((std::istreambuf_iterator<char>(map)), std::istreambuf_iterator<char>());
    // The blank before and the line end after make the number match as a whole: a context of 12
    // would be found neither in 112 nor in 120.
    EXPECT_NE(defined.find(" " + std::to_string(zord::kOptionsHelpContext) + "\n"), std::string::npos);
    EXPECT_TRUE(dialog.okButton->isDefault());
    EXPECT_EQ(dialog.okButton->text(), "OK");
    EXPECT_EQ(dialog.cancelButton->text(), "Cancel");
    EXPECT_EQ(dialog.defaultsButton->text(), "Defaults");
    dialog.show();
    dialog.cancelButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.show();
    dialog.okButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The stored quick action is the position in its combo, so 3 selects "Test the package". The
// language is taken from the context, since nothing is stored for it here, and its entry is the
// code in capitals, two blanks and the caption.
TEST_F(OptionsDialogTest, GeneralPageLoadsFromItsKeysAndLanguageInForce) {
    store.setValue(keys::GeneralDefaultQuickAction, 3);
    zord::OptionsDialog dialog(store, context());
    EXPECT_EQ(dialog.general->quickActionCombo->currentIndex(), 3);
    EXPECT_EQ(dialog.general->quickActionCombo->currentText(), "Test the package");
    ASSERT_EQ(dialog.general->languageCombo->count(), 3);
    EXPECT_EQ(dialog.general->languageCombo->currentText(), "DE  Deutsch");
}

TEST_F(OptionsDialogTest, GeneralPageIsWrittenOnOkOnly) {
    for (const bool ok : {false, true}) {
        // Both keys are set again in each round, so the OK round does not depend on what the
        // Cancel round left behind.
        store.setValue(keys::GeneralDefaultQuickAction, 0);
        store.setValue(keys::GeneralLanguage, "en");
        zord::OptionsDialog dialog(store, context());
        dialog.general->quickActionCombo->setCurrentIndex(4);
        // Index 2 is the third language of the context. What OK stores is its code "ru" and not
        // the position.
        dialog.general->languageCombo->setCurrentIndex(2);
        dialog.show();
        (ok ? dialog.okButton : dialog.cancelButton)->click();
        EXPECT_EQ(store.value(keys::GeneralDefaultQuickAction), ok ? 4 : 0) << "ok " << ok;
        EXPECT_EQ(store.value(keys::GeneralLanguage), ok ? "ru" : "en") << "ok " << ok;
    }
}

// Defaults sets the controls (quick action "Extract and open", the language in force) and leaves the file alone.
TEST_F(OptionsDialogTest, DefaultsResetTheControlsNotTheStore) {
    store.setValue(keys::GeneralDefaultQuickAction, 0);
    zord::OptionsDialog dialog(store, context());
    // The language is moved away from "de" first, as otherwise the check after Defaults would hold
    // even if the combo had not been touched.
    dialog.general->languageCombo->setCurrentIndex(0);
    dialog.defaultsButton->click();
    EXPECT_EQ(dialog.general->quickActionCombo->currentText(), "Extract and open");
    EXPECT_EQ(dialog.general->languageCombo->currentData().toString(), "de");
    EXPECT_EQ(store.value(keys::GeneralDefaultQuickAction), 0);
}

namespace {

// Gives check boxes a text form, so that one comparison serves check boxes, numbers and texts
// alike in the table below.
QString checkText(bool checked) {
    return checked ? "checked" : "unchecked";
}

// Reads the list item by item and joins it with bars, which keeps an item with a blank or a comma
// in it recognizable. A list without items gives an empty text.
std::string rawList(zord::ConfigStore& store, const char* path) {
    std::vector<std::string> items;
    store.readStringList(path, items);
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : "|") + item;
    return text;
}

// One key of each kind: what is stored before the dialog opens, what its control shows (out-of-range values
// clamped), an edit, and the stored text after Cancel and after OK.
struct KeyCase {
    // Used for the trace message alone; the functions for preparing and reading carry their own
    // path, so the two must be kept in step by hand.
    const char* path;
    std::function<void(zord::ConfigStore&)> prepare;
    // Runs on the freshly built dialog, before the edit, and so sees the value as it was loaded.
    std::function<QString(zord::OptionsDialog&)> shown;
    QString expectedShown;
    std::function<void(zord::OptionsDialog&)> edit;
    // Reads back after the button was pressed. Most rows read the raw text, so a change in
    // spelling counts as a difference as well.
    std::function<std::string(zord::ConfigStore&)> stored;
    std::string afterCancel;
    std::string afterOk;
};

// Writes plain text past the typed keys, which is how out-of-range numbers and odd spellings get
// into the store. The returned function keeps the two pointers and not copies of the text, so both
// must outlive it, as string literals do.
std::function<void(zord::ConfigStore&)> storeText(const char* path, const char* text) {
    return [path, text](zord::ConfigStore& store) { store.writeString(path, text); };
}

// Returns the text exactly as stored, without conversion or clamping. That is how a test can tell
// "31.0", left by Cancel, from a rewritten "31".
std::function<std::string(zord::ConfigStore&)> rawText(const char* path) {
    return [path](zord::ConfigStore& store) { return store.readString(path); };
}

// Builds the table anew on each call. The functions receive the store and the dialog as arguments,
// so no row is tied to a particular dialog.
std::vector<KeyCase> keyCases() {
    using D = zord::OptionsDialog;
    // Out-of-range rows show the clamping: a pause hint of 500 loads as 900, a favorites capacity
    // of 80 as 50, a recent capacity of -5 as 1 and a level of 12 as 9. After Cancel the store
    // must still hold the original text, "500" and not "900", so loading alone may not correct the
    // file. Item 5 of the confirmation list belongs to the Exit key, and the ids of the extract
    // mode buttons are the stored numbers.
    return {
        {"Confirmation\\Exit", storeText("Confirmation\\Exit", "TRUE"),
         [](D& d) { return checkText(d.general->confirmationList->item(5)->checkState() == Qt::Checked); }, "checked",
         [](D& d) { d.general->confirmationList->item(5)->setCheckState(Qt::Unchecked); },
         rawText("Confirmation\\Exit"), "TRUE", "FALSE"},
        {"ShellExtensions\\DragAndDrop\\DropFilesIn", storeText("ShellExtensions\\DragAndDrop\\DropFilesIn", "no"),
         [](D& d) { return checkText(d.shell->dropInBox->isChecked()); }, "unchecked",
         [](D& d) { d.shell->dropInBox->setChecked(true); }, rawText("ShellExtensions\\DragAndDrop\\DropFilesIn"), "no",
         "TRUE"},
        {"Visual\\PauseHint", storeText("Visual\\PauseHint", "500"),
         [](D& d) { return QString::number(d.general->pauseHintSpin->value()); }, "900",
         [](D& d) { d.general->pauseHintSpin->setValue(1200); }, rawText("Visual\\PauseHint"), "500", "1200"},
        {"Managers\\Favorites\\Capacity", storeText("Managers\\Favorites\\Capacity", "80"),
         [](D& d) { return QString::number(d.managers->favoritesCapacitySpin->value()); }, "50",
         [](D& d) { d.managers->favoritesCapacitySpin->setValue(20); }, rawText("Managers\\Favorites\\Capacity"), "80",
         "20"},
        {"Managers\\RecentDocs\\Capacity", storeText("Managers\\RecentDocs\\Capacity", "-5"),
         [](D& d) { return QString::number(d.managers->recentCapacitySpin->value()); }, "1",
         [](D& d) { d.managers->recentCapacitySpin->setValue(3); }, rawText("Managers\\RecentDocs\\Capacity"), "-5",
         "3"},
        {"Compression\\Add\\Level", storeText("Compression\\Add\\Level", "12"),
         [](D& d) { return QString::number(d.compression->levelSlider->value()); }, "9",
         [](D& d) { d.compression->levelSlider->setValue(4); }, rawText("Compression\\Add\\Level"), "12", "4"},
        {"Visual\\FileList\\ViewStyle", storeText("Visual\\FileList\\ViewStyle", "7"),
         [](D& d) { return d.general->viewStyleCombo->currentText(); }, "Report",
         [](D& d) { d.general->viewStyleCombo->setCurrentIndex(1); }, rawText("Visual\\FileList\\ViewStyle"), "7", "1"},
        {"Compression\\Extract\\Mode", storeText("Compression\\Extract\\Mode", "2"),
         [](D& d) { return QString::number(d.compression->extractModeChoice->checkedId()); }, "2",
         [](D& d) { d.compression->extractModeChoice->button(1)->click(); }, rawText("Compression\\Extract\\Mode"), "2",
         "1"},
        {"Tools\\PasswordGenerator\\PasswordLength", storeText("Tools\\PasswordGenerator\\PasswordLength", "31.0"),
         [](D& d) { return QString::number(d.generator->passwordLengthSpin->value()); }, "31",
         [](D& d) { d.generator->passwordLengthSpin->setValue(40); },
         rawText("Tools\\PasswordGenerator\\PasswordLength"), "31.0", "40"},
        {"Managers\\News\\ProviderURL", storeText("Managers\\News\\ProviderURL", "http://news.example/feed"),
         [](D& d) { return d.managers->newsUrlEdit->text(); }, "http://news.example/feed",
         [](D& d) { d.managers->newsUrlEdit->setText("https://other.example/backend.php"); },
         rawText("Managers\\News\\ProviderURL"), "http://news.example/feed", "https://other.example/backend.php"},
        {"Compression\\Add\\CustomExcludedFiles",
         [](zord::ConfigStore& s) {
             // The blank in the second item makes the edit show it in quotes. The text typed
             // afterwards, *.X "a b",c, is split at the blank and at the comma outside the quotes,
             // which gives the three items *.X, a b and c.
             s.setValue(keys::AddCustomExcludedFiles, {"*.BAK", "my file.tmp"});
         },
         [](D& d) { return d.compression->excludeEdit->text(); }, "*.BAK,\"my file.tmp\"",
         [](D& d) { d.compression->excludeEdit->setText("*.X \"a b\",c"); },
         [](zord::ConfigStore& s) { return rawList(s, "Compression\\Add\\CustomExcludedFiles"); }, "*.BAK|my file.tmp",
         "*.X|a b|c"},
        // Not on any page: every write of the dialog saves the whole file, and the password must survive it.
        {"Defaults\\Password", [](zord::ConfigStore& s) { s.setValue(keys::DefaultsPassword, "s3cret & <more>"); },
         [](D&) { return QString(); }, "", [](D&) {},
         [](zord::ConfigStore& s) { return s.value(keys::DefaultsPassword).password; }, "s3cret & <more>",
         "s3cret & <more>"},
    };
}

}  // namespace

// Runs every row of the table twice, first with Cancel and then with OK, each time with a new
// dialog on the same store.
TEST_F(OptionsDialogTest, KeysLoadClampedAndAreWrittenOnOkOnly) {
    for (const bool ok : {false, true}) {
        for (const KeyCase& c : keyCases()) {
            SCOPED_TRACE(std::string(c.path) + (ok ? " OK" : " Cancel"));
            // The store is not emptied between rows, and an OK also writes the keys of other rows.
            // Each row therefore stores its own starting value right before its dialog is built.
            c.prepare(store);
            zord::OptionsDialog dialog(store, context());
            EXPECT_EQ(c.shown(dialog), c.expectedShown);
            c.edit(dialog);
            dialog.show();
            (ok ? dialog.okButton : dialog.cancelButton)->click();
            EXPECT_EQ(c.stored(store), ok ? c.afterOk : c.afterCancel);
        }
    }
}

// OK without changes writes every key back with the value shown: clamped values clamped, a descending sort state
// as the ascending state of the same column, the defaults of keys that were missing.
TEST_F(OptionsDialogTest, OkWithoutChangesRewritesTheShownValues) {
    // Both numbers lie outside their ranges, one above and one below: 20000 must come back as
    // 15000 and the quick action -3 as 0.
    store.writeString("Visual\\PauseHint", "20000");
    store.writeString("General\\DefaultQuickAction", "-3");
    store.writeString("Visual\\FileList\\SortColumn", "-3");
    auto withWindow = context();
    withWindow.mainWindow.columnCaptions = {"Name", "Size", "Packed", "Ratio", "Date", "Path"};
    // The size of the number counts columns from one and the minus sign means descending. So -3
    // selects the third caption, "Packed", and OK writes 3.
    withWindow.mainWindow.sortState = -3;
    zord::OptionsDialog dialog(store, withWindow);
    EXPECT_EQ(dialog.general->sortColumnCombo->currentText(), "Packed");
    dialog.show();
    dialog.okButton->click();
    EXPECT_EQ(store.readString("Visual\\PauseHint"), "15000");
    EXPECT_EQ(store.readString("General\\DefaultQuickAction"), "0");
    EXPECT_EQ(store.readString("Visual\\FileList\\SortColumn"), "3");
    // From here on the keys were not in the file before. Their values after OK are the defaults
    // the controls showed.
    EXPECT_EQ(store.readString("Confirmation\\Delete"), "TRUE");
    EXPECT_EQ(store.readString("Compression\\Add\\StoreFiles\\7Zp"), "TRUE");
    EXPECT_EQ(store.readString("Managers\\News\\ProviderURL"), zord::kDefaultNewsProviderUrl);
    EXPECT_EQ(store.readString("Tools\\PasswordGenerator\\PasswordLength"), "12");
    // The list that was never written is written empty; its Count says so.
    EXPECT_EQ(store.readString("Compression\\Add\\CustomExcludedFiles\\Count"), "0");
}

// The captions for the sort combo come from the main window, and without them the combo stays
// disabled. OK then has to skip the key: the stored -2 keeps its sign, whereas the -3 of the test
// above was rewritten as 3.
TEST_F(OptionsDialogTest, WithoutMainWindowTheSortColumnIsNeitherShownNorWritten) {
    store.writeString("Visual\\FileList\\SortColumn", "-2");
    zord::OptionsDialog dialog(store, context());
    EXPECT_FALSE(dialog.general->sortColumnCombo->isEnabled());
    dialog.show();
    dialog.okButton->click();
    EXPECT_EQ(store.readString("Visual\\FileList\\SortColumn"), "-2");
}

// "Defaults" sets the factory values in the controls; the file changes only with OK.
TEST_F(OptionsDialogTest, DefaultsSetTheFactoryValues) {
    // The stored values are chosen to differ from the factory ones, for example a pause hint of
    // 1000 against 9000 and a recent capacity of 4 against 10. A Defaults button that did nothing
    // would fail the checks below.
    store.writeString("Visual\\PauseHint", "1000");
    store.writeString("Compression\\Add\\StoreFiles\\EXT", "FALSE");
    store.writeString("Compression\\Add\\StoreFiles\\GIF", "FALSE");
    store.writeString("Confirmation\\Exit", "TRUE");
    store.writeString("Confirmation\\Delete", "FALSE");
    store.writeString("Compression\\Add\\Mode", "3");
    store.writeString("Compression\\Extract\\OverwriteExisting", "FALSE");
    store.writeString("Managers\\RecentDocs\\Capacity", "4");
    store.writeString("Tools\\PasswordGenerator\\Dictionary\\Char", "TRUE");
    store.setValue(keys::AddCustomStoreFiles, {"DAT"});
    // Declared before the dialog, which gets a pointer to it, so that the fake is destroyed after
    // the dialog.
    FakeSkin skin;
    auto withSkin = context();
    withSkin.skin = &skin;
    zord::OptionsDialog dialog(store, withSkin);
    dialog.defaultsButton->click();

    EXPECT_EQ(dialog.general->pauseHintSpin->value(), 9000);
    EXPECT_EQ(dialog.general->viewStyleCombo->currentText(), "Report");
    EXPECT_TRUE(dialog.skin->skinnedBox->isChecked());
    EXPECT_TRUE(skin.active_) << "the skin switch acts at once";
    EXPECT_EQ(dialog.skin->skinNameCombo->currentText(), "BlueGauze");
    EXPECT_EQ(skin.hue_, 0);
    EXPECT_EQ(skin.saturation_, 0);
    // Listed in the order of the confirmation list. Item 5 is Exit, stored as TRUE above, so its
    // false entry shows that Defaults also removes check marks.
    const bool confirmations[] = {false, false, true, true, true, false, false, false, false};
    for (int item = 0; item < 9; ++item)
        EXPECT_EQ(dialog.general->confirmationList->item(item)->checkState() == Qt::Checked, confirmations[item])
            << item;
    EXPECT_EQ(dialog.managers->recentCapacitySpin->value(), 10);
    EXPECT_EQ(dialog.managers->favoritesCapacitySpin->value(), 50);
    const bool sets[] = {true, true, true, false, false};
    for (int set = 0; set < 5; ++set)
        EXPECT_EQ(dialog.generator->dictionaryList->item(set)->checkState() == Qt::Checked, sets[set]) << set;
    EXPECT_EQ(dialog.generator->passwordLengthSpin->value(), 12);
    EXPECT_EQ(dialog.compression->levelSlider->value(), 9);
    EXPECT_EQ(dialog.compression->addModeChoice->checkedId(), 0);
    for (QCheckBox* box : dialog.compression->storeBoxes) EXPECT_TRUE(box->isChecked()) << box->text().toStdString();
    // EXT was stored as FALSE, which would leave this edit disabled. It is usable again because
    // Defaults checked the EXT box, and the stored "DAT" has been cleared from it.
    EXPECT_TRUE(dialog.compression->customStoreEdit->isEnabled());
    EXPECT_EQ(dialog.compression->customStoreEdit->text(), "");
    EXPECT_EQ(dialog.compression->excludeEdit->text(), "*.BAK,*.OLD,*.TMP,*.~*");
    EXPECT_FALSE(dialog.compression->recurseBox->isChecked());
    EXPECT_EQ(dialog.compression->extractModeChoice->checkedId(), 0);
    EXPECT_TRUE(dialog.compression->overwriteBox->isChecked());
    EXPECT_EQ(dialog.managers->newsUrlEdit->text(), zord::kDefaultNewsProviderUrl);
    EXPECT_TRUE(dialog.shell->dragOutBox->isChecked() && dialog.shell->dropInBox->isChecked());
    EXPECT_EQ(store.readString("Visual\\PauseHint"), "1000") << "Defaults leaves the file alone";

    dialog.show();
    dialog.okButton->click();
    // The same dialog now goes through OK, so the values that Defaults put into the controls reach
    // the file, including the emptied store list and the skin name.
    EXPECT_EQ(store.readString("Visual\\PauseHint"), "9000");
    EXPECT_EQ(rawList(store, "Compression\\Add\\CustomStoreFiles"), "");
    EXPECT_EQ(rawList(store, "Compression\\Add\\CustomExcludedFiles"), "*.BAK|*.OLD|*.TMP|*.~*");
    EXPECT_EQ(store.readString("Visual\\Skin\\Name"), "BlueGauze");
}

// The skin switch, hue and saturation act on the engine while the dialog is open; Cancel puts the engine back,
// OK keeps the new state and writes it.
TEST_F(OptionsDialogTest, SkinActsAtOnceAndCancelPutsItBack) {
    // Cancel has to come first. The rounds share one store, and the checks for empty text at the
    // end hold only while no OK has written the skin keys.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // A new fake in each round starts again from off, 40 and 30, whatever the round before did
        // to it.
        FakeSkin skin;
        auto withSkin = context();
        withSkin.skin = &skin;
        zord::OptionsDialog dialog(store, withSkin);
        EXPECT_FALSE(dialog.skin->skinnedBox->isChecked());
        // The sliders are disabled while the skin is off, yet they already show the values of the
        // engine.
        EXPECT_FALSE(dialog.skin->hueSlider->isEnabled());
        EXPECT_EQ(dialog.skin->skinNameCombo->currentText(), "Dark");
        EXPECT_EQ(dialog.skin->hueSlider->value(), 40);
        dialog.skin->skinnedBox->setChecked(true);
        EXPECT_TRUE(skin.active_);
        EXPECT_TRUE(dialog.skin->hueSlider->isEnabled() && dialog.skin->saturationSlider->isEnabled());
        dialog.skin->hueSlider->setValue(200);
        dialog.skin->saturationSlider->setValue(70);
        EXPECT_EQ(skin.hue_, 200);
        EXPECT_EQ(skin.saturation_, 70);
        dialog.skin->skinNameCombo->setCurrentIndex(0);
        EXPECT_EQ(skin.name_, "Dark") << "the skin name takes effect through OK only";
        dialog.show();
        (ok ? dialog.okButton : dialog.cancelButton)->click();
        // The engine started switched off, so after Cancel it must be off again and after OK it
        // must be on, which is just the value of the flag.
        EXPECT_EQ(skin.active_, ok);
        EXPECT_EQ(skin.hue_, ok ? 200 : 40);
        EXPECT_EQ(skin.saturation_, ok ? 70 : 30);
        // A key that was never written reads as empty text, so this also shows that Cancel wrote
        // nothing.
        EXPECT_EQ(store.readString("Visual\\Skinned"), ok ? "TRUE" : "");
        EXPECT_EQ(store.readString("Visual\\Skin\\Name"), ok ? "BlueGauze" : "");
        EXPECT_EQ(store.readString("Visual\\Skin\\HueOffset"), ok ? "200" : "");
    }
}

// The extension module is never found: its five nodes are grey, the four handler pages disabled with the reason,
// manual mode and the whole-module choice out of reach; drag and drop and the association stay usable, and OK
// registers the association parts in order.
TEST_F(OptionsDialogTest, MissingExtensionModuleLeavesTheAssociationUsable) {
    store.writeString("ShellExtensions\\Register\\Mode", "TRUE");
    FakeAssociation association;
    // The part that fails is the first one to be applied, so the calls after it show that the
    // dialog carries on.
    association.failing = zord::AssociationPart::Open;
    auto withAssociation = context();
    withAssociation.association = &association;
    zord::OptionsDialog dialog(store, withAssociation);
    for (int page : {zo::PageTooltips, zo::PageAdditionalColumns, zo::PagePropertyDialog})
        EXPECT_TRUE(dialog.isNodeGreyed(page)) << page;
    // These nodes stay normal because their pages still hold controls that work without the
    // module.
    for (int page : {zo::PageShellIntegration, zo::PageDragAndDrop, zo::PageContextMenu})
        EXPECT_FALSE(dialog.isNodeGreyed(page)) << page;
    for (QCheckBox* box : dialog.shell->handlerBoxes) EXPECT_FALSE(box->isEnabled());
    EXPECT_NE(dialog.page(zo::PageTooltips)->toolTip().indexOf("take no such extension"), -1);
    bool said = false;
    // The dialog has not been shown yet, so isVisible would be false for every label; isHidden
    // tells whether a label was hidden on purpose. A label inside a disabled parent counts as
    // disabled, so the reason has to sit outside the disabled part of the page.
    for (const QLabel* label : dialog.page(zo::PageTooltips)->findChildren<QLabel*>())
        said = said || (label->isEnabled() && !label->isHidden() && label->text().contains("take no such extension"));
    EXPECT_TRUE(said) << "the page itself says why, in plain words";
    EXPECT_TRUE(dialog.shell->manualModeBox->isChecked());
    EXPECT_FALSE(dialog.shell->manualModeBox->isEnabled());
    EXPECT_FALSE(dialog.shell->extensionsGroup->isEnabled());
    EXPECT_TRUE(dialog.shell->dragOutBox->isEnabled() && dialog.shell->dropInBox->isEnabled());
    for (QCheckBox* box : dialog.shell->associationBoxes) EXPECT_TRUE(box->isEnabled());
    // The boxes follow the order open, icon, new document entry, context menu, and open with the
    // state that the association reports.
    EXPECT_FALSE(dialog.shell->associationBoxes[0]->isChecked());
    EXPECT_TRUE(dialog.shell->associationBoxes[1]->isChecked());

    dialog.shell->associationBoxes[0]->setChecked(true);
    dialog.shell->associationBoxes[2]->setChecked(true);
    dialog.shell->associationBoxes[3]->setChecked(true);  // the context menu page
    // A setting from an unrelated page, used to show that a failed registration does not keep the
    // other keys from being written.
    dialog.managers->favoritesCapacitySpin->setValue(5);
    // Has to exist before OK is pressed, because the failure is reported in a message during the
    // click and this object collects the text.
    zord::test::ScopedMessages answers;
    dialog.show();
    dialog.okButton->click();
    // Only the parts whose boxes changed: the icon, registered and left checked, is not touched.
    const std::vector<std::pair<zord::AssociationPart, bool>> expected = {{zord::AssociationPart::Open, true},
                                                                          {zord::AssociationPart::ShellNew, true},
                                                                          {zord::AssociationPart::ContextMenu, true}};
    EXPECT_EQ(association.calls, expected);
    EXPECT_TRUE(association.registered[zord::AssociationPart::ShellNew]) << "a failing part does not stop the others";
    // One part failed, so exactly one message is expected, and it must carry the reason that the
    // association gave.
    ASSERT_EQ(answers.script->shown.size(), 1u);
    EXPECT_NE(answers.script->shown[0].indexOf("cannot write"), -1);
    EXPECT_EQ(store.readString("Managers\\Favorites\\Capacity"), "5") << "the keys after it are still written";
    EXPECT_EQ(store.readString("ShellExtensions\\Register\\Mode"), "TRUE") << "manual mode is only read";
}

// OK without a change leaves the desktop alone: a part shown unchecked (an installation's own files, which the
// association does not count as registered) is not unregistered, nor a registered one registered again.
TEST_F(OptionsDialogTest, AnUnchangedOkChangesNothingOnTheDesktop) {
    FakeAssociation association;
    auto withAssociation = context();
    withAssociation.association = &association;
    zord::OptionsDialog dialog(store, withAssociation);
    zord::test::ScopedMessages answers;
    dialog.show();
    dialog.okButton->click();
    EXPECT_TRUE(association.calls.empty());
    // Unchecking the registered icon unregisters it, and only it.
    zord::OptionsDialog again(store, withAssociation);
    again.shell->associationBoxes[1]->setChecked(false);
    again.show();
    again.okButton->click();
    const std::vector<std::pair<zord::AssociationPart, bool>> expected = {{zord::AssociationPart::Icon, false}};
    EXPECT_EQ(association.calls, expected);

    // Defaults resets the dialog's settings, not the desktop: the boxes show what is registered, and OK
    // registers nothing.
    association.calls.clear();
    zord::OptionsDialog reset(store, withAssociation);
    reset.show();
    // Covers the first three boxes; the fourth belongs to the context menu page. The icon was
    // unregistered above, so none of these parts is registered now, and a Defaults that checked
    // the boxes would be noticed.
    std::array<bool, 3> shown{};
    for (std::size_t part = 0; part < shown.size(); ++part)
        shown[part] = reset.shell->associationBoxes[part]->isChecked();
    reset.defaultsButton->click();
    for (std::size_t part = 0; part < shown.size(); ++part)
        EXPECT_EQ(reset.shell->associationBoxes[part]->isChecked(), shown[part]) << part;
    reset.okButton->click();
    EXPECT_TRUE(association.calls.empty());
}

// With the module present: the manual-mode rule and the whole-module choice.
TEST_F(OptionsDialogTest, ManualModeAndTheWholeModuleChoice) {
    FakeAssociation association;
    auto present = context();
    present.association = &association;
    present.shellExtensionPresent = true;
    zord::OptionsDialog dialog(store, present);
    EXPECT_TRUE(dialog.shell->extensionsGroup->isEnabled());
    // A button group reports -1 while none of its buttons is checked.
    EXPECT_EQ(dialog.shell->extensionsChoice->checkedId(), -1) << "nothing chosen until the user chooses";
    // The association is available, but with manual mode off the single boxes are out of reach and
    // the whole-module choice decides for them.
    for (QCheckBox* box : dialog.shell->associationBoxes) EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(dialog.isNodeGreyed(zo::PageDragAndDrop));
    EXPECT_FALSE(dialog.shell->dragOutBox->isEnabled());
    EXPECT_NE(dialog.page(zo::PageDragAndDrop)->toolTip().indexOf("Configure shell extensions manually"), -1);

    // Button 1 clears the boxes and button 0 checks them. This has to work while the boxes are
    // disabled, since the user cannot set them one by one in this mode.
    dialog.shell->extensionsChoice->button(1)->click();
    for (QCheckBox* box : dialog.shell->associationBoxes) EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(dialog.shell->dragOutBox->isChecked() || dialog.shell->dropInBox->isChecked());
    dialog.shell->extensionsChoice->button(0)->click();
    for (QCheckBox* box : dialog.shell->associationBoxes) EXPECT_TRUE(box->isChecked());
    for (QCheckBox* box : dialog.shell->handlerBoxes) EXPECT_TRUE(box->isChecked());

    // Switching to manual mode turns the situation round: the single boxes become usable and the
    // whole-module choice is disabled, so at any time just one of the two can be operated.
    dialog.shell->manualModeBox->click();
    for (QCheckBox* box : dialog.shell->associationBoxes) EXPECT_TRUE(box->isEnabled());
    EXPECT_FALSE(dialog.shell->extensionsGroup->isEnabled());
    EXPECT_FALSE(dialog.isNodeGreyed(zo::PageContextMenu));
    EXPECT_TRUE(dialog.shell->handlerBoxes[3]->isEnabled());
    // The tool tip gave the reason for the disabled page, so it must disappear together with the
    // restriction.
    EXPECT_TRUE(dialog.page(zo::PageContextMenu)->toolTip().isEmpty());
}

// While the news window is open, the dialog may neither edit nor save the news keys, and a label
// on the page says so.
TEST_F(OptionsDialogTest, WithTheNewsWindowOpenTheNewsKeysAreLeftAlone) {
    store.writeString("Managers\\News\\UnfoldedView", "TRUE");
    auto newsOpen = context();
    newsOpen.newsWindowOpen = true;
    zord::OptionsDialog dialog(store, newsOpen);
    // A widget is visible only if its page is the current one and the dialog is shown, so both
    // steps come before the check of the label.
    dialog.selectPage(zo::PageNews);
    dialog.show();
    EXPECT_TRUE(dialog.managers->newsOpenLabel->isVisible());
    EXPECT_FALSE(dialog.managers->newsUrlEdit->isEnabled());
    EXPECT_FALSE(dialog.managers->unfoldedNewsBox->isEnabled());
    // Defaults followed by OK is the hardest case, as both would normally change these keys.
    dialog.defaultsButton->click();
    dialog.okButton->click();
    EXPECT_EQ(store.readString("Managers\\News\\UnfoldedView"), "TRUE");
    // An ordinary OK writes the default address for a missing key, as an earlier test shows. Here
    // the key must still be absent, so OK skipped it altogether.
    EXPECT_FALSE(store.exists("Managers\\News\\ProviderURL"));
}

// Unchecking "EXT" disables the custom list, and OK leaves the stored list as it was.
TEST_F(OptionsDialogTest, TheCustomStoreListFollowsTheExtKind) {
    store.setValue(keys::AddCustomStoreFiles, {"DAT", "TAR"});
    zord::OptionsDialog dialog(store, context());
    QCheckBox* ext = dialog.compression->storeBoxes[18];
    // The test reaches the box by its position, so it stops here if the order of the kinds has
    // changed.
    ASSERT_EQ(ext->text(), "EXT");
    EXPECT_EQ(dialog.compression->addModeChoice->button(1)->text(), "Move");
    EXPECT_EQ(dialog.compression->extractModeChoice->button(2)->text(), "Update");
    EXPECT_EQ(dialog.compression->storeBoxes[21]->text(), "7Z");
    EXPECT_TRUE(dialog.compression->customStoreEdit->isEnabled());
    EXPECT_EQ(dialog.compression->customStoreEdit->text(), "DAT,TAR");
    ext->setChecked(false);
    EXPECT_FALSE(dialog.compression->customStoreEdit->isEnabled());
    // Text can be set from code even in a disabled edit. "ACE" stands in the control when OK is
    // pressed, and the stored DAT and TAR must still win.
    dialog.compression->customStoreEdit->setText("ACE");
    dialog.show();
    dialog.okButton->click();
    EXPECT_EQ(rawList(store, "Compression\\Add\\CustomStoreFiles"), "DAT|TAR");
    EXPECT_EQ(store.readString("Compression\\Add\\StoreFiles\\EXT"), "FALSE");
}

// The three buttons run the main window's commands and are usable only while those commands are.
TEST_F(OptionsDialogTest, ManagerButtonsFollowTheMainWindowsActions) {
    // The actions are declared before the dialogs that get pointers to them, and so are destroyed
    // after them.
    QAction organize, clearRecent, passwordManager;
    clearRecent.setEnabled(false);
    int organized = 0;
    QObject::connect(&organize, &QAction::triggered, [&] { ++organized; });
    auto withWindow = context();
    // The fields are the three actions in the order organize, clear recent and password manager,
    // then the column captions and the sort state.
    withWindow.mainWindow = {&organize, &clearRecent, &passwordManager, {"Name"}, 1};
    zord::OptionsDialog dialog(store, withWindow);
    EXPECT_TRUE(dialog.managers->organizeButton->isEnabled());
    EXPECT_FALSE(dialog.managers->clearRecentButton->isEnabled());
    EXPECT_TRUE(dialog.managers->passwordManagerButton->isEnabled());
    dialog.managers->organizeButton->click();
    EXPECT_EQ(organized, 1);

    // Without a main window there are no actions to run, so the buttons must be disabled instead
    // of doing nothing when clicked.
    zord::OptionsDialog alone(store, context());
    EXPECT_FALSE(alone.managers->organizeButton->isEnabled());
    EXPECT_FALSE(alone.managers->passwordManagerButton->isEnabled());
}

// The generator page: one set always checked, the estimate recomputed on every change.
TEST_F(OptionsDialogTest, GeneratorPageKeepsOneSetAndFollowsTheEstimate) {
    // The other sets have no stored value and load unchecked. With lower case stored as FALSE
    // nothing would be checked, so the page falls back to item 0.
    store.writeString("Tools\\PasswordGenerator\\Dictionary\\LowCase", "FALSE");
    zord::OptionsDialog dialog(store, context());
    EXPECT_EQ(dialog.generator->dictionaryList->item(0)->checkState(), Qt::Checked)
        << "no set stored checked: lower case";
    // The texts are kept for comparison. The test asks just for a change or for equality, so it
    // does not depend on the wording or the numbers of the estimate.
    const QString twelveLower = dialog.generator->estimateLabel->text();
    EXPECT_NE(twelveLower.indexOf("cycles to crack"), -1);
    dialog.generator->passwordLengthSpin->setValue(13);
    const QString thirteenLower = dialog.generator->estimateLabel->text();
    EXPECT_NE(thirteenLower, twelveLower);
    dialog.generator->dictionaryList->item(2)->setCheckState(Qt::Checked);
    EXPECT_NE(dialog.generator->estimateLabel->text(), thirteenLower);
    // Item 2 has to go first, so that item 0 is the last set left when the test tries to uncheck
    // it.
    dialog.generator->dictionaryList->item(2)->setCheckState(Qt::Unchecked);
    dialog.generator->dictionaryList->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(dialog.generator->dictionaryList->item(0)->checkState(), Qt::Checked)
        << "the last set cannot be unchecked";
    // Length 13 with lower case alone is the earlier state again, so the estimate must read the
    // same; the refused change has left no trace in it.
    EXPECT_EQ(dialog.generator->estimateLabel->text(), thirteenLower);
}
