/*
 * Shows a news feed as a tree in a window of its own, of which at most one exists at a time. A
 * refresh runs from startRefresh() through the download callbacks to finishDownload(), which
 * writes the cache file and has loadCache() read it back, so the tree is filled from the cache
 * after a download just as on the first showing. busy_ covers both download and load and, together
 * with the online check, blocks refreshing and opening links. The functions at the end let the
 * window stay usable while a dialog of another window is modal.
 */
#include "news_window.h"

#include "editor/config/settings_access.h"
#include "editor/config/config_keys.h"
#include "editor/ui/icons/icons.h"
#include "editor/news/news_cache.h"
#include "editor/news/news_links.h"
#include "editor/ui/dialogs.h"
#include "editor/ui/messages.h"
#include "editor/ui/translate.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

// The window's own images (refresh, browser) beside the editor's icon set.
static void registerNewsIconResources() {
    // The macro declares an external function, so it has to be expanded outside any namespace;
    // inside zord it would refer to a name that does not exist.
    Q_INIT_RESOURCE(news_icons);
}

namespace zord {
namespace {

constexpr int kNewsHelpContext = 1070;
// In milliseconds: the enabling rules run again about four times a second, because going online or
// offline raises no signal here.
constexpr int kIdleInterval = 250;

// Returns a reference so that showNewsWindow() can store into it and closeEvent() can clear it.
// The QPointer also turns null by itself when the window is destroyed.
QPointer<NewsWindow>& currentWindow() {
    static QPointer<NewsWindow> window;
    return window;
}

QIcon icon(const char* name) {
    initIcons();
    // The static initializer registers the images once, on the first call, and has to come before
    // the lookup below, which searches them.
    static const bool registered = (registerNewsIconResources(), true);
    (void)registered;
    // An image of the news window wins over one of the same name in the editor's set: "refresh" is
    // looked up as :/zord/news/refresh.svg first, then taken from :/zord/icons/.
    const QString own = QStringLiteral(":/zord/news/%1.svg").arg(QLatin1String(name));
    return QIcon(QFile::exists(own) ? own : QStringLiteral(":/zord/icons/%1.svg").arg(QLatin1String(name)));
}

// The application's busy cursor for one scope, restored however the scope ends.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // Override cursors form a stack, so each set needs exactly one restore; a copy would restore a
    // second time.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Hours are not padded and may exceed two digits, minutes and seconds are: 3725 seconds give
// 1:02:05. A negative value means that the time is not known.
QString durationText(qint64 seconds) {
    if (seconds < 0) return tx("unknown");
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString outcomeText(const DownloadResult& result) {
    switch (result.outcome) {
        case DownloadOutcome::Complete:
            return tx("News download complete.");
        case DownloadOutcome::UnsupportedAddress:
            return tx("The address of the news provider is not an http or https address.");
        case DownloadOutcome::HttpError:
            // trimmed() applies to the status and reason alone, so a 404 with an empty reason ends
            // in "404" without a trailing blank.
            return tx("The news provider answered with an error.") + QLatin1Char(' ') +
                   QStringLiteral("%1 %2").arg(result.httpStatus).arg(result.httpReason).trimmed();
        case DownloadOutcome::RedirectRefused:
            return tx("The news provider redirected to an address that is not allowed.");
        case DownloadOutcome::TooLarge:
            return tx("Bad rss feed, check url of the news provider.");
        case DownloadOutcome::HostNotFound:
            return tx("The news provider was not found.");
        case DownloadOutcome::ConnectionRefused:
            return tx("The news provider refused the connection.");
        case DownloadOutcome::ConnectionClosed:
            return tx("The news provider closed the connection.");
        case DownloadOutcome::SecureConnectionFailed:
            return tx("The secure connection to the news provider failed.");
        // Leaves the switch for the general message below, which adds the download's own detail.
        // With no default label, a compiler can warn about an outcome that has no case.
        case DownloadOutcome::Failed:
            break;
    }
    return tx("The news download failed.") + QLatin1Char(' ') + result.detail;
}

// The box is as wide as the text it holds (a long address shows whole), within the screen.
std::optional<QString> askWithInputDialog(QWidget* owner, const QString& title, const QString& prompt,
                                          const QString& text) {
    QInputDialog dialog(owner);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(text);
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const int widest = screen ? screen->availableGeometry().width() * 4 / 5 : 800;
    const int wanted = dialog.fontMetrics().horizontalAdvance(text) + 80;
    // std::clamp needs a lower bound that is not above the upper one, hence the std::max for a
    // screen narrower than the dialog's own hint. On a screen 1920 wide the limit is 1536, so a
    // text of 300 pixels asks for 380 and a text of 2000 is held to 1536.
    dialog.resize(std::clamp(wanted, dialog.sizeHint().width(), std::max(widest, dialog.sizeHint().width())),
                  dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

}  // namespace

// The order of the steps matters: createWidgets() needs the model and the actions, and
// retranslate() ends in updateActions(), which reads the tree and the status label. The empty
// callbacks of the context get their defaults first, so later code calls askText and openInBrowser
// without a test; isOnline may stay empty and is tested in online().
NewsWindow::NewsWindow(NewsWindowContext context) : QMainWindow(nullptr, Qt::Window), context_(std::move(context)) {
    setObjectName(QStringLiteral("newsWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The editor ends when the main window closes, whether or not the news window is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    if (!context_.askText) context_.askText = askWithInputDialog;
    if (!context_.openInBrowser)
        context_.openInBrowser = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    providerAddress_ = QString::fromStdString(context_.settings->value(keys::NewsProviderUrl));
    model_ = new NewsTreeModel(this);
    model_->setDecoration(FeedNodeKind::Channel, icon("news"));
    model_->setDecoration(FeedNodeKind::Headline, icon("file"));
    model_->setDecoration(FeedNodeKind::Description, icon("report"));
    // Rows without a picture of their own keep its room, so their text lines up with their siblings'.
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    model_->setDecoration(FeedNodeKind::Plain, QIcon(blank));
    download_ = new NewsDownload(this);
    download_->onProgress = [this](const DownloadProgress& progress) { showDownloadProgress(progress); };
    download_->onFinished = [this](const DownloadResult& result) { finishDownload(result); };
    createActions();
    createWidgets();
    // setChecked() does not emit triggered, so toggleDescriptions() does not run and the setting
    // just read is not written back.
    toggle_->setChecked(context_.settings->value(keys::NewsUnfoldedView));
    setHelpContext(this, kNewsHelpContext);
    retranslate();
    restorePlacement();
    idleUpdate_ = new QTimer(this);
    idleUpdate_->setInterval(kIdleInterval);
    connect(idleUpdate_, &QTimer::timeout, this, &NewsWindow::updateActions);
    idleUpdate_->start();
    updateActions();
}

NewsWindow::~NewsWindow() {
    // Stops the download while the members and widgets its callbacks use still exist; download_ is
    // a child and is deleted later, by the QObject destructor.
    download_->cancel();
}

void NewsWindow::createActions() {
    // Actions start without text, which retranslate() supplies. The tool bar and the popup menu
    // share the same QAction objects, so enabling or checking one changes both places.
    const auto make = [this](const char* name, const char* iconName, void (NewsWindow::*handler)()) {
        auto* action = new QAction(icon(iconName), QString(), this);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    refresh_ = make("refreshAction", "refresh", &NewsWindow::startRefresh);
    toggle_ = make("toggleDescriptionsAction", "viewlist", &NewsWindow::toggleDescriptions);
    toggle_->setCheckable(true);
    open_ = make("openLinkAction", "browser", &NewsWindow::openSelectedLink);
    setup_ = make("setupAction", "options", &NewsWindow::setupProvider);
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("newsMenu"));
    popup_->addAction(refresh_);
    popup_->addSeparator();
    popup_->addAction(toggle_);
    popup_->addAction(open_);
    popup_->addSeparator();
    popup_->addAction(setup_);
}

void NewsWindow::createWidgets() {
    toolBar_ = addToolBar(QString());
    toolBar_->setObjectName(QStringLiteral("newsToolBar"));
    toolBar_->setMovable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar_->addAction(refresh_);
    toolBar_->addAction(toggle_);
    toolBar_->addAction(open_);
    toolBar_->addAction(setup_);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    tree_ = new QTreeView(central);
    tree_->setObjectName(QStringLiteral("newsTree"));
    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setAllColumnsShowFocus(true);
    tree_->setRootIsDecorated(true);
    tree_->setWordWrap(false);
    tree_->setTextElideMode(Qt::ElideRight);
    // Moves have to arrive without a pressed button, since the event filter writes the row under
    // the mouse into the status bar.
    tree_->setMouseTracking(true);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setStyleSheet(QStringLiteral("QTreeView::item:hover { color: palette(link); }"));
    // Mouse and hint events of the rows go to the viewport, not to the tree itself; their
    // positions are then in the viewport coordinates that indexAt() expects.
    tree_->viewport()->installEventFilter(this);
    connect(tree_, &QTreeView::customContextMenuRequested, this, &NewsWindow::showTreePopup);
    // A double click does not pass through the open action and so ignores its disabled state,
    // which is why openSelectedLink() repeats the checks.
    connect(tree_, &QTreeView::doubleClicked, this, [this] { openSelectedLink(); });
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateActions(); });
    layout->addWidget(tree_, 1);

    auto* bottom = new QHBoxLayout;
    lastSync_ = new QLabel(central);
    lastSync_->setObjectName(QStringLiteral("lastSyncEdit"));
    close_ = new QPushButton(central);
    close_->setObjectName(QStringLiteral("cancelButton"));
    close_->setIcon(icon("close"));
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    bottom->addWidget(lastSync_, 1);
    bottom->addWidget(close_);
    layout->addLayout(bottom);
    setCentralWidget(central);

    statusBar()->setObjectName(QStringLiteral("newsStatusBar"));
    status_ = new QLabel(statusBar());
    status_->setObjectName(QStringLiteral("statusText"));
    status_->setTextFormat(Qt::PlainText);
    // Without a minimum of its own the label would demand the full width of its text, and a long
    // link in the status bar would widen the window.
    status_->setMinimumWidth(1);
    statusBar()->addWidget(status_, 1);
}

void NewsWindow::retranslate() {
    setWindowTitle(tx("Latest News"));
    refresh_->setText(tx("&Refresh"));
    toggle_->setText(tx("&Toggle descriptions"));
    toggle_->setToolTip(tx("Show or hide descriptions"));
    open_->setText(tx("&Open"));
    open_->setToolTip(tx("Open selected headline in internet browser"));
    setup_->setText(tx("Setup"));
    setup_->setToolTip(tx("Setup url of news provider"));
    close_->setText(tx("Close"));
    close_->setToolTip(tx("Close News window  <b>Esc</b>"));
    // The hint of the refresh action is translated in updateActions(), so a change of language has
    // to run it too. The status and last update texts keep their old language until they are next
    // set.
    updateActions();
}

QString NewsWindow::statusText() const {
    return status_->text();
}

QString NewsWindow::lastSyncText() const {
    return lastSync_->text();
}

void NewsWindow::setStatusText(const QString& text) {
    status_->setText(text);
}

bool NewsWindow::online() const {
    return context_.isOnline ? context_.isOnline() : networkReachable();
}

QString NewsWindow::selectedLink() const {
    const FeedNode* node = model_->nodeAt(tree_->currentIndex());
    // An empty string stands for nothing to open, whether there is no node or the node has no
    // link; the callers test just for that.
    return node ? node->link : QString();
}

void NewsWindow::updateActions() {
    // The status text may come from the feed: its hint shows it as text, never as markup.
    const QString status = status_->text();
    statusBar()->setToolTip(status.isEmpty() ? QString() : QStringLiteral("<p>%1</p>").arg(status.toHtmlEscaped()));
    const QString host = providerHost(providerAddress_);
    const bool usable = providerAddressUsable(providerAddress_);
    // The host is named only for a usable address; otherwise the hint tells the user what is
    // needed, while the action itself is disabled below.
    refresh_->setToolTip(usable && !host.isEmpty() ? tx("Synchronize news from") + QLatin1Char(' ') + host
                                                   : tx("Enter valid url to get news"));
    const bool available = online() && !busy_;
    refresh_->setEnabled(usable && available);
    open_->setEnabled(!selectedLink().isEmpty() && available);
}

void NewsWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events come again when a minimized or hidden window returns; the flag keeps those from
    // reading the cache anew and replacing the tree.
    if (shownOnce_) return;
    shownOnce_ = true;
    loadCache();
}

// Sets busy_ itself because it is also called without a download, and clears it at the end for
// both cases. A missing cache file is no error and leaves the status and tree as they are; any
// other failed load clears the tree.
void NewsWindow::loadCache() {
    busy_ = true;
    FeedCacheLoad load;
    {
        // The inner scope ends the busy cursor as soon as the file is read, before the widgets are
        // changed.
        BusyCursor cursor;
        load = loadFeedCache(context_.cacheFile);
    }
    if (load.good()) {
        const QString synced =
            tx("Last news update:") + QLatin1Char(' ') + QLocale().toString(load.modified, QLocale::ShortFormat);
        // The same text goes to two places because progress messages and mouse moves overwrite the
        // status, while the label below the tree keeps the time of the last update.
        setStatusText(synced);
        lastSync_->setText(synced);
        model_->setTree(std::move(load.feed.root));
        // Folding belongs to the view and not to the model, so it has to be applied again after
        // the tree is replaced.
        applyFolding();
    } else if (load.state != FeedCacheState::Missing) {
        showBadFeed();
    }
    busy_ = false;
    updateActions();
}

void NewsWindow::showBadFeed() {
    setStatusText(tx("Bad rss feed, check url of the news provider."));
    model_->clear();
}

void NewsWindow::startRefresh() {
    // The action may still look enabled for up to one timer interval after the state changed, so
    // the conditions are tested again here.
    if (busy_ || !online() || !providerAddressUsable(providerAddress_)) return;
    // Set before start(): should the download end inside that call, finishDownload() clears the
    // flag, and setting it afterwards would leave the window busy for good.
    busy_ = true;
    updateActions();
    download_->start(QUrl(providerAddress_.trimmed()));
}

void NewsWindow::showDownloadProgress(const DownloadProgress& progress) {
    if (progress.stage == DownloadStage::Connecting) {
        setStatusText(tx("Connecting to the news provider..."));
        return;
    }
    // A negative size means the provider gave none and shows as "?". With 2048 of 10000 bytes and
    // 75 seconds left the status reads "Downloading data (2048/10000) Time estimated: 0:01:15".
    const QString expected = progress.expected < 0 ? QStringLiteral("?") : QString::number(progress.expected);
    setStatusText(tx("Downloading data") + QStringLiteral(" (%1/%2) ").arg(progress.received).arg(expected) +
                  tx("Time estimated: ") + durationText(progress.secondsLeft));
}

void NewsWindow::finishDownload(const DownloadResult& result) {
    setStatusText(outcomeText(result));
    if (result.outcome != DownloadOutcome::Complete) {
        // The previous cache and tree stay.
        busy_ = false;
        updateActions();
        return;
    }
    if (const std::error_code error = writeFeedCache(context_.cacheFile, result.data))
        qWarning().noquote() << "The news cache could not be written:" << QString::fromStdString(error.message());
    // busy_ is still set during the write and is cleared by loadCache(). A good load also replaces
    // the "complete" message with the time of the update.
    loadCache();
}

void NewsWindow::applyFolding() {
    for (const FoldStep& step : foldingPlan(model_->root(), toggle_->isChecked()))
        tree_->setExpanded(model_->indexOf(step.node), step.expanded);
}

// Qt has already flipped the check mark when triggered arrives, so isChecked() gives the new state
// for both the folding and the setting.
void NewsWindow::toggleDescriptions() {
    applyFolding();
    context_.settings->setValue(keys::NewsUnfoldedView, toggle_->isChecked());
}

void NewsWindow::openSelectedLink() {
    const QString link = selectedLink();
    if (!online() || busy_ || link.isEmpty()) return;
    // The link comes from the feed, so it is turned into an address and checked before it reaches
    // the browser; an invalid result ends in a warning.
    const QUrl url = browsableUrl(link);
    if (!url.isValid()) {
        showWarning(this, tx("The link of this headline is not an http or https address; it was not opened."));
        return;
    }
    context_.openInBrowser(url);
}

void NewsWindow::setupProvider() {
    // A dismissed question returns no value and keeps the address, whereas an accepted empty text
    // replaces it. The text is stored as typed, even when unusable; updateActions() then disables
    // refreshing.
    if (const auto typed = context_.askText(this, tx("News provider url"), tx("Type valid url:"), providerAddress_))
        providerAddress_ = *typed;
    context_.settings->setValue(keys::NewsProviderUrl, providerAddress_.toStdString());
    updateActions();
}

void NewsWindow::showTreePopup(const QPoint& position) {
    const QModelIndex under = tree_->indexAt(position);
    // A click beside the rows leaves the current row alone, and the menu then refers to that row.
    if (under.isValid()) tree_->setCurrentIndex(under);
    const QModelIndex selected = tree_->currentIndex();
    if (!selected.isValid()) return;
    const QRect textRect = tree_->visualRect(selected);
    // When the click is not on the row, the menu opens just inside the row's corner to show what
    // it acts on: a row starting at (20, 40) gives (25, 45).
    const QPoint at = textRect.contains(position) ? position : textRect.topLeft() + QPoint(5, 5);
    updateActions();
    popup_->popup(tree_->viewport()->mapToGlobal(at));
}

void NewsWindow::showNodeUnderMouse(const QPoint& position) {
    // With an empty tree the status keeps its message, such as the one about a bad feed, instead
    // of being wiped by the next mouse move.
    if (model_->isEmpty()) return;
    const FeedNode* node = model_->nodeAt(tree_->indexAt(position));
    setStatusText(!node ? QString() : node->link.isEmpty() ? node->text : node->link);
}

QString NewsWindow::cutTextAt(const QPoint& position) const {
    const QModelIndex index = tree_->indexAt(position);
    if (!index.isValid()) return {};
    const QString text = index.data().toString();
    const QRect row = tree_->visualRect(index);
    const int iconRoom = tree_->iconSize().isValid() ? tree_->iconSize().width() : 16;
    // The space for text ends at the row or the viewport, whichever comes first, less the icon and
    // a margin of 8. A row from 40 to 559 in a viewport 500 wide with a 16 pixel icon leaves 500 -
    // 40 - 16 - 8 = 436, so a text of 450 counts as cut.
    const int room = std::min(row.right(), tree_->viewport()->width()) - row.left() - iconRoom - 8;
    return tree_->fontMetrics().horizontalAdvance(text) > room ? text : QString();
}

bool NewsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_->viewport() && event->type() == QEvent::MouseMove)
        showNodeUnderMouse(static_cast<QMouseEvent*>(event)->position().toPoint());
    // A row cut at the window's edge shows its whole text, wrapped, in its hint.
    if (watched == tree_->viewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = cutTextAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            // The rectangle of the row is passed along so that the hint vanishes when the mouse
            // leaves that row.
            QToolTip::showText(help->globalPos(), QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()),
                               tree_->viewport(), tree_->visualRect(tree_->indexAt(help->pos())));
        }
        // Handled here in both cases, so the view does not go on to show a hint of its own. Mouse
        // moves, in contrast, are passed on.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void NewsWindow::closeEvent(QCloseEvent* event) {
    hide();
    if (busy_) download_->cancel();
    busy_ = false;
    savePlacement();
    // Deletion on close is deferred to the event loop. Forgetting the window now makes a
    // showNewsWindow() call in between create a new one instead of reviving the one being closed.
    if (currentWindow() == this) currentWindow() = nullptr;
    event->accept();
}

