/*
 * Shows every database entry as a row of a tree list and lets the user sort, group, report on,
 * open or remove rows. fillList reads the database into rows_, which from then on holds the
 * content and the sort order; rebuild discards the tree and makes it again from rows_ and
 * projects_, and paintRows adds colours and strike-outs. Tree items carry only a row key, and
 * rowOf leads from an item back to its row. Deleting and clearing change rows_ alone; accept then
 * removes the entries whose Id is no longer listed.
 */
#include "password_manager_window.h"

#include "editor/config/config_store.h"
#include "editor/passwords/password_database.h"
#include "editor/ui/dialogs.h"
#include "editor/ui/messages.h"
#include "editor/ui/translate.h"
#include "package/conventions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

namespace zord {

namespace zp = passwords;

namespace {

// Item data role, set on the Id column, that holds Row::key. Group headings have no such data,
// which is how rowOf tells them from package rows.
constexpr int kKeyRole = Qt::UserRole + 1;

// Restores the cursor however the block is left.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The position in this array is the column number, because retranslate hands the captions to the
// header in this order. They are stored untranslated and go through tx there, so retranslate can
// run again after a language change.
const char* const kColumnCaptions[zp::ColCount] = {txNoop("Id"),           txNoop("Password"), txNoop("Project"),
                                                   txNoop("Package"),      txNoop("Version"),  txNoop("Date"),
                                                   txNoop("Last location")};

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// Each run of equal characters in the locale's short format is widened as a unit: "M/d/yy" becomes
// "MM/dd/yyyy" and "d.M.yy" becomes "dd.MM.yyyy". A format with a month name, such as "d MMM
// yyyy", keeps its three M, fails the count at the end and gives "MM/dd/yyyy".
QString packageDateFormat() {
    const QString shortFormat = QLocale().dateFormat(QLocale::ShortFormat);
    QString format;
    for (int i = 0; i < shortFormat.size();) {
        const QChar c = shortFormat[i];
        int run = 1;
        while (i + run < shortFormat.size() && shortFormat[i + run] == c) ++run;
        if (c == QLatin1Char('d') && run <= 2)
            format += QStringLiteral("dd");
        else if (c == QLatin1Char('M') && run <= 2)
            format += QStringLiteral("MM");
        else if (c == QLatin1Char('y'))
            format += QStringLiteral("yyyy");
        else if (c == QLatin1Char('d') || c == QLatin1Char('M'))
            format += QString(run, c);  // names: kept
        else
            format += QString(run, c);
        i += run;
    }
    // A format with names or without the three numbers falls back to the usual numeric order.
    if (format.count(QLatin1Char('d')) != 2 || format.count(QLatin1Char('M')) != 2 ||
        format.count(QLatin1Char('y')) != 4)
        return QStringLiteral("MM/dd/yyyy");
    return format;
}

// In a Qt input mask 9 stands for a digit and a backslash makes the next character literal.
// "MM/dd/yyyy" gives 99\/99\/9999, so a separator can't be taken for a mask character.
QString packageDateMask() {
    QString mask;
    for (QChar c : packageDateFormat()) {
        if (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y'))
            mask += QLatin1Char('9');
        else
            mask += QLatin1Char('\\') + QString(c);
    }
    return mask;
}

// The order matters. The actions must exist before addCommands uses them, and connectControls
// needs the buttons too. loadSettings precedes fillList because rebuild and paintRows read the
// check marks and the colouring flag. widenForToolBar follows retranslate, since the toolbar's
// width depends on its texts, and the move to the parent's centre comes last because it uses the
// final size. db and config are held by reference and must outlive the window.
PasswordManagerWindow::PasswordManagerWindow(PasswordDatabase& db, ConfigStore& config, PasswordManagerOptions options,
                                             QWidget* parent)
    : QDialog(parent), db_(db), config_(config), options_(std::move(options)) {
    setObjectName(QStringLiteral("passwordManager"));
    WaitCursor wait;

    createPackageList();
    createActions();
    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("passwordToolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addCommands(toolBar);
    popupMenu = new QMenu(this);
    popupMenu->setObjectName(QStringLiteral("passwordListMenu"));
    addCommands(popupMenu);
    auto* buttons = makeOkCancelRow(this, okButton, cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addWidget(packageList, 1);
    layout->addLayout(buttons);

    connectControls();
    loadSettings();
    retranslate();
    fillList();
    prepareDialog(this, kPassManHelpContext);
    setSizeGripEnabled(true);
    setMinimumSize(300, 200);
    resize(680, 400);
    widenForToolBar();
    if (parent) move(parent->geometry().center() - rect().center());
}

void PasswordManagerWindow::createPackageList() {
    packageList = new QTreeWidget(this);
    packageList->setObjectName(QStringLiteral("packageList"));
    packageList->setColumnCount(zp::ColCount);
    packageList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    packageList->setSelectionBehavior(QAbstractItemView::SelectRows);
    packageList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    packageList->setRootIsDecorated(false);
    packageList->setItemsExpandable(false);
    packageList->setUniformRowHeights(true);
    packageList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    packageList->setContextMenuPolicy(Qt::CustomContextMenu);
    packageList->header()->setSectionsClickable(true);
    packageList->header()->setStretchLastSection(true);
    // The zero minimum lets a column shrink to nothing. The Id column starts that way: the Id is
    // in the item but not visible.
    packageList->header()->setMinimumSectionSize(0);
    packageList->setColumnWidth(zp::ColId, 0);
    for (int c : {zp::ColPassword, zp::ColProject, zp::ColPackage, zp::ColDate, zp::ColPath})
        packageList->setColumnWidth(c, 100);
    packageList->installEventFilter(this);
}

void PasswordManagerWindow::createActions() {
    auto makeAction = [this](const char* name) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    openAction = makeAction("openAction");
    copyReportAction = makeAction("copyReportAction");
    groupAction = makeAction("groupByTypeAction");
    groupAction->setCheckable(true);
    markMissingAction = makeAction("markMissingAction");
    markMissingAction->setCheckable(true);
    deleteAction = makeAction("deleteAction");
    // The shortcut works while the focus is in the window or one of its children. For that the
    // action is added to the window itself, not just to the toolbar and the menu.
    deleteAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    deleteAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(deleteAction);
    clearAction = makeAction("clearAction");
}

// The same commands in the same groups on the toolbar and in the list's popup menu.
template <class Bar>
void PasswordManagerWindow::addCommands(Bar* bar) {
    // Toolbar and menu share the same QAction objects, so an enabled or checked state set once
    // shows in both.
    bar->addAction(openAction);
    bar->addAction(copyReportAction);
    bar->addSeparator();
    bar->addAction(groupAction);
    bar->addAction(markMissingAction);
    bar->addSeparator();
    bar->addAction(deleteAction);
    bar->addSeparator();
    bar->addAction(clearAction);
}

// Qt sends triggered on user activation and not on setChecked, so loadSettings can set the check
// marks without running toggleGrouping. When triggered arrives, a checkable action already has its
// new state, which toggleGrouping and paintRows read.
void PasswordManagerWindow::connectControls() {
    connect(openAction, &QAction::triggered, this, [this] { openSelectedPackage(); });
    connect(copyReportAction, &QAction::triggered, this, [this] { copyReport(); });
    connect(groupAction, &QAction::triggered, this, [this] { toggleGrouping(); });
    connect(markMissingAction, &QAction::triggered, this, [this] { paintRows(); });
    connect(deleteAction, &QAction::triggered, this, [this] { deleteSelectedRows(); });
    connect(clearAction, &QAction::triggered, this, [this] { clearAllRows(); });
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(packageList, &QTreeWidget::itemSelectionChanged, this, [this] { updateActions(); });
    connect(packageList->header(), &QHeaderView::sectionClicked, this, [this](int column) { sortByColumn(column); });
    connect(packageList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popupMenu->popup(packageList->viewport()->mapToGlobal(pos)); });
}

// The settings of the window and of the main file list.
void PasswordManagerWindow::loadSettings() {
    groupAction->setChecked(options_.groupingAvailable && config_.value(keys::PasswordsGroupByProject));
    markMissingAction->setChecked(config_.value(keys::PasswordsMarkUnavailable));
    rowColoring_ = config_.value(keys::FileListRowColoring);
    showGridLines(packageList, config_.value(keys::FileListGridLines));
    if (groupAction->isChecked()) {
        // toggleGrouping doesn't run at start, so the project column is hidden here as well. Its
        // width is remembered first, to be restored when grouping is turned off.
        projectWidth_ = packageList->columnWidth(zp::ColProject);
        packageList->setColumnWidth(zp::ColProject, 0);
    }
}

PasswordManagerWindow::~PasswordManagerWindow() = default;

void PasswordManagerWindow::retranslate() {
    setWindowTitle(tx("Password Manager"));
    QStringList headers;
    for (const char* caption : kColumnCaptions) headers << tx(caption);
    packageList->setHeaderLabels(headers);
    openAction->setText(tx("Open"));
    openAction->setToolTip(tx("Open selected package"));
    copyReportAction->setText(tx("Copy re&port to Clipboard"));
    copyReportAction->setToolTip(tx("Copy selected packages with passwords to the clipboard"));
    groupAction->setText(tx("Group items"));
    groupAction->setToolTip(tx("Group packages by project name"));
    markMissingAction->setText(tx("Mark unavailable"));
    markMissingAction->setToolTip(tx("Mark unavailable (non-existing at <b>Last location</b>) packages"));
    deleteAction->setText(tx("Delete"));
    deleteAction->setToolTip(tx("Delete selected item(s)"));
    clearAction->setText(tx("Clear"));
    clearAction->setToolTip(tx("Clear entire list"));
    okButton->setText(tx("OK"));
    okButton->setToolTip(tx("Save ALL changes  <b>Enter</b>"));
    cancelButton->setText(tx("Cancel"));
    cancelButton->setToolTip(tx("Discard ALL changes  <b>Esc</b>"));
}

// Every command of the toolbar shows as a button: the window is at least as wide as the toolbar's texts in
// the language in force, none of them behind the overflow button.
void PasswordManagerWindow::widenForToolBar() {
    // The window only grows. With a toolbar hint of 700 and side margins of 9 each, 718 is wanted:
    // a width of 680 is raised to 718, one of 800 stays.
    const QMargins margins = layout()->contentsMargins();
    const int wanted = toolBar->sizeHint().width() + margins.left() + margins.right();
    if (width() < wanted) resize(wanted, height());
}

void PasswordManagerWindow::fillList() {
    rows_.clear();
    projects_.clear();
    for (int i = 0; i < db_.count(); ++i) {
        const StoredPackage& entry = db_.entry(i);
        // The key is the entry's index at this moment. It stays with the row through sorting and
        // deleting and is unique in rows_, but it stops matching the database once entries are
        // removed, so accept goes by Id.
        Row row{i,
                {db_.id(i), PasswordDatabase::plainPassword(entry), entry.project, entry.package, entry.version,
                 entry.date, entry.path},
                false};
        // The disk is asked here only; strike-outs and the Open command later use this answer. An
        // entry without a path counts as unavailable.
        row.available = !entry.path.empty() && QFileInfo::exists(qs(entry.path));
        const QString project = qs(entry.project);
        // Names that differ only in letter case form one project under the spelling met first:
        // "Alpha", "beta", "ALPHA" give "Alpha" and "beta".
        const bool known = std::any_of(projects_.begin(), projects_.end(),
                                       [&](const QString& p) { return p.compare(project, Qt::CaseInsensitive) == 0; });
        if (!known) projects_ << project;
        rows_.push_back(std::move(row));
    }
    rebuild();
    if (!options_.currentId.isEmpty()) {
        if (QTreeWidgetItem* item = itemOf(options_.currentId)) {
            packageList->setCurrentItem(item);
            item->setSelected(true);
            packageList->scrollToItem(item);
            packageList->verticalScrollBar()->setValue(packageList->verticalScrollBar()->value() + 20);
        }
    }
    // rebuild blocks the list's signals, so the commands are brought up to date by hand.
    updateActions();
}

// Returns null for no item, for a group heading, and for an item still in the tree whose row has
// been erased. The pointer leads into rows_ and is good until rows_ is next sorted, erased from or
// refilled.
const PasswordManagerWindow::Row* PasswordManagerWindow::rowOf(const QTreeWidgetItem* item) const {
    if (!item) return nullptr;
    const QVariant key = item->data(zp::ColId, kKeyRole);
    if (!key.isValid()) return nullptr;
    for (const Row& row : rows_)
        if (row.key == key.toInt()) return &row;
    return nullptr;
}

void PasswordManagerWindow::rebuild() {
    // Selection and current row are remembered as keys, because clear deletes the items. Rows
    // already erased from rows_ are not found by rowOf and drop out of both.
    QSet<int> selected;
    int current = -1;
    for (QTreeWidgetItem* item : packageList->selectedItems())
        if (const Row* row = rowOf(item)) selected.insert(row->key);
    if (const Row* row = rowOf(packageList->currentItem())) current = row->key;

    // Without the block, clearing and reselecting would call updateActions while the tree is half
    // built. Callers that remove rows call it afterwards.
    const QSignalBlocker block(packageList);
    packageList->clear();
    const bool grouped = groupAction->isChecked();
    // groups[i] belongs to projects_[i] whatever its place on screen: projects A, B, C show as C,
    // B, A, yet groups holds A, B, C.
    std::vector<QTreeWidgetItem*> groups;
    if (grouped) {
        // Each new group goes before the groups made so far: groups show in reverse order of appearance.
        for (const QString& project : projects_) {
            auto* group = new QTreeWidgetItem;
            group->setText(zp::ColId, project.isEmpty() ? QStringLiteral(" ") : project);
            group->setFlags(Qt::ItemIsEnabled);
            group->setTextAlignment(zp::ColId, Qt::AlignLeft | Qt::AlignVCenter);
            QFont font = group->font(zp::ColId);
            font.setBold(true);
            group->setFont(zp::ColId, font);
            packageList->insertTopLevelItem(0, group);
            // Spanning can be set only on an item already in the tree. The heading sits in the Id
            // column, which may have no width, and is visible because it runs across all columns.
            group->setFirstColumnSpanned(true);
            groups.push_back(group);
        }
    }
    QTreeWidgetItem* currentItem = nullptr;
    for (const Row& row : rows_) {
        auto* item = new QTreeWidgetItem;
        for (int c = 0; c < zp::ColCount; ++c) item->setText(c, qs(row.data.column(c)));
        item->setData(zp::ColId, kKeyRole, row.key);
        if (grouped) {
            const QString project = qs(row.data.project);
            const auto at = std::find_if(projects_.begin(), projects_.end(), [&](const QString& p) {
                return p.compare(project, Qt::CaseInsensitive) == 0;
            });
            // The search can't fail: fillList put each row's project into projects_ with the same
            // comparison, and nothing shortens that list afterwards.
            groups[static_cast<std::size_t>(at - projects_.begin())]->addChild(item);
        } else {
            packageList->addTopLevelItem(item);
        }
        if (selected.contains(row.key)) item->setSelected(true);
        if (row.key == current) currentItem = item;
    }
    packageList->expandAll();
    // NoUpdate moves the current item without replacing the selection just restored.
    if (currentItem) packageList->setCurrentItem(currentItem, 0, QItemSelectionModel::NoUpdate);
    paintRows();
}

// Runs at the end of each rebuild and when the mark command is toggled. Every row gets its
// background and font anew, so turning the mark off also clears earlier strike-outs.
void PasswordManagerWindow::paintRows() {
    const bool coloring = rowColoring_ && !groupAction->isChecked();
    const QColor base = packageList->palette().color(QPalette::Base);
    // Clearing the low five bits of each part darkens the base colour: white, 255, becomes 224.
    // Black would stay black, so it gets a dark red instead.
    const QColor dark = base == QColor(0, 0, 0) ? QColor(64, 0, 0)
                                                : QColor(base.red() & ~0x1F, base.green() & ~0x1F, base.blue() & ~0x1F);
    int index = 0;
    for (QTreeWidgetItemIterator it(packageList); *it; ++it) {
        const Row* row = rowOf(*it);
        if (!row) continue;
        const QBrush background = coloring && index % 2 == 0 ? QBrush(dark) : QBrush();
        QFont font = packageList->font();
        font.setStrikeOut(markMissingAction->isChecked() && !row->available);
        for (int c = 0; c < zp::ColCount; ++c) {
            (*it)->setBackground(c, background);
            (*it)->setFont(c, font);
        }
        ++index;
    }
    packageList->viewport()->update();
}

void PasswordManagerWindow::updateActions() {
    // Open needs exactly one selected row whose file was found when the list was filled. The row
    // is recognised by address, as selectedRows returns pointers into rows_.
    const auto selected = selectedRows();
    bool openable = false;
    if (selected.size() == 1)
        for (const Row& row : rows_)
            if (&row.data == selected.front()) openable = row.available;
    openAction->setEnabled(openable);
    deleteAction->setEnabled(!selected.empty());
    groupAction->setEnabled(options_.groupingAvailable);
}

// Walks the tree and not rows_, because with groups the order on screen differs. The pointers lead
// into rows_ and go stale when it is sorted or erased from.
std::vector<const zp::PasswordManagerRow*> PasswordManagerWindow::rowsInListOrder() const {
    std::vector<const zp::PasswordManagerRow*> rows;
    for (QTreeWidgetItemIterator it(packageList); *it; ++it)
        if (const Row* row = rowOf(*it)) rows.push_back(&row->data);
    return rows;
}

std::vector<const zp::PasswordManagerRow*> PasswordManagerWindow::selectedRows() const {
    std::vector<const zp::PasswordManagerRow*> rows;
    for (QTreeWidgetItemIterator it(packageList, QTreeWidgetItemIterator::Selected); *it; ++it)
        if (const Row* row = rowOf(*it)) rows.push_back(&row->data);
    return rows;
}

QTreeWidgetItem* PasswordManagerWindow::itemOf(const QString& id) const {
    for (QTreeWidgetItemIterator it(packageList); *it; ++it)
        if (const Row* row = rowOf(*it); row && qs(row->data.id).compare(id, Qt::CaseInsensitive) == 0) return *it;
    return nullptr;
}

bool PasswordManagerWindow::available(const QString& id) const {
    for (const Row& row : rows_)
        if (qs(row.data.id).compare(id, Qt::CaseInsensitive) == 0) return row.available;
    return false;
}

int PasswordManagerWindow::projectColumnWidth() const {
    return packageList->columnWidth(zp::ColProject);
}

void PasswordManagerWindow::sortByColumn(int column) {
    WaitCursor wait;
    sort_.click(column);
    const QLocale locale;
    const QString dateFormat = packageDateFormat();
    // Tries the package format first, then the locale's short format. The Julian day makes a date
    // one comparable whole number; nullopt tells compareDates that the text is no date.
    const zp::DateParser parseDate = [&](std::string_view text) -> std::optional<long long> {
        const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        QDate date = locale.toDate(s, dateFormat);
        if (!date.isValid()) date = locale.toDate(s, QLocale::ShortFormat);
        if (!date.isValid()) return std::nullopt;
        return date.toJulianDay();
    };
    // The comparison takes a single char, so a separator that is longer or outside ASCII is
    // replaced by a point.
    const char decimal = locale.decimalPoint().size() == 1 && locale.decimalPoint()[0].unicode() < 0x80
                             ? static_cast<char>(locale.decimalPoint()[0].unicode())
                             : '.';
    const bool descending = sort_.descending;
    // Ties keep their earlier order: sorting by version and then by project leaves the versions in
    // order within each project. Descending tests c > 0 instead of negating the ascending answer,
    // since equal rows must give false both ways.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
        const int c = zp::compareColumn(column, a.data, b.data, parseDate, decimal);
        return descending ? c > 0 : c < 0;
    });
    packageList->header()->setSortIndicatorShown(true);
    packageList->header()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    rebuild();
}

QString PasswordManagerWindow::reportText(bool fullForm) const {
    std::vector<const zp::PasswordManagerRow*> rows = selectedRows();
    if (rows.empty()) rows = rowsInListOrder();
    std::vector<std::string> captions;
    for (int c = 0; c < zp::ColCount; ++c) captions.push_back(packageList->headerItem()->text(c).toStdString());
    return qs(zp::buildReport(rows, fullForm, captions));
}

void PasswordManagerWindow::invertSelection() {
    for (QTreeWidgetItemIterator it(packageList); *it; ++it)
        if (rowOf(*it)) (*it)->setSelected(!(*it)->isSelected());
}

void PasswordManagerWindow::openSelectedPackage() {
    const auto selected = selectedRows();
    if (selected.size() != 1 || !openAction->isEnabled()) return;
    const QString path = qs(selected.front()->path);
    if (options_.openPackage) options_.openPackage(path);
    // Removals made in the window are dropped.
    reject();
}

void PasswordManagerWindow::copyReport() {
    const int answer = messages().messageBox(
        this, tx("Confirm"), tx("Do you want to place filenames and passwords only into the clipboard?"),
        MessageKind::Confirmation, ButtonYes | ButtonNo);
    // Passwords reach the clipboard only on a clear answer.
    if (answer != ResultYes && answer != ResultNo) return;
    // The question offers the short form, so No asks for the full one.
    QApplication::clipboard()->setText(reportText(answer == ResultNo));
}

// The action already has its new state. While grouped, the headings name the project and its
// column gets zero width; the width the user had is kept for the way back.
void PasswordManagerWindow::toggleGrouping() {
    if (groupAction->isChecked()) {
        projectWidth_ = packageList->columnWidth(zp::ColProject);
        packageList->setColumnWidth(zp::ColProject, 0);
    } else {
        packageList->setColumnWidth(zp::ColProject, projectWidth_);
    }
    rebuild();
}

void PasswordManagerWindow::deleteSelectedRows() {
    const auto selected = selectedRows();
    if (selected.empty()) return;
    if (config_.value(keys::ConfirmDelete) &&
        !askConfirmation(
            this,
            txn("Delete %1 selected item(s)?", "Delete %1 selected item(s)?", selected.size()).arg(selected.size())))
        return;
    // Rows are matched by address, which works because remove_if tests each row in its original
    // place before another is moved there. After the erase the pointers in selected are stale and
    // must not be used.
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(),
                               [&](const Row& row) {
                                   return std::find(selected.begin(), selected.end(), &row.data) != selected.end();
                               }),
                rows_.end());
    packageList->clearSelection();
    rebuild();
    updateActions();
}

