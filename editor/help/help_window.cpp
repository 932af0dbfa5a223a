/*
 * Shows one help file in a window: a tab per way of finding a topic on the left, the page on the
 * right. HelpWindow owns the file and lends the browser a bare pointer to it, so load() has to
 * keep the two in step. Tree, index, search, context and keyword requests end in showTopic(),
 * which checks the topic and sets the browser's source; the browser then fetches the page and what
 * it refers to through loadResource(). Clicked links come in through openLink() instead. Whenever
 * the source changes, back and forward included, the contents tree is marked to match.
 */
#include "help_window.h"

#include "help_file.h"
#include "editor/ui/icons/icons.h"
#include "editor/ui/translate.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QKeyEvent>
#include <QSplitter>
#include <QStringDecoder>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace zord {
namespace {

// Item data role holding an entry's topic, shared by the contents tree, the index list and the
// search results.
constexpr int kTopicRole = Qt::UserRole + 1;
// Scheme of the URLs that helpTopicUrl() builds; loadResource() and openLink() recognize pages of
// the help file by it.
constexpr const char* kScheme = "chm";

// Adds the items depth first, with a null parent for the top level. An item without a topic, such
// as a plain chapter heading, stores an empty string, which the click handler in createPanes()
// ignores.
void addContentsItems(const std::vector<HelpItem>& items, QTreeWidgetItem* parent, QTreeWidget* tree) {
    for (const HelpItem& item : items) {
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        node->setText(0, QString::fromStdString(item.name));
        node->setToolTip(0, node->text(0));
        node->setData(0, kTopicRole, QString::fromStdString(item.topic));
        node->setIcon(
            0, QApplication::style()->standardIcon(item.children.empty() ? QStyle::SP_FileIcon : QStyle::SP_DirIcon));
        addContentsItems(item.children, node, tree);
    }
}

// The index as one list: sub-entries follow their entry as "entry, sub-entry".
void collectIndexItems(const std::vector<HelpItem>& items, const QString& prefix,
                       std::vector<std::pair<QString, QString>>& rows) {
    // An entry without a topic gets no row of its own, but its name still leads its sub-entries:
    // "Masks" without a topic and with the child "Delete" gives the single row "Masks, Delete".
    for (const HelpItem& item : items) {
        const QString name = prefix + QString::fromStdString(item.name);
        if (!item.topic.empty()) rows.emplace_back(name, QString::fromStdString(item.topic));
        collectIndexItems(item.children, name + QStringLiteral(", "), rows);
    }
}

// Stacks the widgets from top to bottom in a new pane; the layout makes the pane their parent, so
// they are deleted with it.
QWidget* paneWith(QWidget* parent, std::initializer_list<QWidget*> widgets) {
    auto* pane = new QWidget(parent);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(4, 4, 4, 4);
    for (QWidget* widget : widgets) layout->addWidget(widget);
    return pane;
}

}  // namespace

// Only the path goes through normalizeTopic(); the fragment is cut from the topic as it was passed
// in, so "masks.html#top" keeps "top" as the place to scroll to.
QUrl helpTopicUrl(const QString& topic) {
    QUrl url;
    url.setScheme(QLatin1String(kScheme));
    url.setPath(QString::fromStdString(normalizeTopic(topic.toStdString())));
    const qsizetype fragment = topic.indexOf(QLatin1Char('#'));
    if (fragment >= 0) url.setFragment(topic.mid(fragment + 1));
    return url;
}

// --- browser ---------------------------------------------------------------------------------------

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("helpBrowser"));
    // With link opening off, a click only emits anchorClicked, and openLink() decides what
    // happens.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

// Called by the text browser for the page itself and for its style sheets and pictures. An empty
// result means not found, which is also the answer for every scheme but our own, so a page loads
// nothing from the network or the disk through here.
QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    if (!file_ || name.scheme() != QLatin1String(kScheme)) return {};
    const std::optional<std::string> data = file_->read(name.path().toStdString());
    if (!data) return {};
    const QByteArray bytes(data->data(), static_cast<qsizetype>(data->size()));
    if (type == QTextDocument::HtmlResource) {
        QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
        // The decoder is invalid when the page names a charset that Qt does not support; UTF-8 is
        // then the fallback.
        if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
        return QString(decoder(bytes));
    }
    if (type == QTextDocument::StyleSheetResource) return QString::fromUtf8(bytes);
    // Pictures and other data go back as raw bytes, which the text document decodes itself.
    return bytes;
}

