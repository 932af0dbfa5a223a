/*
 * Builds and runs the editor's main window: actions, menus, toolbar, status bar, and a file list
 * shown by two views over one model and one selection. A command runs through its QAction into a
 * table of handlers, filled partly here and partly by the owner, whose callbacks also supply the
 * busy state and the renaming. User events only schedule an action update, which a zero-delay
 * timer merges into one pass. A second timer refreshes the status bar. Settings are loaded into
 * settings_ during construction and written back when the window closes.
 */
#include "main_window.h"

#include "editor/ui/view_style.h"
#include "editor/addfiles/masks.h"
#include "editor/ui/icons/icons.h"
#include "editor/config/settings_access.h"
#include "editor/addfiles/mask_dialog.h"
#include "editor/mainwindow/file_list_model.h"
#include "editor/shell/file_mime_data.h"
#include "editor/ui/dialogs.h"
#include "editor/ui/messages.h"
#include "editor/ui/translate.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDebug>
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
#include <QLineEdit>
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

// The keyboard's language as the window's language names it: the editor's own languages from the catalog,
// any other in its own name. The POSIX "C" locale is plain English text input.
QString keyboardLanguageName(QLocale::Language language) {
    // txNoop marks the names for the translation catalog without translating them; tx does that
    // when the name is asked for, so the result follows the current language.
    static const std::pair<QLocale::Language, const char*> kNamed[] = {{QLocale::English, txNoop("English")},
                                                                       {QLocale::German, txNoop("German")},
                                                                       {QLocale::Russian, txNoop("Russian")}};
    if (language == QLocale::C) language = QLocale::English;
    for (const auto& [named, text] : kNamed)
        if (named == language) return tx(text);
    // Qt has no native name for some languages; its English name is used then.
    const QString own = QLocale(language).nativeLanguageName();
    return own.isEmpty() ? QLocale::languageToString(language) : own;
}

constexpr int kMainHelpContext = 1010;
constexpr int kPanelInitialWidths[6] = {100, 50, 50, 50, 50, 200};

// Long steps show the wait cursor, which is restored in every case.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so these objects may be nested as long as each is
    // destroyed in its scope.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The list repaints once after a batch of changes.
class BatchUpdate {
public:
    // Painting is switched back on by the destructor, also when an exception leaves the scope. The
    // switch is not counted: the end of an inner object on the same widget would turn painting on
    // while an outer one still wants it off.
    explicit BatchUpdate(QWidget* widget) : widget_(widget) { widget_->setUpdatesEnabled(false); }
    ~BatchUpdate() { widget_->setUpdatesEnabled(true); }
    BatchUpdate(const BatchUpdate&) = delete;
    BatchUpdate& operator=(const BatchUpdate&) = delete;

private:
    QWidget* widget_;
};

QIcon editorIcon(const char* name) {
    return QIcon(QStringLiteral(":/zord/icons/%1.svg").arg(QLatin1String(name)));
}

// What the error being handled carries, for a log line: its own text, or that it carries none. Called inside a
// catch block only.
QString currentExceptionText() {
    // Rethrowing the current exception lets one function sort out its type for several catch
    // blocks. With no exception being handled, a bare throw would end the program.
    try {
        throw;
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("an exception of unknown type");
    }
}

bool systemOnline() {
    // The backend is loaded once, on the first call, and the outcome is kept for the rest of the
    // run.
    static const bool backend = QNetworkInformation::loadDefaultBackend();
    if (backend && QNetworkInformation::instance()) {
        const auto reachability = QNetworkInformation::instance()->reachability();
        // An unknown state is no answer, so the interfaces below decide. A known state is final,
        // and anything less than Online, such as reaching only the local network, counts as
        // offline.
        if (reachability != QNetworkInformation::Reachability::Unknown)
            return reachability == QNetworkInformation::Reachability::Online;
    }
    // The fallback accepts an interface that is up, running and not the loopback. That shows a
    // working connection to some network, not that the Internet can be reached through it.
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
    // With 3 and 2048, "Total: %d Uncompressed: %d" becomes "Total: 3 Uncompressed: 2048". Numbers
    // beyond the last placeholder are dropped, and placeholders without a number stay in the text.
    // A translation must keep the placeholders in the same order, since they are filled from left
    // to right.
    for (unsigned long long number : numbers) {
        const int at = pattern.indexOf(QLatin1String("%d"));
        if (at < 0) break;
        pattern.replace(at, 2, QString::number(number));
    }
    return pattern;
}

}  // namespace

// The order of these steps matters. Menus, corner buttons and toolbar all use the actions, and the
// toolbar borrows the recent menu made by createMenus. Applying the settings and translating touch
// the views, the toolbar and the panels, so both come after everything is built. updateStatusBar
// stops and starts statusTimer_, which must exist before the first call.
MainWindow::MainWindow(SettingsAccess* settings, QWidget* parent)
    : QMainWindow(parent), store_(settings), memoryStore_(std::make_unique<MemorySettings>()) {
    initIcons();
    setObjectName(QStringLiteral("mainWindow"));
    setWindowIcon(editorIcon("package"));
    resize(800, 560);
    setHelpContext(this, kMainHelpContext);

    createActions();
    createFileList();
    createMenus();
    createToolBar();
    createStatusBar();

    idleUpdate_ = new QTimer(this);
    idleUpdate_->setSingleShot(true);
    idleUpdate_->setInterval(0);
    connect(idleUpdate_, &QTimer::timeout, this, &MainWindow::updateActions);
    qApp->installEventFilter(this);

    applyMainWindowSettings();
    action(ActionId::GroupByType)->setEnabled(groupingAvailable_);
    retranslate();

    statusTimer_ = new QTimer(this);
    statusTimer_->setInterval(100);
    connect(statusTimer_, &QTimer::timeout, this, &MainWindow::updateStatusBar);
    updateStatusBar();
    updateActions();
}

MainWindow::~MainWindow() {
    // The filter sits on the application object, which may already be gone when the window is
    // destroyed; qApp is null then.
    if (qApp) qApp->removeEventFilter(this);
}

// --- actions ---------------------------------------------------------------------------------------

