/*
 * Builds the option pages for compression, adding and extracting and moves their values between
 * widgets and the ConfigStore. Sliders, check boxes and mode choices are each tied to a settings
 * key through bindings_. The custom suffixes and the exclusions are handled by hand in load() and
 * save(), since they are lists in the store but comma text in the edits. Texts are set in
 * callbacks given to translated(), apart from the widgets' creation. load(), save() and
 * restoreDefaults() call the base class first and then deal with the two lists.
 */
#include "compression_pages.h"

#include "editor/addfiles/add_request.h"
#include "editor/config/config_store.h"
#include "editor/options/options_tree.h"
#include "editor/ui/translate.h"
#include "package/conventions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

namespace zord {

namespace {

// What "Defaults" puts into the exclusions.
const char* const kFactoryExclusions = "*.BAK,*.OLD,*.TMP,*.~*";

// A hint is kept in pieces that joinedHint() puts together. The pieces carry their own markup and
// line breaks, so a piece without a closing break runs on into the one after it.
const char* const kAddModeHint[] = {
    txNoop("<b>Add</b> - simple add<br>"),
    txNoop("<b>Move</b> - after adding, delete original file. <b><i>Potentially dangerous.  Use with "
           "caution!</i></b><br>"),
    txNoop("<b>Freshen</b> - add newer files (only for files that are already in the package)<br>"),
    txNoop("<b>Update</b> - add newer files (but, any file that isn't already in the package will also be added)")};
const char* const kStoreHint[] = {txNoop("Check wich files to store without compression<br>"),
                                  txNoop("Check <b>EXT</b> to enable custom file extensions")};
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

// A line edit after its label, in one row.
QHBoxLayout* labelledRow(QLabel* label, QLineEdit* edit) {
    // As the label's buddy, the edit gets the focus when a shortcut in the label's text is used.
    // The returned row has no parent yet, so the caller must place it in a layout or set it on a
    // widget.
    label->setBuddy(edit);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edit, 1);
    return row;
}

}  // namespace

CompressionPages::CompressionPages(OptionsPageSite& site, QObject* parent) : OptionsPageGroup(site, parent) {
    buildCompressionPage();
    buildAddPage();
    buildExtractPage();
    // Has to follow buildAddPage(), which creates both the check box and the edit.
    connect(storeBoxes[qx::kCustomSuffixKind], &QCheckBox::toggled, customStoreEdit, &QWidget::setEnabled);
}

void CompressionPages::buildCompressionPage() {
    const int compression = options::PageCompression;
    // The level runs from 0 at the "Faster" end to 9 at the "Better" end.
    levelSlider = makeTrackBar(page(compression), "levelSlider", 0, 9);
    auto* faster = new QLabel(page(compression));
    auto* better = new QLabel(page(compression));
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(faster);
    levelRow->addWidget(levelSlider, 1);
    levelRow->addWidget(better);
    addToPage(compression, levelRow);
    bindings_.bind(levelSlider, keys::AddLevel);
    // The labels are local pointers and are captured by value, because the callback may run after
    // this function has returned; captured by reference they would dangle.
    translated([=, this] {
        faster->setText(tx("Faster"));
        better->setText(tx("Better"));
        levelSlider->setToolTip(tx("Fastest method is the simple storing, use Better, that gives maximum compression"));
    });
}

// The add mode, the stored-suffix kinds with the custom list, the exclusions and recursion.
void CompressionPages::buildAddPage() {
    // The hint is passed as a function rather than a finished text, so it can be joined when it is
    // needed.
    addModeChoice = addModeGroup(options::PageAdd, {txNoop("Add"), txNoop("Move"), txNoop("Freshen"), txNoop("Update")},
                                 4, [] { return joinedHint(kAddModeHint); });
    bindings_.bind(addModeChoice, keys::AddMode);
    buildStoredKinds();
    buildExclusions();
    recurseBox = addCheckBox(options::PageAdd, txNoop("Process folders recursively"));
    bindings_.bind(recurseBox, keys::AddRecurseDirs);
    translated([this] {
        recurseBox->setToolTip(
            tx("<b>Warning!</b><br>This is potentially dangerous if you do this from the root "
               "directory.<br><i>The hard drive may fill up with a huge file!</i>"));
    });
}

