/*
 * Builds and runs the dialog in which files and folders are picked for one add. A single TfmAdd is
 * created on first use and kept; each ShowAddFilesDialog call refills it through PrepareAddDialog,
 * runs it and, on OK, applies what choices() reads from the controls. Every change of folder goes
 * through showFolder, which keeps folder_, both views, the path box and the OK button in step. An
 * empty folder_ stands for the computer's top level, where nothing can be added. The report view
 * and the icon view share one model and one selection model, so a selection survives a change of
 * view style.
 */
#include "tfm_add.h"

#include "editor/addfiles/masks.h"
#include "editor/addfiles/settings_access.h"
#include "editor/addfiles/tfm_mask.h"
#include "editor/mainwindow/icons/icons.h"
#include "editor/ui/dialogs.h"
#include "editor/ui/translate.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace zord {
namespace {

constexpr int kAddHelpContext = 1030;
// The index is the numeric value of AddMode and also the id of the radio button, so the order must
// stay that of the enum.
const char* const kModeCaptions[4] = {"Add", "Move", "Freshen", "Update"};
// The index is the view style: 0 icons, 1 small icons, 2 list, 3 report. The captions in
// retranslate and the cycle table of sSpeedButton2 use the same order.
const char* const kStyleIcons[4] = {"viewicons", "viewsmall", "viewlist", "viewreport"};

QIcon icon(const char* name) { return QIcon(QStringLiteral(":/zord/icons/%1.svg").arg(QLatin1String(name))); }

// Override cursors form a stack in Qt, so each one set must be restored once; the destructor does
// so on every way out of the block.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Folder and file icons of the list: the desktop's icon theme when it has them, else the editor's own.
class FileIcons final : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override {
        const QIcon themed = QFileIconProvider::icon(type);
        // A theme icon can be non-null and still have no picture, hence the test for sizes too.
        if (!themed.isNull() && !themed.availableSizes().isEmpty()) return themed;
        // The full qualification is needed because the member functions named icon hide the free
        // one.
        return ::zord::icon(type == Drive || type == Computer ? "drive" : type == File ? "file" : "folder");
    }
    QIcon icon(const QFileInfo& info) const override {
        const QIcon themed = QFileIconProvider::icon(info);
        if (!themed.isNull() && !themed.availableSizes().isEmpty()) return themed;
        // A root is a directory as well, so it has to be tested before isDir().
        if (info.isRoot()) return ::zord::icon("drive");
        return ::zord::icon(info.isDir() ? "folder" : "file");
    }
};

// The file-system model with the list's own columns: "Name", "Size", "Type", "Modified" and "Attr" (the
// letter R for a file that cannot be written; POSIX has no archive, hidden or system attribute to show).
class FolderModel final : public QFileSystemModel {
public:
    using QFileSystemModel::QFileSystemModel;
    // One column more than the base model has. Following Qt's convention for tree models, only an
    // index in column 0 has children, so other parents report no columns.
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.column() > 0 ? 0 : 5;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // The base class does not know column 4, so every role is answered here and never passed
        // on.
        if (index.column() == 4) {
            if (role == Qt::DisplayRole) return fileInfo(index).isWritable() ? QString() : QStringLiteral("R");
            return {};
        }
        return QFileSystemModel::data(index, role);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            // The captions are translated at each request, so no translated text is kept in the
            // model.
            static const char* const captions[5] = {"Name", "Size", "Type", "Modified", "Attr"};
            if (section >= 0 && section < 5) return tx(captions[section]);
        }
        if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole && section == 1)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QFileSystemModel::headerData(section, orientation, role);
    }
};

// The QPointer turns null by itself when the dialog is deleted, for instance together with its
// parent window; AddFilesDialog then makes a new one.
QPointer<TfmAdd>& dialogInstance() {
    static QPointer<TfmAdd> instance;
    return instance;
}

}  // namespace

