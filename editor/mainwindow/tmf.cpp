/*
 * Builds the editor's main window and keeps its file list, commands, menus, toolbar and status bar
 * in step with the open package. Package contents arrive through setPackage and RefreshFileList
 * and land in one model, which a tree view and an icon view show with a shared selection. User
 * commands run through a handler table indexed by ActionId. Selection changes and input events
 * only ask for a run of updateActions through a zero-interval timer, and that run works out from
 * the current state what is enabled. A second timer refreshes the status bar, and closing the
 * window copies the user's choices from the widgets back to the settings store.
 */
#include "tmf.h"

#include "editor/addfiles/masks.h"
#include "editor/mainwindow/icons/icons.h"
#include "editor/addfiles/settings_access.h"
#include "editor/addfiles/tfm_mask.h"
#include "editor/mainwindow/arc_files_model.h"
#include "editor/ui/dialogs.h"
#include "editor/ui/messages.h"
#include "editor/ui/translate.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDate>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QLocale>
#include <QTime>
#include <QHBoxLayout>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputMethod>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

namespace zord {
namespace {

constexpr int kMainHelpContext = 1010;
// Minimum widths by panel index. Panels 1 to 3 get a fixed width at the end of createStatusBar and
// Timer1Timer fits panel 4 to its text, so for these four the figure only holds until then.
constexpr int kPanelInitialWidths[6] = {100, 50, 50, 50, 50, 200};

// Long steps show the wait cursor, which is restored in every case.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so these objects may nest, as when
    // ApplyMainWindowSettings reaches setGrouped: the arrow returns when the outermost one ends.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and take away the one an outer step had set.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The list repaints once after a batch of changes.
class BatchUpdate {
public:
    // The destructor switches updates on without looking at the earlier state, so a second batch
    // on the same widget inside this one would end the outer batch early. Keep them one after the
    // other. The widget must outlive the object.
    explicit BatchUpdate(QWidget* widget) : widget_(widget) { widget_->setUpdatesEnabled(false); }
    ~BatchUpdate() { widget_->setUpdatesEnabled(true); }
    BatchUpdate(const BatchUpdate&) = delete;
    BatchUpdate& operator=(const BatchUpdate&) = delete;

private:
    QWidget* widget_;
};

// Takes the bare icon name: "package" becomes ":/zord/icons/package.svg" in the Qt resources.
QIcon editorIcon(const char* name) { return QIcon(QStringLiteral(":/zord/icons/%1.svg").arg(QLatin1String(name))); }

bool systemOnline() {
    // The static makes the backend load once, at the first call; later calls reuse the result,
    // even when loading failed.
    static const bool backend = QNetworkInformation::loadDefaultBackend();
    if (backend && QNetworkInformation::instance()) {
        const auto reachability = QNetworkInformation::instance()->reachability();
        // Only full Internet reachability counts as online here; a local or site-wide network
        // gives false. An Unknown answer says nothing, so it falls through to the interface check
        // below.
        if (reachability != QNetworkInformation::Reachability::Unknown)
            return reachability == QNetworkInformation::Reachability::Online;
    }
    // Coarser fallback: one interface that is up, running and not loopback is enough. A local
    // network without Internet access therefore counts as online on this path.
    for (const QNetworkInterface& net : QNetworkInterface::allInterfaces()) {
        const auto flags = net.flags();
        if ((flags & QNetworkInterface::IsUp) && (flags & QNetworkInterface::IsRunning) &&
            !(flags & QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}

// Replaces each "%d" of a translated pattern with the next number.
QString formatCounts(QString pattern, std::initializer_list<unsigned long long> numbers) {
    // The search can start from the front each time because the digits put in never contain "%d".
    // "Total: %d Uncompressed: %d" with 3 and 1000 gives "Total: 3 Uncompressed: 1000". Surplus
    // numbers are dropped, and placeholders without a number stay as they are.
    for (unsigned long long number : numbers) {
        const int at = pattern.indexOf(QLatin1String("%d"));
        if (at < 0) break;
        pattern.replace(at, 2, QString::number(number));
    }
    return pattern;
}

}  // namespace

// The memory store exists from the start, so settings() has something to return while the
// constructor loads the settings. A caller that sets its own store afterwards must call
// ApplyMainWindowSettings again to see its values.
TMF::TMF(QWidget* parent) : QMainWindow(parent), memoryStore_(std::make_unique<MemorySettings>()) {
    initIcons();
    setObjectName(QStringLiteral("MF"));
    setWindowIcon(editorIcon("package"));
    resize(800, 560);
    setHelpContext(this, kMainHelpContext);

    // The order matters: the menus and the toolbar take their items from the finished actions, the
    // toolbar also needs the recent menu that createMenus makes, and applying the settings below
    // touches the list, the toolbar and the status bar.
    createActions();
    createFileList();
    createMenus();
    createToolBar();
    createStatusBar();

    // Zero interval and single shot: it fires once the event loop has worked off what is waiting,
    // so a burst of requests costs one pass over the enabling rules.
    idleUpdate_ = new QTimer(this);
    idleUpdate_->setSingleShot(true);
    idleUpdate_->setInterval(0);
    connect(idleUpdate_, &QTimer::timeout, this, &TMF::updateActions);
    // Installed on the application, so eventFilter sees the events of its other windows and
    // dialogs too, not just those of this window.
    qApp->installEventFilter(this);

    ApplyMainWindowSettings();
    // updateActions leaves this action out, so its enabled state is settled here.
    action(ActionId::acGrouped)->setEnabled(groupingAvailable_);
    retranslate();

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TMF::Timer1Timer);
    // Called directly so that the panels are filled before the first tick. The call also starts
    // the timer, because it ends with a start.
    Timer1Timer();
    updateActions();
}

TMF::~TMF() {
    // A window that is destroyed after the application object finds qApp null and has no filter
    // left to remove.
    if (qApp) qApp->removeEventFilter(this);
}

// --- actions ---------------------------------------------------------------------------------------

void TMF::createActions() {
    // Makes one action for each table entry and files it under its id. Texts stay empty until
    // retranslate sets them.
    for (const ActionInfo& info : kActions) {
        auto* a = new QAction(editorIcon(info.image), QString(), this);
        a->setObjectName(QLatin1String(info.name));
        a->setProperty("category", QLatin1String(info.category));
        // PortableText reads the key names the same way in every language. An empty shortcut
        // string leaves the action without a key.
        if (*info.shortcut) a->setShortcut(QKeySequence(QLatin1String(info.shortcut), QKeySequence::PortableText));
        a->setCheckable(info.checkable);
        a->setShortcutContext(Qt::WindowShortcut);
        const ActionId id = info.id;
        // The handler is looked up when the action fires, not when it is connected, so
        // setActionHandler can replace a command at any time. The update follows even without a
        // handler, since a command may have changed what the rules look at.
        connect(a, &QAction::triggered, this, [this, id] {
            if (const auto& handler = handlers_[static_cast<std::size_t>(id)]) handler();
            scheduleActionUpdate();
        });
        actions_[static_cast<std::size_t>(id)] = a;
        // Adding the action to the window itself keeps its shortcut working even where no menu or
        // toolbar shows it.
        addAction(a);
    }
    // Commands of this window itself.
    handlers_[static_cast<std::size_t>(ActionId::acExit)] = [this] {
        // Any answer but Yes keeps the window open. After a Yes, close() still goes through
        // closeEvent, which refuses while the archive is busy.
        if (settings_.confirmExit &&
            messages().messageBox(this, tx("Confirm"), tx("Are you sure you want close the ZORD Tool?"),
                                  MessageKind::Confirmation, ButtonYes | ButtonNo) != ResultYes)
            return;
        close();
    };
    // Triggering a checkable action flips its check mark first, so isChecked() already holds the
    // state the user wants.
    handlers_[static_cast<std::size_t>(ActionId::acGrouped)] = [this] { setGrouped(action(ActionId::acGrouped)->isChecked()); };
    handlers_[static_cast<std::size_t>(ActionId::acRename)] = [this] { startRename(); };
    handlers_[static_cast<std::size_t>(ActionId::acCopyRepToClbrd)] = [this] {
        // Yes copies the names alone; every other answer, a dismissed question included, copies
        // the full report.
        const bool namesOnly = messages().messageBox(this, tx("Confirm"), tx("Do you want to place filenames only into the clipboard?"),
                                                     MessageKind::Confirmation, ButtonYes | ButtonNo) == ResultYes;
        QApplication::clipboard()->setText(reportText(namesOnly));
    };
}

// Replaces the present command, including one that createActions put in, such as acExit. An empty
// function takes the command away, and the action goes grey at the next update rather than before
// this call returns.
void TMF::setActionHandler(ActionId id, std::function<void()> handler) {
    handlers_[static_cast<std::size_t>(id)] = std::move(handler);
    scheduleActionUpdate();
}

bool TMF::hasActionHandler(ActionId id) const { return static_cast<bool>(handlers_[static_cast<std::size_t>(id)]); }

void TMF::scheduleActionUpdate() {
    // The timer does not exist yet while the constructor builds the list, hence the null test; the
    // constructor ends with its own updateActions. A pending run is left alone, so repeated
    // requests cannot push it back.
    if (idleUpdate_ && !idleUpdate_->isActive()) idleUpdate_->start();
}

// Collects the present state, lets computeEnabling judge it and sets the actions to match. Code
// that opens a menu or triggers an action calls this directly, because the idle run may still be
// waiting.
void TMF::updateActions() {
    EnablingInput in;
    in.open = packageOpen();
    in.editable = editable_;
    in.packageFileExists = in.open && QFileInfo::exists(packageFile_);
    in.selectedCount = selectedCount();
    // One local file among the URLs is enough; web links do not count.
    if (const QMimeData* mime = QApplication::clipboard()->mimeData()) {
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile()) {
                in.clipboardHasFiles = true;
                break;
            }
    }
    in.groupingAvailable = groupingAvailable_;
    // Runs after the fields above are set and gets the structure by reference, so it can override
    // them as well as fill in the rest.
    if (fillEnablingInput) fillEnablingInput(in);
    const ActionEnabling enabling = computeEnabling(in);
    for (std::size_t i = 0; i < kActionCount; ++i) {
        // One index serves kActions, the enabling result, handlers_ and actions_, so the table
        // must stay in the order of the ActionId values. A new action put in the wrong place would
        // get its neighbour's state.
        bool on = enabling[i] && static_cast<bool>(handlers_[i]);
        // createActions always gives acRename a handler, so the test above cannot tell whether
        // renaming is possible; the renameEntry callback does.
        if (kActions[i].id == ActionId::acRename) on = on && static_cast<bool>(renameEntry);
        if (kActions[i].id == ActionId::acGrouped) continue;  // enabled once, at creation
        actions_[i]->setEnabled(on);
    }
    // The model has the last word on grouping, and the check mark follows it. setChecked does not
    // emit triggered, so no command runs.
    action(ActionId::acGrouped)->setChecked(model_->grouped());
    QLabel* link = panels_[0];
    link->setEnabled(online_ && !webSite_.isEmpty());
    link->setToolTip(online_ ? tx("Visit the ZORD web site for updates and news")
                             : tx("You are not connected to the Internet, sorry."));
}

// --- file list -------------------------------------------------------------------------------------

namespace {

// The in-place editor of an entry name: it never writes the caption itself.
class RenameDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
};

}  // namespace

// Both views show the same model and sit in a stack: the tree serves the report style and the icon
// view the other three. setViewStyle brings one of them to the front.
void TMF::createFileList() {
    model_ = new ArcFilesModel(this);
    listStack_ = new QStackedWidget(this);

    lvArcFiles_ = new QTreeView(listStack_);
    lvArcFiles_->setObjectName(QStringLiteral("lvArcFiles"));
    lvArcFiles_->setModel(model_);
    lvArcFiles_->setRootIsDecorated(false);
    // The tree takes one row's height for all rows instead of measuring each, which keeps long
    // lists quick.
    lvArcFiles_->setUniformRowHeights(true);
    lvArcFiles_->setItemsExpandable(false);
    lvArcFiles_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvArcFiles_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Clicks and keys never open the editor; only the edit() call in startRename does, after its
    // checks.
    lvArcFiles_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvArcFiles_->setItemDelegate(new RenameDelegate(lvArcFiles_));
    lvArcFiles_->setContextMenuPolicy(Qt::CustomContextMenu);
    lvArcFiles_->setAllColumnsShowFocus(true);
    // With its own sorting on, the tree would sort the model by itself at a header click. The
    // header stays clickable instead, and sectionClicked leads to SortByColumn.
    lvArcFiles_->setSortingEnabled(false);
    lvArcFiles_->header()->setSectionsClickable(true);
    lvArcFiles_->header()->setStretchLastSection(false);
    // The given widths; the time and ratio columns grow to show their usual texts whole in this font.
    const QFontMetrics metrics(lvArcFiles_->font());
    // Day, month and hour all have two digits, so the sample is about as long as a short date and
    // time gets in the user's locale.
    const QString sampleTime = QLocale().toString(QDate(2006, 12, 28), QLocale::ShortFormat) + QStringLiteral("  ") +
                               QLocale().toString(QTime(23, 59), QLocale::ShortFormat);
    for (int c = 0; c < kFileListColumns; ++c) {
        int width = kFileListColumnInfo[c].width;
        // The table's width is a lower limit. With 60 in the table and a sample 70 pixels wide the
        // column becomes 86, the text plus 16 for the margins.
        if (c == ColModified) width = std::max(width, metrics.horizontalAdvance(sampleTime) + 16);
        if (c == ColRatio) width = std::max(width, metrics.horizontalAdvance(QStringLiteral("100%")) + 16);
        lvArcFiles_->setColumnWidth(c, width);
    }
    QPalette palette = lvArcFiles_->palette();
    palette.setColor(QPalette::Base, QColor(0xF2, 0xF0, 0xF5));  // the list's light grey
    // Gives the inactive state the active colours, so the selection does not fade when the focus
    // goes elsewhere.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Active, QPalette::HighlightedText));
    lvArcFiles_->setPalette(palette);
    connect(lvArcFiles_->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortByColumn(column); });

