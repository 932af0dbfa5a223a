/*
 * Builds five settings pages and moves their values between controls and the configuration store.
 * The constructor creates every control once and ties most of them to a key through the inherited
 * bindings_, whose loading, saving and resetting is left to the base class. The language and the
 * sort column have no binding: they start from the languages and main window passed in, and load,
 * save and restoreDefaults handle them around the base-class call. Most captions are set inside
 * translated() callbacks, so the fixed combos are first filled with empty items and get their
 * texts there.
 */
#include "general_pages.h"

#include "editor/config/config_store.h"
#include "editor/options/options_tree.h"
#include "editor/ui/translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>

#include <cstdlib>
#include <iterator>

namespace zord {

namespace {

// The items of the quick-access combo, in the order of the values of "General\\DefaultQuickAction".
const char* const kQuickActions[] = {txNoop("Extract"), txNoop("Extract to a folder..."), txNoop("Extract and open"),
                                     txNoop("Test the package"), txNoop("Ask for an action...")};
// The position of a text is the value its key stores, 0 for Top and 1 for Left, so reordering the
// entries would change the meaning of saved settings.
const char* const kArrangements[] = {txNoop("Top"), txNoop("Left")};
// Stored by position as well: Icon is 0 and Report is 3.
const char* const kViewStyles[] = {txNoop("Icon"), txNoop("Small icon"), txNoop("List"), txNoop("Report")};

// The key is held by reference, so it must be an object that lives at least as long as the table.
struct ConfirmationItem {
    const char* caption;
    const BoolKey& key;
};
// Each row carries its own key, so rows can be reordered without changing what is stored. The
// table needs static storage because buildConfirmationPage passes references to its rows into
// callbacks that can run after its loop has ended.
const ConfirmationItem kConfirmations[] = {
    {txNoop("Add files"), keys::ConfirmAdd},
    {txNoop("Adding options"), keys::ConfirmAddOptions},
    {txNoop("Clear any list"), keys::ConfirmClear},
    {txNoop("Delete a file"), keys::ConfirmDelete},
    {txNoop("Destroy whole package"), keys::ConfirmDestroy},
    {txNoop("Exit the ZORD tool"), keys::ConfirmExit},
    {txNoop("Extract files"), keys::ConfirmExtract},
    {txNoop("Overwrite an existing file"), keys::ConfirmOverwrite},
    {txNoop("Rename a file"), keys::ConfirmRename},
};

// A combo of `count` items whose texts are set when translated.
QComboBox* makeCombo(QWidget* parent, const char* name, std::size_t count) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    // The empty items must exist before any load: setItemTexts only renames items, and the binding
    // limits a loaded index to the item count, which for an empty combo gives -1.
    for (std::size_t item = 0; item < count; ++item) combo->addItem(QString());
    return combo;
}

// Renames the items in place, which keeps the current selection when the texts change. The loop
// runs to the combo's count and not to N, so the combo must not hold more items than the array has
// texts.
template <std::size_t N>
void setItemTexts(QComboBox* combo, const char* const (&texts)[N]) {
    for (int item = 0; item < combo->count(); ++item) combo->setItemText(item, tx(texts[item]));
}

}  // namespace

// Keeps references to languages and mainWindow, not copies. load reads both and restoreDefaults
// reads the languages again, so both objects must outlive this one.
GeneralPages::GeneralPages(OptionsPageSite& site, const OptionsLanguages& languages,
                           const OptionsMainWindow& mainWindow, QObject* parent)
    : OptionsPageGroup(site, parent), languages_(languages), mainWindow_(mainWindow) {
    buildGeneralPage();
    buildVisualPage();
    buildFileListPage();
    showToolbarBox = addCheckBox(options::PageToolbar, txNoop("Show toolbar"));
    bindings_.bind(showToolbarBox, keys::ToolBarVisible);
    buildConfirmationPage();
}