// Creates the pages, the buttons and the style menu first, then the connections, and last calls
// setViewStyle and retranslate, which use nearly all of these widgets. No configuration is read
// here; that is left to PrepareAddDialog, which runs before every showing.
TfmAdd::TfmAdd(QWidget* owner) : QDialog(owner) {
    initIcons();
    setObjectName(QStringLiteral("fmAdd"));
    setWindowFlags(windowFlags() | Qt::WindowContextHelpButtonHint);
    setMinimumSize(465, 440);
    resize(620, 500);
    auto* layout = new QVBoxLayout(this);

    sPageControl1 = new QTabWidget(this);
    layout->addWidget(sPageControl1);

    // --- Selection page
    auto* selection = new QWidget(sPageControl1);
    auto* sel = new QVBoxLayout(selection);
    lbPath_ = new QLabel(selection);
    sel->addWidget(lbPath_);
    auto* pathRow = new QHBoxLayout;
    sPathComboBox1 = new QComboBox(selection);
    sPathComboBox1->setEditable(true);
    sPathComboBox1->setInsertPolicy(QComboBox::NoInsert);
    sSpeedButton1 = new QToolButton(selection);
    sSpeedButton1->setIcon(icon("up"));
    sSpeedButton2 = new QToolButton(selection);
    // The button has two parts: a click on it moves to the next style, and its arrow opens the
    // menu.
    sSpeedButton2->setPopupMode(QToolButton::MenuButtonPopup);
    pathRow->addWidget(sPathComboBox1, 1);
    pathRow->addWidget(sSpeedButton1);
    pathRow->addWidget(sSpeedButton2);
    sel->addLayout(pathRow);
    lbFiles_ = new QLabel(selection);
    sel->addWidget(lbFiles_);
    auto* body = new QHBoxLayout;
    auto* quick = new QVBoxLayout;
    bbDesk = new QPushButton(icon("desktop"), QString(), selection);
    bbDocs = new QPushButton(icon("documents"), QString(), selection);
    bbMyComp = new QPushButton(icon("computer"), QString(), selection);
    bbGSFolder = new QPushButton(icon("gamestudio"), QString(), selection);
    for (QPushButton* b : {bbDesk, bbDocs, bbMyComp, bbGSFolder}) {
        b->setIconSize(QSize(16, 16));
        quick->addWidget(b);
    }
    quick->addStretch(1);
    body->addLayout(quick);

    model_ = new FolderModel(this);
    model_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Drives);
    // A second guard beside the views' NoEditTriggers: the model itself refuses to rename or
    // delete anything on disk.
    model_->setReadOnly(true);
    // The model does not own its icon provider, so the provider must outlive it; a static one
    // lasts for the whole run.
    static FileIcons fileIcons;
    model_->setIconProvider(&fileIcons);
    model_->setRootPath(QString());
    views_ = new QStackedWidget(selection);
    lvFiles = new QTreeView(views_);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    lvFiles->setModel(model_);
    // With no decoration and no expansion the tree looks like a flat list of one folder. Folders
    // are opened by a double click, which moves the root index instead.
    lvFiles->setRootIsDecorated(false);
    lvFiles->setItemsExpandable(false);
    lvFiles->setUniformRowHeights(true);
    lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sorting takes place in the shared model, so a click on a column header also sets the order
    // of the icon view.
    lvFiles->setSortingEnabled(true);
    lvFiles->sortByColumn(0, Qt::AscendingOrder);
    lvFiles->setColumnWidth(0, 200);
    lvFiles->setColumnWidth(1, 80);
    lvFiles->setColumnWidth(3, 130);
    lvFiles->setColumnWidth(4, 40);
    lvFilesIcons = new QListView(views_);
    lvFilesIcons->setModel(model_);
    // Must follow both setModel calls: lvFiles has a selection model only after its own, and
    // setModel on lvFilesIcons would replace the shared one with a new one.
    lvFilesIcons->setSelectionModel(lvFiles->selectionModel());
    lvFilesIcons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    views_->addWidget(lvFiles);
    views_->addWidget(lvFilesIcons);
    body->addWidget(views_, 1);
    sel->addLayout(body, 1);
    sPageControl1->addTab(selection, QString());

    // --- Options page
    auto* options = new QWidget(sPageControl1);
    auto* opt = new QVBoxLayout(options);
    auto* levelRow = new QHBoxLayout;
    lbFaster_ = new QLabel(options);
    trbComprLevel = new QSlider(Qt::Horizontal, options);
    // The same bounds to which the level is clamped when the choices are applied.
    trbComprLevel->setRange(0, 9);
    trbComprLevel->setTickPosition(QSlider::TicksBelow);
    trbComprLevel->setPageStep(1);
    lbBetter_ = new QLabel(options);
    levelRow->addWidget(lbFaster_);
    levelRow->addWidget(trbComprLevel, 1);
    levelRow->addWidget(lbBetter_);
    opt->addLayout(levelRow);
    auto* modeBox = new QGroupBox(options);
    gbMode_ = modeBox;
    auto* modeRow = new QHBoxLayout(modeBox);
    rgAddMode = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(modeBox);
        // The id i is the AddMode value that choices() casts back and PrepareAddDialog uses to
        // find the button.
        rgAddMode->addButton(radio, i);
        modeRow->addWidget(radio);
    }
    opt->addWidget(modeBox);
    auto* storedBox = new QGroupBox(options);
    gbStored_ = storedBox;
    auto* storedLayout = new QVBoxLayout(storedBox);
    clbStoredExt = new QListWidget(storedBox);
    clbStoredExt->setFlow(QListView::LeftToRight);
    clbStoredExt->setWrapping(true);
    clbStoredExt->setGridSize(QSize(60, 22));
    clbStoredExt->setMinimumHeight(80);
    // Row i of the list stands for stored kind i. choices() and PrepareAddDialog rely on this, so
    // the list must not be sorted or get extra rows.
    for (const qx::StoredSuffixKind& kind : qx::kStoredSuffixKinds) {
        auto* item = new QListWidgetItem(QString::fromLatin1(kind.caption), clbStoredExt);
        // The items can be ticked but not selected, as the selectable flag is left out.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    storedLayout->addWidget(clbStoredExt);
    auto* customRow = new QHBoxLayout;
    lbCustom_ = new QLabel(storedBox);
    edCustStoredExt = new QLineEdit(storedBox);
    customRow->addWidget(lbCustom_);
    customRow->addWidget(edCustStoredExt, 1);
    storedLayout->addLayout(customRow);
    opt->addWidget(storedBox);
    auto* excludedBox = new QGroupBox(options);
    gbExcluded_ = excludedBox;
    auto* excludedRow = new QHBoxLayout(excludedBox);
    lbExclude_ = new QLabel(excludedBox);
    edCustExclExt = new QLineEdit(excludedBox);
    excludedRow->addWidget(lbExclude_);
    excludedRow->addWidget(edCustExclExt, 1);
    opt->addWidget(excludedBox);
    cbRecurseDirs = new QCheckBox(options);
    opt->addWidget(cbRecurseDirs);
    opt->addStretch(1);
    sPageControl1->addTab(options, QString());

    // --- buttons
    auto* bottom = new QHBoxLayout;
    cbSaveVisited = new QCheckBox(this);
    bottom->addWidget(cbSaveVisited, 1);
    bbOk = new QPushButton(this);
    bbOk->setDefault(true);
    // Nothing is selected yet; updateOk enables the button later.
    bbOk->setEnabled(false);
    bbCancel = new QPushButton(this);
    bottom->addWidget(bbOk);
    bottom->addWidget(bbCancel);
    layout->addLayout(bottom);

    ppmLVStyle = new QMenu(this);
    // The group is exclusive by default, so checking one style unchecks the others.
    auto* styles = new QActionGroup(ppmLVStyle);
    // The menu starts with small icons, so a position in it is not a style number. The number
    // travels in the item's data, which the check marks and retranslate read.
    for (int tag : {1, 0, 2, 3}) {
        QAction* item = ppmLVStyle->addAction(icon(kStyleIcons[tag]), QString());
        item->setData(tag);
        item->setCheckable(true);
        styles->addAction(item);
        connect(item, &QAction::triggered, this, [this, tag] { setViewStyle(tag); });
    }
    // The check marks are set when the menu opens, because the style also changes without the
    // menu, through the button and setViewStyle.
    connect(ppmLVStyle, &QMenu::aboutToShow, this, [this] {
        for (QAction* item : ppmLVStyle->actions()) item->setChecked(item->data().toInt() == viewStyle_);
    });
    sSpeedButton2->setMenu(ppmLVStyle);

    connect(bbOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(sSpeedButton1, &QToolButton::clicked, this, [this] {
        if (folder_.isEmpty()) return;
        QDir dir(folder_);
        // "/home/a" leads to "/home". From "/" cdUp() fails, and the empty path leads to the
        // computer's top level, above all roots.
        showFolder(dir.cdUp() && dir.absolutePath() != folder_ ? dir.absolutePath() : QString());
    });
    // Icons, small icons, list, report, icons...
    connect(sSpeedButton2, &QToolButton::clicked, this, [this] {
        // The entry at the current style is the next one: 0 to 1, 1 to 2, 2 to 3, and 3 back to 0.
        static const int next[4] = {1, 2, 3, 0};
        setViewStyle(next[viewStyle_]);
    });
    connect(bbDesk, &QPushButton::clicked, this,
            [this] { showFolder(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)); });
    connect(bbDocs, &QPushButton::clicked, this,
            [this] { showFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)); });
    connect(bbMyComp, &QPushButton::clicked, this, [this] { showFolder(QString()); });
    // engineFolder_ is read at the click, so the button follows the folder given to the latest
    // PrepareAddDialog.
    connect(bbGSFolder, &QPushButton::clicked, this, [this] { showFolder(engineFolder_); });
    // textActivated reports only what the user does, so the setEditText call in showFolder does
    // not lead back here.
    connect(sPathComboBox1, &QComboBox::textActivated, this, [this](const QString& path) { showFolder(path); });
    // Connected only after the list is filled: each setCheckState above changes an item, and the
    // custom kind's row might not exist yet at that moment.
    connect(clbStoredExt, &QListWidget::itemChanged, this, [this] {
        edCustStoredExt->setEnabled(clbStoredExt->item(qx::kCustomSuffixKind)->checkState() == Qt::Checked);
    });
    // One connection serves both views, since they share this selection model.
    connect(lvFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfmAdd::updateOk);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(lvFiles), static_cast<QAbstractItemView*>(lvFilesIcons)}) {
        view->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            // A double click on a file does nothing; it neither adds the file nor closes the
            // dialog.
            if (model_->isDir(index)) showFolder(model_->filePath(index));
        });
    }
    setViewStyle(3);
    retranslate();
}