void PasswordManagerWindow::clearAllRows() {
    if (config_.value(keys::ConfirmClear) && !askConfirmation(this, tx("Delete ALL items from the Passwords list?")))
        return;
    // The database is still untouched; accept finds the empty list and asks once more before
    // removing anything.
    rows_.clear();
    rebuild();
    updateActions();
}

void PasswordManagerWindow::accept() {
    if (rows_.empty()) {
        const int answer = messages().messageBox(
            this, tx("Confirm"),
            tx("You deleted ALL passwords.") + QLatin1Char('\n') + tx("Are you really want to save empty list?"),
            MessageKind::Confirmation, ButtonYes | ButtonNo);
        if (answer != ResultYes) return;
    }
    {
        WaitCursor wait;
        XmlStore::Batch batch(db_.store());
        // Goes from the end, because a removal can only shift entries behind it, and those have
        // been dealt with. An upward loop would skip an entry that slid into the freed place.
        for (int i = db_.count() - 1; i >= 0; --i) {
            const std::string id = db_.id(i);
            const bool listed = std::any_of(rows_.begin(), rows_.end(),
                                            [&](const Row& row) { return qx::equalsIgnoreCase(row.data.id, id); });
            if (!listed) db_.deletePackage(id);
        }
    }
    QDialog::accept();
}

// QDialog's accept and reject both end here, so the view settings are stored on Cancel too, unlike
// the removals. closed_ keeps a second call from writing them again.
void PasswordManagerWindow::done(int result) {
    if (!closed_) {
        closed_ = true;
        config_.setValue(keys::PasswordsGroupByProject, groupAction->isChecked());
        config_.setValue(keys::PasswordsMarkUnavailable, markMissingAction->isChecked());
    }
    QDialog::done(result);
}

bool PasswordManagerWindow::eventFilter(QObject* watched, QEvent* event) {
    // The tree view takes an asterisk as the command to expand a branch, so the keypad one is
    // caught here and reported as handled. An asterisk from the main keys goes on to the tree.
    if (watched == packageList && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Asterisk && (key->modifiers() & Qt::KeypadModifier)) {
            invertSelection();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int showPasswordManager(QWidget* owner, ConfigStore& config, PasswordDatabase& db, PasswordManagerOptions options) {
    PasswordManagerWindow form(db, config, std::move(options), owner);
    return form.exec();
}

}  // namespace zord