    iconView_ = new QListView(listStack_);
    iconView_->setObjectName(QStringLiteral("lvArcFilesIcons"));
    iconView_->setModel(model_);
    // Must follow setModel, which gives the view a selection model of its own. Sharing the tree's
    // keeps the selection when the style changes and lets the rest of the code look at one
    // selection only.
    iconView_->setSelectionModel(lvArcFiles_->selectionModel());
    iconView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    iconView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    iconView_->setContextMenuPolicy(Qt::CustomContextMenu);
    iconView_->setUniformItemSizes(true);
    iconView_->setPalette(palette);

    listStack_->addWidget(lvArcFiles_);
    listStack_->addWidget(iconView_);
    setCentralWidget(listStack_);

    // Both names are captured by value, because the references may no longer be valid when the
    // timer fires.
    model_->onRenameEdited = [this](const QString& oldName, const QString& typed) {
        // After the editor has closed, so that questions and the list's rebuild run outside the edit.
        QTimer::singleShot(0, this, [this, oldName, typed] { finishRename(oldName, typed); });
    };
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(lvArcFiles_), static_cast<QAbstractItemView*>(iconView_)}) {
        view->installEventFilter(this);
        // An unset isBusy counts as idle. While the archive works, or with no package open, the
        // double click does nothing.
        connect(view, &QAbstractItemView::doubleClicked, this, [this] {
            if (packageOpen() && !(isBusy && isBusy())) runQuickAction(QCursor::pos());
        });
        // The rules run now, since the menu opens before an idle update could. The position is
        // relative to the viewport, not the view, so it is mapped from there.
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
            updateActions();
            ppmLvArcFiles_->popup(view->viewport()->mapToGlobal(pos));
        });
    }
    // Covers both views, as they share this selection model. setSelectedFlags blocks the signal
    // and asks for the update itself.
    connect(lvArcFiles_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TMF::scheduleActionUpdate);
    // Group headers span the whole row.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // A reset wipes the tree's spans, so they are set again each time. The tree connected to
        // modelReset in setModel above and has therefore reset itself before this runs.
        if (!model_->grouped()) return;
        for (int row = 0; row < model_->rowCount(); ++row)
            if (model_->isHeader(row)) lvArcFiles_->setFirstColumnSpanned(row, QModelIndex(), true);
    });
}