// Can be called again after a change of language. It sets only the fixed texts: the tool tips of
// the folder buttons come from PrepareAddDialog, and the path box text from showFolder.
void TfmAdd::retranslate() {
    setWindowTitle(tx("Add files to Custom Resource"));
    sPageControl1->setTabText(0, tx("Selection"));
    sPageControl1->setTabText(1, tx("Options"));
    lbPath_->setText(tx("Current Directory"));
    lbFiles_->setText(tx("Files to select"));
    sSpeedButton1->setToolTip(tx("Parent folder (go up)"));
    sSpeedButton2->setToolTip(tx("View style"));
    const QList<QAction*> items = ppmLVStyle->actions();
    const char* const styleCaptions[4] = {"Icons", "Small icons", "List", "Report"};
    // The caption is chosen by the style in the item's data, because the menu's order differs from
    // the style numbers.
    for (QAction* item : items) item->setText(tx(styleCaptions[item->data().toInt()]));
    bbDesk->setText(tx("Desktop"));
    bbDocs->setText(tx("Documents"));
    bbMyComp->setText(tx("My Computer"));
    bbGSFolder->setText(tx("GameStudio folder"));
    lbFaster_->setText(tx("Faster"));
    lbBetter_->setText(tx("Better"));
    // The cast is valid because the constructor stores a QGroupBox in this QWidget pointer; the
    // same goes for gbStored_ and gbExcluded_.
    static_cast<QGroupBox*>(gbMode_)->setTitle(tx("Mode"));
    for (int i = 0; i < 4; ++i) rgAddMode->button(i)->setText(tx(kModeCaptions[i]));
    static_cast<QGroupBox*>(gbStored_)->setTitle(tx("Store files with extensions"));
    lbCustom_->setText(tx("Custom"));
    static_cast<QGroupBox*>(gbExcluded_)->setTitle(tx("Do not place in a QX Package files with extensions"));
    lbExclude_->setText(tx("Exclude files"));
    cbRecurseDirs->setText(tx("Process folders recursevely"));
    cbSaveVisited->setText(tx("Save last visited folder as default"));
    bbOk->setText(tx("OK"));
    bbCancel->setText(tx("Cancel"));
}