void MainWindow::createActions() {
    for (const ActionInfo& info : kActions) {
        // Actions start without a caption; retranslate gives them their texts, at the end of
        // construction and again on a change of language.
        auto* a = new QAction(editorIcon(info.image), QString(), this);
        a->setObjectName(QLatin1String(info.name));
        a->setProperty("category", QLatin1String(info.category));
        if (*info.shortcut) a->setShortcut(QKeySequence(QLatin1String(info.shortcut), QKeySequence::PortableText));
        a->setCheckable(info.checkable);
        a->setShortcutContext(Qt::WindowShortcut);
        const ActionId id = info.id;
        connect(a, &QAction::triggered, this, [this, id] {
            // The handler is looked up at the moment of the trigger, so setActionHandler can
            // replace it without a new connection. An empty slot does nothing.
            if (const auto& handler = handlers_[static_cast<std::size_t>(id)]) handler();
            scheduleActionUpdate();
        });
        actions_[static_cast<std::size_t>(id)] = a;
        // Adding the action to the window itself keeps its shortcut working even when no visible
        // menu or toolbar holds it.
        addAction(a);
    }
    // Commands of this window itself.
    handlers_[static_cast<std::size_t>(ActionId::Exit)] = [this] {
        // A refusal ends here; agreement calls close, and closeEvent can still keep the window
        // open while work is running.
        if (settings_.confirmExit &&
            messages().messageBox(this, tx("Confirm"), tx("Are you sure you want close the ZORD Tool?"),
                                  MessageKind::Confirmation, ButtonYes | ButtonNo) != ResultYes)
            return;
        close();
    };
    // A checkable action flips its mark before it emits triggered, so isChecked already gives the
    // state the user wants.
    handlers_[static_cast<std::size_t>(ActionId::GroupByType)] = [this] {
        setGrouped(action(ActionId::GroupByType)->isChecked());
    };
    handlers_[static_cast<std::size_t>(ActionId::Rename)] = [this] { startRename(); };
    handlers_[static_cast<std::size_t>(ActionId::CopyReportToClipboard)] = [this] {
        const bool namesOnly =
            messages().messageBox(this, tx("Confirm"), tx("Do you want to place filenames only into the clipboard?"),
                                  MessageKind::Confirmation, ButtonYes | ButtonNo) == ResultYes;
        QApplication::clipboard()->setText(reportText(namesOnly));
    };
}

// Replaces whatever was there, the window's own commands included. Passing an empty function
// removes the command, and the next update then disables its action.
void MainWindow::setActionHandler(ActionId id, std::function<void()> handler) {
    handlers_[static_cast<std::size_t>(id)] = std::move(handler);
    scheduleActionUpdate();
}

bool MainWindow::hasActionHandler(ActionId id) const {
    return static_cast<bool>(handlers_[static_cast<std::size_t>(id)]);
}

// Starting the timer only when it is idle turns a burst of events into a single updateActions once
// control returns to the event loop. The null check covers calls made before the constructor has
// created the timer.
void MainWindow::scheduleActionUpdate() {
    if (idleUpdate_ && !idleUpdate_->isActive()) idleUpdate_->start();
}

// Gathers the current state, lets computeEnabling decide, and applies the result to the actions.
// Callers that need the answer at once, such as a menu about to open, call this directly instead
// of scheduling it.
void MainWindow::updateActions() {
    EnablingInput in;
    in.open = packageOpen();
    in.editable = editable_;
    in.packageFileExists = in.open && QFileInfo::exists(packageFile_);
    in.selectedCount = selectedCount();
    // A file list copied from a package is not asked for its files here: that would extract them.
    in.clipboardHasFiles = holdsLocalFiles(QApplication::clipboard()->mimeData());
    in.groupingAvailable = groupingAvailable_;
    // Runs after the window's own values are set, so the owner can add to them or overrule them.
    if (fillEnablingInput) fillEnablingInput(in);
    const ActionEnabling enabling = computeEnabling(in);
    for (std::size_t i = 0; i < kActionCount; ++i) {
        // An action also needs a handler, however favourable the state. The index i is used for
        // the decision, the handler, the action and the kActions row alike, so that table must
        // stay in ActionId order.
        bool on = enabling[i] && static_cast<bool>(handlers_[i]);
        // Rename has a handler from the start, but it can do nothing without the owner's
        // renameEntry callback.
        if (kActions[i].id == ActionId::Rename) on = on && static_cast<bool>(renameEntry);
        if (kActions[i].id == ActionId::GroupByType) continue;  // enabled once, at creation
        actions_[i]->setEnabled(on);
    }
    // The mark follows the model, which may have been regrouped by something other than this
    // action.
    action(ActionId::GroupByType)->setChecked(model_->grouped());
    QLabel* link = panels_[0];
    link->setEnabled(online_ && !webSite_.isEmpty());
    // The hint goes with the state the link is in: a link without an address is disabled like an offline one.
    link->setToolTip(link->isEnabled() ? tx("Visit the ZORD web site for updates and news")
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

// The report view comes first because the icon view takes over its selection model and palette.
void MainWindow::createFileList() {
    model_ = new FileListModel(this);
    listStack_ = new QStackedWidget(this);
    createReportView();
    iconView_ = new QListView(listStack_);
    iconView_->setObjectName(QStringLiteral("fileIcons"));
    iconView_->setModel(model_);
    // With one selection model, a selection survives the switch between the two styles, and the
    // rest of the window can ask fileView_ alone. Qt requires both views to show the same model
    // for this, so setModel must come before it.
    iconView_->setSelectionModel(fileView_->selectionModel());
    iconView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    iconView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    iconView_->setContextMenuPolicy(Qt::CustomContextMenu);
    iconView_->setUniformItemSizes(true);
    iconView_->setPalette(fileView_->palette());
    listStack_->addWidget(fileView_);
    listStack_->addWidget(iconView_);
    setCentralWidget(listStack_);

    connectFileList();
}

// The report view: one row per entry, the columns at their widths, the list's colours.
void MainWindow::createReportView() {
    fileView_ = new QTreeView(listStack_);
    fileView_->setObjectName(QStringLiteral("fileList"));
    fileView_->setModel(model_);
    fileView_->setRootIsDecorated(false);
    // All rows are equally high, so the tree can measure one row instead of every one in a large
    // package.
    fileView_->setUniformRowHeights(true);
    fileView_->setItemsExpandable(false);
    fileView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No click or key starts an edit by itself; startRename opens the editor explicitly.
    fileView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fileView_->setItemDelegate(new RenameDelegate(fileView_));
    fileView_->setContextMenuPolicy(Qt::CustomContextMenu);
    fileView_->setAllColumnsShowFocus(true);
    // The tree's own sorting stays off. A click on the header reaches sortByColumn, which sorts
    // the core list, so both views and the group headers follow.
    fileView_->setSortingEnabled(false);
    fileView_->header()->setSectionsClickable(true);
    fileView_->header()->setStretchLastSection(false);
    // The given widths; the time and ratio columns grow to show their usual texts whole in this font.
    const QFontMetrics metrics(fileView_->font());
    // The sample has a two-digit day, month and hour, and it is put together in the same way as
    // the model's time texts. If that format changes, this sample must change with it.
    const QString sampleTime = QLocale().toString(QDate(2006, 12, 28), QLocale::ShortFormat) + QStringLiteral("  ") +
                               entryTimeText(QTime(23, 59));
    for (int c = 0; c < kFileListColumns; ++c) {
        int width = kFileListColumnInfo[c].width;
        if (c == ColModified) width = std::max(width, metrics.horizontalAdvance(sampleTime) + 16);
        if (c == ColRatio) width = std::max(width, metrics.horizontalAdvance(QStringLiteral("100%")) + 16);
        fileView_->setColumnWidth(c, width);
    }
    giveFreeWidthTo(fileView_, ColName);
    // The Type column grows to the longest type name the list shows, in the language in force. Names are
    // found while rows are drawn, so the column is widened after the drawing.
    connect(model_, &FileListModel::typeNameAdded, this, &MainWindow::fitTypeColumn, Qt::QueuedConnection);
    QPalette palette = fileView_->palette();
    palette.setColor(QPalette::Base, QColor(0xF2, 0xF0, 0xF5));  // the list's light grey
    // Without this the selected rows would change colour whenever the focus moves to another
    // widget or window.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    fileView_->setPalette(palette);
    connect(fileView_->header(), &QHeaderView::sectionClicked, this, [this](int column) { sortByColumn(column); });
}

// Widens the column for one newly met type name and never narrows it. A name 150 pixels wide asks
// for 166 with the margin, while a very long one stops at 320. The model announces each name once
// per language, so this runs seldom.
void MainWindow::fitTypeColumn(const QString& typeName) {
    constexpr int kWidestType = 320;
    const int wanted = std::min(kWidestType, fileView_->fontMetrics().horizontalAdvance(typeName) + 16);
    if (wanted > fileView_->columnWidth(ColType)) fileView_->setColumnWidth(ColType, wanted);
}

void MainWindow::connectFileList() {
    // The names are copied into the delayed call, because the references passed in are gone by the
    // time it runs.
    model_->onRenameEdited = [this](const QString& oldName, const QString& typed) {
        // After the editor has closed, so that questions and the list's rebuild run outside the edit.
        QTimer::singleShot(0, this, [this, oldName, typed] { finishRename(oldName, typed); });
    };
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(fileView_), static_cast<QAbstractItemView*>(iconView_)}) {
        view->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, [this] {
            // isBusy is an optional callback; without one the window counts as idle. No quick
            // action starts while work is running.
            if (packageOpen() && !(isBusy && isBusy())) runQuickAction(QCursor::pos());
        });
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
            // Updated at once and not scheduled, since the menu opens now and must show the right
            // commands enabled.
            updateActions();
            fileListMenu_->popup(view->viewport()->mapToGlobal(pos));
        });
    }
    connect(fileView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::scheduleActionUpdate);
    // Group headers span the whole row.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // A reset makes the tree forget its spanned rows, so they are set again after each one.
        // The view was connected to the model earlier and has finished its own reset by the time
        // this runs.
        if (!model_->grouped()) return;
        for (int row = 0; row < model_->rowCount(); ++row)
            if (model_->isHeader(row)) fileView_->setFirstColumnSpanned(row, QModelIndex(), true);
    });
}

