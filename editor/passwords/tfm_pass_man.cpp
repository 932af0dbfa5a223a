/*
 * Shows the stored passwords in a list that can be sorted, grouped by project, reported to the
 * clipboard and thinned out. fillList copies the database into rows_, and sorting and deleting
 * change that copy alone; rebuild then recreates the list items from it. Each item carries the key
 * of its row, through which rowOf finds the data again. The database is touched only in accept,
 * which deletes the entries no longer in rows_, so a cancel drops the removals. The two view
 * settings are saved in done, whatever the result.
 */
#include "tfm_pass_man.h"

#include "editor/config/config_store.h"
#include "editor/passwords/pass_db.h"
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

// Item data under this role holds the row's key. Group lines have none, which is how rowOf tells
// them from rows.
constexpr int kKeyRole = Qt::UserRole + 1;

// Restores the cursor however the block is left.
struct WaitCursor {
    // Qt stacks override cursors, so each one set must be restored exactly once; the destructor
    // sees to that on early returns too.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Indexed by column, so the order must follow PassManColumn. The translated captions also head the
// full report.
const char* const kColumnCaptions[zp::ColCount] = {"Id", "Password", "Project", "Package", "Version", "Date",
                                                   "Last location"};

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Normalises the short date format of the locale to two-digit days and months and a four-digit
// year, keeping its order and separators: "M/d/yy" becomes "MM/dd/yyyy" and "d.M.yy" becomes
// "dd.MM.yyyy".
QString packageDateFormat() {
    const QString shortFormat = QLocale().dateFormat(QLocale::ShortFormat);
    QString format;
    for (int i = 0; i < shortFormat.size();) {
        const QChar c = shortFormat[i];
        // Measures the run of equal characters from i, so that "yy" is replaced as one unit and
        // not letter by letter.
        int run = 1;
        while (i + run < shortFormat.size() && shortFormat[i + run] == c) ++run;
        if (c == QLatin1Char('d') && run <= 2) format += QStringLiteral("dd");
        else if (c == QLatin1Char('M') && run <= 2) format += QStringLiteral("MM");
        else if (c == QLatin1Char('y')) format += QStringLiteral("yyyy");
        else if (c == QLatin1Char('d') || c == QLatin1Char('M')) format += QString(run, c);  // names: kept
        else format += QString(run, c);
        i += run;
    }
    // A format with names or without the three numbers falls back to the usual numeric order.
    if (format.count(QLatin1Char('d')) != 2 || format.count(QLatin1Char('M')) != 2 || format.count(QLatin1Char('y')) != 4)
        return QStringLiteral("MM/dd/yyyy");
    return format;
}

// Turns the format into a line edit input mask: each letter becomes 9, a required digit, and any
// other character is escaped so that it stands for itself. "MM/dd/yyyy" gives 99\/99\/9999.
QString packageDateMask() {
    QString mask;
    for (QChar c : packageDateFormat()) {
        if (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) mask += QLatin1Char('9');
        else mask += QLatin1Char('\\') + QString(c);
    }
    return mask;
}

TfmPassMan::TfmPassMan(TPassDB& db, ConfigStore& config, PassManOptions options, QWidget* parent)
    : QDialog(parent), db_(db), config_(config), options_(std::move(options)) {
    setObjectName(QStringLiteral("fmPassMan"));
    WaitCursor wait;

    lvPM = new QTreeWidget(this);
    lvPM->setObjectName(QStringLiteral("lvPM"));
    lvPM->setColumnCount(zp::ColCount);
    lvPM->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvPM->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvPM->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvPM->setRootIsDecorated(false);
    lvPM->setItemsExpandable(false);
    lvPM->setUniformRowHeights(true);
    lvPM->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lvPM->setContextMenuPolicy(Qt::CustomContextMenu);
    lvPM->header()->setSectionsClickable(true);
    lvPM->header()->setStretchLastSection(true);
    // Lets the columns shrink to nothing: the id column is kept at zero width, and so is the
    // project column while the list is grouped.
    lvPM->header()->setMinimumSectionSize(0);
    lvPM->setColumnWidth(zp::ColId, 0);
    for (int c : {zp::ColPassword, zp::ColProject, zp::ColPackage, zp::ColDate, zp::ColPath}) lvPM->setColumnWidth(c, 100);
    lvPM->installEventFilter(this);

    auto makeAction = [this](const char* name) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    acOpen = makeAction("acOpen");
    acRep2Clipbrd = makeAction("acRep2Clipbrd");
    acGrouped = makeAction("acGrouped");
    acGrouped->setCheckable(true);
    acMarkNonEx = makeAction("acMarkNonEx");
    acMarkNonEx->setCheckable(true);
    acDelete = makeAction("acDelete");
    acDelete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // With this context the shortcut works inside the widgets the action was added to. Adding it
    // to the dialog itself makes Ctrl+Del work wherever the focus is in the window.
    acDelete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(acDelete);
    acClear = makeAction("acClear");

    tbPM = new QToolBar(this);
    tbPM->setObjectName(QStringLiteral("tbPM"));
    tbPM->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbPM->addAction(acOpen);
    tbPM->addAction(acRep2Clipbrd);
    tbPM->addSeparator();
    tbPM->addAction(acGrouped);
    tbPM->addAction(acMarkNonEx);
    tbPM->addSeparator();
    tbPM->addAction(acDelete);
    tbPM->addSeparator();
    tbPM->addAction(acClear);

    pmPM = new QMenu(this);
    pmPM->setObjectName(QStringLiteral("pmPM"));
    pmPM->addAction(acOpen);
    pmPM->addAction(acRep2Clipbrd);
    pmPM->addSeparator();
    pmPM->addAction(acGrouped);
    pmPM->addAction(acMarkNonEx);
    pmPM->addSeparator();
    pmPM->addAction(acDelete);
    pmPM->addSeparator();
    pmPM->addAction(acClear);

    auto* buttons = makeOkCancelRow(this, bbOk, bbCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbPM);
    layout->addWidget(lvPM, 1);
    layout->addLayout(buttons);

    connect(acOpen, &QAction::triggered, this, [this] { acOpenExecute(); });
    connect(acRep2Clipbrd, &QAction::triggered, this, [this] { acRep2ClipbrdExecute(); });
    connect(acGrouped, &QAction::triggered, this, [this] { acGroupedExecute(); });
    connect(acMarkNonEx, &QAction::triggered, this, [this] { paintRows(); });
    connect(acDelete, &QAction::triggered, this, [this] { acDeleteExecute(); });
    connect(acClear, &QAction::triggered, this, [this] { acClearExecute(); });
    connect(bbOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvPM, &QTreeWidget::itemSelectionChanged, this, [this] { updateActions(); });
    connect(lvPM->header(), &QHeaderView::sectionClicked, this, [this](int column) { sortByColumn(column); });
    connect(lvPM, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmPM->popup(lvPM->viewport()->mapToGlobal(pos)); });