QAbstractItemView* TfmAdd::fileView() const {
    return viewStyle_ == 3 ? static_cast<QAbstractItemView*>(lvFiles) : static_cast<QAbstractItemView*>(lvFilesIcons);
}

// Numbers out of range go to the nearest style, so 7 becomes 3; this keeps viewStyle_ usable as an
// index into the four-entry tables. Styles 0 to 2 are one list view with different settings.
void TfmAdd::setViewStyle(int style) {
    viewStyle_ = std::clamp(style, 0, 3);
    if (viewStyle_ == 3) {
        views_->setCurrentWidget(lvFiles);
    } else {
        lvFilesIcons->setViewMode(viewStyle_ == 0 ? QListView::IconMode : QListView::ListMode);
        // The list style fills a column downwards before it starts the next; both icon styles fill
        // rows.
        lvFilesIcons->setFlow(viewStyle_ == 2 ? QListView::TopToBottom : QListView::LeftToRight);
        lvFilesIcons->setWrapping(true);
        lvFilesIcons->setResizeMode(QListView::Adjust);
        lvFilesIcons->setIconSize(viewStyle_ == 0 ? QSize(32, 32) : QSize(16, 16));
        // An invalid QSize turns the grid off. Without it, the 96 by 64 cells of style 0 would
        // remain in styles 1 and 2.
        lvFilesIcons->setGridSize(viewStyle_ == 0 ? QSize(96, 64) : QSize());
        views_->setCurrentWidget(lvFilesIcons);
    }
    sSpeedButton2->setIcon(icon(kStyleIcons[viewStyle_]));
}