void NewsWindow::restorePlacement() {
    const QStringList values =
        QString::fromStdString(context_.settings->value(keys::NewsWindowNormPos)).split(QLatin1Char(','));
    QRect placed;
    if (values.size() == 4) {
        int numbers[4] = {};
        bool ok = true;
        for (int i = 0; i < 4 && ok; ++i) numbers[i] = values[i].trimmed().toInt(&ok);
        // The stored right and bottom lie one past the edge, while this QRect constructor takes
        // the last pixel inside, hence the - 1. "100,50,660,510" becomes a window at (100, 50),
        // 560 wide and 460 high. A wrong count or a part that is no number leaves the rectangle
        // invalid, and the default size is used.
        if (ok) placed = QRect(QPoint(numbers[0], numbers[1]), QPoint(numbers[2] - 1, numbers[3] - 1));
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The virtual geometry spans the screens of the whole desktop, so a window on a second screen
    // is kept, while one whose screen is gone gets the default size.
    const bool visible = screen && placed.isValid() && screen->availableVirtualGeometry().intersects(placed);
    if (visible && placed.width() >= 240 && placed.height() >= 180)
        setGeometry(placed);
    else
        resize(560, 460);
}

void NewsWindow::savePlacement() {
    // normalGeometry() is the unmaximized placement, so closing a maximized window does not store
    // the full screen as its normal size. Right and bottom are written as left + width and top +
    // height, which restorePlacement() relies on.
    const QRect placed = normalGeometry();
    const std::string value = QStringLiteral("%1,%2,%3,%4")
                                  .arg(placed.left())
                                  .arg(placed.top())
                                  .arg(placed.left() + placed.width())
                                  .arg(placed.top() + placed.height())
                                  .toStdString();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        context_.settings->setPlacement(keys::NewsWindowNormPos, value, screen->size().width(),
                                        screen->size().height());
    } else {
        context_.settings->setValue(keys::NewsWindowNormPos, value);
    }
}

