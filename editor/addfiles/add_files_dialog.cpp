/*
 * Lets the user pick files and folders from one folder, with the options for packing them, and
 * hands both back in an add request. One dialog object is kept between uses: showAddFilesDialog
 * loads the settings into it through prepareAddDialog, runs it, and reads choices only after OK.
 * Changes of the shown folder go through showFolder, where an empty path stands for My Computer;
 * it keeps both views, the folder box and the OK button in step. The report and icon views share
 * one model and one selection, so the selection code works on folderView alone.
 */
#include "add_files_dialog.h"

#include "editor/ui/view_style.h"
#include "editor/addfiles/masks.h"
#include "editor/config/settings_access.h"
#include "editor/addfiles/mask_dialog.h"
#include "editor/ui/icons/icons.h"
#include "editor/ui/dialogs.h"
#include "editor/ui/translate.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDateTime>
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
#include <QLocale>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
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
const char* const kModeCaptions[4] = {txNoop("Add"), txNoop("Move"), txNoop("Freshen"), txNoop("Update")};
// Indexed by the ViewStyle value. The view-style menu lists its entries in another order and looks
// its icons up by value.
const char* const kStyleIcons[4] = {"viewicons", "viewsmall", "viewlist", "viewreport"};

QIcon icon(const char* name) {
    return QIcon(QStringLiteral(":/zord/icons/%1.svg").arg(QLatin1String(name)));
}

// Override cursors form a stack, so each one set must be taken off once. Tying that to a scope
// restores the cursor on early returns too.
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
        // A theme can give an icon that is not null yet holds no picture, so the sizes are checked
        // as well. The fallback is written ::zord::icon because the plain name would find this
        // class's own overloads.
        if (!themed.isNull() && !themed.availableSizes().isEmpty()) return themed;
        return ::zord::icon(type == Drive || type == Computer ? "drive" : type == File ? "file" : "folder");
    }
    QIcon icon(const QFileInfo& info) const override {
        const QIcon themed = QFileIconProvider::icon(info);
        if (!themed.isNull() && !themed.availableSizes().isEmpty()) return themed;
        if (info.isRoot()) return ::zord::icon("drive");
        return ::zord::icon(info.isDir() ? "folder" : "file");
    }
};

// The file-system model with the list's own columns: "Name", "Size", "Type", "Modified" and "Attr" (the
// letter R for a file that cannot be written; POSIX has no archive, hidden or system attribute to show).
class FolderModel final : public QFileSystemModel {
public:
    using QFileSystemModel::QFileSystemModel;
    // The base model has four columns and Attr is the fifth. Only column 0 has children, so a
    // parent in another column reports no columns.
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.column() > 0 ? 0 : 5; }
    QVariant data(const QModelIndex& index, int role) const override {
        // The base model does not know column 4, so it is answered here in full: R or an empty
        // text for display, nothing for the other roles.
        if (index.column() == 4) {
            if (role == Qt::DisplayRole) return fileInfo(index).isWritable() ? QString() : QStringLiteral("R");
            return {};
        }
        // The time in the language in force, as the package list shows it (Qt's model takes the system's).
        if (index.column() == 3 && role == Qt::DisplayRole)
            return QLocale().toString(lastModified(index), QLocale::ShortFormat);
        return QFileSystemModel::data(index, role);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            // The captions are only marked for translation here and translated at each request, so
            // retranslate does not have to set them.
            static const char* const captions[5] = {txNoop("Name"), txNoop("Size"), txNoop("Type"), txNoop("Modified"),
                                                    txNoop("Attr")};
            if (section >= 0 && section < 5) return tx(captions[section]);
        }
        if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole && section == 1)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QFileSystemModel::headerData(section, orientation, role);
    }
};

// The pointer turns null by itself when the dialog is destroyed, for instance along with its
// owner, and addFilesDialog then builds a new one.
QPointer<AddFilesDialog>& dialogInstance() {
    static QPointer<AddFilesDialog> instance;
    return instance;
}

}  // namespace