void TfmAdd::showFolder(const QString& folder) {
    QString path = folder;
    // A relative path is resolved against the current directory, so folder_ is either empty or
    // absolute.
    if (!path.isEmpty()) path = QFileInfo(path).absoluteFilePath();
    folder_ = path;
    const QModelIndex root = path.isEmpty() ? QModelIndex() : model_->index(path);
    // Makes the model watch this folder, so changes on disk reach the views.
    if (!path.isEmpty()) model_->setRootPath(path);
    lvFiles->setRootIndex(root);
    lvFilesIcons->setRootIndex(root);
    // Rows selected in the folder just left must go: choices() looks up row numbers under the new
    // root, where they would name other files.
    lvFiles->selectionModel()->clearSelection();
    // At the top level a single item can be marked to look at or open, but not added, so multiple
    // selection is of no use there.
    const auto mode = path.isEmpty() ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection;
    lvFiles->setSelectionMode(mode);
    lvFilesIcons->setSelectionMode(mode);
    sPathComboBox1->setEditText(path.isEmpty() ? tx("My Computer") : QDir::toNativeSeparators(path));
    // Called directly because the button also depends on folder_, and clearing a selection that is
    // already empty sends no signal.
    updateOk();
}

// Qt's selectedRows returns a row only if all its columns are selected, and in no promised order.
// Sorting the numbers gives the files to the request in the order of the list.
QList<int> TfmAdd::selectedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : lvFiles->selectionModel()->selectedRows(0)) rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TfmAdd::updateOk() { bbOk->setEnabled(!folder_.isEmpty() && !selectedRows().isEmpty()); }