NewsWindow* showNewsWindow(const NewsWindowContext& context) {
    QPointer<NewsWindow>& window = currentWindow();
    if (!window) {
        // The context is used just for a new window; an existing one keeps the context it was
        // created with.
        window = new NewsWindow(context);
    } else if (window->isMinimized() || window->isMaximized()) {
        window->showNormal();
    } else {
        window->showMinimized();
    }
    // show() does not change the window state, so a window minimized above stays minimized and is
    // then not activated.
    window->show();
    if (!window->isMinimized()) window->activateWindow();
    return window;
}

NewsWindow* newsWindow() {
    return currentWindow();
}

bool newsWindowExists() {
    return newsWindow() != nullptr;
}

void setNewsWindowEnabled(bool enabled) {
    if (NewsWindow* window = newsWindow()) window->setEnabled(enabled);
}

void closeNewsWindow() {
    if (NewsWindow* window = newsWindow()) {
        // close() runs closeEvent(), which stops a download and saves the placement, but merely
        // schedules the deletion. The delete makes it immediate, for a caller after whom the event
        // loop may not run again.
        window->close();
        delete window;
    }
}

namespace {

// Watches a dialog prepared while the news window exists: when the dialog shows, the news window is enabled
// again, and a modal dialog with an owner becomes modal to the owner's windows only, so that the news window
// (a window of its own) stays usable. A dialog that goes away unshown enables the news window too.
class DialogShowWatcher final : public QObject {
public:
    // The dialog is the parent, so a dialog destroyed before it shows takes the watcher along, and
    // the destructor enables the news window.
    explicit DialogShowWatcher(QWidget* dialog) : QObject(dialog), dialog_(dialog) {}
    ~DialogShowWatcher() override { setNewsWindowEnabled(true); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_ && event->type() == QEvent::Show) {
            if (dialog_->isModal() && dialog_->parentWidget() && dialog_->windowModality() == Qt::ApplicationModal) {
                // Before the dialog's native window becomes visible, which is when its modality takes effect.
                dialog_->setWindowModality(Qt::WindowModal);
                if (QWindow* window = dialog_->windowHandle()) window->setModality(Qt::WindowModal);
            }
            setNewsWindowEnabled(true);
            dialog_->removeEventFilter(this);
            // The watcher serves one showing. It is still inside its own event handler here, so it
            // cannot delete itself directly.
            deleteLater();
        }
        return false;
    }

private:
    QWidget* dialog_;
};

}  // namespace

void keepNewsWindowUsable(QWidget* dialog) {
    NewsWindow* news = newsWindow();
    if (!news || !dialog || dialog == news || news->isAncestorOf(dialog)) return;
    news->setEnabled(false);
    dialog->installEventFilter(new DialogShowWatcher(dialog));
}

void installNewsDialogHook() {
    static bool installed = false;
    // A repeated call must not add the hook again, or it would be registered twice.
    if (installed) return;
    addDialogHook(keepNewsWindowUsable);
    installed = true;
}

}  // namespace zord