// The order matters: the pages create the widgets that the menu, the connections and setViewStyle
// use, and retranslate comes last because it fills the captions left empty until then, tab titles
// and menu entries included. No folder is chosen yet; prepareAddDialog does that before each use.
AddFilesDialog::AddFilesDialog(QWidget* owner) : QDialog(owner) {
    initIcons();
    setObjectName(QStringLiteral("addFilesDialog"));
    setWindowFlags(windowFlags() | Qt::WindowContextHelpButtonHint);
    setMinimumSize(465, 440);
    resize(760, 520);  // every column of the list and nine stored kinds a row at the default size
    auto* layout = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    layout->addWidget(pages);
    pages->addTab(createSelectionPage(), QString());
    pages->addTab(createOptionsPage(), QString());
    layout->addLayout(createButtonRow());
    createViewStyleMenu();
    connectNavigation();
    connectSelection();
    setViewStyle(ViewStyle::Report);
    retranslate();
}

// The folder box with the up and view-style buttons, the quick folders and the folder's list.
QWidget* AddFilesDialog::createSelectionPage() {
    auto* selection = new QWidget(pages);
    auto* sel = new QVBoxLayout(selection);
    pathLabel_ = new QLabel(selection);
    sel->addWidget(pathLabel_);
    auto* pathRow = new QHBoxLayout;
    folderBox = new QComboBox(selection);
    folderBox->setEditable(true);
    folderBox->setInsertPolicy(QComboBox::NoInsert);
    upButton = new QToolButton(selection);
    upButton->setIcon(icon("up"));
    viewStyleButton = new QToolButton(selection);
    viewStyleButton->setPopupMode(QToolButton::MenuButtonPopup);
    pathRow->addWidget(folderBox, 1);
    pathRow->addWidget(upButton);
    pathRow->addWidget(viewStyleButton);
    sel->addLayout(pathRow);
    filesLabel_ = new QLabel(selection);
    sel->addWidget(filesLabel_);
    auto* body = new QHBoxLayout;
    auto* quick = new QVBoxLayout;
    desktopButton = new QPushButton(icon("desktop"), QString(), selection);
    documentsButton = new QPushButton(icon("documents"), QString(), selection);
    computerButton = new QPushButton(icon("computer"), QString(), selection);
    engineFolderButton = new QPushButton(icon("gamestudio"), QString(), selection);
    for (QPushButton* b : {desktopButton, documentsButton, computerButton, engineFolderButton}) {
        b->setIconSize(QSize(16, 16));
        quick->addWidget(b);
    }
    quick->addStretch(1);
    body->addLayout(quick);

    body->addWidget(createFolderViews(selection), 1);
    sel->addLayout(body, 1);
    return selection;
}

// The folder as a report (folderView) and as icons (fileIconView), on one model and one selection.
QWidget* AddFilesDialog::createFolderViews(QWidget* selection) {
    model_ = new FolderModel(this);
    model_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setReadOnly(true);
    // The model does not take ownership of its icon provider, so the provider is static and
    // outlives the dialog.
    static FileIcons fileIcons;
    model_->setIconProvider(&fileIcons);
    model_->setRootPath(QString());
    views_ = new QStackedWidget(selection);
    folderView = new QTreeView(views_);
    folderView->setObjectName(QStringLiteral("folderView"));
    folderView->setModel(model_);
    folderView->setRootIsDecorated(false);
    folderView->setItemsExpandable(false);
    folderView->setUniformRowHeights(true);
    folderView->setSelectionBehavior(QAbstractItemView::SelectRows);
    folderView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    folderView->setSortingEnabled(true);
    folderView->sortByColumn(0, Qt::AscendingOrder);
    folderView->setColumnWidth(0, 200);
    folderView->setColumnWidth(1, 80);
    // Modified: wide enough for the longest date and time the locale writes.
    folderView->setColumnWidth(3, folderView->fontMetrics().horizontalAdvance(QLocale().toString(
                                      QDateTime(QDate(2006, 12, 28), QTime(23, 59, 59)), QLocale::ShortFormat)) +
                                      24);
    folderView->setColumnWidth(4, 40);
    fileIconView = new QListView(views_);
    fileIconView->setModel(model_);
    // Must follow both setModel calls: setModel gives a view a fresh selection model, and Qt
    // accepts a shared one only when it works on the same model as the view.
    fileIconView->setSelectionModel(folderView->selectionModel());
    fileIconView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    views_->addWidget(folderView);
    views_->addWidget(fileIconView);

    return views_;
}