// --- window ----------------------------------------------------------------------------------------

HelpWindow::HelpWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowFlag(Qt::Window, true);
    // The browser has to exist before createToolBar(), which connects its actions to it, and
    // before any topic can be shown from the panes.
    browser_ = new HelpBrowser(this);
    createPanes();
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("helpSplitter"));
    splitter->addWidget(panes_);
    splitter->addWidget(browser_);
    // Only the browser takes up extra width when the window grows; the panes keep theirs.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({280, 620});
    setCentralWidget(splitter);
    createToolBar();
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::openLink);
    // Back, forward and links change the page without showTopic(), so the mark in the tree follows
    // this signal. The path leaves out the fragment, which tree marking does not need.
    connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) { markInContents(url.path()); });
    resize(900, 600);
    // Comes last because it sets texts on the widgets of both the panes and the tool bar, which
    // were made without any.
    retranslate();
}

// Defined here, where HelpFile is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
HelpWindow::~HelpWindow() = default;

// The tabs must be added in the order of the Pane enum, since showPane() and currentPane() cast
// between the enum and the tab index, and retranslate() names the tabs by number.
void HelpWindow::createPanes() {
    panes_ = new QTabWidget(this);
    panes_->setObjectName(QStringLiteral("helpPanes"));

    contentsTree_ = new QTreeWidget(panes_);
    contentsTree_->setObjectName(QStringLiteral("contentsTree"));
    contentsTree_->setHeaderHidden(true);
    // Long titles scroll sideways rather than being cut.
    contentsTree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    contentsTree_->header()->setStretchLastSection(false);
    // A click, Return or Space (eventFilter) on an entry shows its topic.
    const auto showContentsItem = [this](QTreeWidgetItem* item) {
        const QString topic = item ? item->data(0, kTopicRole).toString() : QString();
        if (!topic.isEmpty()) showTopic(topic);
    };
    connect(contentsTree_, &QTreeWidget::itemClicked, this, showContentsItem);
    connect(contentsTree_, &QTreeWidget::itemActivated, this, showContentsItem);
    // Lets eventFilter() see the tree's key presses before the tree does.
    contentsTree_->installEventFilter(this);
    panes_->addTab(paneWith(panes_, {contentsTree_}), QString());

    indexEdit_ = new QLineEdit(panes_);
    indexEdit_->setObjectName(QStringLiteral("indexEdit"));
    indexList_ = new QListWidget(panes_);
    indexList_->setObjectName(QStringLiteral("indexList"));
    indexShowButton_ = new QPushButton(panes_);
    indexShowButton_->setObjectName(QStringLiteral("showIndexButton"));
    // Uses the current row rather than a passed item, so Return in the edit field, the button and
    // the list share it. Typing just moves the current row (filterIndex); the page changes on one
    // of these actions. With no current row nothing happens.
    const auto showIndexItem = [this] {
        if (QListWidgetItem* item = indexList_->currentItem()) showTopic(item->data(kTopicRole).toString());
    };
    connect(indexEdit_, &QLineEdit::textChanged, this, &HelpWindow::filterIndex);
    connect(indexEdit_, &QLineEdit::returnPressed, this, showIndexItem);
    connect(indexList_, &QListWidget::itemActivated, this, showIndexItem);
    connect(indexList_, &QListWidget::itemClicked, this, showIndexItem);
    connect(indexShowButton_, &QPushButton::clicked, this, showIndexItem);
    panes_->addTab(paneWith(panes_, {indexEdit_, indexList_, indexShowButton_}), QString());

    searchEdit_ = new QLineEdit(panes_);
    searchEdit_->setObjectName(QStringLiteral("searchEdit"));
    searchButton_ = new QPushButton(panes_);
    searchButton_->setObjectName(QStringLiteral("searchButton"));
    searchResults_ = new QListWidget(panes_);
    searchResults_->setObjectName(QStringLiteral("searchResults"));
    // Searches start on Return or the button, not while typing, so setting the text in runSearch()
    // does not start another one.
    connect(searchEdit_, &QLineEdit::returnPressed, this, [this] { runSearch(searchEdit_->text()); });
    connect(searchButton_, &QPushButton::clicked, this, [this] { runSearch(searchEdit_->text()); });
    const auto showFound = [this](QListWidgetItem* item) { showTopic(item->data(kTopicRole).toString()); };
    connect(searchResults_, &QListWidget::itemActivated, this, showFound);
    connect(searchResults_, &QListWidget::itemClicked, this, showFound);
    panes_->addTab(paneWith(panes_, {searchEdit_, searchButton_, searchResults_}), QString());
}

