// The pages of the options dialog: their controls, the keys they are bound to and the controls that act at once.
#include "options_dialog.h"

#include "editor/addfiles/add_request.h"
#include "editor/config/config_store.h"
#include "editor/options/options_tree.h"
#include "editor/passwords/password_generator.h"
#include "editor/passwords/password_generator_dialog.h"
#include "editor/ui/translate.h"
#include "package/conventions.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <cstdlib>
#include <initializer_list>
#include <iterator>

namespace zord {

namespace zp = passwords;

namespace {

// The items of the quick-access combo, in the order of the values of "General\\DefaultQuickAction".
const char* const kQuickActions[] = {txNoop("Extract"), txNoop("Extract to a folder..."), txNoop("Extract and open"),
                                     txNoop("Test the package"), txNoop("Ask for an action...")};
// The position of a text is its combo index: buildFileListPages adds one empty item per entry here
// and the translation fills them by the same index, so reordering these two lists changes what an
// index means.
const char* const kArrangements[] = {txNoop("Top"), txNoop("Left")};
const char* const kViewStyles[] = {txNoop("Icon"), txNoop("Small icon"), txNoop("List"), txNoop("Report")};

// Pairs a row of the confirmation list with its key. The key is held by reference, so it has to be
// an object that lives as long as the table.
struct ConfirmationItem {
    const char* caption;
    const BoolKey& key;
};
// Row order of the confirmation list. buildGeneralPages makes one item per entry and
// buildFileListPages binds item n to entry n, so both loops must keep running over this same
// table.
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

// One text per element of associationBoxes, matched by index. buildShellPages loops over the
// boxes, not over this array, so there must be at least as many texts as boxes.
const char* const kAssociationTexts[] = {txNoop("Open QX Packages on double click in the Windows shell"),
                                         txNoop("Show customized icon for QX Packages"),
                                         txNoop("Make 'New QX Package' item in the shell context menu")};
// Runs parallel to kHandlerPageOf and handlerBoxes: entry n is the caption of box n. A new handler
// needs an entry at the same position in both tables.
const char* const kHandlerTexts[] = {txNoop("Show tooltips in the Windows explorer"),
                                     txNoop("Enable additional columns in the Windows shell"),
                                     txNoop("Show additional page in the file 'Properties' dialog"),
                                     txNoop("Make special context menu for QX Packages")};
// The page that carries each handler's box. Index 2, for example, puts the text about the file
// 'Properties' dialog on PagePropertyDialog.
constexpr int kHandlerPageOf[] = {options::PageTooltips, options::PageAdditionalColumns, options::PagePropertyDialog,
                                  options::PageContextMenu};

// The sets "Defaults" checks: lower case, upper case and numbers.
constexpr bool kFactorySets[] = {true, true, true, false, false};

// Each entry is translated on its own, but the markup spans entries: the italic tag opened in the
// second line is closed in the third. The lines must stay together and in order, and a translation
// has to keep its share of the tags.
const char* const kExtensionsHint[] = {
    txNoop("<b>Register</b> is the recommended option.<br>"),
    txNoop("<i>It's more easy to manage your resources<br>"),
    txNoop("with all shell extensions plugged on.</i><br>"),
    txNoop("<b>Unregister</b> option can be used to disable all extensions at once.<br>"),
    txNoop("<i>Sometime you have to reboot your system<br>"),
    txNoop("to complete unregister operation.</i><br>")};
const char* const kAddModeHint[] = {
    txNoop("<b>Add</b> - simple add<br>"),
    txNoop("<b>Move</b> - after adding, delete original file. <b><i>Potentially dangerous.  Use with "
           "caution!</i></b><br>"),
    txNoop("<b>Freshen</b> - add newer files (only for files that are already in the package)<br>"),
    txNoop("<b>Update</b> - add newer files (but, any file that isn't already in the package will also be added)")};
const char* const kStoreHint[] = {txNoop("Check wich files to store without compression<br>"),
                                  txNoop("Check <b>EXT</b> to enable custom file extensions")};
// These are bare suffixes without a dot, while the exclusion field below takes whole wildcards
// such as *.BAK. The two fields are split at commas in the same way but hold different kinds of
// entries.
const char* const kCustomHint[] = {txNoop("Input file extensions (suffix after dot) only, separated by commas<br>"),
                                   txNoop("Check EXT above to get it to work<br>"),
                                   txNoop("<i><b>Example: DAT,TAR,ACE</b></i>")};
const char* const kExcludeHint[] = {txNoop("Input filename wildcards, separated by commas<br>"),
                                    txNoop("<i><b>Example: *.BAK,*.TMP,*.OLD</b></i>")};
const char* const kExtractModeHint[] = {
    txNoop("<b>Extract</b> - simple extract<br>"),
    txNoop("<b>Freshen</b> - extract newer files (only for files that already exist).<br>"),
    txNoop("   Won't extract any file that isn't already present.<br>"),
    txNoop("<b>Update</b> - extract files that don't already exist<br>"),
    txNoop("   If <b>Overwrite existing</b> is also set to true, it will extract newer files")};
const char* const kOverwriteHint[] = {
    txNoop("Overwrite pre-existing files during Extraction.<br>"),
    txNoop("<i><b>ReadOnly files will be overwritten too</b></i><br>"),
    txNoop("Files opened by other applications (Windows a.o.) with exclusive rights are not overwritten")};

// A hint of several lines, each translated, joined by line ends.
template <std::size_t N>
QString joinedHint(const char* const (&lines)[N]) {
    // The lines are translated on every call, so a caller inside a translated() closure gets the
    // hint in the new language. The array length is deduced, so adding a line to a hint needs no
    // other change. The visible breaks come from the br tags, since rich text treats the joined
    // line ends as plain white space.
    QStringList translated;
    for (const char* line : lines) translated.append(tx(line));
    return translated.join(QStringLiteral("\r\n"));
}

// Puts `content` under the caption of a page, above its closing stretch.
void addToPage(QWidget* page, QLayout* content) {
    // The cast relies on buildPages giving every page a vertical layout that ends in a stretch.
    // The stretch sits at count() - 1, so inserting there pushes it down: with caption and stretch
    // alone the index is 1, for the next content 2. Contents therefore appear in the order they
    // are added.
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->insertLayout(layout->count() - 1, content);
}

void addToPage(QWidget* page, QWidget* content) {
    // Inserting a widget also makes the page its parent, which is why controls created with the
    // dialog as parent may be passed here.
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->insertWidget(layout->count() - 1, content);
}

QSlider* makeTrackBar(QWidget* parent, const char* name, int low, int high) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    // Qt bounds later values to this range, so a value from the store or the skin engine outside
    // it is shown as the nearest end.
    slider->setRange(low, high);
    slider->setTickPosition(QSlider::TicksBelow);
    return slider;
}

QSpinBox* makeSpinBox(QWidget* parent, const char* name, int low, int high) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(low, high);
    // The fixed policy keeps the box at its own size hint instead of letting a form row stretch it
    // across the page.
    spin->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return spin;
}

}  // namespace