// The level, the mode, the kinds stored without compression, the exclusions and recursion.
QWidget* AddFilesDialog::createOptionsPage() {
    auto* options = new QWidget(pages);
    auto* opt = new QVBoxLayout(options);
    auto* levelRow = new QHBoxLayout;
    fasterLabel_ = new QLabel(options);
    levelSlider = new QSlider(Qt::Horizontal, options);
    levelSlider->setRange(0, 9);
    levelSlider->setTickPosition(QSlider::TicksBelow);
    levelSlider->setPageStep(1);
    betterLabel_ = new QLabel(options);
    levelRow->addWidget(fasterLabel_);
    levelRow->addWidget(levelSlider, 1);
    levelRow->addWidget(betterLabel_);
    opt->addLayout(levelRow);
    auto* modeBox = new QGroupBox(options);
    modeGroup_ = modeBox;
    auto* modeRow = new QHBoxLayout(modeBox);
    addModeChoice = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(modeBox);
        // The id i ties the button to kModeCaptions[i] and to the AddMode value i, which choices
        // gets back by a cast. Without explicit ids the group would number the buttons itself with
        // negative values.
        addModeChoice->addButton(radio, i);
        modeRow->addWidget(radio);
    }
    opt->addWidget(modeBox);
    opt->addWidget(createStoredKindsBox(options));
    auto* excludedBox = new QGroupBox(options);
    excludedGroup_ = excludedBox;
    auto* excludedRow = new QHBoxLayout(excludedBox);
    excludeLabel_ = new QLabel(excludedBox);
    customExclusionsEdit = new QLineEdit(excludedBox);
    excludedRow->addWidget(excludeLabel_);
    excludedRow->addWidget(customExclusionsEdit, 1);
    opt->addWidget(excludedBox);
    recurseFoldersCheck = new QCheckBox(options);
    opt->addWidget(recurseFoldersCheck);
    opt->addStretch(1);
    return options;
}

QWidget* AddFilesDialog::createStoredKindsBox(QWidget* options) {
    auto* storedBox = new QGroupBox(options);
    storedGroup_ = storedBox;
    auto* storedLayout = new QVBoxLayout(storedBox);
    storedKindsList = new QListWidget(storedBox);
    storedKindsList->setFlow(QListView::LeftToRight);
    storedKindsList->setWrapping(true);
    storedKindsList->setGridSize(QSize(60, 22));
    // Nine kinds a row, whatever the dialog's width.
    storedKindsList->setFixedWidth(9 * 60 + 2 * storedKindsList->frameWidth() + 24);  // room for a scroll bar
    storedKindsList->setMinimumHeight(80);
    // One item per kind in table order, so row i stands for kind i. choices, prepareAddDialog and
    // the custom-kind check in connectSelection address items by that number; sorting or inserting
    // rows would mix the kinds up.
    for (const qx::StoredSuffixKind& kind : qx::kStoredSuffixKinds) {
        auto* item = new QListWidgetItem(QString::fromLatin1(kind.caption), storedKindsList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    storedLayout->addWidget(storedKindsList);
    auto* customRow = new QHBoxLayout;
    customLabel_ = new QLabel(storedBox);
    customStoredEdit = new QLineEdit(storedBox);
    customRow->addWidget(customLabel_);
    customRow->addWidget(customStoredEdit, 1);
    storedLayout->addLayout(customRow);
    return storedBox;
}

// "Save folder" on the left, OK and Cancel on the right.
QHBoxLayout* AddFilesDialog::createButtonRow() {
    auto* bottom = new QHBoxLayout;
    saveFolderCheck = new QCheckBox(this);
    bottom->addWidget(saveFolderCheck, 1);
    okButton = new QPushButton(this);
    okButton->setDefault(true);
    okButton->setEnabled(false);
    cancelButton = new QPushButton(this);
    bottom->addWidget(okButton);
    bottom->addWidget(cancelButton);
    return bottom;
}

void AddFilesDialog::createViewStyleMenu() {
    viewStyleMenu = new QMenu(this);
    auto* styles = new QActionGroup(viewStyleMenu);
    // The menu order differs from the order of the values (small icons come first), so each action
    // carries its style value as data for the captions and check marks.
    for (ViewStyle style : {ViewStyle::SmallIcons, ViewStyle::Icons, ViewStyle::List, ViewStyle::Report}) {
        QAction* item = viewStyleMenu->addAction(icon(kStyleIcons[static_cast<int>(style)]), QString());
        item->setData(static_cast<int>(style));
        item->setCheckable(true);
        styles->addAction(item);
        connect(item, &QAction::triggered, this, [this, style] { setViewStyle(style); });
    }
    // The button also steps through the styles without the menu, so the check mark is set from
    // viewStyle_ each time the menu opens.
    connect(viewStyleMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction* item : viewStyleMenu->actions())
            item->setChecked(item->data().toInt() == static_cast<int>(viewStyle_));
    });
    viewStyleButton->setMenu(viewStyleMenu);
}