    // Settings of the window and of the main file list.
    acGrouped->setChecked(options_.groupingAvailable && config_.value(keys::PasswordsGroupByProject));
    acMarkNonEx->setChecked(config_.value(keys::PasswordsMarkUnavailable));
    rowColoring_ = config_.value(keys::FileListRowColoring);
    if (config_.value(keys::FileListGridLines))
        lvPM->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid palette(mid); "
                                           "border-bottom: 1px solid palette(mid); }"));
    if (acGrouped->isChecked()) {
        // Remembered before the column is collapsed, so that ungrouping can bring the width back.
        projectWidth_ = lvPM->columnWidth(zp::ColProject);
        lvPM->setColumnWidth(zp::ColProject, 0);
    }

    retranslate();
    // Must follow the settings above, because rebuild reads the grouping, marking and colouring
    // from them.
    fillList();
    prepareDialog(this, kPassManHelpContext);
    setSizeGripEnabled(true);
    setMinimumSize(300, 200);
    resize(680, 400);
    if (parent) move(parent->geometry().center() - rect().center());
}

TfmPassMan::~TfmPassMan() = default;

void TfmPassMan::retranslate() {
    setWindowTitle(tx("Password Manager"));
    QStringList headers;
    for (const char* caption : kColumnCaptions) headers << tx(caption);
    lvPM->setHeaderLabels(headers);
    acOpen->setText(tx("Open"));
    acOpen->setToolTip(tx("Open selected package"));
    acRep2Clipbrd->setText(tx("Copy re&port to Clipboard"));
    acRep2Clipbrd->setToolTip(tx("Copy selected packages with passwords to the clipboard"));
    acGrouped->setText(tx("Group items"));
    acGrouped->setToolTip(tx("Group packages by project name"));
    acMarkNonEx->setText(tx("Mark unavailable"));
    acMarkNonEx->setToolTip(tx("Mark unavailable (non-existing at <b>Last location</b>) packages"));
    acDelete->setText(tx("Delete"));
    acDelete->setToolTip(tx("Delete selected item(s)"));
    acClear->setText(tx("Clear"));
    acClear->setToolTip(tx("Clear entire list"));
    bbOk->setText(tx("OK"));
    bbOk->setToolTip(tx("Save ALL changes  <b>Enter</b>"));
    bbCancel->setText(tx("Cancel"));
    bbCancel->setToolTip(tx("Discard ALL changes  <b>Esc</b>"));
}