void CompressionPages::buildStoredKinds() {
    auto* storeBox = new QGroupBox(page(options::PageAdd));
    auto* storeGrid = new QGridLayout(storeBox);
    for (int kind = 0; kind < qx::kStoredSuffixKindCount; ++kind) {
        // The captions are taken from the table as they are and are not set again in the
        // translated() callback, unlike the other texts of this group.
        storeBoxes[kind] = new QCheckBox(QString::fromLatin1(qx::kStoredSuffixKinds[kind].caption), storeBox);
        // Eight boxes to a row: kind 10 lands in row 1, column 2.
        storeGrid->addWidget(storeBoxes[kind], kind / 8, kind % 8);
        bindings_.bind(storeBoxes[kind], storeFilesKey(kind), true);
    }
    customStoreEdit = new QLineEdit(storeBox);
    customStoreEdit->setObjectName(QStringLiteral("customStoreEdit"));
    auto* customLabel = new QLabel(storeBox);
    // The custom list takes row 4 across all eight columns. The rows above it hold up to 32 kinds;
    // a longer table would run into this row, so its number would have to grow.
    storeGrid->addLayout(labelledRow(customLabel, customStoreEdit), 4, 0, 1, 8);
    addToPage(options::PageAdd, storeBox);
    translated([=, this] {
        storeBox->setTitle(tx("Store files with extensions"));
        storeBox->setToolTip(joinedHint(kStoreHint));
        customLabel->setText(tx("Custom"));
        customStoreEdit->setToolTip(joinedHint(kCustomHint));
    });
}

void CompressionPages::buildExclusions() {
    auto* excludeBox = new QGroupBox(page(options::PageAdd));
    excludeEdit = new QLineEdit(excludeBox);
    excludeEdit->setObjectName(QStringLiteral("excludeEdit"));
    auto* excludeLabel = new QLabel(excludeBox);
    // Setting the row as the box's layout hands it over to the box, which also becomes the parent
    // of the widgets in it.
    excludeBox->setLayout(labelledRow(excludeLabel, excludeEdit));
    addToPage(options::PageAdd, excludeBox);
    translated([=, this] {
        excludeBox->setTitle(tx("Do not place in a QX Package files with extensions"));
        excludeLabel->setText(tx("Exclude files"));
        excludeEdit->setToolTip(joinedHint(kExcludeHint));
    });
}

void CompressionPages::buildExtractPage() {
    const int extract = options::PageExtract;
    extractModeChoice = addModeGroup(extract, {txNoop("Extract"), txNoop("Freshen"), txNoop("Update")}, 3,
                                     [] { return joinedHint(kExtractModeHint); });
    // The hint of the extract mode mentions this box by its caption, so the two texts should be
    // changed together.
    overwriteBox = addCheckBox(extract, txNoop("Overwrite existing"));
    translated([this] { overwriteBox->setToolTip(joinedHint(kOverwriteHint)); });
    bindings_.bind(extractModeChoice, keys::ExtractMode);
    bindings_.bind(overwriteBox, keys::ExtractOverwriteExisting);
}

// The two lists of the Add page as comma text; the custom list is usable only while "EXT" is checked.
void CompressionPages::load(ConfigStore& store) {
    // The base class comes first because the last line of this function reads the "EXT" box, which
    // must hold its stored state by then.
    OptionsPageGroup::load(store);
    customStoreEdit->setText(QString::fromStdString(joinCommaText(store.value(keys::AddCustomStoreFiles))));
    excludeEdit->setText(QString::fromStdString(joinCommaText(store.value(keys::AddCustomExcludedFiles))));
    // Needed besides the connection made in the constructor: toggled is emitted on a change alone,
    // so a box that already had the loaded state would leave the edit as it was.
    customStoreEdit->setEnabled(storeBoxes[qx::kCustomSuffixKind]->isChecked());
}

void CompressionPages::save(ConfigStore& store) {
    OptionsPageGroup::save(store);
    // With "EXT" unchecked the stored list is left untouched, so switching the box off and saving
    // does not lose the suffixes entered earlier. When it is checked, "DAT,TAR,ACE" is stored as
    // three entries.
    if (storeBoxes[qx::kCustomSuffixKind]->isChecked())
        store.setValue(keys::AddCustomStoreFiles, splitCommaText(customStoreEdit->text().toStdString()));
    // The exclusions have no check box and are written on each save, so an emptied edit replaces
    // the stored list as well.
    store.setValue(keys::AddCustomExcludedFiles, splitCommaText(excludeEdit->text().toStdString()));
}

void CompressionPages::restoreDefaults() {
    OptionsPageGroup::restoreDefaults();
    // These two edits have no binding, so they are reset by hand. The change stays in the widgets
    // until save() writes the lists to the store.
    customStoreEdit->clear();
    excludeEdit->setText(QString::fromLatin1(kFactoryExclusions));
}

}  // namespace zord