// Reads the controls and changes nothing, so it also works once the dialog is hidden. The selected
// names carry no path; they belong to c.folder, which is passed without the closing slash that the
// request gets later.
AddChoices TfmAdd::choices() const {
    AddChoices c;
    c.folder = folder_.toStdString();
    c.level = trbComprLevel->value();
    // checkedId() is -1 when no button is checked, which then counts as AddMode::Add.
    c.mode = static_cast<AddMode>(std::max(0, rgAddMode->checkedId()));
    c.recurse = cbRecurseDirs->isChecked();
    for (int i = 0; i < qx::kStoredSuffixKindCount; ++i)
        c.storedKinds.set(i, clbStoredExt->item(i)->checkState() == Qt::Checked);
    c.customStored = edCustStoredExt->text().toStdString();
    c.excluded = edCustExclExt->text().toStdString();
    const QModelIndex root = lvFiles->rootIndex();
    for (int row : selectedRows()) {
        const QModelIndex index = model_->index(row, 0, root);
        // QFileInfo follows symbolic links, so a link to a folder is added as a folder.
        c.selection.push_back({model_->fileName(index).toStdString(), QFileInfo(model_->filePath(index)).isDir()});
    }
    return c;
}

// The dialog is kept between adds, so its controls still show what the user left there last time;
// each of them is set anew here. The settings object is kept by pointer and must live until the
// dialog has closed, because selectByMask and done() use it.
void TfmAdd::PrepareAddDialog(SettingsAccess& settings, const QString& engineFolder) {
    settings_ = &settings;
    engineFolder_ = engineFolder;
    // An empty path would take showFolder to the top level, so the button is off when no engine
    // folder is known.
    bbGSFolder->setEnabled(!engineFolder.isEmpty());
    lvFiles->setStyleSheet(settings.readBool("Visual\\FileList\\GridLines", false)
                               ? QStringLiteral("QTreeView::item { border-right: 1px solid #c8c8c8; border-bottom: 1px solid #c8c8c8; }")
                               : QString());
    lvFiles->setAlternatingRowColors(settings.readBool("Visual\\FileList\\RowColoring", true));
    const AddDialogPreset preset = LoadAddDialogPreset(settings);
    cbSaveVisited->setChecked(preset.saveVisited);
    // The saved folder is used only when the user asked for that; otherwise the list starts at the
    // top level. done() stores the folder in both cases.
    showFolder(preset.saveVisited ? QString::fromStdString(preset.defaultFolder) : QString());
    const QString user = qEnvironmentVariable("USER");
    // The tool tip is rich text, so a "<" or "&" in the user name has to be escaped to show as
    // itself.
    bbDesk->setToolTip(tx("Desktop") + QStringLiteral(" - <i>") + user.toHtmlEscaped() + QStringLiteral("</i>"));
    bbDocs->setToolTip(tx("Personal Documents") + QStringLiteral(" - <i>") + user.toHtmlEscaped() + QStringLiteral("</i>"));
    bbMyComp->setToolTip(tx("My Computer") + QStringLiteral("<br><i>") + tx("Virtual objects hidden") + QStringLiteral("</i>"));
    trbComprLevel->setValue(preset.level);
    rgAddMode->button(static_cast<int>(preset.mode))->setChecked(true);
    for (int i = 0; i < qx::kStoredSuffixKindCount; ++i)
        clbStoredExt->item(i)->setCheckState(preset.storedKinds.test(i) ? Qt::Checked : Qt::Unchecked);
    edCustStoredExt->setText(QString::fromStdString(preset.customStored));
    // Set directly because itemChanged is not sent when the tick already had the wanted state, and
    // the handler that enables the field would not run.
    edCustStoredExt->setEnabled(preset.storedKinds.test(qx::kCustomSuffixKind));
    edCustExclExt->setText(QString::fromStdString(preset.customExcluded));
    cbRecurseDirs->setChecked(preset.recurse);
}