void TfmPassMan::fillList() {
    rows_.clear();
    projects_.clear();
    for (int i = 0; i < db_.Count(); ++i) {
        const TArcShortInfo& entry = db_.Entry(i);
        // The key is the entry's index in the database at this moment. It stays with the row
        // through sorting and deleting, so it is an identity and not a position in rows_.
        Row row{i, {db_.Id(i), TPassDB::PlainPassword(entry), entry.Project, entry.Package, entry.Version, entry.Date,
                    entry.Path}, false};
        // Looked up once per row and kept, so painting and selecting never go to the disk. An
        // entry without a path counts as unavailable.
        row.available = !entry.Path.empty() && QFileInfo::exists(qs(entry.Path));
        const QString project = qs(entry.Project);
        // Project names that differ only in letter case share one group under the spelling met
        // first: "Alpha", "ALPHA", "Beta" give the groups "Alpha" and "Beta".
        const bool known = std::any_of(projects_.begin(), projects_.end(), [&](const QString& p) {
            return p.compare(project, Qt::CaseInsensitive) == 0;
        });
        if (!known) projects_ << project;
        rows_.push_back(std::move(row));
    }
    rebuild();
    if (!options_.currentId.isEmpty()) {
        if (QTreeWidgetItem* item = itemOf(options_.currentId)) {
            lvPM->setCurrentItem(item);
            item->setSelected(true);
            lvPM->scrollToItem(item);
            // Moves the view a little past the current entry. The list scrolls by pixels, so 20
            // means pixels and not rows, and the scroll bar limits the value at its end.
            lvPM->verticalScrollBar()->setValue(lvPM->verticalScrollBar()->value() + 20);
        }
    }
    updateActions();
}

// Returns null for a null item, a group line, or an item whose row has been removed from rows_;
// callers skip such items. The pointer is valid until rows_ changes.
const TfmPassMan::Row* TfmPassMan::rowOf(const QTreeWidgetItem* item) const {
    if (!item) return nullptr;
    const QVariant key = item->data(zp::ColId, kKeyRole);
    if (!key.isValid()) return nullptr;
    for (const Row& row : rows_)
        if (row.key == key.toInt()) return &row;
    return nullptr;
}