// Fills the model first, because the totals and the grouping are taken from the new entries.
// setGrouped does nothing when the grouping is unchanged, and the final resort applies the stored
// sort state, which may have come from the settings without any rows to sort. The indicator is set
// last, from the resulting state.
void MainWindow::refreshFileList(std::shared_ptr<const std::vector<ArchiveEntry>> entries) {
    WaitCursor wait;
    BatchUpdate batch(listStack_);
    model_->fill(std::move(entries), groupingAvailable_);
    model_->setGrouped(groupingAvailable_ && action(ActionId::GroupByType)->isChecked());
    updateTotalsPanel();
    scheduleActionUpdate();
    model_->resort();
    showSortIndicator();
}

void MainWindow::refreshFileList(const std::vector<ArchiveEntry>& entries) {
    // Copies the entries into a shared vector, so the caller's vector may change or go away
    // afterwards.
    refreshFileList(std::make_shared<const std::vector<ArchiveEntry>>(entries));
}

void MainWindow::sortByColumn(int column) {
    WaitCursor wait;
    BatchUpdate batch(listStack_);
    model_->sortByColumn(column);
    showSortIndicator();
}

// The header shows the order in force: after a click, and after every refill (a sort state kept from the last
// run included).
void MainWindow::showSortIndicator() {
    // The sort state is a column number counted from one, with the sign giving the direction: 3 is
    // column 2 ascending and -1 is column 0 descending.
    const int state = model_->sortState();
    fileView_->header()->setSortIndicatorShown(true);
    fileView_->header()->setSortIndicator(std::abs(state) - 1, state > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

int MainWindow::sortState() const {
    return model_->sortState();
}

int MainWindow::entryCount() const {
    return static_cast<int>(model_->list().rows().size());
}

QItemSelectionModel* MainWindow::selection() const {
    return fileView_->selectionModel();
}

// Returns model rows in screen order, without headers. The selection model may hold several ranges
// that cover the same row, so the rows are sorted and repeated ones removed before anyone counts
// or uses them.
std::vector<int> MainWindow::selectedModelRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selection()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (!model_->isHeader(row)) rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int MainWindow::selectedCount() const {
    return static_cast<int>(selectedModelRows().size());
}

QStringList MainWindow::selectedNames() const {
    QStringList names;
    for (int row : selectedModelRows()) names << model_->entryName(row);
    return names;
}

QStringList MainWindow::entryNames() const {
    QStringList names;
    for (int row = 0; row < model_->rowCount(); ++row)
        if (!model_->isHeader(row)) names << model_->entryName(row);
    return names;
}

// Builds tab-separated lines ending in CR LF, for the selected entries or, when nothing is
// selected, for the whole list. Names only means one name per line and no heading.
QString MainWindow::reportText(bool namesOnly) const {
    QString text;
    if (!namesOnly) {
        // Each caption is followed by a tab, the last one too. That leaves an empty heading above
        // the comment, which every row below adds as one field more than the columns.
        for (int c = 0; c < kFileListColumns; ++c)
            text += model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() + QLatin1Char('\t');
        text += QLatin1String("\r\n");
    }
    std::vector<int> rows = selectedModelRows();
    if (rows.empty())
        for (int row = 0; row < model_->rowCount(); ++row)
            if (!model_->isHeader(row)) rows.push_back(row);
    for (int modelRow : rows) {
        // rows holds model rows, and headers shift those against the core list, so entryRow must
        // translate them before the core list is indexed.
        const FileRow& row = model_->list().rows()[model_->entryRow(modelRow)];
        text += QString::fromStdString(row.entry->name);
        if (!namesOnly) {
            for (int c = 1; c < kFileListColumns; ++c)
                text += QLatin1Char('\t') + QString::fromStdString(model_->list().text(row, c));
            text += QLatin1Char('\t') + QString::fromStdString(row.entry->comment);
        }
        text += QLatin1String("\r\n");
    }
    return text;
}

// Gives one flag per model row, the form that setSelectedFlags takes back. Headers keep the value
// 0. The flags fit only the present order of rows and are useless after a model reset.
std::vector<char> MainWindow::selectedFlags() const {
    std::vector<char> flags(static_cast<std::size_t>(model_->rowCount()), 0);
    for (const QItemSelectionRange& range : selection()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (!model_->isHeader(row)) flags[static_cast<std::size_t>(row)] = 1;
    return flags;
}

void MainWindow::setSelectedFlags(const std::vector<char>& flags) {
    // Large selections are built as runs of whole rows and set in one step; merging them into the
    // selection model range by range (or toggling them) would take time that grows with the square.
    QItemSelection runs;
    int runStart = -1;
    const int count = static_cast<int>(flags.size());
    // Runs one step past the end, where on is false, so that a run reaching the last row is closed
    // as well. The flags 0, 1, 1, 0, 1 give the runs 1 to 2 and 4 to 4.
    for (int row = 0; row <= count; ++row) {
        // A header ends the current run even if its flag is set, so no run covers one. This lets
        // callers such as invertSelection flip flags without looking for headers.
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
        // With its signals blocked, the selection model tells nobody of the change. The repaints
        // and the action update below stand in for what selectionChanged would have started;
        // without them the views and the commands would show the old selection.
        selection()->clearSelection();
        if (!runs.isEmpty()) selection()->select(runs, QItemSelectionModel::Select);
    }
    fileView_->viewport()->update();
    iconView_->viewport()->update();
    scheduleActionUpdate();
}

// Selecting replaces the current selection with the matches, so the flags start at zero.
// Unselecting starts from the current selection and clears only the matches. With a and b
// selected, unselecting a mask that matches b and c leaves a.
void MainWindow::selectByMask(const QString& maskList, bool select) {
    WaitCursor wait;
    BatchUpdate batch(listStack_);
    const MaskList masks(maskList.toStdString());
    std::vector<char> flags =
        select ? std::vector<char>(static_cast<std::size_t>(model_->rowCount()), 0) : selectedFlags();
    for (int row = 0; row < model_->rowCount(); ++row) {
        const int entry = model_->entryRow(row);
        if (entry < 0) continue;
        const bool match = masks.matches(model_->list().rows()[entry].entry->name);
        if (select)
            flags[static_cast<std::size_t>(row)] = match;
        else if (match)
            flags[static_cast<std::size_t>(row)] = 0;
    }
    setSelectedFlags(flags);
}

void MainWindow::invertSelection() {
    WaitCursor wait;
    BatchUpdate batch(listStack_);
    std::vector<char> flags = selectedFlags();
    // This sets the flags of group headers too; setSelectedFlags leaves those rows out.
    for (char& flag : flags) flag = !flag;
    setSelectedFlags(flags);
}

void MainWindow::listSelectionByKey(bool select) {
    QString masks;
    // The masks are used only when the dialog returns 1; any other result leaves the selection
    // alone.
    if (showMaskDialog(this, settings(), masks) == 1) selectByMask(masks, select);
}

// Records the style in settings_, so that it is saved on closing, and tells the model, which
// colours alternate rows in the report style only. The icon view is set up before it is brought to
// the front.
void MainWindow::setViewStyle(ViewStyle style) {
    settings_.viewStyle = style;
    const bool report = style == ViewStyle::Report;
    model_->setReportStyle(report);
    if (report) {
        listStack_->setCurrentWidget(fileView_);
    } else {
        // Arrangement 1 ("Left") puts the icons in columns.
        applyViewStyle(iconView_, style, {settings_.arrangement == 1, settings_.autoArrange, settings_.wrapText});
        listStack_->setCurrentWidget(iconView_);
    }
}

// The request is cut down to what is available, and the action's mark is then set to the outcome,
// so that a refused request does not leave it checked.
void MainWindow::setGrouped(bool grouped) {
    grouped = grouped && groupingAvailable_;
    WaitCursor wait;
    BatchUpdate batch(listStack_);
    model_->setGrouped(grouped);
    action(ActionId::GroupByType)->setChecked(grouped);
}

std::uint64_t MainWindow::totalOriginal() const {
    return model_->list().totalOriginal();
}
std::uint64_t MainWindow::totalCompressed() const {
    return model_->list().totalCompressed();
}

// --- rename ----------------------------------------------------------------------------------------

void MainWindow::startRename() {
    if (!packageOpen() || !editable_) return;
    const std::vector<int> rows = selectedModelRows();
    if (rows.empty()) return;
    // The row with the focus is renamed if it belongs to the selection; otherwise the first
    // selected row is.
    int row = selection()->currentIndex().row();
    if (std::find(rows.begin(), rows.end(), row) == rows.end()) row = rows.front();
    // Must come before edit: the model marks a name as editable only while renaming is on, and Qt
    // refuses to open an editor on any other item.
    model_->setRenaming(true);
    // The editor has to open in the view on screen, since the other one is hidden in the stack.
    QAbstractItemView* view = listStack_->currentWidget() == fileView_ ? static_cast<QAbstractItemView*>(fileView_)
                                                                       : static_cast<QAbstractItemView*>(iconView_);
    const QModelIndex index = model_->index(row, 0);
    view->setCurrentIndex(index);
    view->edit(index);
}

// Runs from the event loop after the editor has closed. checkRename judges the typed name first,
// then the user may be asked, and only then is the owner's callback called. Each of these steps
// can end the rename with nothing changed.
void MainWindow::finishRename(const QString& oldName, const QString& typed) {
    model_->setRenaming(false);
    const std::string oldText = oldName.toStdString();
    const std::string typedText = typed.toStdString();
    const RenameVerdict verdict = checkRename(oldText, typedText);
    if (verdict == RenameVerdict::NotPortable)
        showError(this, tx("The name %1 cannot be given to an entry: the game engine cannot extract a file of that "
                           "name on every system (a device name such as CON or AUX, or a name ending in a dot).")
                            .arg(typed.trimmed()));
    // A name that is not portable has been explained to the user above; the other refusals end
    // without a message.
    if (verdict != RenameVerdict::Proceed) return;
    if (settings_.confirmRename &&
        messages().messageBox(this, tx("Confirm"), tx("Change Filename: %1 to: %2?").arg(oldName, typed),
                              MessageKind::Confirmation, ButtonYes | ButtonNo) != ResultYes)
        return;
    if (!renameEntry) return;
    {
        // The block limits the wait cursor to the renaming itself.
        WaitCursor wait;
        renameEntry(oldText, typedText);
    }
    // The list may have been rebuilt during the rename, so the entry is looked up again by its new
    // name. If no entry has that name, the selection stays as it is.
    selectEntry(typed);
}

// Makes the named entry the only selected one and scrolls the report view to it. An unknown name
// returns false before the old selection is cleared.
bool MainWindow::selectEntry(const QString& name) {
    const int row = model_->findEntry(name);
    if (row < 0) return false;
    selection()->clearSelection();
    const QModelIndex index = model_->index(row, 0);
    selection()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    fileView_->scrollTo(index);
    scheduleActionUpdate();
    return true;
}

// --- quick action ----------------------------------------------------------------------------------

void MainWindow::runQuickAction(const QPoint& globalPos) {
    // Triggering a disabled action does nothing, so the enabled states must be current before one
    // is triggered here. Double click and Enter both rely on this check instead of testing each
    // command themselves.
    updateActions();
    switch (settings_.quickAction) {
        case QuickAction::Extract:
            action(ActionId::Extract)->trigger();
            break;
        case QuickAction::ExtractTo:
            action(ActionId::ExtractTo)->trigger();
            break;
        case QuickAction::ExtractAndOpen:
            action(ActionId::ExtractAndOpen)->trigger();
            break;
        case QuickAction::Test:
            action(ActionId::TestPackage)->trigger();
            break;
        case QuickAction::Ask:
            quickActionMenu_->popup(globalPos);
            break;
    }
}

// --- menus and toolbar -----------------------------------------------------------------------------

void MainWindow::addMenuActions(QMenu* menu, std::initializer_list<ActionId> ids) {
    for (ActionId id : ids) menu->addAction(action(id));
}

QMenu* MainWindow::addBarMenu(const char* objectName) {
    // The title stays empty until retranslate sets it; a new menu must be added to the list there
    // as well.
    QMenu* menu = menuBar()->addMenu(QString());
    menu->setObjectName(QString::fromLatin1(objectName));
    return menu;
}

void MainWindow::createMenus() {
    menuBar()->setObjectName(QStringLiteral("mainMenu"));
    createFileMenu();
    createPackageMenus();
    createToolsAndHelpMenus();
    for (ActionId id : {ActionId::OpenPackage, ActionId::ExtractTo, ActionId::AddFavorite, ActionId::RetrievePassword,
                        ActionId::HelpContents}) {
        // The font belongs to the action, so these commands appear bold in every menu that shows
        // them.
        QFont font = action(id)->font();
        font.setBold(true);
        action(id)->setFont(font);
    }
    createFileListMenu();
    quickActionMenu_ = new QMenu(this);
    quickActionMenu_->setObjectName(QStringLiteral("quickActionMenu"));
    addMenuActions(quickActionMenu_,
                   {ActionId::Extract, ActionId::ExtractTo, ActionId::ExtractAndOpen, ActionId::TestPackage});
    languageMenu_ = new QMenu(this);
    languageMenu_->setObjectName(QStringLiteral("languageMenu"));
    connect(languageMenu_, &QMenu::aboutToShow, this, [this] {
        // The menu is emptied and filled again each time it opens, so it shows what the host
        // offers at that moment. Without a host it stays empty.
        languageMenu_->clear();
        if (host_) host_->fillLanguageMenu(languageMenu_);
    });
    createCornerButtons();
}

// File, with the recent packages below the commands that open one.
void MainWindow::createFileMenu() {
    fileMenu_ = addBarMenu("fileMenu");
    addMenuActions(fileMenu_, {ActionId::NewPackage, ActionId::OpenPackage});
    recentMenu_ = fileMenu_->addMenu(editorIcon("recent"), QString());
    recentMenu_->setObjectName(QStringLiteral("recentMenu"));
    recentMenu_->addAction(action(ActionId::ClearRecentList));
    // The separator is kept in a member because it marks the place in the menu where the fixed
    // command ends.
    recentSeparator_ = recentMenu_->addSeparator();
    recentSeparator_->setEnabled(false);
    addMenuActions(fileMenu_, {ActionId::ClosePackage, ActionId::SetDefaultPassword, ActionId::TestPackage,
                               ActionId::RepairPackage, ActionId::Properties});
    fileMenu_->addSeparator();
    fileMenu_->addAction(action(ActionId::MoveToTrash));
    fileMenu_->addSeparator();
    fileMenu_->addAction(action(ActionId::Options));
    fileMenu_->addSeparator();
    fileMenu_->addAction(action(ActionId::Exit));
}

// Package, View and Favorites (the favorites themselves are listed below its separator).
void MainWindow::createPackageMenus() {
    // Despite its object name, this menu is held in resourceMenu_; packageMenu_ is the submenu of
    // the file list's popup menu.
    resourceMenu_ = addBarMenu("packageMenu");
    addMenuActions(resourceMenu_, {ActionId::AddFiles, ActionId::InsertFromClipboard});
    resourceMenu_->addSeparator();
    addMenuActions(resourceMenu_, {ActionId::Extract, ActionId::ExtractTo, ActionId::ExtractAndOpen,
                                   ActionId::CopyToClipboard, ActionId::CopyReportToClipboard});
    resourceMenu_->addSeparator();
    addMenuActions(resourceMenu_, {ActionId::Rename, ActionId::Delete});

    viewMenu_ = addBarMenu("viewMenu");
    viewMenu_->addAction(action(ActionId::GroupByType));

    favoritesMenu_ = addBarMenu("favoritesMenu");
    addMenuActions(favoritesMenu_, {ActionId::AddFavorite, ActionId::FixFavorites, ActionId::OrganizeFavorites});
    favoritesSeparator_ = favoritesMenu_->addSeparator();
    favoritesSeparator_->setEnabled(false);
}

void MainWindow::createToolsAndHelpMenus() {
    toolsMenu_ = addBarMenu("toolsMenu");
    addMenuActions(toolsMenu_, {ActionId::StorePassword, ActionId::RetrievePassword, ActionId::DeletePassword});
    toolsMenu_->addSeparator();
    addMenuActions(toolsMenu_, {ActionId::AutomatePasswords, ActionId::PasswordManager, ActionId::GeneratePassword});

    helpMenu_ = addBarMenu("helpMenu");
    addMenuActions(helpMenu_,
                   {ActionId::HelpContents, ActionId::HelpTutorial, ActionId::HelpFaq, ActionId::HelpSearch});
    helpMenu_->addSeparator();
    helpMenu_->addAction(action(ActionId::News));
    helpMenu_->addSeparator();
    helpMenu_->addAction(action(ActionId::About));
}

// The file list's popup menu. Its selection items act as the keypad's +, - and * do on the list.
void MainWindow::createFileListMenu() {
    fileListMenu_ = new QMenu(this);
    fileListMenu_->setObjectName(QStringLiteral("fileListMenu"));
    selectionMenu_ = fileListMenu_->addMenu(editorIcon("select"), QString());
    selectByMaskItem_ = selectionMenu_->addAction(QString());
    unselectByMaskItem_ = selectionMenu_->addAction(QString());
    invertSelectionItem_ = selectionMenu_->addAction(QString());
    // Sends a made-up keypad key to the visible view, so menu and keyboard share one path through
    // eventFilter. Plus and minus go as a press and the asterisk as a release, because those are
    // the events that listKeyPressed and listKeyReleased act on. sendEvent delivers at once, so
    // the event may live on the stack.
    const auto sendKey = [this](QEvent::Type type, int key) {
        QAbstractItemView* view = listStack_->currentWidget() == fileView_ ? static_cast<QAbstractItemView*>(fileView_)
                                                                           : static_cast<QAbstractItemView*>(iconView_);
        QKeyEvent event(type, key, Qt::KeypadModifier);
        QApplication::sendEvent(view, &event);
    };
    connect(selectByMaskItem_, &QAction::triggered, this, [sendKey] { sendKey(QEvent::KeyPress, Qt::Key_Plus); });
    connect(unselectByMaskItem_, &QAction::triggered, this, [sendKey] { sendKey(QEvent::KeyPress, Qt::Key_Minus); });
    connect(invertSelectionItem_, &QAction::triggered, this,
            [sendKey] { sendKey(QEvent::KeyRelease, Qt::Key_Asterisk); });
    fileListMenu_->addSeparator();
    fileListMenu_->addAction(action(ActionId::AddFiles));
    extractionMenu_ = fileListMenu_->addMenu(editorIcon("extract"), QString());
    addMenuActions(extractionMenu_, {ActionId::Extract, ActionId::ExtractTo, ActionId::ExtractAndOpen});
    fileListMenu_->addSeparator();
    addMenuActions(fileListMenu_, {ActionId::Rename, ActionId::Delete});
    fileListMenu_->addSeparator();
    packageMenu_ = fileListMenu_->addMenu(editorIcon("package"), QString());
    addMenuActions(packageMenu_, {ActionId::NewPackage, ActionId::OpenPackage, ActionId::TestPackage,
                                  ActionId::RepairPackage, ActionId::Properties, ActionId::SetDefaultPassword});
    packageMenu_->addSeparator();
    packageMenu_->addAction(action(ActionId::MoveToTrash));
}

// The title bar's buttons, at the right end of the menu bar: options, language, hue.
void MainWindow::createCornerButtons() {
    auto* corner = new QWidget(menuBar());
    auto* optionsButton = new QToolButton(corner);
    optionsButton->setObjectName(QStringLiteral("optionsButton"));
    optionsButton->setDefaultAction(action(ActionId::Options));
    auto* languageButton = new QToolButton(corner);
    languageButton->setObjectName(QStringLiteral("languageButton"));
    languageButton->setIcon(editorIcon("language"));
    // Opening the menu makes it emit aboutToShow, which fills it first.
    connect(languageButton, &QToolButton::clicked, this, [this] { languageMenu_->popup(QCursor::pos()); });
    auto* hueButton = new QToolButton(corner);
    hueButton->setObjectName(QStringLiteral("hueButton"));
    hueButton->setIcon(editorIcon("hue"));
    connect(hueButton, &QToolButton::clicked, this, &MainWindow::cycleHue);
    auto* cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 0, 2, 0);
    cornerLayout->setSpacing(1);
    for (QToolButton* button : {optionsButton, languageButton, hueButton}) {
        button->setAutoRaise(true);
        button->setIconSize(QSize(16, 16));
        cornerLayout->addWidget(button);
    }
    menuBar()->setCornerWidget(corner, Qt::TopRightCorner);
}

void MainWindow::cycleHue() {
    // The window only keeps the offset and passes it on; applying the hue is left to the host.
    hueOffset_ = nextHueOffset(hueOffset_);
    if (host_) host_->hueChanged(hueOffset_);
}

void MainWindow::createToolBar() {
    mainToolBar_ = addToolBar(QString());
    mainToolBar_->setObjectName(QStringLiteral("mainToolBar"));
    mainToolBar_->setMovable(false);
    mainToolBar_->setIconSize(QSize(16, 16));
    const auto add = [this](ActionId id) { mainToolBar_->addAction(action(id)); };
    add(ActionId::NewPackage);
    add(ActionId::OpenPackage);
    // The toolbar creates the button when the action is added, so it can be found only after that.
    // It shares the File menu's recent list as its drop-down, so both places show the same
    // entries.
    if (auto* open = qobject_cast<QToolButton*>(mainToolBar_->widgetForAction(action(ActionId::OpenPackage)))) {
        open->setMenu(recentMenu_);
        open->setPopupMode(QToolButton::MenuButtonPopup);
    }
    add(ActionId::ClosePackage);
    add(ActionId::Properties);
    mainToolBar_->addSeparator();
    add(ActionId::MoveToTrash);
    mainToolBar_->addSeparator();
    add(ActionId::AddFiles);
    add(ActionId::Extract);
    mainToolBar_->addSeparator();
    add(ActionId::Rename);
    mainToolBar_->addSeparator();
    add(ActionId::Delete);
    mainToolBar_->addSeparator();
    add(ActionId::AddFavorite);
    mainToolBar_->addSeparator();
    add(ActionId::PasswordManager);
    add(ActionId::GeneratePassword);
    mainToolBar_->addSeparator();
    add(ActionId::HelpContents);
    add(ActionId::News);
    // Separators are actions too, but their widgets are not tool buttons and the cast skips them.
    // The button with a drop-down gets 12 pixels more for its arrow, making it 35 by 22.
    for (QAction* act : mainToolBar_->actions())
        if (auto* button = qobject_cast<QToolButton*>(mainToolBar_->widgetForAction(act)))
            button->setFixedSize(button->popupMode() == QToolButton::MenuButtonPopup ? QSize(23 + 12, 22)
                                                                                     : QSize(23, 22));
}

// --- status bar ------------------------------------------------------------------------------------

void MainWindow::createStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    for (int i = 0; i < 6; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        panel->setMinimumWidth(kPanelInitialWidths[i]);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        if (i >= 1 && i <= 3) panel->setAlignment(Qt::AlignCenter);
        // Only the last panel stretches; it shows the totals and takes the width the others leave.
        bar->addWidget(panel, i == 5 ? 1 : 0);
        panels_[static_cast<std::size_t>(i)] = panel;
    }
    panels_[0]->setTextFormat(Qt::RichText);
    // The label must not open links itself, so that the handler below sees each one. It passes on
    // http and https addresses and ignores other schemes.
    panels_[0]->setOpenExternalLinks(false);
    connect(panels_[0], &QLabel::linkActivated, this, [this](const QString& link) {
        const QUrl url(link);
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(url);
    });
    // The three key panels get one fixed width, so the bar does not shift when their texts come
    // and go.
    const int wide = panels_[1]->fontMetrics().horizontalAdvance(QStringLiteral("WWWW")) + 8;
    for (int i = 1; i <= 3; ++i) panels_[static_cast<std::size_t>(i)]->setFixedWidth(wide);
}

void MainWindow::setWebSite(const QString& url) {
    // Stored first, because retranslate builds the link's text from webSite_.
    webSite_ = url;
    retranslate();
}

void MainWindow::updateTotalsPanel() {
    const QString totals =
        (packageOpen() && editable_
             ? formatCounts(tx("Total: %d Uncompressed: %d Compressed: %d"),
                            {static_cast<unsigned long long>(entryCount()), totalOriginal(), totalCompressed()})
             : QString());
    if (panels_[5]->text() != totals) panels_[5]->setText(totals);
}

void MainWindow::updateStatusBar() {
    // The timer rests during the refresh and is started again at the end. A slow probe therefore
    // cannot make refreshes pile up, and the next one comes 100 ms after this one has finished.
    // Both layers of catch serve this: an exception that got past them would leave the timer
    // stopped.
    statusTimer_->stop();
    try {
        try {
            // The owner's isOnline replaces the system check when it is set. The answer is only
            // stored here; updateActions enables or disables the link from it.
            online_ = isOnline ? isOnline() : systemOnline();
            onlineProbeFailing_ = false;
        } catch (...) {
            online_ = false;
            // Ten times a second: logged when the probe starts failing, not at every refresh.
            if (!onlineProbeFailing_)
                qWarning().noquote() << "The connection state could not be read; shown as offline:"
                                     << currentExceptionText();
            onlineProbeFailing_ = true;
        }
        const QLocale keyboard = QGuiApplication::inputMethod() ? QGuiApplication::inputMethod()->locale() : QLocale();
        const QString language = keyboardLanguageName(keyboard.language());
        // Ten times a second: only what changed is set, so the bar is not laid out again for nothing.
        const auto setPanel = [](QLabel* panel, const QString& text) {
            if (panel->text() != text) panel->setText(text);
        };
        if (panels_[4]->text() != language) {
            // The panel is sized for the name plus two wide letters, so it grows and shrinks with
            // the language shown.
            panels_[4]->setText(language);
            panels_[4]->setFixedWidth(panels_[4]->fontMetrics().horizontalAdvance(language + QStringLiteral("WW")) + 8);
        }
        setPanel(panels_[1], insertToggle_ ? tx("INS") : QString());
        setPanel(panels_[2], capsLock_ ? tx("CAP") : QString());
        setPanel(panels_[3], numLock_ ? tx("NUM") : QString());
        updateTotalsPanel();
        statusRefreshFailing_ = false;
    } catch (...) {
        // The bar keeps what it showed and the next refresh tries again; logged once until one succeeds.
        if (!statusRefreshFailing_)
            qWarning().noquote() << "The status bar could not be refreshed:" << currentExceptionText();
        statusRefreshFailing_ = true;
    }
    statusTimer_->start();
}

// --- package state, settings, events ---------------------------------------------------------------

void MainWindow::setPackage(const QString& fileName, bool editable) {
    // Compared before the name is overwritten. The signal goes out last, so its receivers already
    // find the new name and state in the window.
    const bool changed = fileName != packageFile_;
    packageFile_ = fileName;
    editable_ = editable;
    // An empty name means that no package is open, and the list is emptied with it. For a real
    // name the entries are not touched here; refreshFileList supplies them.
    if (fileName.isEmpty()) model_->clear();
    updateTotalsPanel();
    scheduleActionUpdate();
    if (changed) emit packageChanged(fileName);
}

void MainWindow::setSettings(SettingsAccess* settings) {
    // Only swaps the store. The values in force stay until applyMainWindowSettings reads them
    // again.
    store_ = settings;
}

SettingsAccess& MainWindow::settings() {
    // Without a store the window works on settings kept in memory, so callers never have to test
    // for null.
    return store_ ? *store_ : *memoryStore_;
}

// Puts the loaded values into the widgets, so all of them must exist. The sort state is only
// recorded here; the order of the rows changes with the next refill or sort.
void MainWindow::applyListSettings() {
    model_->setRowColoring(settings_.rowColoring);
    showGridLines(fileView_, settings_.gridLines);
    model_->setSortState(settings_.sortColumn);
    setViewStyle(settings_.viewStyle);
    mainToolBar_->setVisible(settings_.toolBarVisible);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{this, fileView_, iconView_, mainToolBar_, menuBar(), statusBar()})
        widget->setToolTipDuration(settings_.pauseHint);
    // setChecked does not emit triggered, so restoring these marks does not run the commands
    // behind them.
    action(ActionId::FixFavorites)->setChecked(settings_.favoritesAutoFix);
    action(ActionId::AutomatePasswords)->setChecked(settings_.autoManagePasswords);
    action(ActionId::GroupByType)->setChecked(settings_.groupByType);
    // Where grouping is not available, only the action's mark above takes the stored value and the
    // model stays ungrouped.
    if (groupingAvailable_) setGrouped(settings_.groupByType);
}