// Puts the entries into the model without sorting them; RefreshFileList adds that step. The batch
// is on the stack, so it holds back the painting of both views.
void TMF::FillFileList(const std::vector<ArchiveEntry>& entries) {
    WaitCursor wait;
    BatchUpdate batch(listStack_);
    model_->fill(entries, groupingAvailable_);
    // Grouping follows the check mark, so a refill keeps the user's choice, but only where
    // grouping is available.
    model_->setGrouped(groupingAvailable_ && action(ActionId::acGrouped)->isChecked());
    updateTotalsPanel();
    scheduleActionUpdate();
}

void TMF::RefreshFileList(const std::vector<ArchiveEntry>& entries) {
    FillFileList(entries);
    // The cursor and the batch of FillFileList ended when it returned, so the sort gets its own
    // pair.
    WaitCursor wait;
    BatchUpdate batch(listStack_);
    model_->resort();
}

void TMF::SortByColumn(int column) {
    WaitCursor wait;
    BatchUpdate batch(listStack_);
    model_->sortByColumn(column);
    // The state packs column and direction into one signed number, with columns counted from 1. So
    // 3 means the column at index 2 ascending, and -3 the same column descending.
    const int state = model_->sortState();
    lvArcFiles_->header()->setSortIndicatorShown(true);
    lvArcFiles_->header()->setSortIndicator(std::abs(state) - 1, state > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

int TMF::sortState() const { return model_->sortState(); }

// Counts entries, not model rows; the rows of a grouped model also include the headers.
int TMF::entryCount() const { return static_cast<int>(model_->list().rows().size()); }

QItemSelectionModel* TMF::selection() const { return lvArcFiles_->selectionModel(); }

// Gives the selected rows ascending, once each and without group headers, so front() is the
// topmost one. These are model rows; entryRow turns them into positions in the entry list.
std::vector<int> TMF::selectedModelRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selection()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (!model_->isHeader(row)) rows.push_back(row);
    // Selection ranges come in any order and may touch the same row twice. Ranges 4 to 5 and 2 to
    // 4 collect 4, 5, 2, 3, 4 and end up as 2, 3, 4, 5.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int TMF::selectedCount() const { return static_cast<int>(selectedModelRows().size()); }

QStringList TMF::selectedNames() const {
    QStringList names;
    for (int row : selectedModelRows()) names << model_->entryName(row);
    return names;
}

QStringList TMF::entryNames() const {
    QStringList names;
    for (int row = 0; row < model_->rowCount(); ++row)
        if (!model_->isHeader(row)) names << model_->entryName(row);
    return names;
}

QString TMF::reportText(bool namesOnly) const {
    QString text;
    if (!namesOnly) {
        // The tab after the last heading stands for the comment that ends each line below, so
        // heading and entry lines have the same number of fields, the last heading being empty.
        for (int c = 0; c < kFileListColumns; ++c) text += model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() + QLatin1Char('\t');
        text += QLatin1String("\r\n");
    }
    std::vector<int> rows = selectedModelRows();
    // Nothing selected means the whole list, again without the headers.
    if (rows.empty())
        for (int row = 0; row < model_->rowCount(); ++row)
            if (!model_->isHeader(row)) rows.push_back(row);
    for (int modelRow : rows) {
        // Model rows shift when headers stand between them, so the entry is reached through
        // entryRow. Headers were left out above, so the result is a valid index.
        const FileRow& row = model_->list().rows()[model_->entryRow(modelRow)];
        text += QString::fromStdString(row.texts[ColName]);
        if (!namesOnly) {
            for (int c = 1; c < kFileListColumns; ++c) text += QLatin1Char('\t') + QString::fromStdString(row.texts[c]);
            text += QLatin1Char('\t') + QString::fromStdString(row.comment);
        }
        text += QLatin1String("\r\n");
    }
    return text;
}

// One flag for each model row, headers included but always 0, so that row numbers can serve as
// indexes directly.
std::vector<char> TMF::selectedFlags() const {
    std::vector<char> flags(static_cast<std::size_t>(model_->rowCount()), 0);
    for (const QItemSelectionRange& range : selection()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (!model_->isHeader(row)) flags[static_cast<std::size_t>(row)] = 1;
    return flags;
}

void TMF::setSelectedFlags(const std::vector<char>& flags) {
    // Large selections are built as runs of whole rows and set in one step; merging them into the
    // selection model range by range (or toggling them) would take time that grows with the square.
    QItemSelection runs;
    int runStart = -1;
    const int count = static_cast<int>(flags.size());
    // Goes one step past the end so that a run reaching the last row is closed too. Flags 0, 1, 1,
    // 0, 1 give the runs 1 to 2 and 4 to 4, the second closed at row 5.
    for (int row = 0; row <= count; ++row) {
        // A header ends the run whatever its flag says, so callers need not clear header flags;
        // invertSelection relies on this.
        const bool on = row < count && flags[static_cast<std::size_t>(row)] && !model_->isHeader(row);
        if (on && runStart < 0) runStart = row;
        if (!on && runStart >= 0) {
            runs.append(QItemSelectionRange(model_->index(runStart, 0), model_->index(row - 1, kFileListColumns - 1)));
            runStart = -1;
        }
    }
    {
        // The views would work out the screen area of every run; they repaint once instead.
        const QSignalBlocker blocker(selection());
        selection()->clearSelection();
        if (!runs.isEmpty()) selection()->select(runs, QItemSelectionModel::Select);
    }
    // The blocked selectionChanged would have repainted the views and asked for the action update,
    // so both are done by hand here.
    lvArcFiles_->viewport()->update();
    iconView_->viewport()->update();
    scheduleActionUpdate();
}

void TMF::selectByMask(const QString& maskList, bool select) {
    WaitCursor wait;
    BatchUpdate batch(listStack_);
    const MaskList masks(maskList.toStdString());
    // Selecting starts from nothing and so replaces the old selection, while unselecting starts
    // from it. With a.txt and b.doc selected, selecting "*.txt" leaves a.txt and other .txt
    // entries, and unselecting "*.txt" leaves b.doc.
    std::vector<char> flags = select ? std::vector<char>(static_cast<std::size_t>(model_->rowCount()), 0) : selectedFlags();
    for (int row = 0; row < model_->rowCount(); ++row) {
        const int entry = model_->entryRow(row);
        // Group headers have no entry and give a negative number; without this test it would be
        // used as an index.
        if (entry < 0) continue;
        const bool match = masks.matches(model_->list().rows()[entry].texts[ColName]);
        if (select) flags[static_cast<std::size_t>(row)] = match;
        else if (match) flags[static_cast<std::size_t>(row)] = 0;
    }
    setSelectedFlags(flags);
}

void TMF::invertSelection() {
    WaitCursor wait;
    BatchUpdate batch(listStack_);
    std::vector<char> flags = selectedFlags();
    // Header flags turn to 1 here as well; setSelectedFlags drops them.
    for (char& flag : flags) flag = !flag;
    setSelectedFlags(flags);
}

void TMF::listSelectionByKey(bool select) {
    QString masks;
    // Only the result 1 goes on to the selection; any other way out of the dialog changes nothing.
    if (ShowMaskDialog(this, settings(), masks) == 1) selectByMask(masks, select);
}

void TMF::setViewStyle(int style) {
    // Keeps a stored number in range: 7 becomes 3, the report style, and -1 becomes 0, the large
    // icons.
    settings_.viewStyle = std::clamp(style, 0, 3);
    const bool report = settings_.viewStyle == 3;
    model_->setReportStyle(report);
    if (report) {
        listStack_->setCurrentWidget(lvArcFiles_);
    } else {
        iconView_->setViewMode(settings_.viewStyle == 0 ? QListView::IconMode : QListView::ListMode);
        iconView_->setIconSize(settings_.viewStyle == 0 ? QSize(32, 32) : QSize(16, 16));
        // A non-empty size puts the items on a grid; the empty one turns the grid off and lets
        // each item take its own room.
        iconView_->setGridSize(settings_.viewStyle == 0 ? QSize(96, 64) : QSize());
        // Style 2 always runs down in columns. Styles 0 and 1 do so only when the arrangement
        // setting is 1, and otherwise fill rows from the left.
        iconView_->setFlow(settings_.viewStyle == 2 ? QListView::TopToBottom
                                                    : (settings_.arrangement == 1 ? QListView::TopToBottom : QListView::LeftToRight));
        iconView_->setWrapping(true);
        iconView_->setResizeMode(settings_.autoArrange ? QListView::Adjust : QListView::Fixed);
        iconView_->setWordWrap(settings_.wrapText);
        listStack_->setCurrentWidget(iconView_);
    }
}

void TMF::setGrouped(bool grouped) {
    grouped = grouped && groupingAvailable_;
    WaitCursor wait;
    BatchUpdate batch(listStack_);
    model_->setGrouped(grouped);
    // Brings the check mark back in line when grouping was asked for but is not available.
    // setChecked does not emit triggered, so the action's handler does not call this method again.
    action(ActionId::acGrouped)->setChecked(grouped);
}

std::uint64_t TMF::totalOriginal() const { return model_->list().totalOriginal(); }
std::uint64_t TMF::totalCompressed() const { return model_->list().totalCompressed(); }

// --- rename ----------------------------------------------------------------------------------------

void TMF::startRename() {
    if (!packageOpen() || !editable_) return;
    const std::vector<int> rows = selectedModelRows();
    if (rows.empty()) return;
    int row = selection()->currentIndex().row();
    // The current row can lie outside the selection, or be a header, after the selection was
    // changed by mask or inverted. The topmost selected row takes its place then.
    if (std::find(rows.begin(), rows.end(), row) == rows.end()) row = rows.front();
    model_->setRenaming(true);
    // The editor has to open in the view on screen, not in the one behind it in the stack.
    QAbstractItemView* view = listStack_->currentWidget() == lvArcFiles_ ? static_cast<QAbstractItemView*>(lvArcFiles_)
                                                                          : static_cast<QAbstractItemView*>(iconView_);
    const QModelIndex index = model_->index(row, 0);
    view->setCurrentIndex(index);
    view->edit(index);
}

void TMF::finishRename(const QString& oldName, const QString& typed) {
    model_->setRenaming(false);
    const std::string oldText = oldName.toStdString();
    const std::string typedText = typed.toStdString();
    // Any verdict but Proceed ends the rename without a message, before the question and before
    // the archive is touched.
    if (checkRename(oldText, typedText) != RenameVerdict::Proceed) return;
    if (settings_.confirmRename &&
        messages().messageBox(this, tx("Confirm"), tx("Change Filename: ") + oldName + tx(" to: ") + typed + QLatin1Char('?'),
                              MessageKind::Confirmation, ButtonYes | ButtonNo) != ResultYes)
        return;
    if (!renameEntry) return;
    {
        WaitCursor wait;
        renameEntry(oldText, typedText);
    }
    // The list has been rebuilt by now, so row numbers from before the rename mean nothing, and
    // the entry is looked up by its new name. When it is not found, the selection stays as the
    // refill left it.
    const int row = model_->findEntry(typed);
    if (row < 0) return;
    selection()->clearSelection();
    const QModelIndex index = model_->index(row, 0);
    // Selects the whole row, as a click in the tree would, and makes it current so that the
    // keyboard goes on from there.
    selection()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    lvArcFiles_->scrollTo(index);
    scheduleActionUpdate();
}

// --- quick action ----------------------------------------------------------------------------------

void TMF::runQuickAction(const QPoint& globalPos) {
    // trigger() does nothing on a disabled action, and the enabled states may lag behind a
    // selection made just now. Without this run the first double click could be lost, or could act
    // on an old state.
    updateActions();
    switch (settings_.quickAction) {
    case 0: action(ActionId::acExtract)->trigger(); break;
    case 1: action(ActionId::acExtractTo)->trigger(); break;
    case 2: action(ActionId::acExtractNOpen)->trigger(); break;
    case 3: action(ActionId::acTest)->trigger(); break;
    // Takes every number outside 0 to 3, so an unknown setting lets the user choose instead of
    // running something.
    default: pmDefAction_->popup(globalPos); break;
    }
}

// --- menus and toolbar -----------------------------------------------------------------------------

void TMF::createMenus() {
    // Menus and submenus are made without titles; retranslate sets them and does so again after a
    // language change, which is why each is kept in a member.
    const auto a = [this](ActionId id) { return action(id); };
    const auto bold = [](QAction* act) {
        QFont font = act->font();
        font.setBold(true);
        act->setFont(font);
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mmMain"));

    mmFile_ = bar->addMenu(QString());
    mmFile_->setObjectName(QStringLiteral("mmFile"));
    mmFile_->addAction(a(ActionId::acNew));
    mmFile_->addAction(a(ActionId::acOpen));
    recentMenu_ = mmFile_->addMenu(editorIcon("recent"), QString());
    recentMenu_->setObjectName(QStringLiteral("miRecent"));
    recentMenu_->addAction(a(ActionId::acClearRecentList));
    recentSeparator_ = recentMenu_->addSeparator();
    recentSeparator_->setEnabled(false);
    mmFile_->addAction(a(ActionId::acFileClose));
    mmFile_->addAction(a(ActionId::acSetDefPass));
    mmFile_->addAction(a(ActionId::acTest));
    mmFile_->addAction(a(ActionId::acRepair));
    mmFile_->addAction(a(ActionId::acProperties));
    mmFile_->addSeparator();
    mmFile_->addAction(a(ActionId::acDestroy));
    mmFile_->addSeparator();
    mmFile_->addAction(a(ActionId::acOptions));
    mmFile_->addSeparator();
    mmFile_->addAction(a(ActionId::acExit));

    mmResource_ = bar->addMenu(QString());
    mmResource_->setObjectName(QStringLiteral("mmResource"));
    mmResource_->addAction(a(ActionId::acAdd));
    mmResource_->addAction(a(ActionId::acInsFromClpbrd));
    mmResource_->addSeparator();
    mmResource_->addAction(a(ActionId::acExtract));
    mmResource_->addAction(a(ActionId::acExtractTo));
    mmResource_->addAction(a(ActionId::acExtractNOpen));
    mmResource_->addAction(a(ActionId::acCopyToClpbrd));
    mmResource_->addAction(a(ActionId::acCopyRepToClbrd));
    mmResource_->addSeparator();
    mmResource_->addAction(a(ActionId::acRename));
    mmResource_->addAction(a(ActionId::acDelete));

    mmView_ = bar->addMenu(QString());
    mmView_->setObjectName(QStringLiteral("mmView"));
    mmView_->addAction(a(ActionId::acGrouped));

    favoritesMenu_ = bar->addMenu(QString());
    favoritesMenu_->setObjectName(QStringLiteral("mmFavorites"));
    favoritesMenu_->addAction(a(ActionId::acAddCurrent));
    favoritesMenu_->addAction(a(ActionId::acAutoFixFav));
    favoritesMenu_->addAction(a(ActionId::acOrganizeFav));
    favoritesSeparator_ = favoritesMenu_->addSeparator();
    favoritesSeparator_->setEnabled(false);

    mmTools_ = bar->addMenu(QString());
    mmTools_->setObjectName(QStringLiteral("mmTools"));
    mmTools_->addAction(a(ActionId::acStorePass));
    mmTools_->addAction(a(ActionId::acRetrievePass));
    mmTools_->addAction(a(ActionId::acDeletePass));
    mmTools_->addSeparator();
    mmTools_->addAction(a(ActionId::acAutoPM));
    mmTools_->addAction(a(ActionId::acPassMan));
    mmTools_->addAction(a(ActionId::acGeneratePwd));

    mmHelp_ = bar->addMenu(QString());
    mmHelp_->setObjectName(QStringLiteral("mmHelp"));
    mmHelp_->addAction(a(ActionId::acHelpIndex));
    mmHelp_->addAction(a(ActionId::acHelpTut));
    mmHelp_->addAction(a(ActionId::acFAQ));
    mmHelp_->addAction(a(ActionId::acHelpSearch));
    mmHelp_->addSeparator();
    mmHelp_->addAction(a(ActionId::acNews));
    mmHelp_->addSeparator();
    mmHelp_->addAction(a(ActionId::acAbout));

    // The bold font belongs to the action itself, so it shows in each menu that carries the
    // action, the list's popup menu included.
    for (ActionId id : {ActionId::acOpen, ActionId::acExtractTo, ActionId::acAddCurrent, ActionId::acRetrievePass, ActionId::acHelpIndex})
        bold(a(id));

    // The file list's popup menu.
    ppmLvArcFiles_ = new QMenu(this);
    ppmLvArcFiles_->setObjectName(QStringLiteral("ppmLvArcFiles"));
    ppmSelection_ = ppmLvArcFiles_->addMenu(editorIcon("select"), QString());
    miSelect_ = ppmSelection_->addAction(QString());
    miUnselect_ = ppmSelection_->addAction(QString());
    miInvert_ = ppmSelection_->addAction(QString());
    // The selection items play the keypad keys into the visible view, so menu and keyboard share
    // the code in eventFilter. The keypad modifier is needed because the filter tests for it.
    // sendEvent returns after delivery, so the event can live on the stack.
    const auto sendKey = [this](QEvent::Type type, int key) {
        QAbstractItemView* view = listStack_->currentWidget() == lvArcFiles_ ? static_cast<QAbstractItemView*>(lvArcFiles_)
                                                                              : static_cast<QAbstractItemView*>(iconView_);
        QKeyEvent event(type, key, Qt::KeypadModifier);
        QApplication::sendEvent(view, &event);
    };
    connect(miSelect_, &QAction::triggered, this, [sendKey] { sendKey(QEvent::KeyPress, Qt::Key_Plus); });
    connect(miUnselect_, &QAction::triggered, this, [sendKey] { sendKey(QEvent::KeyPress, Qt::Key_Minus); });
    // Sent as a release, since the filter swallows the press of this key and inverts on the
    // release.
    connect(miInvert_, &QAction::triggered, this, [sendKey] { sendKey(QEvent::KeyRelease, Qt::Key_Asterisk); });
    ppmLvArcFiles_->addSeparator();
    ppmLvArcFiles_->addAction(a(ActionId::acAdd));
    ppmExtraction_ = ppmLvArcFiles_->addMenu(editorIcon("extract"), QString());
    ppmExtraction_->addAction(a(ActionId::acExtract));
    ppmExtraction_->addAction(a(ActionId::acExtractTo));
    ppmExtraction_->addAction(a(ActionId::acExtractNOpen));
    ppmLvArcFiles_->addSeparator();
    ppmLvArcFiles_->addAction(a(ActionId::acRename));
    ppmLvArcFiles_->addAction(a(ActionId::acDelete));
    ppmLvArcFiles_->addSeparator();
    ppmPackage_ = ppmLvArcFiles_->addMenu(editorIcon("package"), QString());
    for (ActionId id : {ActionId::acNew, ActionId::acOpen, ActionId::acTest, ActionId::acRepair, ActionId::acProperties,
                        ActionId::acSetDefPass})
        ppmPackage_->addAction(a(id));
    ppmPackage_->addSeparator();
    ppmPackage_->addAction(a(ActionId::acDestroy));

    pmDefAction_ = new QMenu(this);
    pmDefAction_->setObjectName(QStringLiteral("pmDefAction"));
    // These are the same action objects as in the main menu, so the updateActions call in
    // runQuickAction also sets what is enabled here.
    for (ActionId id : {ActionId::acExtract, ActionId::acExtractTo, ActionId::acExtractNOpen, ActionId::acTest})
        pmDefAction_->addAction(a(id));

    pmLang_ = new QMenu(this);
    pmLang_->setObjectName(QStringLiteral("pmLang"));
    connect(pmLang_, &QMenu::aboutToShow, this, [this] {
        // The menu is filled anew at each opening; without the clear the languages would pile up.
        pmLang_->clear();
        if (fillLanguageMenu) fillLanguageMenu(pmLang_);
    });

    // The title bar's buttons, at the right end of the menu bar.
    auto* corner = new QWidget(bar);
    auto* tbSetup = new QToolButton(corner);
    tbSetup->setObjectName(QStringLiteral("tbSetup"));
    // This button takes icon, tooltip and enabled state from the action. The other two have no
    // action behind them, so updateActions never disables them.
    tbSetup->setDefaultAction(a(ActionId::acOptions));
    auto* tbLang = new QToolButton(corner);
    tbLang->setObjectName(QStringLiteral("tbLang"));
    tbLang->setIcon(editorIcon("language"));
    connect(tbLang, &QToolButton::clicked, this, [this] { pmLang_->popup(QCursor::pos()); });
    auto* tbHUE = new QToolButton(corner);
    tbHUE->setObjectName(QStringLiteral("tbHUE"));
    tbHUE->setIcon(editorIcon("hue"));
    connect(tbHUE, &QToolButton::clicked, this, &TMF::tbHUEClick);
    auto* cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 0, 2, 0);
    cornerLayout->setSpacing(1);
    for (QToolButton* button : {tbSetup, tbLang, tbHUE}) {
        button->setAutoRaise(true);
        button->setIconSize(QSize(16, 16));
        cornerLayout->addWidget(button);
    }
    bar->setCornerWidget(corner, Qt::TopRightCorner);
}

void TMF::tbHUEClick() {
    // The new offset is stored before the callback runs, so code called from there already reads
    // the new value.
    hueOffset_ = nextHueOffset(hueOffset_);
    if (onHueChanged) onHueChanged(hueOffset_);
}

void TMF::createToolBar() {
    tbMain_ = addToolBar(QString());
    tbMain_->setObjectName(QStringLiteral("tbMain"));
    tbMain_->setMovable(false);
    tbMain_->setIconSize(QSize(16, 16));
    const auto add = [this](ActionId id) { tbMain_->addAction(action(id)); };
    add(ActionId::acNew);
    add(ActionId::acOpen);
    // The toolbar makes the button when the action is added, so it can only be fetched afterwards.
    // It becomes a split button: its main part opens a package and the arrow shows the recent
    // menu.
    if (auto* open = qobject_cast<QToolButton*>(tbMain_->widgetForAction(action(ActionId::acOpen)))) {
        open->setMenu(recentMenu_);
        open->setPopupMode(QToolButton::MenuButtonPopup);
    }
    add(ActionId::acFileClose);
    add(ActionId::acProperties);
    tbMain_->addSeparator();
    add(ActionId::acDestroy);
    tbMain_->addSeparator();
    add(ActionId::acAdd);
    add(ActionId::acExtract);
    tbMain_->addSeparator();
    add(ActionId::acRename);
    tbMain_->addSeparator();
    add(ActionId::acDelete);
    tbMain_->addSeparator();
    add(ActionId::acAddCurrent);
    tbMain_->addSeparator();
    add(ActionId::acPassMan);
    add(ActionId::acGeneratePwd);
    tbMain_->addSeparator();
    add(ActionId::acHelpIndex);
    add(ActionId::acNews);
    // Comes last, because the size depends on the popup mode: 35 by 22 with the arrow part, 23 by
    // 22 without. Separators are not tool buttons and fail the cast.
    for (QAction* act : tbMain_->actions())
        if (auto* button = qobject_cast<QToolButton*>(tbMain_->widgetForAction(act)))
            button->setFixedSize(button->popupMode() == QToolButton::MenuButtonPopup ? QSize(23 + 12, 22) : QSize(23, 22));
}

// --- status bar ------------------------------------------------------------------------------------

void TMF::createStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("sbMain"));
    for (int i = 0; i < 6; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        panel->setMinimumWidth(kPanelInitialWidths[i]);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        if (i >= 1 && i <= 3) panel->setAlignment(Qt::AlignCenter);
        // Only the last panel has a stretch factor, so the totals get the width the others leave.
        bar->addWidget(panel, i == 5 ? 1 : 0);
        panels_[static_cast<std::size_t>(i)] = panel;
    }
    panels_[0]->setTextFormat(Qt::RichText);
    // Links are not opened by the label itself; they pass the handler below, which lets only http
    // and https through.
    panels_[0]->setOpenExternalLinks(false);
    connect(panels_[0], &QLabel::linkActivated, this, [this](const QString& link) {
        const QUrl url(link);
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) QDesktopServices::openUrl(url);
    });
    // Four wide letters leave room for a translated key name. The fixed width keeps the bar still
    // when these texts come and go.
    const int wide = panels_[1]->fontMetrics().horizontalAdvance(QStringLiteral("WWWW")) + 8;
    for (int i = 1; i <= 3; ++i) panels_[static_cast<std::size_t>(i)]->setFixedWidth(wide);
}