QLabel* OptionsDialog::addLabel(int index, const char* text) {
    auto* label = new QLabel(page(index));
    label->setWordWrap(true);
    // The closure keeps the pointer and not a copy of the text, so `text` must be a literal or
    // another string that outlives the dialog. translated() also runs it at once, so the label has
    // its text before it is placed.
    translated([label, text] { label->setText(tx(text)); });
    addToPage(page(index), label);
    return label;
}

QCheckBox* OptionsDialog::addCheckBox(int index, const char* text) {
    auto* box = new QCheckBox(page(index));
    // The untranslated text is the lasting source: on a language change it is translated again
    // from here, not from what the box shows. The same lifetime rule as in addLabel applies to
    // `text`.
    translated([box, text] { box->setText(tx(text)); });
    addToPage(page(index), box);
    return box;
}

// A group of radio buttons in `columns` columns inside `box`; a button's id is its position.
QButtonGroup* OptionsDialog::addRadioButtons(QGroupBox* box, std::initializer_list<const char*> items, int columns) {
    auto* group = new QButtonGroup(box);
    // The grid becomes the layout of `box`, so the box must not have a layout already.
    auto* grid = new QGridLayout(box);
    int id = 0;
    for (const char* item : items) {
        auto* button = new QRadioButton(box);
        translated([button, item] { button->setText(tx(item)); });
        // The ids count up from 0 in the order of `items`. Bindings and click handlers work with
        // the id, so reordering the items of a call changes the meaning of the choice.
        group->addButton(button, id);
        // Fills row by row: with 3 columns, id 4 goes to row 1, column 1. `columns` must be
        // greater than zero.
        grid->addWidget(button, id / columns, id % columns);
        ++id;
    }
    return group;
}

// A "Default mode" group of radio buttons on a page, with its hint.
QButtonGroup* OptionsDialog::addModeGroup(int index, std::initializer_list<const char*> items, int columns,
                                          std::function<QString()> hint) {
    auto* box = new QGroupBox(page(index));
    // `hint` is moved into the closure, which the dialog keeps for later language changes. It is a
    // function so that the tooltip is composed again each time; a ready string would stay in the
    // first language.
    translated([box, hint = std::move(hint)] {
        box->setTitle(tx("Default mode"));
        box->setToolTip(hint());
    });
    addToPage(page(index), box);
    return addRadioButtons(box, items, columns);
}