void HelpWindow::createToolBar() {
    QToolBar* bar = addToolBar(QString());
    bar->setObjectName(QStringLiteral("helpToolBar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    backAction_ =
        bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QString(), browser_, &QTextBrowser::backward);
    backAction_->setObjectName(QStringLiteral("backAction"));
    backAction_->setShortcut(QKeySequence::Back);
    forwardAction_ =
        bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QString(), browser_, &QTextBrowser::forward);
    forwardAction_->setObjectName(QStringLiteral("forwardAction"));
    forwardAction_->setShortcut(QKeySequence::Forward);
    initIcons();
    homeAction_ = bar->addAction(QIcon(QStringLiteral(":/zord/icons/help.svg")), QString(), this, [this] {
        if (file_) showTopic(QString::fromStdString(file_->defaultTopic()));
    });
    homeAction_->setObjectName(QStringLiteral("homeAction"));
    // Both start disabled since there is no history yet; from then on the browser's signals switch
    // them.
    backAction_->setEnabled(false);
    forwardAction_->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, backAction_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forwardAction_, &QAction::setEnabled);
}

// Sets every visible text anew, so it can be run at any time after construction: at the end of the
// constructor, after load() for the new file's title, and on a language change. A file without a
// title falls back to the translated "Help".
void HelpWindow::retranslate() {
    setWindowTitle(file_ && !file_->title().empty() ? QString::fromStdString(file_->title()) : tx("Help"));
    panes_->setTabText(0, tx("Contents"));
    panes_->setTabText(1, tx("Index"));
    panes_->setTabText(2, tx("Search"));
    indexEdit_->setPlaceholderText(tx("Type in the keyword to find"));
    indexShowButton_->setText(tx("Display"));
    searchEdit_->setPlaceholderText(tx("Type in the words to search for"));
    searchButton_->setText(tx("List Topics"));
    backAction_->setText(tx("Back"));
    forwardAction_->setText(tx("Forward"));
    homeAction_->setText(tx("Home"));
}

// Space on an entry of the contents shows its topic, as Return does.
bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == contentsTree_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space && contentsTree_->currentItem()) {
        // Emitting the tree's own signal takes Space down the same path as Return. Returning true
        // then keeps the key from the tree, which would otherwise handle it as well.
        emit contentsTree_->itemActivated(contentsTree_->currentItem(), 0);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void HelpWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QMainWindow::changeEvent(event);
}

// Opens the new file before touching anything, so on failure the window keeps the file and page it
// had. On success no topic is shown yet; the caller asks for one next.
bool HelpWindow::load(const QString& path) {
    auto file = std::make_unique<HelpFile>(path.toStdString());
    if (!file->isOpen()) return false;
    // The browser must let go of the old file before file_ is replaced, which deletes it. The
    // history goes too, or Back would ask the new file for pages of the old one.
    browser_->setHelpFile(nullptr);
    browser_->clear();
    browser_->clearHistory();
    file_ = std::move(file);
    loadedPath_ = path;
    browser_->setHelpFile(file_.get());
    fillContents();
    fillIndex();
    searchResults_->clear();
    retranslate();
    return true;
}

void HelpWindow::fillContents() {
    contentsTree_->clear();
    addContentsItems(file_->contents(), nullptr, contentsTree_);
    // A lone root is opened at once so that its chapters are visible.
    if (contentsTree_->topLevelItemCount() == 1) contentsTree_->topLevelItem(0)->setExpanded(true);
}