void TfmPassMan::rebuild() {
    // Selection and current item are noted as keys, because clear destroys the items. Rows deleted
    // in the meantime resolve to null and drop out here.
    QSet<int> selected;
    int current = -1;
    for (QTreeWidgetItem* item : lvPM->selectedItems())
        if (const Row* row = rowOf(item)) selected.insert(row->key);
    if (const Row* row = rowOf(lvPM->currentItem())) current = row->key;

    // Without the blocker each selection change below would call updateActions on a half-built
    // list. Callers that change the set of rows must call updateActions themselves afterwards.
    const QSignalBlocker block(lvPM);
    lvPM->clear();
    const bool grouped = acGrouped->isChecked();
    // Runs parallel to projects_: groups[i] is the line of projects_[i], although the lines appear
    // on screen in the opposite order.
    std::vector<QTreeWidgetItem*> groups;
    if (grouped) {
        // Each new group goes before the groups made so far: groups show in reverse order of appearance.
        for (const QString& project : projects_) {
            auto* group = new QTreeWidgetItem;
            // An empty project gets a blank as its caption.
            group->setText(zp::ColId, project.isEmpty() ? QStringLiteral(" ") : project);
            // Not selectable, so a group line cannot become part of a deletion or a report.
            group->setFlags(Qt::ItemIsEnabled);
            group->setTextAlignment(zp::ColId, Qt::AlignLeft | Qt::AlignVCenter);
            QFont font = group->font(zp::ColId);
            font.setBold(true);
            group->setFont(zp::ColId, font);
            lvPM->insertTopLevelItem(0, group);
            // Has an effect only once the item is in the tree, so it follows the insertion. It
            // also makes the caption visible, since its own column has zero width.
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
            // Always finds a name: fillList added one for every row, and deletions leave projects_
            // alone.
            const auto at = std::find_if(projects_.begin(), projects_.end(), [&](const QString& p) {
                return p.compare(project, Qt::CaseInsensitive) == 0;
            });
            groups[static_cast<std::size_t>(at - projects_.begin())]->addChild(item);
        } else {
            lvPM->addTopLevelItem(item);
        }
        // An item can be selected only after it has joined the tree, which both branches above
        // ensure.
        if (selected.contains(row.key)) item->setSelected(true);
        if (row.key == current) currentItem = item;
    }
    lvPM->expandAll();
    // NoUpdate moves the current item without disturbing the selection just restored.
    if (currentItem) lvPM->setCurrentItem(currentItem, 0, QItemSelectionModel::NoUpdate);
    paintRows();
}

// Sets background and strike-out on the existing items, so marking can be switched without a
// rebuild. Stripes are left out while grouped.
void TfmPassMan::paintRows() {
    const bool coloring = rowColoring_ && !acGrouped->isChecked();
    const QColor base = lvPM->palette().color(QPalette::Base);
    // Clearing the low five bits darkens each channel to a multiple of 32: white, 255, becomes
    // 224. Black would stay black, so it gets a fixed dark red.
    const QColor dark = base == QColor(0, 0, 0) ? QColor(64, 0, 0)
                                                : QColor(base.red() & ~0x1F, base.green() & ~0x1F, base.blue() & ~0x1F);
    int index = 0;
    for (QTreeWidgetItemIterator it(lvPM); *it; ++it) {
        const Row* row = rowOf(*it);
        if (!row) continue;
        // The empty brush is set as well, to remove a stripe left from an earlier painting.
        const QBrush background = coloring && index % 2 == 0 ? QBrush(dark) : QBrush();
        QFont font = lvPM->font();
        font.setStrikeOut(acMarkNonEx->isChecked() && !row->available);
        for (int c = 0; c < zp::ColCount; ++c) {
            (*it)->setBackground(c, background);
            (*it)->setFont(c, font);
        }
        // Counts rows only, so group lines do not disturb the alternation.
        ++index;
    }
    lvPM->viewport()->update();
}

// Open needs exactly one selected row whose file was found when the list was filled; Delete needs
// at least one.
void TfmPassMan::updateActions() {
    const auto selected = selectedRows();
    bool openable = false;
    if (selected.size() == 1)
        for (const Row& row : rows_)
            if (&row.data == selected.front()) openable = row.available;
    acOpen->setEnabled(openable);
    acDelete->setEnabled(!selected.empty());
    acGrouped->setEnabled(options_.groupingAvailable);
}