// General and Visual pages: quick action, language, hints; Toolbar and Confirmation.
void OptionsDialog::buildGeneralPages() {
    auto* quickActionLabel = new QLabel(this);
    quickActionCombo = new QComboBox(this);
    quickActionCombo->setObjectName(QStringLiteral("quickActionCombo"));
    // The items are added empty and named in the closure below. Renaming items in place keeps
    // their number and the current index, so a language change doesn't disturb the user's choice.
    for (int item = 0; item < int(std::size(kQuickActions)); ++item) quickActionCombo->addItem(QString());
    quickActionLabel->setBuddy(quickActionCombo);
    auto* languageLabel = new QLabel(this);
    languageCombo = new QComboBox(this);
    languageCombo->setObjectName(QStringLiteral("languageCombo"));
    const OptionsLanguages& languages = context_.languages;
    // The code is stored as item data, so a selection can be matched without parsing the caption:
    // code "en" with the name "English" shows "EN  English" and carries "en". value() gives an
    // empty name if there are fewer names than codes.
    for (int item = 0; item < languages.codes.size(); ++item)
        languageCombo->addItem(
            languages.codes[item].toUpper() + QStringLiteral("  ") + languages.displayNames.value(item),
            languages.codes[item]);
    languageLabel->setBuddy(languageCombo);
    auto* form = new QFormLayout;
    form->addRow(quickActionLabel, quickActionCombo);
    form->addRow(languageLabel, languageCombo);
    addToPage(page(options::PageGeneral), form);
    // The locals are captured by value because the closure outlives this function. It copies the
    // label pointers, and the labels themselves stay alive as children of the dialog or of a page.
    translated([=, this] {
        quickActionLabel->setText(tx("Quick Access action"));
        quickActionCombo->setToolTip(
            tx("Select desired action for double click on a file in the QX Package filelist view"));
        for (int item = 0; item < quickActionCombo->count(); ++item)
            quickActionCombo->setItemText(item, tx(kQuickActions[item]));
        languageLabel->setText(tx("Language"));
        languageCombo->setToolTip(tx("Select language to use by ZORD"));
    });
    // The quick action sits on the General page but shares the binding set of the Visual pages.
    // The language combo is not bound here, so its value has to be loaded and written separately.
    visualBindings_.bind(quickActionCombo, keys::GeneralDefaultQuickAction);

    showHintBox = addCheckBox(options::PageVisual, txNoop("Show hints when mouse is over control"));
    // The limits and the step are in milliseconds, as the label says. The step only governs the
    // arrows, so a typed value such as 1250 is accepted too.
    pauseHintSpin = makeSpinBox(this, "pauseHintSpin", 300, 15000);
    pauseHintSpin->setSingleStep(100);
    auto* pauseLabel = new QLabel(this);
    pauseLabel->setBuddy(pauseHintSpin);
    translated([pauseLabel] { pauseLabel->setText(tx("Time to hide hint (ms)")); });
    auto* pauseForm = new QFormLayout;
    pauseForm->addRow(pauseLabel, pauseHintSpin);
    addToPage(page(options::PageVisual), pauseForm);
    visualBindings_.bind(showHintBox, keys::VisualShowHint);
    visualBindings_.bind(pauseHintSpin, keys::VisualPauseHint);

    // Created here but bound in buildFileListPages, as are the confirmation items below, so this
    // method has to run before that one.
    showToolbarBox = addCheckBox(options::PageToolbar, txNoop("Show toolbar"));

    addLabel(options::PageConfirmation, txNoop("Confirmation needed for"));
    confirmationList = new QListWidget(this);
    confirmationList->setObjectName(QStringLiteral("confirmationList"));
    for (const ConfirmationItem& confirmation : kConfirmations) {
        auto* item = new QListWidgetItem(confirmationList);
        // Leaving out the selectable and editable flags makes a row react to its check box only.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Capturing by reference is fine here because it refers to an element of the static table
        // and not to a copy made by the loop.
        translated([item, &confirmation] { item->setText(tx(confirmation.caption)); });
    }
    addToPage(page(options::PageConfirmation), confirmationList);
}

// None of these controls is bound to a key. loadSkin fills them from the engine or the store,
// connectLiveControls passes changes on to the engine, and saveSkinAndSortColumn writes them.
void OptionsDialog::buildSkinPage() {
    skinnedBox = addCheckBox(options::PageSkin, txNoop("Skinned"));
    skinNameCombo = new QComboBox(this);
    skinNameCombo->setObjectName(QStringLiteral("skinNameCombo"));
    // Without a skin engine the combo stays empty at this point, and loadSkin then adds the stored
    // name as its single item.
    if (context_.skin) skinNameCombo->addItems(context_.skin->skins());
    // A tick every 30 divides 0 to 360 into 12 steps; the saturation slider below gets 10 steps of
    // 10.
    hueSlider = makeTrackBar(this, "hueSlider", 0, 360);
    hueSlider->setTickInterval(30);
    saturationSlider = makeTrackBar(this, "saturationSlider", 0, 100);
    saturationSlider->setTickInterval(10);
    auto* nameLabel = new QLabel(this);
    auto* hueLabel = new QLabel(this);
    auto* saturationLabel = new QLabel(this);
    nameLabel->setBuddy(skinNameCombo);
    hueLabel->setBuddy(hueSlider);
    saturationLabel->setBuddy(saturationSlider);
    auto* form = new QFormLayout;
    form->addRow(nameLabel, skinNameCombo);
    form->addRow(hueLabel, hueSlider);
    form->addRow(saturationLabel, saturationSlider);
    addToPage(page(options::PageSkin), form);
    translated([=] {
        nameLabel->setText(tx("Skin name"));
        hueLabel->setText(tx("Hue"));
        saturationLabel->setText(tx("Saturation"));
    });
}