void GeneralPages::buildGeneralPage() {
    QWidget* general = page(options::PageGeneral);
    quickActionCombo = makeCombo(general, "quickActionCombo", std::size(kQuickActions));
    languageCombo = new QComboBox(general);
    languageCombo->setObjectName(QStringLiteral("languageCombo"));
    // An item shows the upper-case code and the name, such as "DE  German", and carries the
    // unchanged code as its data, which selectLanguage and save rely on. QStringList::value yields
    // an empty string past the end, so a missing display name leaves just the code.
    for (int item = 0; item < languages_.codes.size(); ++item)
        languageCombo->addItem(
            languages_.codes[item].toUpper() + QStringLiteral("  ") + languages_.displayNames.value(item),
            languages_.codes[item]);
    auto* quickActionLabel = new QLabel(general);
    auto* languageLabel = new QLabel(general);
    quickActionLabel->setBuddy(quickActionCombo);
    languageLabel->setBuddy(languageCombo);
    auto* form = new QFormLayout;
    form->addRow(quickActionLabel, quickActionCombo);
    form->addRow(languageLabel, languageCombo);
    addToPage(options::PageGeneral, form);
    // The label pointers are locals and are copied into the callback, while the combos are reached
    // through this. Capturing the labels by reference would leave the callback with dangling
    // references once this method returns.
    translated([=, this] {
        quickActionLabel->setText(tx("Quick Access action"));
        quickActionCombo->setToolTip(
            tx("Select desired action for double click on a file in the QX Package filelist view"));
        setItemTexts(quickActionCombo, kQuickActions);
        languageLabel->setText(tx("Language"));
        languageCombo->setToolTip(tx("Select language to use by ZORD"));
    });
    // The language is not bound here because its key holds a code string, not an item index.
    bindings_.bind(quickActionCombo, keys::GeneralDefaultQuickAction);
}

void GeneralPages::buildVisualPage() {
    showHintBox = addCheckBox(options::PageVisual, txNoop("Show hints when mouse is over control"));
    // The control enforces 300 to 15000 itself: a smaller value that reaches it is shown as 300,
    // and the next save writes 300 back.
    pauseHintSpin = makeSpinBox(page(options::PageVisual), "pauseHintSpin", 300, 15000);
    pauseHintSpin->setSingleStep(100);
    auto* pauseLabel = new QLabel(page(options::PageVisual));
    pauseLabel->setBuddy(pauseHintSpin);
    translated([pauseLabel] { pauseLabel->setText(tx("Time to hide hint (ms)")); });
    auto* form = new QFormLayout;
    form->addRow(pauseLabel, pauseHintSpin);
    addToPage(options::PageVisual, form);
    bindings_.bind(showHintBox, keys::VisualShowHint);
    bindings_.bind(pauseHintSpin, keys::VisualPauseHint);
}

// The icons' arrangement, the view style and sort column, the background and grouping.
void GeneralPages::buildFileListPage() {
    QWidget* fileList = page(options::PageFileList);
    auto* icons = new QGroupBox(fileList);
    arrangementCombo = makeCombo(icons, "arrangementCombo", std::size(kArrangements));
    autoArrangeBox = new QCheckBox(icons);
    wordWrapBox = new QCheckBox(icons);
    auto* arrangementLabel = new QLabel(icons);
    auto* iconsForm = new QFormLayout(icons);
    iconsForm->addRow(arrangementLabel, arrangementCombo);
    iconsForm->addRow(autoArrangeBox);
    iconsForm->addRow(wordWrapBox);
    addToPage(options::PageFileList, icons);
    viewStyleCombo = makeCombo(fileList, "viewStyleCombo", std::size(kViewStyles));
    // Starts with no items, since its entries are the main window's column captions, which load
    // adds.
    sortColumnCombo = makeCombo(fileList, "sortColumnCombo", 0);
    auto* viewStyleLabel = new QLabel(fileList);
    auto* sortColumnLabel = new QLabel(fileList);
    auto* form = new QFormLayout;
    form->addRow(viewStyleLabel, viewStyleCombo);
    form->addRow(sortColumnLabel, sortColumnCombo);
    addToPage(options::PageFileList, form);
    auto* background = new QGroupBox(fileList);
    gridLinesBox = new QCheckBox(background);
    rowColoringBox = new QCheckBox(background);
    auto* backgroundLayout = new QHBoxLayout(background);
    backgroundLayout->addWidget(gridLinesBox);
    backgroundLayout->addWidget(rowColoringBox);
    addToPage(options::PageFileList, background);
    groupByTypeBox = addCheckBox(options::PageFileList, txNoop("Group files by file type"));
    translated([=, this] {
        icons->setTitle(tx("Icons"));
        arrangementLabel->setText(tx("Arrangement"));
        setItemTexts(arrangementCombo, kArrangements);
        autoArrangeBox->setText(tx("Autoarrange"));
        wordWrapBox->setText(tx("Word wrap"));
        viewStyleLabel->setText(tx("View style"));
        setItemTexts(viewStyleCombo, kViewStyles);
        sortColumnLabel->setText(tx("Sort column"));
        background->setTitle(tx("Background"));
        gridLinesBox->setText(tx("Grid lines"));
        rowColoringBox->setText(tx("Row coloring"));
    });
    // The sort column is left out of these bindings because its starting value is the main
    // window's sort state and not its key.
    bindings_.bind(arrangementCombo, keys::FileListIconsArrangement);
    bindings_.bind(autoArrangeBox, keys::FileListIconsAutoArrange);
    bindings_.bind(wordWrapBox, keys::FileListIconsWrapText);
    bindings_.bind(viewStyleCombo, keys::FileListViewStyle);
    bindings_.bind(gridLinesBox, keys::FileListGridLines);
    bindings_.bind(rowColoringBox, keys::FileListRowColoring);
    bindings_.bind(groupByTypeBox, keys::FileListGroupByType);
}