// The buttons and boxes that change the folder shown, and OK and Cancel.
void AddFilesDialog::connectNavigation() {
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(upButton, &QToolButton::clicked, this, [this] {
        if (folder_.isEmpty()) return;
        QDir dir(folder_);
        // At the root there is no parent, and the empty path then leads to My Computer. From
        // /usr/share the steps are /usr, then /, then My Computer.
        showFolder(dir.cdUp() && dir.absolutePath() != folder_ ? dir.absolutePath() : QString());
    });
    // Icons, small icons, list, report, icons...
    connect(viewStyleButton, &QToolButton::clicked, this,
            [this] { setViewStyle(viewStyleOf((static_cast<int>(viewStyle_) + 1) % 4)); });
    connect(desktopButton, &QPushButton::clicked, this,
            [this] { showFolder(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)); });
    connect(documentsButton, &QPushButton::clicked, this,
            [this] { showFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)); });
    connect(computerButton, &QPushButton::clicked, this, [this] { showFolder(QString()); });
    connect(engineFolderButton, &QPushButton::clicked, this, [this] { showFolder(engineFolder_); });
    connect(folderBox, &QComboBox::textActivated, this, [this](const QString& path) { showFolder(path); });
    // A typed folder is shown when Enter is pressed (the box inserts nothing into its list itself).
    connect(folderBox->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        const QString typed = QDir::fromNativeSeparators(folderBox->currentText().trimmed());
        if (QFileInfo(typed).isDir()) showFolder(typed);
    });
}

void AddFilesDialog::connectSelection() {
    connect(storedKindsList, &QListWidget::itemChanged, this, [this] {
        customStoredEdit->setEnabled(storedKindsList->item(qx::kCustomSuffixKind)->checkState() == Qt::Checked);
    });
    connect(folderView->selectionModel(), &QItemSelectionModel::selectionChanged, this, &AddFilesDialog::updateOk);
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(folderView), static_cast<QAbstractItemView*>(fileIconView)}) {
        view->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            if (model_->isDir(index)) showFolder(model_->filePath(index));
        });
    }
}