void OptionsDialog::buildFileListPages() {
    const int fileList = options::PageFileList;
    arrangementCombo = new QComboBox(this);
    arrangementCombo->setObjectName(QStringLiteral("arrangementCombo"));
    for (std::size_t item = 0; item < std::size(kArrangements); ++item) arrangementCombo->addItem(QString());
    viewStyleCombo = new QComboBox(this);
    viewStyleCombo->setObjectName(QStringLiteral("viewStyleCombo"));
    for (std::size_t item = 0; item < std::size(kViewStyles); ++item) viewStyleCombo->addItem(QString());
    // Left empty and unbound: the columns come from the main window, so loadSortColumn fills the
    // combo and saveSkinAndSortColumn writes it.
    sortColumnCombo = new QComboBox(this);
    sortColumnCombo->setObjectName(QStringLiteral("sortColumnCombo"));

    auto* icons = new QGroupBox(page(fileList));
    auto* arrangementLabel = new QLabel(icons);
    autoArrangeBox = new QCheckBox(icons);
    wordWrapBox = new QCheckBox(icons);
    // The form belongs to the group box, so the arrangement combo, created with the dialog as
    // parent, moves into the box when its row is added.
    auto* iconsForm = new QFormLayout(icons);
    iconsForm->addRow(arrangementLabel, arrangementCombo);
    iconsForm->addRow(autoArrangeBox);
    iconsForm->addRow(wordWrapBox);
    addToPage(page(fileList), icons);
    auto* viewStyleLabel = new QLabel(this);
    auto* sortColumnLabel = new QLabel(this);
    auto* form = new QFormLayout;
    form->addRow(viewStyleLabel, viewStyleCombo);
    form->addRow(sortColumnLabel, sortColumnCombo);
    addToPage(page(fileList), form);
    auto* background = new QGroupBox(page(fileList));
    gridLinesBox = new QCheckBox(background);
    rowColoringBox = new QCheckBox(background);
    auto* backgroundLayout = new QHBoxLayout(background);
    backgroundLayout->addWidget(gridLinesBox);
    backgroundLayout->addWidget(rowColoringBox);
    addToPage(page(fileList), background);
    groupByTypeBox = addCheckBox(fileList, txNoop("Group files by file type"));
    // The combo texts are replaced in place, as for the quick actions, so the current index
    // survives a language change. The group-by-type box is not named here because addCheckBox has
    // already registered its text.
    translated([=, this] {
        icons->setTitle(tx("Icons"));
        arrangementLabel->setText(tx("Arrangament"));
        for (int item = 0; item < arrangementCombo->count(); ++item)
            arrangementCombo->setItemText(item, tx(kArrangements[item]));
        autoArrangeBox->setText(tx("Autoarrange"));
        wordWrapBox->setText(tx("Word wrap"));
        viewStyleLabel->setText(tx("View style"));
        for (int item = 0; item < viewStyleCombo->count(); ++item)
            viewStyleCombo->setItemText(item, tx(kViewStyles[item]));
        sortColumnLabel->setText(tx("Sort column"));
        background->setTitle(tx("Background"));
        gridLinesBox->setText(tx("Grid lines"));
        rowColoringBox->setText(tx("Row coloring"));
    });

    visualBindings_.bind(arrangementCombo, keys::FileListIconsArrangement);
    visualBindings_.bind(autoArrangeBox, keys::FileListIconsAutoArrange);
    visualBindings_.bind(wordWrapBox, keys::FileListIconsWrapText);
    visualBindings_.bind(viewStyleCombo, keys::FileListViewStyle);
    visualBindings_.bind(gridLinesBox, keys::FileListGridLines);
    visualBindings_.bind(rowColoringBox, keys::FileListRowColoring);
    visualBindings_.bind(groupByTypeBox, keys::FileListGroupByType);
    // This box and the confirmation list come from buildGeneralPages; calling this method first
    // would bind pointers to controls that do not exist yet.
    visualBindings_.bind(showToolbarBox, keys::ToolBarVisible);
    // Row n of the list belongs to entry n of kConfirmations. The default is passed along with the
    // key because the item binding takes it as a separate argument, which the dictionary list uses
    // to supply its own defaults.
    for (int item = 0; item < int(std::size(kConfirmations)); ++item)
        visualBindings_.bind(confirmationList->item(item), kConfirmations[item].key,
                             kConfirmations[item].key.defaultValue);
}

// Shell Integration with its five extension pages.
void OptionsDialog::buildShellPages() {
    const int shell = options::PageShellIntegration;
    auto* intro = new QLabel(page(shell));
    intro->setWordWrap(true);
    addToPage(page(shell), intro);
    // The index of a box in associationBoxes selects its text, so the box array must not grow
    // beyond kAssociationTexts.
    for (std::size_t part = 0; part < associationBoxes.size(); ++part)
        associationBoxes[part] = addCheckBox(shell, kAssociationTexts[part]);
    extensionsGroup = new QGroupBox(page(shell));
    extensionsGroup->setObjectName(QStringLiteral("shellExtensionsChoice"));
    // Register gets id 0 and Unregister id 1. connectLiveControls hands that id to
    // chooseAllShellBoxes, so swapping the two texts would swap the action as well.
    extensionsChoice = addRadioButtons(extensionsGroup, {txNoop("Register"), txNoop("Unregister")}, 2);
    // Nothing is chosen until the user chooses.
    extensionsChoice->setExclusive(false);
    for (QAbstractButton* button : extensionsChoice->buttons()) button->setAutoExclusive(true);
    addToPage(page(shell), extensionsGroup);
    manualModeBox = addCheckBox(shell, txNoop("Configure shell extensions manually"));
    translated([=, this] {
        // The two sentences are separate translation texts, joined here by a line break, so each
        // can be found on its own in a language.
        intro->setText(tx("Select desired extension by name in the left pane to tweak it settings individualy.") +
                       QStringLiteral("\n") + tx("Or you can (de)activate all shell extensions at once here."));
        extensionsGroup->setTitle(tx("Shell exstensions"));
        extensionsGroup->setToolTip(joinedHint(kExtensionsHint));
    });

    dragOutBox = addCheckBox(options::PageDragAndDrop, txNoop("Drag files out"));
    dropInBox = addCheckBox(options::PageDragAndDrop, txNoop("Drop files in"));
    // The drag and drop boxes are shown on a shell page but belong to managerBindings_, so they
    // are loaded and written together with the manager pages' values.
    managerBindings_.bind(dragOutBox, keys::DragFilesOut);
    managerBindings_.bind(dropInBox, keys::DropFilesIn);

    const QPixmap picture = style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(48, 48);
    // The picture is added before the check box and so stands above it. Text, page and box are all
    // found by `handler`, so handlerBoxes must not be longer than the two tables. The boxes are
    // not bound to keys here.
    for (std::size_t handler = 0; handler < handlerBoxes.size(); ++handler) {
        auto* image = new QLabel(page(kHandlerPageOf[handler]));
        image->setPixmap(picture);
        addToPage(page(kHandlerPageOf[handler]), image);
        handlerBoxes[handler] = addCheckBox(kHandlerPageOf[handler], kHandlerTexts[handler]);
    }
}