void GeneralPages::buildConfirmationPage() {
    addLabel(options::PageConfirmation, txNoop("Confirmation needed for"));
    confirmationList = new QListWidget(page(options::PageConfirmation));
    confirmationList->setObjectName(QStringLiteral("confirmationList"));
    for (const ConfirmationItem& confirmation : kConfirmations) {
        auto* item = new QListWidgetItem(confirmationList);
        // Without the selectable flag a row can be ticked but not highlighted.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        translated([item, &confirmation] { item->setText(tx(confirmation.caption)); });
        // The binding for list items takes no implied factory value, so the key's default is
        // passed explicitly.
        bindings_.bind(item, confirmation.key, confirmation.key.defaultValue);
    }
    addToPage(options::PageConfirmation, confirmationList);
}

// The language in force; the file list's columns with the sorted one selected (none for the sort state 0).
// Without a main window the sort column is disabled and its key left alone.
void GeneralPages::load(ConfigStore& store) {
    selectLanguage(languages_.current);
    OptionsPageGroup::load(store);
    // addItems appends, so load has to run once per object; a second run would list each caption
    // twice.
    sortColumnCombo->addItems(mainWindow_.columnCaptions);
    sortColumnCombo->setEnabled(mainWindow_.present());
    // The sort state is a one-based column whose sign is dropped: 3 and -3 both select index 2,
    // and 0 gives -1, which clears the selection. This must follow addItems, because filling an
    // empty combo selects its first item.
    sortColumnCombo->setCurrentIndex(std::abs(mainWindow_.sortState) - 1);
}

void GeneralPages::save(ConfigStore& store) {
    // With no language selected the key keeps its old value instead of being overwritten with an
    // empty code.
    if (languageCombo->currentIndex() >= 0)
        store.setValue(keys::GeneralLanguage, languageCombo->currentData().toString().toStdString());
    OptionsPageGroup::save(store);
    // Turns the index back into a one-based column: index 2 is written as 3, and no selection (-1)
    // as 0.
    if (sortColumnCombo->isEnabled()) store.setValue(keys::FileListSortColumn, sortColumnCombo->currentIndex() + 1);
}

// Changes the controls only; the store is written by save. The language returns to the one in
// force and not to a fixed default, and the sort column returns to the first.
void GeneralPages::restoreDefaults() {
    selectLanguage(languages_.current);
    OptionsPageGroup::restoreDefaults();
    if (sortColumnCombo->isEnabled()) sortColumnCombo->setCurrentIndex(0);
}

// The code must match an item's data exactly. For an unknown code findData returns -1, which
// leaves the combo without a selection, and save then skips the language key.
void GeneralPages::selectLanguage(const QString& code) {
    languageCombo->setCurrentIndex(languageCombo->findData(code));
}

}  // namespace zord