void TMF::setWebSite(const QString& url) {
    webSite_ = url;
    // The link text is built in retranslate, so running it again shows the new address.
    retranslate();
}

void TMF::updateTotalsPanel() {
    // Blank unless a package is open and editable. Depends on packageFile_, editable_ and the
    // model, so callers change those first.
    const QString totals = (packageOpen() && editable_
                            ? formatCounts(tx("Total: %d Uncompressed: %d Compressed: %d"),
                                           {static_cast<unsigned long long>(entryCount()), totalOriginal(), totalCompressed()})
                            : QString());
    if (panels_[5]->text() != totals) panels_[5]->setText(totals);
}

void TMF::Timer1Timer() {
    // Stopped during the work and started again at the end, so the pause counts from the end of
    // one refresh. A slow connection check cannot make ticks pile up or enter this method twice.
    Timer1->stop();
    // An exception must not pass from a slot into Qt's event loop, so none leaves this method, and
    // the start at the end is always reached. The inner block turns a failed connection check into
    // "offline" and lets the panels refresh all the same.
    try {
        try {
            online_ = isOnline ? isOnline() : systemOnline();
        } catch (...) {
            online_ = false;
        }
        QLocale keyboard = QGuiApplication::inputMethod() ? QGuiApplication::inputMethod()->locale() : QLocale();
        // The POSIX "C" locale is plain English text input.
        const QString language = QLocale::languageToString(keyboard.language() == QLocale::C ? QLocale::English : keyboard.language());
        // Ten times a second: only what changed is set, so the bar is not laid out again for nothing.
        const auto setPanel = [](QLabel* panel, const QString& text) {
            if (panel->text() != text) panel->setText(text);
        };
        // Text and width change together. The two extra letters and 8 pixels are the margin around
        // the language name.
        if (panels_[4]->text() != language) {
            panels_[4]->setText(language);
            panels_[4]->setFixedWidth(panels_[4]->fontMetrics().horizontalAdvance(language + QStringLiteral("WW")) + 8);
        }
        setPanel(panels_[1], insertToggle_ ? tx("INS") : QString());
        setPanel(panels_[2], capsLock_ ? tx("CAP") : QString());
        setPanel(panels_[3], numLock_ ? tx("NUM") : QString());
        updateTotalsPanel();
    } catch (...) {
    }
    Timer1->start();
}