// The small closures below build the repeated parts: a button that triggers a main-window action,
// and a labelled capacity field. Both add to the page at once, so the sequence of calls further
// down is the layout of the pages.
void OptionsDialog::buildManagerPages() {
    addLabel(options::PageManagers, txNoop("Select desired Manager by name in the left pane to tweak it settings."));
    const auto addButton = [this](int index, const char* text, QAction* action) {
        auto* button = new QPushButton(page(index));
        // Inside a dialog a push button is auto-default unless told otherwise, and Enter would
        // then press it while it has the focus.
        button->setAutoDefault(false);
        translated([button, text] { button->setText(tx(text)); });
        // An action may be null; the button is then still shown, but disabled. The enabled state
        // is read once here and does not follow the action while the dialog is open.
        button->setEnabled(action && action->isEnabled());
        // The click runs the main window's own action, so it takes effect immediately and is not
        // undone by Cancel.
        if (action) connect(button, &QPushButton::clicked, action, &QAction::trigger);
        auto* row = new QHBoxLayout;
        row->addWidget(button);
        row->addStretch(1);
        addToPage(page(index), row);
        return button;
    };
    const auto addCapacity = [this](int index, const char* name) {
        // Both capacities share the range 1 to 50, so a list can't be set to zero items from here.
        QSpinBox* spin = makeSpinBox(page(index), name, 1, 50);
        auto* label = new QLabel(page(index));
        label->setBuddy(spin);
        translated([label] { label->setText(tx("Max number of items")); });
        auto* form = new QFormLayout;
        form->addRow(label, spin);
        addToPage(page(index), form);
        return spin;
    };
    const OptionsMainWindow& window = context_.mainWindow;
    organizeButton = addButton(options::PageFavorites, txNoop("Organize..."), window.organizeFavorites);
    favoritesCapacitySpin = addCapacity(options::PageFavorites, "favoritesCapacitySpin");
    autoFixBox = addCheckBox(options::PageFavorites, txNoop("Delete invalid entries at startup"));
    clearRecentButton = addButton(options::PageRecentPackages, txNoop("Clear recent list"), window.clearRecentList);
    recentCapacitySpin = addCapacity(options::PageRecentPackages, "recentCapacitySpin");
    autoManageBox = addCheckBox(options::PagePasswords, txNoop("Automatic password management"));
    passwordManagerButton = addButton(options::PagePasswords, txNoop("Password Manager..."), window.passwordManager);
    groupByProjectBox = addCheckBox(options::PagePasswords, txNoop("Group packages by project name"));
    markUnavailableBox = addCheckBox(options::PagePasswords, txNoop("Mark unavailable"));
    // Adds just the tooltips; the captions of these boxes were registered by addCheckBox. The
    // boxes must already exist, because the closure runs at once.
    translated([this] {
        groupByProjectBox->setToolTip(tx("Group packages by project name"));
        markUnavailableBox->setToolTip(tx("Mark unavailable (non-existing at <b>Last location</b>) packages"));
    });
    managerBindings_.bind(favoritesCapacitySpin, keys::FavoritesCapacity);
    managerBindings_.bind(autoFixBox, keys::FavoritesAutoFix);
    managerBindings_.bind(recentCapacitySpin, keys::RecentDocsCapacity);
    managerBindings_.bind(autoManageBox, keys::PasswordsAutoManage);
    managerBindings_.bind(groupByProjectBox, keys::PasswordsGroupByProject);
    managerBindings_.bind(markUnavailableBox, keys::PasswordsMarkUnavailable);

    const int news = options::PageNews;
    newsOpenLabel = addLabel(news, txNoop("News Manager is open. Close it first or change it settings directly from "
                                          "the News Manager toolbar"));
    newsUrlEdit = new QLineEdit(page(news));
    newsUrlEdit->setObjectName(QStringLiteral("newsUrlEdit"));
    auto* urlLabel = new QLabel(page(news));
    urlLabel->setBuddy(newsUrlEdit);
    auto* form = new QFormLayout;
    form->addRow(urlLabel, newsUrlEdit);
    addToPage(page(news), form);
    unfoldedNewsBox = addCheckBox(news, txNoop("Unfolded view of the news tree"));
    translated([=, this] {
        urlLabel->setText(tx("Url of the news provider"));
        newsUrlEdit->setToolTip(tx("Enter valid url of news provider"));
        unfoldedNewsBox->setToolTip(tx("Show headlines opened by default"));
    });
    // The news controls have a binding set of their own, apart from managerBindings_, so they can
    // be loaded or written independently of the other manager pages.
    newsBindings_.bind(newsUrlEdit, keys::NewsProviderUrl);
    newsBindings_.bind(unfoldedNewsBox, keys::NewsUnfoldedView);
    // The context says whether the News Manager was open when the dialog was made. In that case
    // the notice is shown and both controls are locked, so the page does not compete with the
    // settings in the open window; otherwise the notice is hidden.
    newsOpenLabel->setVisible(context_.newsWindowOpen);
    newsUrlEdit->setEnabled(!context_.newsWindowOpen);
    unfoldedNewsBox->setEnabled(!context_.newsWindowOpen);
}