// Sets the captions that the create methods leave empty, so running it again changes the language
// without rebuilding the dialog. The tool tips of the quick folders and the text in the folder box
// are set by prepareAddDialog and showFolder instead.
void AddFilesDialog::retranslate() {
    setWindowTitle(tx("Add files to Custom Resource"));
    pages->setTabText(0, tx("Selection"));
    pages->setTabText(1, tx("Options"));
    pathLabel_->setText(tx("Current Directory"));
    filesLabel_->setText(tx("Files to select"));
    upButton->setToolTip(tx("Parent folder (go up)"));
    viewStyleButton->setToolTip(tx("View style"));
    const QList<QAction*> items = viewStyleMenu->actions();
    const char* const styleCaptions[4] = {txNoop("Icons"), txNoop("Small icons"), txNoop("List"), txNoop("Report")};
    for (QAction* item : items) item->setText(tx(styleCaptions[item->data().toInt()]));
    desktopButton->setText(tx("Desktop"));
    documentsButton->setText(tx("Documents"));
    computerButton->setText(tx("My Computer"));
    engineFolderButton->setText(tx("GameStudio folder"));
    fasterLabel_->setText(tx("Faster"));
    betterLabel_->setText(tx("Better"));
    static_cast<QGroupBox*>(modeGroup_)->setTitle(tx("Mode"));
    for (int i = 0; i < 4; ++i) addModeChoice->button(i)->setText(tx(kModeCaptions[i]));
    static_cast<QGroupBox*>(storedGroup_)->setTitle(tx("Store files with extensions"));
    customLabel_->setText(tx("Custom"));
    static_cast<QGroupBox*>(excludedGroup_)->setTitle(tx("Do not place in a QX Package files with extensions"));
    excludeLabel_->setText(tx("Exclude files"));
    recurseFoldersCheck->setText(tx("Process folders recursively"));
    saveFolderCheck->setText(tx("Save last visited folder as default"));
    okButton->setText(tx("OK"));
    cancelButton->setText(tx("Cancel"));
}

QAbstractItemView* AddFilesDialog::fileView() const {
    return viewStyle_ == ViewStyle::Report ? static_cast<QAbstractItemView*>(folderView)
                                           : static_cast<QAbstractItemView*>(fileIconView);
}

// Icons, small icons and list are one view set up differently by applyViewStyle, which therefore
// runs before that view is brought to the front. The folder carries over because showFolder sets
// the root on both views.
void AddFilesDialog::setViewStyle(ViewStyle style) {
    viewStyle_ = style;
    if (style == ViewStyle::Report) {
        views_->setCurrentWidget(folderView);
    } else {
        applyViewStyle(fileIconView, style, {});
        views_->setCurrentWidget(fileIconView);
    }
    viewStyleButton->setIcon(icon(kStyleIcons[static_cast<int>(style)]));
}

// An empty path shows My Computer, the top of the model, with an invalid index as root. folder_ is
// set early because updateOk reads it, both at the end and when clearing the selection sends its
// signal.
void AddFilesDialog::showFolder(const QString& folder) {
    QString path = folder;
    if (!path.isEmpty()) path = QFileInfo(path).absoluteFilePath();
    folder_ = path;
    const QModelIndex root = path.isEmpty() ? QModelIndex() : model_->index(path);
    // Makes the model read and watch this folder. It loads in the background, so rows can still
    // appear after this method has returned.
    if (!path.isEmpty()) model_->setRootPath(path);
    folderView->setRootIndex(root);
    fileIconView->setRootIndex(root);
    // Setting a root does not drop the selection. Rows left selected in the old folder would be
    // taken by choices as row numbers in the new one: row 3 there would add whatever stands in row
    // 3 here.
    folderView->selectionModel()->clearSelection();
    const auto mode = path.isEmpty() ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection;
    folderView->setSelectionMode(mode);
    fileIconView->setSelectionMode(mode);
    fillFolderBox(path);
    updateOk();
}

// The folder box lists the way down to the shown folder and the places a user goes to most.
void AddFilesDialog::fillFolderBox(const QString& path) {
    QStringList folders;
    if (!path.isEmpty()) {
        // Each parent goes to the front, so /usr/share gives /, /usr, /usr/share. The loop ends
        // when cdUp fails at the root.
        for (QDir dir(path);;) {
            folders.prepend(dir.absolutePath());
            if (!dir.cdUp()) break;
        }
    }
    for (const QString& place : {QDir::homePath(), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), engineFolder_}) {
        // QDir of an empty string means the current directory, so an unset place, such as a
        // missing engine folder, is kept empty and then skipped.
        const QString folder = place.isEmpty() ? QString() : QDir(place).absolutePath();
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && !folders.contains(folder)) folders << folder;
    }
    const QSignalBlocker quiet(folderBox);
    folderBox->clear();
    for (const QString& folder : folders) folderBox->addItem(QDir::toNativeSeparators(folder));
    // The path is normalised as the entries were, so indexOf finds it. The text is set after the
    // index, since choosing an index overwrites the edit field and -1 empties it.
    folderBox->setCurrentIndex(path.isEmpty() ? -1 : folders.indexOf(QDir(path).absolutePath()));
    folderBox->setEditText(path.isEmpty() ? tx("My Computer") : QDir::toNativeSeparators(path));
}