// Adds the matching items to the selection, or takes them out of it; the selection of all other
// items stays. With "*.wav,*.ogg" an item is taken if either mask matches, and folders are tested
// by name like files.
void TfmAdd::selectByMask(bool select) {
    // There are no settings to give the mask dialog before the first PrepareAddDialog.
    if (!settings_) return;
    QString masks;
    if (ShowMaskDialog(this, *settings_, masks) != 1) return;
    // Starts after the mask dialog has closed, so the user did not see the wait cursor while
    // typing.
    WaitCursor wait;
    const MaskList list(masks.toStdString());
    const QModelIndex root = lvFiles->rootIndex();
    // The matches are collected and applied in one call, so selectionChanged and updateOk run once
    // and not for every row.
    QItemSelection matching;
    for (int row = 0; row < model_->rowCount(root); ++row) {
        const QModelIndex index = model_->index(row, 0, root);
        if (list.matches(model_->fileName(index).toStdString())) matching.select(index, index);
    }
    // The ranges hold column 0 only. The Rows flag widens them to whole rows, which selectedRows()
    // needs in order to count them.
    lvFiles->selectionModel()->select(matching, (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                                    QItemSelectionModel::Rows);
}

// Handles keypad plus and minus (select or deselect by mask), keypad asterisk (invert the
// selection) and Ctrl+A in the two views. Returning true keeps the key from the view's own
// handling; everything else goes to the base class.
bool TfmAdd::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        (watched == lvFiles || watched == lvFilesIcons)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tells the keypad's plus, minus and asterisk from the same characters on the main keys,
        // which stay with the view.
        const bool keypad = key->modifiers() & Qt::KeypadModifier;
        if (event->type() == QEvent::KeyPress && keypad && (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus)) {
            selectByMask(key->key() == Qt::Key_Plus);
            return true;
        }
        if (event->type() == QEvent::KeyRelease && keypad && key->key() == Qt::Key_Asterisk) {
            const QModelIndex root = lvFiles->rootIndex();
            const int rows = model_->rowCount(root);
            // An empty folder has no last row to build the range from.
            if (rows > 0)
                lvFiles->selectionModel()->select(QItemSelection(model_->index(0, 0, root), model_->index(rows - 1, 0, root)),
                                                  QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
            return true;
        }
        if (event->type() == QEvent::KeyRelease && key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
            // The view's own selectAll respects the selection mode, so it selects nothing at the
            // top level, where only one item may be selected.
            static_cast<QAbstractItemView*>(watched)->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Both accept() and reject() end here, so the last folder and the check box are stored after
// Cancel too. The level, mode and other options are not written back; they hold for this add only.
void TfmAdd::done(int result) {
    if (settings_) {
        settings_->writeString("History\\Add\\DefaultFolder", folder_.toStdString());
        settings_->writeBool("History\\Add\\SaveLastVisited", cbSaveVisited->isChecked());
    }
    QDialog::done(result);  // hides the dialog; it is kept for the next add
}

// The dialog starts without a parent; ShowAddFilesDialog attaches it to the window that asks for
// it.
TfmAdd* AddFilesDialog() {
    QPointer<TfmAdd>& instance = dialogInstance();
    if (!instance) instance = new TfmAdd(nullptr);
    return instance;
}

// Returns 1 for OK and 2 for every other way of closing. The component is touched only after OK,
// and the current directory is put back in both cases.
int ShowAddFilesDialog(QWidget* owner, SettingsAccess& settings, TZipMaster& component, const QString& engineFolder) {
    const QString previousDirectory = QDir::currentPath();
    TfmAdd* dialog = AddFilesDialog();
    // The flags are passed along because setParent with the parent alone would clear them, and the
    // dialog would become a plain child inside the owner. Moving it also hides it; exec() shows it
    // again.
    if (owner && dialog->parentWidget() != owner) dialog->setParent(owner, dialog->windowFlags());
    {
        // The block ends before exec(), so the wait cursor covers only the preparation.
        WaitCursor wait;
        dialog->PrepareAddDialog(settings, engineFolder);
        dialog->sPageControl1->setCurrentIndex(0);
    }
    prepareDialog(dialog, kAddHelpContext);
    const int result = dialog->exec() == QDialog::Accepted ? 1 : 2;
    // The controls can still be read here, as done() has only hidden the dialog.
    if (result == 1) ApplyAddChoices(dialog->choices(), component);
    QDir::setCurrent(previousDirectory);
    return result;
}

}  // namespace zord