// --- package state, settings, events ---------------------------------------------------------------

void TMF::setPackage(const QString& fileName, bool editable) {
    // An empty name means that no package is open, and the list is emptied. Opening one does not
    // fill the list; the entries come later through RefreshFileList. Both members are set before
    // updateTotalsPanel, which reads them.
    packageFile_ = fileName;
    editable_ = editable;
    if (fileName.isEmpty()) model_->clear();
    updateTotalsPanel();
    scheduleActionUpdate();
}

// Only changes the pointer: nothing is loaded until ApplyMainWindowSettings, and null goes back to
// the memory store. The store must stay alive as long as the window uses it, which includes the
// saving in closeEvent.
void TMF::setSettings(SettingsAccess* settings) { store_ = settings; }

SettingsAccess& TMF::settings() { return store_ ? *store_ : *memoryStore_; }

// Carries settings_ over to the model and the widgets. Setting the check marks runs no commands,
// because the handlers hang on triggered.
void TMF::applyListSettings() {
    model_->setRowColoring(settings_.rowColoring);
    lvArcFiles_->setStyleSheet(settings_.gridLines
                                   ? QStringLiteral("QTreeView::item { border-right: 1px solid #c8c8c8; border-bottom: 1px solid #c8c8c8; }")
                                   : QString());
    model_->setSortState(settings_.sortColumn);
    setViewStyle(settings_.viewStyle);
    tbMain_->setVisible(settings_.toolBarVisible);
    // The tooltip duration is not inherited from the parent widget, so each one gets it
    // separately.
    for (QWidget* widget : std::initializer_list<QWidget*>{this, lvArcFiles_, iconView_, tbMain_, menuBar(), statusBar()})
        widget->setToolTipDuration(settings_.pauseHint);
    action(ActionId::acAutoFixFav)->setChecked(settings_.favoritesAutoFix);
    action(ActionId::acAutoPM)->setChecked(settings_.autoManagePasswords);
    action(ActionId::acGrouped)->setChecked(settings_.groupByType);
    if (groupingAvailable_) setGrouped(settings_.groupByType);
}