void MainWindow::applyMainWindowSettings() {
    WaitCursor wait;
    settings_ = loadMainWindowSettings(settings());
    applyListSettings();
}

void MainWindow::saveMainWindowSettings() {
    // These values can change in the widgets without passing through settings_, so they are
    // collected here before saving.
    settings_.sortColumn = model_->sortState();
    // isHidden tells whether the toolbar itself was switched off. isVisible would also be false
    // whenever the window around it is not on screen, and the toolbar would then be saved as
    // hidden.
    settings_.toolBarVisible = !mainToolBar_->isHidden();
    settings_.favoritesAutoFix = action(ActionId::FixFavorites)->isChecked();
    settings_.autoManagePasswords = action(ActionId::AutomatePasswords)->isChecked();
    // The qualifier is needed: inside the class the plain name finds this method and not the free
    // function.
    zord::saveMainWindowSettings(settings_, settings());
}

void MainWindow::retranslate() {
    // The title is set only while no package is open; the title of an open one is left alone.
    if (!packageOpen()) setWindowTitle(QStringLiteral("ZORD: ") + tx("<none>"));
    for (const ActionInfo& info : kActions) {
        QAction* a = action(info.id);
        a->setText(tx(info.caption));
        const QString hint = *info.hint ? tx(info.hint) : QString();
        // An action without a hint shows its caption as the tooltip, without the ampersand that
        // marks the access key: "&Open" is shown as "Open".
        a->setToolTip(hint.isEmpty() ? a->text().remove(QLatin1Char('&')) : hint);
        a->setStatusTip(hint);
    }
    QMenu* const barMenus[] = {fileMenu_, resourceMenu_, viewMenu_, favoritesMenu_, toolsMenu_, helpMenu_};
    // The titles must stand in the same order as barMenus above, since the loop below pairs them
    // by position.
    const std::vector<std::string> titles = menuTitlesClearOfShortcuts(
        {tx("&File").toStdString(), tx("&Resource").toStdString(), tx("&View").toStdString(),
         tx("F&avorites").toStdString(), tx("&Tools").toStdString(), tx("&Help").toStdString()});
    for (std::size_t i = 0; i < titles.size(); ++i) barMenus[i]->setTitle(QString::fromStdString(titles[i]));
    recentMenu_->setTitle(tx("Recent resources"));
    selectionMenu_->setTitle(tx("Selection"));
    selectByMaskItem_->setText(tx("Select..."));
    unselectByMaskItem_->setText(tx("Unselect..."));
    invertSelectionItem_->setText(tx("Invert Selection"));
    extractionMenu_->setTitle(tx("Extraction"));
    packageMenu_->setTitle(tx("Package"));
    mainToolBar_->setWindowTitle(tx("Toolbar"));
    // The model must have its new captions before the widths are measured from them.
    model_->retranslate();
    // A caption in another language may be wider than its column: the column grows to show it whole.
    const QFontMetrics headerMetrics(fileView_->header()->font());
    // Columns only grow here, so widths set by the user or by fitTypeColumn are never cut back,
    // and a wide caption leaves its width behind after a change to a shorter language.
    for (int c = 0; c < kFileListColumns; ++c) {
        const QString caption = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        fileView_->setColumnWidth(c,
                                  std::max(fileView_->columnWidth(c), headerMetrics.horizontalAdvance(caption) + 16));
    }
    // Escaping keeps a quote or ampersand in the address from breaking the attribute it is placed
    // in.
    panels_[0]->setText(
        webSite_.isEmpty()
            ? tx("ZORD")
            : QStringLiteral("<a href=\"%1\">%2</a>").arg(webSite_.toHtmlEscaped(), tx("ZORD on the web")));
    updateTotalsPanel();
}