void HelpWindow::fillIndex() {
    indexList_->clear();
    std::vector<std::pair<QString, QString>> rows;
    collectIndexItems(file_->index(), QString(), rows);
    // Ignores case; the stable sort leaves entries with equal names in the order of the file.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto& [name, topic] : rows) {
        auto* row = new QListWidgetItem(name, indexList_);
        row->setData(kTopicRole, topic);
    }
}

// Hides no rows: it jumps to the first one that begins with the text. With "Layer", "Mask" and
// "Masks, Delete", typing "ma" selects "Mask". Empty text matches the first row, and text without
// a match leaves the current row alone.
void HelpWindow::filterIndex(const QString& text) {
    for (int i = 0; i < indexList_->count(); ++i) {
        QListWidgetItem* item = indexList_->item(i);
        if (item->text().startsWith(text, Qt::CaseInsensitive)) {
            indexList_->setCurrentItem(item);
            indexList_->scrollToItem(item, QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

void HelpWindow::showPane(Pane pane) {
    panes_->setCurrentIndex(static_cast<int>(pane));
    if (pane == Pane::Index) indexEdit_->setFocus();
    if (pane == Pane::Search) searchEdit_->setFocus();
}

HelpWindow::Pane HelpWindow::currentPane() const {
    return static_cast<Pane>(panes_->currentIndex());
}

// Checks the topic first, so a missing one leaves the current page standing.
bool HelpWindow::showTopic(const QString& topic) {
    if (!file_ || !file_->hasTopic(topic.toStdString())) return false;
    browser_->setSource(helpTopicUrl(topic), QTextDocument::HtmlResource);
    markInContents(helpTopicUrl(topic).path());
    return true;
}

// False both when the file maps no topic to the number and when the mapped topic is not in the
// file.
bool HelpWindow::showContext(int context) {
    if (!file_) return false;
    const std::optional<std::string> topic = file_->topicForContext(context);
    return topic && showTopic(QString::fromStdString(*topic));
}

bool HelpWindow::showKeyword(const QString& keyword) {
    if (!file_ || keyword.isEmpty()) return false;
    const std::optional<std::string> topic = file_->topicForKeyword(keyword.toStdString());
    return topic && showTopic(QString::fromStdString(*topic));
}

// The path alone, so a page opened at "chm:/masks.html#top" gives "/masks.html".
QString HelpWindow::currentTopic() const {
    return browser_->source().isEmpty() ? QString() : browser_->source().path();
}

// Walks the whole tree, closed branches included, and marks the first entry with this topic when
// several share it. Setting the current item emits neither itemClicked nor itemActivated, so
// marking does not load the page again.
void HelpWindow::markInContents(const QString& topic) {
    const QString path = QString::fromStdString(normalizeTopic(topic.toStdString()));
    for (QTreeWidgetItemIterator it(contentsTree_); *it; ++it) {
        if ((*it)->data(0, kTopicRole).toString().compare(path, Qt::CaseInsensitive) == 0) {
            contentsTree_->setCurrentItem(*it);
            contentsTree_->scrollToItem(*it);
            return;
        }
    }
    // A page that is not in the contents leaves nothing selected, rather than the entry of the
    // previous page.
    contentsTree_->clearSelection();
}

void HelpWindow::runSearch(const QString& query) {
    // Puts the words into the field for callers that pass their own query, as the command line
    // tool does.
    searchEdit_->setText(query);
    searchResults_->clear();
    if (!file_) return;
    for (const HelpSearchHit& hit : file_->search(query.toStdString())) {
        auto* row = new QListWidgetItem(QString::fromStdString(hit.title), searchResults_);
        row->setData(kTopicRole, QString::fromStdString(hit.topic));
    }
}

// A link to a page the file lacks does nothing, and neither does any scheme other than chm, http
// and https. The URL is passed on whole, so its fragment still scrolls the page.
void HelpWindow::openLink(const QUrl& url) {
    if (url.scheme() == QLatin1String(kScheme)) {
        if (file_ && file_->hasTopic(url.path().toStdString())) browser_->setSource(url, QTextDocument::HtmlResource);
    } else if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        QDesktopServices::openUrl(url);
    }
}

}  // namespace zord