void TMF::ApplyMainWindowSettings() {
    WaitCursor wait;
    if (onApplyGeneralSettings) onApplyGeneralSettings();
    // Replaces the whole structure, so changes made in it since the last save are lost.
    settings_ = LoadMainWindowSettings(settings());
    applyListSettings();
}

void TMF::SaveMainWindowSettings() {
    if (onSaveGeneralSettings) onSaveGeneralSettings();
    // The user changes these values on the widgets and the model, not in settings_, so they are
    // collected just before writing.
    settings_.sortColumn = model_->sortState();
    // isHidden() asks whether the toolbar itself was switched off. isVisible() would also be false
    // while the window is not on screen, and the toolbar would be saved as off.
    settings_.toolBarVisible = !tbMain_->isHidden();
    settings_.favoritesAutoFix = action(ActionId::acAutoFixFav)->isChecked();
    settings_.autoManagePasswords = action(ActionId::acAutoPM)->isChecked();
    // The qualifier reaches the free function; unqualified, the name would find this method, which
    // takes no arguments.
    zord::SaveMainWindowSettings(settings_, settings());
}

void TMF::retranslate() {
    // With a package open the title belongs to the code that set it and is left alone.
    if (!packageOpen()) setWindowTitle(QStringLiteral("ZORD: ") + tx("<none>"));
    for (const ActionInfo& info : kActions) {
        QAction* a = action(info.id);
        a->setText(tx(info.caption));
        const QString hint = *info.hint ? tx(info.hint) : QString();
        // Without a hint the tooltip is the caption less its mnemonic mark, so "&Open" shows as
        // "Open". text() returns a copy, and the action keeps its mark.
        a->setToolTip(hint.isEmpty() ? a->text().remove(QLatin1Char('&')) : hint);
        a->setStatusTip(hint);
    }
    mmFile_->setTitle(tx("&File"));
    recentMenu_->setTitle(tx("Recent resources"));
    mmResource_->setTitle(tx("&Resource"));
    mmView_->setTitle(tx("&View"));
    favoritesMenu_->setTitle(tx("F&avorites"));
    mmTools_->setTitle(tx("&Tools"));
    mmHelp_->setTitle(tx("&Help"));
    ppmSelection_->setTitle(tx("Selection"));
    miSelect_->setText(tx("Select..."));
    miUnselect_->setText(tx("Unselect..."));
    miInvert_->setText(tx("Invert Selection"));
    ppmExtraction_->setTitle(tx("Extraction"));
    ppmPackage_->setTitle(tx("Package"));
    tbMain_->setWindowTitle(tx("Toolbar"));
    model_->retranslate();
    // The panel shows rich text, so the address is escaped to keep characters such as a quote or
    // "&" from breaking the link.
    panels_[0]->setText(webSite_.isEmpty() ? tx("ZORD")
                                           : QStringLiteral("<a href=\"%1\">%2</a>").arg(webSite_.toHtmlEscaped(), tx("ZORD on the web")));
    updateTotalsPanel();
}