// Installed on the application and on both views, so it sees events of other windows and dialogs
// too. That is why it acts on few event types and lets nearly everything through. Returning true
// stops an event, which happens only for keys that the file list has used.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (keyEvent(watched, static_cast<QKeyEvent*>(event))) return true;
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::FocusIn:
        case QEvent::Clipboard:
            scheduleActionUpdate();
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Every key updates the actions; keys on the file list run its selection keys and the quick action.
bool MainWindow::keyEvent(QObject* watched, const QKeyEvent* key) {
    if (key->type() == QEvent::KeyPress) trackLockKeys(watched, key);
    scheduleActionUpdate();
    // Beyond this point only keys sent to one of the two list views count. Keys typed in dialogs
    // or in the in-place editor have another receiver and pass on unchanged.
    if (watched != fileView_ && watched != iconView_) return false;
    auto* view = static_cast<QAbstractItemView*>(watched);
    return key->type() == QEvent::KeyPress ? listKeyPressed(view, key) : listKeyReleased(view, key);
}

// The status bar's Insert, Caps Lock and Num Lock panels follow the keys pressed in the window.
void MainWindow::trackLockKeys(QObject* watched, const QKeyEvent* key) {
    if (key->isAutoRepeat() || watched != QApplication::focusWidget()) return;
    if (key->key() == Qt::Key_Insert) insertToggle_ = !insertToggle_;
    if (key->key() == Qt::Key_CapsLock) capsLock_ = !capsLock_;
    if (key->key() == Qt::Key_NumLock) numLock_ = !numLock_;
}