QList<int> AddFilesDialog::selectedRows() const {
    QList<int> rows;
    // Only rows selected across all columns are returned, which is why the select calls in this
    // dialog pass the Rows flag.
    for (const QModelIndex& index : folderView->selectionModel()->selectedRows(0)) rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Runs on selection changes and at the end of showFolder, because the folder counts too: a drive
// selected in My Computer does not enable OK.
void AddFilesDialog::updateOk() {
    okButton->setEnabled(!folder_.isEmpty() && !selectedRows().isEmpty());
}

AddChoices AddFilesDialog::choices() const {
    AddChoices c;
    c.folder = folder_.toStdString();
    c.level = levelSlider->value();
    // checkedId gives -1 when no button is checked; that becomes 0, the first mode.
    c.mode = static_cast<AddMode>(std::max(0, addModeChoice->checkedId()));
    c.recurse = recurseFoldersCheck->isChecked();
    for (int i = 0; i < qx::kStoredSuffixKindCount; ++i)
        c.storedKinds.set(i, storedKindsList->item(i)->checkState() == Qt::Checked);
    c.customStored = customStoredEdit->text().toStdString();
    c.excluded = customExclusionsEdit->text().toStdString();
    const QModelIndex root = folderView->rootIndex();
    // The row numbers hold only under the current root, which is why showFolder clears the
    // selection at each change. Names go out without their path, since c.folder holds it once for
    // all of them.
    for (int row : selectedRows()) {
        const QModelIndex index = model_->index(row, 0, root);
        c.selection.push_back({model_->fileName(index).toStdString(), QFileInfo(model_->filePath(index)).isDir()});
    }
    return c;
}

// Brings the kept dialog back to the stored settings before each use; the view style is not among
// them and stays as it was. settings is kept by pointer and must outlive the dialog's run, because
// done and selectByMask use it. engineFolder_ is set before showFolder, which lists it in the
// folder box.
void AddFilesDialog::prepareAddDialog(SettingsAccess& settings, const QString& engineFolder) {
    settings_ = &settings;
    engineFolder_ = engineFolder;
    engineFolderButton->setEnabled(!engineFolder.isEmpty());
    showGridLines(folderView, settings.value(keys::FileListGridLines));
    folderView->setAlternatingRowColors(settings.value(keys::FileListRowColoring));
    const AddDialogPreset preset = loadAddDialogPreset(settings);
    saveFolderCheck->setChecked(preset.saveVisited);
    showFolder(preset.saveVisited ? QString::fromStdString(preset.defaultFolder) : QString());
    const QString user = qEnvironmentVariable("USER");
    desktopButton->setToolTip(tx("Desktop") + QStringLiteral(" - <i>") + user.toHtmlEscaped() + QStringLiteral("</i>"));
    documentsButton->setToolTip(tx("Personal Documents") + QStringLiteral(" - <i>") + user.toHtmlEscaped() +
                                QStringLiteral("</i>"));
    computerButton->setToolTip(tx("My Computer") + QStringLiteral("<br><i>") + tx("Virtual objects hidden") +
                               QStringLiteral("</i>"));
    levelSlider->setValue(preset.level);
    // button returns null for an unknown id, so preset.mode has to be one of the four values 0 to
    // 3.
    addModeChoice->button(static_cast<int>(preset.mode))->setChecked(true);
    for (int i = 0; i < qx::kStoredSuffixKindCount; ++i)
        storedKindsList->item(i)->setCheckState(preset.storedKinds.test(i) ? Qt::Checked : Qt::Unchecked);
    customStoredEdit->setText(QString::fromStdString(preset.customStored));
    customStoredEdit->setEnabled(preset.storedKinds.test(qx::kCustomSuffixKind));
    customExclusionsEdit->setText(QString::fromStdString(preset.customExcluded));
    recurseFoldersCheck->setChecked(preset.recurse);
}

// Adds the matching rows to the selection or takes them away, leaving the others alone. If rows 0
// and 1 are selected and the masks fit rows 1 and 3, selecting gives 0, 1 and 3 and deselecting
// gives 0. Folder names are tested like file names.
void AddFilesDialog::selectByMask(bool select) {
    if (!settings_) return;
    QString masks;
    if (showMaskDialog(this, *settings_, masks) != 1) return;
    WaitCursor wait;
    const MaskList list(masks.toStdString());
    const QModelIndex root = folderView->rootIndex();
    QItemSelection matching;
    for (int row = 0; row < model_->rowCount(root); ++row) {
        const QModelIndex index = model_->index(row, 0, root);
        if (list.matches(model_->fileName(index).toStdString())) matching.select(index, index);
    }
    // The matches are applied in one call, so updateOk does not run again for each row.
    folderView->selectionModel()->select(
        matching, (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

bool AddFilesDialog::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        (watched == folderView || watched == fileIconView)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Plus, minus and asterisk count only on the keypad; the same characters from the main
        // keys go on to the view. Returning true keeps a handled key from it.
        const bool keypad = key->modifiers() & Qt::KeypadModifier;
        if (event->type() == QEvent::KeyPress && keypad &&
            (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus)) {
            selectByMask(key->key() == Qt::Key_Plus);
            return true;
        }
        if (event->type() == QEvent::KeyRelease && keypad && key->key() == Qt::Key_Asterisk) {
            const QModelIndex root = folderView->rootIndex();
            const int rows = model_->rowCount(root);
            // An empty folder has no last row to build the range from. Toggling swaps the state of
            // each row: with four rows and only row 2 selected, rows 0, 1 and 3 are selected
            // afterwards.
            if (rows > 0)
                folderView->selectionModel()->select(
                    QItemSelection(model_->index(0, 0, root), model_->index(rows - 1, 0, root)),
                    QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
            return true;
        }
        if (event->type() == QEvent::KeyRelease && key->key() == Qt::Key_A &&
            (key->modifiers() & Qt::ControlModifier)) {
            static_cast<QAbstractItemView*>(watched)->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// accept and reject both end here, so the folder and the check box are remembered after Cancel
// too. The folder is written whether or not the box is ticked.
void AddFilesDialog::done(int result) {
    if (settings_) {
        settings_->setValue(keys::HistoryAddDefaultFolder, folder_.toStdString());
        settings_->setValue(keys::HistoryAddSaveLastVisited, saveFolderCheck->isChecked());
    }
    QDialog::done(result);  // hides the dialog; it is kept for the next add
}

AddFilesDialog* addFilesDialog() {
    QPointer<AddFilesDialog>& instance = dialogInstance();
    if (!instance) instance = new AddFilesDialog(nullptr);
    return instance;
}

// Returns 1 for OK and 2 otherwise; request is passed on for changes only after OK.
int showAddFilesDialog(QWidget* owner, SettingsAccess& settings, AddRequest& request, const QString& engineFolder) {
    const QString previousDirectory = QDir::currentPath();
    AddFilesDialog* dialog = addFilesDialog();
    // The window flags are passed along because setParent without them would turn the dialog into
    // a plain child widget inside the owner. With a null owner the dialog keeps its present
    // parent.
    if (owner && dialog->parentWidget() != owner) dialog->setParent(owner, dialog->windowFlags());
    {
        WaitCursor wait;
        dialog->prepareAddDialog(settings, engineFolder);
        dialog->pages->setCurrentIndex(0);
    }
    prepareDialog(dialog, kAddHelpContext);
    const int result = dialog->exec() == QDialog::Accepted ? 1 : 2;
    if (result == 1) applyAddChoices(dialog->choices(), request);
    // Put back after OK and Cancel alike, so a change of the current directory while the dialog
    // ran does not alter what relative paths mean to the caller.
    QDir::setCurrent(previousDirectory);
    return result;
}

}  // namespace zord