// Returning true ends the event's delivery, which only the key commands of the two list views do.
// Everything else goes on to the base class. This runs for all events of the application, so the
// work per event must stay small.
bool TMF::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyPress && !key->isAutoRepeat() && watched == QApplication::focusWidget()) {
            if (key->key() == Qt::Key_Insert) insertToggle_ = !insertToggle_;
            if (key->key() == Qt::Key_CapsLock) capsLock_ = !capsLock_;
            if (key->key() == Qt::Key_NumLock) numLock_ = !numLock_;
        }
        scheduleActionUpdate();
        if (watched == lvArcFiles_ || watched == iconView_) {
            // Tells the keypad's plus, minus and asterisk from those of the main block, which stay
            // with the view.
            const bool keypad = key->modifiers() & Qt::KeypadModifier;
            if (type == QEvent::KeyPress) {
                if (keypad && key->key() == Qt::Key_Plus) {
                    listSelectionByKey(true);
                    return true;
                }
                if (keypad && key->key() == Qt::Key_Minus) {
                    listSelectionByKey(false);
                    return true;
                }
                if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                    const std::vector<int> rows = selectedModelRows();
                    // The key is used up even when nothing runs, so the view never gives it a
                    // meaning of its own.
                    if (!rows.empty() && packageOpen() && !(isBusy && isBusy())) {
                        auto* view = static_cast<QAbstractItemView*>(watched);
                        // Only matters when the quick action opens its menu, which then appears
                        // just below the first selected row.
                        const QRect rect = view->visualRect(model_->index(rows.front(), 0));
                        runQuickAction(view->viewport()->mapToGlobal(rect.bottomLeft()));
                    }
                    return true;
                }
                if (keypad && key->key() == Qt::Key_Asterisk) return true;  // handled on release
            } else {
                if (keypad && key->key() == Qt::Key_Asterisk) {
                    invertSelection();
                    return true;
                }
                if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
                    // Should this take in group headers, selectedModelRows and selectedFlags leave
                    // them out again.
                    static_cast<QAbstractItemView*>(watched)->selectAll();
                    return true;
                }
            }
        }
    } else if (type == QEvent::MouseButtonRelease || type == QEvent::FocusIn || type == QEvent::Clipboard) {
        // Each of these can change what the enabling rules look at, the clipboard's files for one.
        scheduleActionUpdate();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMF::closeEvent(QCloseEvent* event) {
    // Every way of closing the window comes through here, the exit command included. While the
    // archive is busy the request is dropped, not put off, so the user has to close again.
    if (isBusy && isBusy()) {
        event->ignore();
        return;
    }
    // No refresh should run any more once the window starts to shut down. Nothing here starts the
    // timer again.
    Timer1->stop();
    if (groupingAvailable_) model_->setGrouped(false);
    SaveMainWindowSettings();
    event->accept();
}

}  // namespace zord