std::vector<const zp::PassManRow*> TfmPassMan::rowsInListOrder() const {
    std::vector<const zp::PassManRow*> rows;
    for (QTreeWidgetItemIterator it(lvPM); *it; ++it)
        if (const Row* row = rowOf(*it)) rows.push_back(&row->data);
    return rows;
}

// Returns pointers into rows_ in the order shown, not the order of clicking. Sorting, deleting or
// clearing rows_ invalidates them, so they must be used before that.
std::vector<const zp::PassManRow*> TfmPassMan::selectedRows() const {
    std::vector<const zp::PassManRow*> rows;
    for (QTreeWidgetItemIterator it(lvPM, QTreeWidgetItemIterator::Selected); *it; ++it)
        if (const Row* row = rowOf(*it)) rows.push_back(&row->data);
    return rows;
}

QTreeWidgetItem* TfmPassMan::itemOf(const QString& id) const {
    for (QTreeWidgetItemIterator it(lvPM); *it; ++it)
        if (const Row* row = rowOf(*it); row && qs(row->data.id).compare(id, Qt::CaseInsensitive) == 0) return *it;
    return nullptr;
}

bool TfmPassMan::available(const QString& id) const {
    for (const Row& row : rows_)
        if (qs(row.data.id).compare(id, Qt::CaseInsensitive) == 0) return row.available;
    return false;
}

int TfmPassMan::projectColumnWidth() const { return lvPM->columnWidth(zp::ColProject); }

void TfmPassMan::sortByColumn(int column) {
    WaitCursor wait;
    // Settles the direction first: clicking Package twice in a row sorts it ascending and then
    // descending.
    sort_.click(column);
    const QLocale locale;
    const QString dateFormat = packageDateFormat();
    // Tries the four-digit-year format first and then the locale's own short format. The Julian
    // day serves as the value because it grows by one per day.
    const zp::DateParser parseDate = [&](std::string_view text) -> std::optional<long long> {
        const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        QDate date = locale.toDate(s, dateFormat);
        if (!date.isValid()) date = locale.toDate(s, QLocale::ShortFormat);
        if (!date.isValid()) return std::nullopt;
        return date.toJulianDay();
    };
    // compareColumn takes a single char, so a separator that is longer or not ASCII falls back to
    // a point.
    const char decimal = locale.decimalPoint().size() == 1 && locale.decimalPoint()[0].unicode() < 0x80
                             ? static_cast<char>(locale.decimalPoint()[0].unicode())
                             : '.';
    const bool descending = sort_.descending;
    // The stable sort keeps equal rows in their former order, so sorting by Package and then by
    // Project leaves the packages sorted within each project. Descending tests c > 0 instead of
    // reversing the result, which keeps that order for ties too.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
        const int c = zp::compareColumn(column, a.data, b.data, parseDate, decimal);
        return descending ? c > 0 : c < 0;
    });
    // The rows are sorted here and not by the widget, so the arrow in the header has to be set by
    // hand.
    lvPM->header()->setSortIndicatorShown(true);
    lvPM->header()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    rebuild();
}

QString TfmPassMan::reportText(bool fullForm) const {
    std::vector<const zp::PassManRow*> rows = selectedRows();
    // With nothing selected the report covers the whole list, in the order shown.
    if (rows.empty()) rows = rowsInListOrder();
    std::vector<std::string> captions;
    for (int c = 0; c < zp::ColCount; ++c) captions.push_back(lvPM->headerItem()->text(c).toStdString());
    return qs(zp::buildReport(rows, fullForm, captions));
}

void TfmPassMan::invertSelection() {
    for (QTreeWidgetItemIterator it(lvPM); *it; ++it)
        if (rowOf(*it)) (*it)->setSelected(!(*it)->isSelected());
}

void TfmPassMan::acOpenExecute() {
    const auto selected = selectedRows();
    if (selected.size() != 1 || !acOpen->isEnabled()) return;
    // Copied out of the row before the callback runs and the window closes.
    const QString path = qs(selected.front()->path);
    if (options_.openPackage) options_.openPackage(path);
    // Removals made in the window are dropped.
    reject();
}