void OptionsDialog::buildGeneratorPage() {
    addLabel(options::PageTools, txNoop("Select desired Tool by name in the left pane to tweak it settings."));
    const int generator = options::PagePasswordGenerator;
    estimateLabel = new QLabel(page(generator));
    estimateLabel->setObjectName(QStringLiteral("estimateLabel"));
    estimateLabel->setWordWrap(true);
    auto* shadow = new QGraphicsDropShadowEffect(estimateLabel);
    shadow->setOffset(1, 1);
    // The label takes ownership of the effect. updateEstimate finds it again through
    // graphicsEffect(), so no member is needed, and sets its colour and blur with each new
    // estimate.
    estimateLabel->setGraphicsEffect(shadow);
    addToPage(page(generator), estimateLabel);
    dictionaryList = new QListWidget(page(generator));
    dictionaryList->setObjectName(QStringLiteral("dictionaryList"));
    // Row n stands for character set n. dictionaryChanged and updateEstimate read the rows by that
    // index, so the list must not be sorted or given extra rows in between.
    for (int set = 0; set < zp::kCharSetCount; ++set) {
        auto* item = new QListWidgetItem(dictionaryList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // An item shows a check box only once it has a check state, so one is set before any value
        // is loaded.
        item->setCheckState(Qt::Unchecked);
        // The default comes from kFactorySets and not from the key, so that table needs an entry
        // for each set; it has five.
        generatorBindings_.bind(item, zp::kCharSets[set].key, kFactorySets[set]);
    }
    // Leaves room for one row more than there are sets: 5 rows of 20 pixels give 120. The row
    // height can only be measured after items exist, because sizeHintForRow() returns -1 for a
    // missing row.
    dictionaryList->setMaximumHeight(dictionaryList->sizeHintForRow(0) * (zp::kCharSetCount + 1));
    passwordLengthSpin =
        makeSpinBox(page(generator), "passwordLengthSpin", zp::kMinPasswordLength, zp::kMaxPasswordLength);
    generatorBindings_.bind(passwordLengthSpin, keys::GeneratorPasswordLength, zp::kDefaultPasswordLength);
    auto* dictionaryLabel = new QLabel(page(generator));
    auto* lengthLabel = new QLabel(page(generator));
    dictionaryLabel->setBuddy(dictionaryList);
    lengthLabel->setBuddy(passwordLengthSpin);
    auto* form = new QFormLayout;
    form->addRow(dictionaryLabel, dictionaryList);
    form->addRow(lengthLabel, passwordLengthSpin);
    addToPage(page(generator), form);
    // Runs at once, so it has to stay below the creation of the label, list and spin box that
    // updateEstimate reads.
    translated([=, this] {
        dictionaryLabel->setText(tx("Dictionary"));
        lengthLabel->setText(tx("Password length"));
        // Setting an item's text emits itemChanged just as a check does. Without the flag, a
        // language change would run dictionaryChanged once per row; with it, the estimate is
        // worked out once at the end, which also renews its text.
        updatingChecks_ = true;
        for (int set = 0; set < zp::kCharSetCount; ++set)
            dictionaryList->item(set)->setText(tx(zp::kCharSets[set].caption));
        updatingChecks_ = false;
        updateEstimate();
    });
}

// Fills the Compression and Extract pages itself and leaves the Add page to buildAddPage. The
// values are split over two binding sets, and the split does not follow the pages exactly: see the
// recursion box of the Add page.
void OptionsDialog::buildCompressionPages() {
    const int compression = options::PageCompression;
    // Level 0 at the left end is plain storing and 9 at the right end the strongest compression,
    // which is what the captions on both sides and the tooltip rely on.
    levelSlider = makeTrackBar(page(compression), "levelSlider", 0, 9);
    auto* faster = new QLabel(page(compression));
    auto* better = new QLabel(page(compression));
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(faster);
    levelRow->addWidget(levelSlider, 1);
    levelRow->addWidget(better);
    addToPage(page(compression), levelRow);
    compressionBindings_.bind(levelSlider, keys::AddLevel);
    translated([=, this] {
        faster->setText(tx("Faster"));
        better->setText(tx("Better"));
        levelSlider->setToolTip(tx("Fastest method is the simple storing, use Better, that gives maximum compression"));
    });

    buildAddPage();

    const int extract = options::PageExtract;
    // The ids are 0 for Extract, 1 for Freshen and 2 for Update; with three columns they stand in
    // one row. The add modes have an item more, so Freshen is 2 there and the ids of the two
    // groups can't be exchanged.
    extractModeChoice = addModeGroup(extract, {txNoop("Extract"), txNoop("Freshen"), txNoop("Update")}, 3,
                                     [] { return joinedHint(kExtractModeHint); });
    overwriteBox = addCheckBox(extract, txNoop("Overwrite existing"));
    translated([this] { overwriteBox->setToolTip(joinedHint(kOverwriteHint)); });
    extractBindings_.bind(extractModeChoice, keys::ExtractMode);
    extractBindings_.bind(overwriteBox, keys::ExtractOverwriteExisting);
}

// The add mode, the stored-suffix kinds with the custom list, the exclusions and recursion.
void OptionsDialog::buildAddPage() {
    const int add = options::PageAdd;
    // Ids 0 to 3 in the order given, all in one row. The hint lines in kAddModeHint follow the
    // same order.
    addModeChoice = addModeGroup(add, {txNoop("Add"), txNoop("Move"), txNoop("Freshen"), txNoop("Update")}, 4,
                                 [] { return joinedHint(kAddModeHint); });
    compressionBindings_.bind(addModeChoice, keys::AddMode);
    auto* storeBox = new QGroupBox(page(add));
    auto* storeGrid = new QGridLayout(storeBox);
    // The kinds are laid out eight to a row: kind 10 goes to row 1, column 2. Their captions are
    // file suffixes and are set once, without translation. Each kind has its own key from
    // storeFilesKey and is checked by default.
    for (int kind = 0; kind < qx::kStoredSuffixKindCount; ++kind) {
        storeBoxes[kind] = new QCheckBox(QString::fromLatin1(qx::kStoredSuffixKinds[kind].caption), storeBox);
        storeGrid->addWidget(storeBoxes[kind], kind / 8, kind % 8);
        compressionBindings_.bind(storeBoxes[kind], storeFilesKey(kind), true);
    }
    customStoreEdit = new QLineEdit(storeBox);
    customStoreEdit->setObjectName(QStringLiteral("customStoreEdit"));
    auto* customLabel = new QLabel(storeBox);
    customLabel->setBuddy(customStoreEdit);
    auto* customRow = new QHBoxLayout;
    customRow->addWidget(customLabel);
    customRow->addWidget(customStoreEdit, 1);
    // The custom list spans all eight columns of grid row 4. Rows 0 to 3 hold 32 kinds (kind 31 is
    // row 3, column 7), so more kinds than that would need this row moved down.
    storeGrid->addLayout(customRow, 4, 0, 1, 8);
    addToPage(page(add), storeBox);
    auto* excludeBox = new QGroupBox(page(add));
    // Neither this field nor the custom list is bound, since both keys hold lists and not text.
    // loadLists and saveLists convert them.
    excludeEdit = new QLineEdit(excludeBox);
    excludeEdit->setObjectName(QStringLiteral("excludeEdit"));
    auto* excludeLabel = new QLabel(excludeBox);
    excludeLabel->setBuddy(excludeEdit);
    auto* excludeRow = new QHBoxLayout(excludeBox);
    excludeRow->addWidget(excludeLabel);
    excludeRow->addWidget(excludeEdit, 1);
    addToPage(page(add), excludeBox);
    recurseBox = addCheckBox(add, txNoop("Process folders recursevely"));
    // Recursion is an Add setting but is held in extractBindings_, so it is loaded and written
    // with the Extract page's values.
    extractBindings_.bind(recurseBox, keys::AddRecurseDirs);
    translated([=, this] {
        storeBox->setTitle(tx("Store files with extensions"));
        storeBox->setToolTip(joinedHint(kStoreHint));
        customLabel->setText(tx("Custom"));
        customStoreEdit->setToolTip(joinedHint(kCustomHint));
        excludeBox->setTitle(tx("Do not place in a QX Package files with extensions"));
        excludeLabel->setText(tx("Exclude files"));
        excludeEdit->setToolTip(joinedHint(kExcludeHint));
        recurseBox->setToolTip(
            tx("<b>Warning!</b><br>This is potentially dangerous if you do this from the root "
               "directory.<br><i>The hard drive may fill up with a huge file!</i>"));
    });
}

// The skin switch, hue and saturation act on the skin engine at once; the "EXT" kind switches the custom list.
void OptionsDialog::connectLiveControls() {
    // toggled and valueChanged also fire when code changes the value, so once connected, setting
    // these controls in loadSkin reaches the engine as well. That matters for the snapshot
    // loadSkin takes.
    connect(skinnedBox, &QCheckBox::toggled, this, [this](bool on) {
        // The controls are only disabled, not reset, so switching the skin off and on again brings
        // back the same name, hue and saturation.
        skinNameCombo->setEnabled(on);
        hueSlider->setEnabled(on);
        saturationSlider->setEnabled(on);
        if (context_.skin) context_.skin->setActive(on);
    });
    connect(hueSlider, &QSlider::valueChanged, this, [this](int hue) {
        if (context_.skin) context_.skin->setHueOffset(hue);
    });
    connect(saturationSlider, &QSlider::valueChanged, this, [this](int saturation) {
        if (context_.skin) context_.skin->setSaturation(saturation);
    });
    // idClicked, and clicked below, come from the user alone. Setting these buttons from code
    // therefore doesn't start a mass change of the shell boxes.
    connect(extensionsChoice, &QButtonGroup::idClicked, this, [this](int id) { chooseAllShellBoxes(id); });
    connect(manualModeBox, &QCheckBox::clicked, this, [this] { applyShellState(); });
    // Fires for any change of an item, its text included, which is why dictionaryChanged checks
    // updatingChecks_ first.
    connect(dictionaryList, &QListWidget::itemChanged, this, [this] { dictionaryChanged(); });
    connect(passwordLengthSpin, &QSpinBox::valueChanged, this, [this] { updateEstimate(); });
    // Fires only when the state changes. A box that is loaded in the state it already had sends
    // nothing, so loadLists sets the field's first state itself.
    connect(storeBoxes[qx::kCustomSuffixKind], &QCheckBox::toggled, customStoreEdit, &QWidget::setEnabled);
}

// --- loading and writing beyond the bindings ---------------------------------------------------------------

// From the skin engine's present state when there is one (else from the keys); the combo and the track bars
// are usable only while the engine is on.
void OptionsDialog::loadSkin() {
    if (context_.skin) {
        const SkinControl& skin = *context_.skin;
        // Taken before any control is set: the setters below can pass through the live connections
        // into the engine, and a later snapshot could record what the dialog did instead of what
        // it found.
        skinAtOpen_ = SkinState{skin.active(), skin.skinName(), skin.hueOffset(), skin.saturation()};
        skinnedBox->setChecked(skin.active());
        // If the engine's skin is not among the listed ones, no item is selected, and saving then
        // leaves the stored name alone.
        selectSkin(skin.skinName());
        hueSlider->setValue(skin.hueOffset());
        saturationSlider->setValue(skin.saturation());
    } else {
        skinnedBox->setChecked(store_.value(keys::VisualSkinned));
        // The combo is empty without an engine, so this first item becomes the current one and
        // saving writes the same name back. Calling this method twice would add the name again.
        skinNameCombo->addItem(QString::fromStdString(store_.value(keys::VisualSkinName)));
        hueSlider->setValue(store_.value(keys::VisualSkinHueOffset));
        saturationSlider->setValue(store_.value(keys::VisualSkinSaturation));
    }
    // Set explicitly because the toggled handler runs only on a change: a new box is unchecked,
    // and loading "off" into it would leave the combo and sliders usable.
    skinNameCombo->setEnabled(skinnedBox->isChecked());
    hueSlider->setEnabled(skinnedBox->isChecked());
    saturationSlider->setEnabled(skinnedBox->isChecked());
}

void OptionsDialog::selectSkin(const QString& name) {
    // findText returns -1 for an unknown name, which clears the selection. saveSkinAndSortColumn
    // treats -1 as "keep the stored name".
    skinNameCombo->setCurrentIndex(skinNameCombo->findText(name));
}

// The file list's columns, the sorted one selected (none for the sort state 0); without a main window the
// combo is disabled and its key left alone.
void OptionsDialog::loadSortColumn() {
    const OptionsMainWindow& window = context_.mainWindow;
    // Appends to the combo, so this is meant to run once per dialog; a second call would list the
    // columns twice.
    sortColumnCombo->addItems(window.columnCaptions);
    // The enabled state doubles as the record that a main window exists: saveSkinAndSortColumn
    // looks at it to decide whether to write the key.
    sortColumnCombo->setEnabled(window.present());
    // The sort state counts columns from 1 and may be negative; only its size picks the column.
    // Both 3 and -3 select index 2, and 0 gives -1, which is no selection.
    sortColumnCombo->setCurrentIndex(std::abs(window.sortState) - 1);
}

void OptionsDialog::saveSkinAndSortColumn() {
    store_.setValue(keys::VisualSkinned, skinnedBox->isChecked());
    // With no item selected, currentText() would be empty and overwrite the stored skin name, so
    // the key is skipped.
    if (skinNameCombo->currentIndex() >= 0)
        store_.setValue(keys::VisualSkinName, skinNameCombo->currentText().toStdString());
    store_.setValue(keys::VisualSkinHueOffset, hueSlider->value());
    store_.setValue(keys::VisualSkinSaturation, saturationSlider->value());
    // Turns the index back into a column number counted from 1: index 2 is stored as 3, and no
    // selection (-1) as 0, matching what loadSortColumn expects.
    if (sortColumnCombo->isEnabled()) store_.setValue(keys::FileListSortColumn, sortColumnCombo->currentIndex() + 1);
}

// The two lists of the Add page as comma text; the custom list is usable only while "EXT" is checked.
void OptionsDialog::loadLists() {
    customStoreEdit->setText(QString::fromStdString(joinCommaText(store_.value(keys::AddCustomStoreFiles))));
    excludeEdit->setText(QString::fromStdString(joinCommaText(store_.value(keys::AddCustomExcludedFiles))));
    // Reads the check box as it stands, so its binding should have been loaded by now; otherwise
    // the field follows the box's earlier state until the next toggle.
    customStoreEdit->setEnabled(storeBoxes[qx::kCustomSuffixKind]->isChecked());
}

void OptionsDialog::saveLists() {
    // While "EXT" is unchecked the field is locked and its key is left as it was, so the custom
    // list is still there when the kind is checked again. The exclusions have no such switch and
    // are written each time, even when empty.
    if (storeBoxes[qx::kCustomSuffixKind]->isChecked())
        store_.setValue(keys::AddCustomStoreFiles, splitCommaText(customStoreEdit->text().toStdString()));
    store_.setValue(keys::AddCustomExcludedFiles, splitCommaText(excludeEdit->text().toStdString()));
}

// At least one set stays checked: unchecking the last one checks the lower-case set again.
void OptionsDialog::dictionaryChanged() {
    // Ignores changes made by the code itself: the texts set on a language change and the check
    // restored below.
    if (updatingChecks_) return;
    bool any = false;
    for (int set = 0; set < zp::kCharSetCount; ++set)
        any = any || dictionaryList->item(set)->checkState() == Qt::Checked;
    // If only the numbers were checked and the user unchecks them, the lower-case set takes over.
    // If lower case itself was the last one, its check comes straight back, so it can't be removed
    // until another set is checked.
    if (!any) {
        // setCheckState emits itemChanged, which would enter this method again before it has
        // finished. With the flag set the nested call returns at once, and the estimate is updated
        // a single time below.
        updatingChecks_ = true;
        dictionaryList->item(zp::SetLowCase)->setCheckState(Qt::Checked);
        updatingChecks_ = false;
    }
    updateEstimate();
}

void OptionsDialog::updateEstimate() {
    // Allows a call before the generator page is built. The estimate label is created ahead of
    // both of these controls, so testing them covers it too.
    if (!dictionaryList || !passwordLengthSpin) return;
    // The mask has one bit per checked row: with rows 0 and 2 checked, bits 0 and 2 are set. This
    // depends on the rows keeping the order of kCharSets.
    zp::CharSetMask sets;
    for (int set = 0; set < zp::kCharSetCount; ++set)
        if (dictionaryList->item(set)->checkState() == Qt::Checked) sets.set(set);
    const zp::Estimate estimate = zp::crackEstimate(sets, passwordLengthSpin->value());
    estimateLabel->setText(crackEstimateText(estimate));
    // The cast gives null if the label has no effect or one of another type; the text is then
    // still updated and only the coloured shadow is left out.
    if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(estimateLabel->graphicsEffect())) {
        shadow->setColor(crackEstimateColour(estimate.colour));
        shadow->setBlurRadius(estimate.blur);
    }
}

}  // namespace zord