namespace {

// Whether the list shows its in-place editor of an entry name (a line edit on its viewport).
bool inPlaceEditorOpen(const QAbstractItemView* view) {
    // The editor is created as a direct child of the viewport. A hidden one is a finished edit
    // whose widget has not been deleted yet, so it does not count.
    for (const QLineEdit* editor : view->viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        if (editor->isVisible()) return true;
    return false;
}

}  // namespace

// Keypad + and - select by mask, Enter runs the quick action on the selection; keypad * is handled on release.
bool MainWindow::listKeyPressed(QAbstractItemView* view, const QKeyEvent* key) {
    const bool keypad = key->modifiers() & Qt::KeypadModifier;
    if (keypad && (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus)) {
        // Plus asks for masks to select and minus for masks to unselect. The key is used up even
        // if the dialog is cancelled.
        listSelectionByKey(key->key() == Qt::Key_Plus);
        return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Enter in the in-place editor (which passes the key on to the list) ends the edit, which its delegate
        // commits, and nothing else.
        if (inPlaceEditorOpen(view)) return false;
        const std::vector<int> rows = selectedModelRows();
        if (!rows.empty() && packageOpen() && !(isBusy && isBusy())) {
            // The spot below the first selected row is where the menu opens if the quick action is
            // set to ask; the other actions make no use of it.
            const QRect rect = view->visualRect(model_->index(rows.front(), 0));
            runQuickAction(view->viewport()->mapToGlobal(rect.bottomLeft()));
        }
        // Enter is used up even when nothing was run, so the view does not react to it in its own
        // way.
        return true;
    }
    // Swallows the press of keypad *, which the tree view would otherwise take as its own command
    // to expand items. The inversion follows when the key is released.
    return keypad && key->key() == Qt::Key_Asterisk;
}

// Keypad * inverts the selection, Ctrl+A selects every file.
bool MainWindow::listKeyReleased(QAbstractItemView* view, const QKeyEvent* key) {
    if ((key->modifiers() & Qt::KeypadModifier) && key->key() == Qt::Key_Asterisk) {
        invertSelection();
        return true;
    }
    if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
        // Only entries become selected, since the model's flags make group headers unselectable.
        view->selectAll();
        return true;
    }
    return false;
}

// Refuses to close while work is running, before anything is stopped or saved. Otherwise the
// status timer stops first, so no refresh starts during the shutdown. Saving comes before the
// event is accepted, while the widgets it reads are still there.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (isBusy && isBusy()) {
        event->ignore();
        return;
    }
    statusTimer_->stop();
    if (groupingAvailable_) model_->setGrouped(false);
    saveMainWindowSettings();
    event->accept();
}

}  // namespace zord