void TfmPassMan::acRep2ClipbrdExecute() {
    const int answer = messages().messageBox(this, tx("Confirm"),
                                             tx("Do you want to place filenames and passwords only into the clipboard?"),
                                             MessageKind::Confirmation, ButtonYes | ButtonNo);
    // Passwords reach the clipboard only on a clear answer.
    if (answer != ResultYes && answer != ResultNo) return;
    // Yes asks for paths and passwords only, the short form, so No selects the full form.
    QApplication::clipboard()->setText(reportText(answer == ResultNo));
}

void TfmPassMan::acGroupedExecute() {
    if (acGrouped->isChecked()) {
        // The project name already heads each group, so its column is collapsed; the width is
        // taken first to survive a change the user made by dragging.
        projectWidth_ = lvPM->columnWidth(zp::ColProject);
        lvPM->setColumnWidth(zp::ColProject, 0);
    } else {
        lvPM->setColumnWidth(zp::ColProject, projectWidth_);
    }
    rebuild();
}

void TfmPassMan::acDeleteExecute() {
    const auto selected = selectedRows();
    if (selected.empty()) return;
    if (config_.value(keys::ConfirmDelete) &&
        !askConfirmation(this, tx("Delete ") + QString::number(selected.size()) + tx(" selected item(s)?")))
        return;
    // Rows are matched by address. That works because remove_if tests each row in its original
    // place before anything is moved over it. The pointers in selected are stale afterwards and
    // must not be used again.
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [&](const Row& row) {
                    return std::find(selected.begin(), selected.end(), &row.data) != selected.end();
                }),
                rows_.end());
    lvPM->clearSelection();
    rebuild();
    updateActions();
}

void TfmPassMan::acClearExecute() {
    if (config_.value(keys::ConfirmClear) && !askConfirmation(this, tx("Delete ALL items from the Passwords list?")))
        return;
    rows_.clear();
    rebuild();
    updateActions();
}

void TfmPassMan::accept() {
    // An empty list would delete every entry, so it needs a clear Yes; any other answer keeps the
    // window open. The question comes before the wait cursor is set.
    if (rows_.empty()) {
        const int answer = messages().messageBox(
            this, tx("Confirm"), tx("You deleted ALL passwords.") + QLatin1Char('\n') + tx("Are you really want to save empty list?"),
            MessageKind::Confirmation, ButtonYes | ButtonNo);
        if (answer != ResultYes) return;
    }
    {
        WaitCursor wait;
        XmlStore::Batch batch(db_.store());
        // Counts down, so that entries moving up after a deletion are ones already visited. Ids
        // are compared instead of keys, since deletions may shift the indexes the keys were taken
        // from.
        for (int i = db_.Count() - 1; i >= 0; --i) {
            const std::string id = db_.Id(i);
            const bool listed = std::any_of(rows_.begin(), rows_.end(),
                                            [&](const Row& row) { return qx::equalsIgnoreCase(row.data.id, id); });
            if (!listed) db_.DeletePackage(id);
        }
    }
    QDialog::accept();
}

// QDialog's accept and reject both end here, so the view settings are saved after a cancel too.
// The flag limits the saving to the first call.
void TfmPassMan::done(int result) {
    if (!closed_) {
        closed_ = true;
        config_.setValue(keys::PasswordsGroupByProject, acGrouped->isChecked());
        config_.setValue(keys::PasswordsMarkUnavailable, acMarkNonEx->isChecked());
    }
    QDialog::done(result);
}

bool TfmPassMan::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lvPM && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only the asterisk of the numeric keypad inverts the selection; the one on the main keys
        // passes on to the list.
        if (key->key() == Qt::Key_Asterisk && (key->modifiers() & Qt::KeypadModifier)) {
            invertSelection();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int ShowPasswordManager(QWidget* owner, ConfigStore& config, TPassDB& db, PassManOptions options) {
    TfmPassMan form(db, config, std::move(options), owner);
    return form.exec();
}

}  // namespace zord
