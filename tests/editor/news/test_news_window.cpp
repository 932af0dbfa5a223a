/*
 * Drives the news window through whole user actions, with a scripted server, a temporary folder,
 * in-memory settings and recording callbacks around it. The fixture builds that context; a test
 * then fills the cache or scripts a path, opens the window with show(), triggers an action and
 * compares the status text, the tree, the cache file and what the callbacks recorded. Downloads
 * and the window's deletion finish in the event loop, so their results are read after refresh() or
 * waitFor(). Calling show() while a window is open changes that window's state instead of making
 * another, so tests that need a fresh one close it first.
 */
#include "editor/news/news_window.h"

#include "editor/config/settings_access.h"
#include "editor/config/config_keys.h"
#include "editor/news/news_cache.h"
#include "editor/ui/dialogs.h"
#include "feed_fixture.h"
#include "feed_server.h"
#include "tests/support/next_modal.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/temp_folder.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QDialog>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

// GoogleTest finds PrintTo through the namespace of its argument, so the overload has to stand in
// the namespace Qt was built with. Failed comparisons then print the text itself.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

#include <functional>

using namespace zord;
using newstest::FeedServer;
using newstest::goodFeed;
using newstest::Response;

namespace {

const QString kBadFeed = QStringLiteral("Bad rss feed, check url of the news provider.");

// Runs the event loop in steps of 10 ms until the condition holds. The condition is tested before
// the first step, so one that already holds costs no time, and once more after the last step
// before giving up. The limit adds up the steps, not the real time spent.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 10000) {
    for (int waited = 0; !condition(); waited += 10) {
        if (waited > milliseconds) return false;
        QTest::qWait(10);
    }
    return true;
}

class NewsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        installNewsDialogHook();
        context.settings = &settings;
        context.cacheFile = QString::fromStdString(folder.str() + "/zordnews.xml");
        // The callbacks read the fixture's fields when they are called, so a test can change
        // `online` or `typed` while the window is open.
        context.isOnline = [this] { return online; };
        context.openInBrowser = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        context.askText = [this](QWidget*, const QString& title, const QString& prompt,
                                 const QString& text) -> std::optional<QString> {
            asked << title + QLatin1Char('|') + prompt + QLatin1Char('|') + text;
            return typed;
        };
    }
    void TearDown() override {
        // The window goes first, because its callbacks point into this fixture and its settings
        // are a member here. The short wait lets events still pending, such as a deferred
        // deletion, run before the members are destroyed.
        closeNewsWindow();
        QTest::qWait(20);
    }

    void useProvider(const QString& path) {
        settings.setValue(keys::NewsProviderUrl, server.url(path).toString().toStdString());
    }
    NewsWindow* show() { return showNewsWindow(context); }
    // Refreshes and waits for the end of the download and of the parse.
    void refresh(NewsWindow* window) {
        // Brings the action's enabled state up to date first, since triggering a disabled action
        // does nothing. A failed ASSERT leaves only this helper, and the calling test goes on.
        window->updateActions();
        ASSERT_TRUE(window->refreshAction()->isEnabled());
        window->refreshAction()->trigger();
        ASSERT_TRUE(waitFor([window] { return !window->busy(); }));
    }
    QString text(const QModelIndex& index) const { return index.data().toString(); }
    // Walks down from the invisible root, one row number per level: {0, 0, 2} is rss, channel, and
    // the channel's third child. An invalid index on the way stands for the root again, so the
    // next row would be counted from the top; give only paths that exist.
    QModelIndex node(NewsWindow* window, std::initializer_list<int> rows) const {
        QModelIndex index;
        for (int row : rows) index = window->model()->index(row, 0, index);
        return index;
    }
    QByteArray cache() const {
        QFile file(context.cacheFile);
        // A missing file reads as empty, so comparing with a feed also proves that the file is
        // there.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    zord::test::TempFolder folder;
    FeedServer server;
    MemorySettings settings;
    NewsWindowContext context;
    bool online = true;
    QList<QUrl> opened;
    QStringList asked;
    // Empty means the user dismissed the box, which is what happens until a test sets a text.
    std::optional<QString> typed;
};

TEST_F(NewsWindowTest, RefreshDownloadsTheFeedThroughARedirectIntoTheCacheAndTheTree) {
    server.answer("/backend.php", {.body = goodFeed()});
    // The target is a bare path, so the client has to resolve it against the address it asked for.
    server.answer("/moved", {.status = 301, .reason = "Moved Permanently", .location = "/backend.php"});
    useProvider("/moved");
    NewsWindow* window = show();
    EXPECT_TRUE(window->statusText().isEmpty());  // no cache yet: nothing to show, nothing reported
    refresh(window);

    EXPECT_EQ(cache(), goodFeed());
    EXPECT_TRUE(window->statusText().startsWith("Last news update: ")) << window->statusText().toStdString();
    EXPECT_EQ(window->lastSyncText(), window->statusText());
    const QModelIndex channel = node(window, {0, 0});
    EXPECT_EQ(text(channel), "Varnok news");
    EXPECT_EQ(text(node(window, {0, 0, 2})), "ZORD 2.1 released");
    // The enclosure is the headline's child 0, which makes the description child 1; that node
    // carries the item's link.
    EXPECT_EQ(text(node(window, {0, 0, 2, 1})), "The new version opens packages faster.");
    EXPECT_EQ(node(window, {0, 0, 2, 1}).data(NewsTreeModel::LinkRole).toByteArray(), newstest::kLinkWithAmpersand);
    // Folded: the channel is open, the headlines closed.
    EXPECT_TRUE(window->tree()->isExpanded(channel));
    EXPECT_FALSE(window->tree()->isExpanded(node(window, {0, 0, 2})));
    // One request for the old path and one for the target. The second is the one examined, because
    // the header has to survive the redirect.
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_TRUE(server.requests[1].startsWith("GET /backend.php "));
    EXPECT_TRUE(server.requests[1].contains("User-Agent: Mozilla/4.0 (compatible; MSIE 7.0b; Win32)"));
}

TEST_F(NewsWindowTest, ALongDescriptionShowsWholeInItsHintAndEveryRowKeepsThePicturesRoom) {
    QString longText;
    while (longText.size() < 249) longText += QStringLiteral("Every level of the new campaign ships in one package. ");
    // Five sentences of 54 characters make 270, of which 249 stay.
    longText.truncate(249);
    server.answer(
        "/backend.php",
        {.body =
             goodFeed({}, {}, "<item><title>Long</title><description>" + longText.toUtf8() + "</description></item>")});
    useProvider("/backend.php");
    NewsWindow* window = show();
    // The hint depends on the width: at this size the long description must not fit its row, while
    // the channel's title must.
    window->resize(560, 460);
    refresh(window);
    // Rows under a folded headline have no rectangle to point at, so everything is opened before
    // positions are taken.
    window->tree()->expandAll();
    QApplication::processEvents();

    std::vector<QModelIndex> rows;
    const std::function<void(const QModelIndex&)> collect = [&](const QModelIndex& parent) {
        for (int row = 0; row < window->model()->rowCount(parent); ++row) {
            rows.push_back(window->model()->index(row, 0, parent));
            collect(rows.back());
        }
    };
    collect({});
    int longRows = 0;
    for (const QModelIndex& index : rows) {
        SCOPED_TRACE(text(index).toStdString());
        EXPECT_FALSE(index.data(Qt::DecorationRole).value<QIcon>().isNull())
            << "the text would start left of its siblings'";
        // A row outside the visible part has its rectangle outside the viewport, so each one is
        // scrolled into view before its centre is used.
        window->tree()->scrollTo(index);
        const QPoint inside = window->tree()->visualRect(index).center();
        if (text(index).contains(longText.left(200))) {  // the reader keeps 248 characters and "..."
            ++longRows;
            EXPECT_EQ(window->cutTextAt(inside), text(index));
        } else if (text(index) == "Varnok news") {
            EXPECT_EQ(window->cutTextAt(inside), QString()) << "a row shown whole has no hint";
        }
    }
    // Guards the loop itself: without a matching row the check of the hint would have been skipped
    // unnoticed.
    EXPECT_EQ(longRows, 1);
}

TEST_F(NewsWindowTest, TheSetupBoxShowsALongAddressWhole) {
    // 31 + 36 + 4 characters, 71 in all.
    const QString address = QStringLiteral("https://news.example.org/feeds/") + QString(36, QLatin1Char('a')) + ".php";
    settings.setValue(keys::NewsProviderUrl, address.toStdString());
    context.askText = nullptr;  // the window's own box
    NewsWindow* window = show();
    int boxWidth = 0, textWidth = 0;
    // Has to be set up before the trigger, which does not return until the modal box is closed.
    // The widths are copied out because the box cannot be asked afterwards.
    zord::test::onNextModal([&](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>();
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->text(), address);
        boxWidth = edit->width();
        textWidth = edit->fontMetrics().horizontalAdvance(address);
        EXPECT_TRUE(dialog->screen()->availableGeometry().contains(dialog->frameGeometry()));
    });
    window->setupAction()->trigger();
    // Strictly greater, since the field's frame and margins take some of its width.
    EXPECT_GT(boxWidth, textWidth);
    EXPECT_EQ(window->providerAddress(), address) << "dismissed: the address stays";
}

TEST_F(NewsWindowTest, AnErrorStatusIsReportedAndKeepsTheCacheAndTheTree) {
    // writeFeedCache() returns an error, so false means that the file was written. It is written
    // before show(), which loads it into the tree.
    ASSERT_FALSE(writeFeedCache(context.cacheFile, goodFeed()));
    server.answer("/backend.php", {.status = 503, .reason = "Service Unavailable", .body = "later"});
    useProvider("/backend.php");
    NewsWindow* window = show();
    ASSERT_EQ(text(node(window, {0, 0})), "Varnok news");
    refresh(window);
    EXPECT_EQ(window->statusText(), "The news provider answered with an error. 503 Service Unavailable");
    EXPECT_EQ(cache(), goodFeed());
    EXPECT_EQ(text(node(window, {0, 0})), "Varnok news");

    // Nobody listening at the address.
    QTcpServer gone;
    // The system picks a free port, and closing the server leaves an address where the connection
    // is refused.
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
    const quint16 port = gone.serverPort();
    gone.close();
    settings.setValue(keys::NewsProviderUrl, QStringLiteral("http://127.0.0.1:%1/").arg(port).toStdString());
    closeNewsWindow();
    window = show();
    refresh(window);
    EXPECT_EQ(window->statusText(), "The news provider refused the connection.");
    EXPECT_EQ(text(node(window, {0, 0})), "Varnok news");

    // A redirect away from the web, to a local file, is not followed.
    server.answer("/sneaky", {.status = 302, .reason = "Found", .location = "file:///etc/passwd"});
    useProvider("/sneaky");
    closeNewsWindow();
    window = show();
    refresh(window);
    // The refusal has a message of its own, and the cache written at the start of the test is
    // still there unchanged.
    EXPECT_EQ(window->statusText(), "The news provider redirected to an address that is not allowed.");
    EXPECT_EQ(cache(), goodFeed());
}

TEST_F(NewsWindowTest, FeedsThatAreNoFeedsShowTheBadFeedTextAndAnEmptyTree) {
    QByteArray shortFeed = goodFeed().left(300);
    // The 20 items bring the document well past 310 bytes without adding a recognised end tag.
    // Only title, channel and rss count, three of the six needed, so the tag count is what turns
    // it down.
    const QByteArray fewTags = "<?xml version=\"1.0\"?><rss><channel><title>Only a title</title>" +
                               QByteArray("<item><pubDate>today</pubDate></item>").repeated(20) + "</channel></rss>";
    QByteArray otherRoot = goodFeed();
    otherRoot.replace("<rss version=\"2.0\">", "<feed>").replace("</rss>", "</feed>");
    QByteArray junk(2000, '\0');
    // 31 and 251 share no factor, so the bytes take all values from 0 to 250 in a fixed order;
    // 2000 of them are well over the minimum length.
    for (int i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(i * 31 % 251);
    const struct {
        const char* name;
        QByteArray feed;
    } cases[] = {
        {"under 310 bytes", shortFeed},
        {"fewer than six good tags", fewTags},
        {"another version and encoding", goodFeed("<?xml version=\"1.1\" encoding=\"utf-8\"?>")},
        {"a root other than rss", otherRoot},
        {"malformed", goodFeed().replace("</channel>", "")},
        {"entity bomb", goodFeed({}, "<!DOCTYPE rss [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>",
                                 "<item><title>&b;</title></item>")},
        {"binary junk", junk},
    };
    for (const auto& c : cases) {
        // Restored in each round, because the refresh before it left a bad feed in the file. The
        // tree must be full at first, or finding it empty later would prove nothing.
        ASSERT_FALSE(writeFeedCache(context.cacheFile, goodFeed()));
        server.answer("/backend.php", {.body = c.feed});
        useProvider("/backend.php");
        NewsWindow* window = show();
        ASSERT_EQ(text(node(window, {0, 0})), "Varnok news") << c.name;
        refresh(window);
        EXPECT_EQ(window->statusText(), kBadFeed) << c.name;
        EXPECT_EQ(window->model()->rowCount(), 0) << c.name;
        EXPECT_EQ(cache(), c.feed) << c.name;  // a complete download is kept, whatever it holds
        // Without this the next show() would minimize the open window instead of loading the cache
        // into a new one.
        closeNewsWindow();
    }
}

TEST_F(NewsWindowTest, ASilentServerLeavesTheWindowUsableAndCloseCancelsTheDownload) {
    server.answer("/backend.php", {.silent = true});
    useProvider("/backend.php");
    // A guarded pointer, as the window deletes itself after it is closed and the test watches for
    // that.
    QPointer<NewsWindow> window = show();
    window->refreshAction()->trigger();
    // Once the server has the request, the download is surely under way; the further 100 ms give a
    // wrong change of state time to appear.
    ASSERT_TRUE(waitFor([this] { return server.requests.size() == 1; }));
    QTest::qWait(100);
    window->updateActions();
    EXPECT_TRUE(window->busy());
    EXPECT_FALSE(window->refreshAction()->isEnabled());
    EXPECT_TRUE(window->toggleAction()->isEnabled());
    EXPECT_TRUE(window->setupAction()->isEnabled());
    EXPECT_EQ(window->statusText(), "Connecting to the news provider...");

    window->findChild<QPushButton*>("cancelButton")->click();
    EXPECT_FALSE(newsWindowExists());
    // The window counts as gone at once, but its deletion and the server's notice of the broken
    // connection come later through the event loop.
    ASSERT_TRUE(waitFor([&] { return window.isNull() && server.closedByClient == 1; }));
    // A cancelled download must not leave a file that the next window would load.
    EXPECT_FALSE(QFile::exists(context.cacheFile));
}

TEST_F(NewsWindowTest, AServerThatStallsAfterItsHeadIsNoLongerConnecting) {
    // The head announces 1000 bytes and none follow, which gives the "0/1000" expected below.
    server.answer("/backend.php", {.body = QByteArray(1000, 'x'), .stallAfterHead = true});
    useProvider("/backend.php");
    QPointer<NewsWindow> window = show();
    window->refreshAction()->trigger();
    ASSERT_TRUE(waitFor([&] { return window->statusText().startsWith("Downloading data"); }))
        << window->statusText().toStdString();
    EXPECT_TRUE(window->statusText().startsWith("Downloading data (0/1000) ")) << window->statusText().toStdString();
    window->findChild<QPushButton*>("cancelButton")->click();
    ASSERT_TRUE(waitFor([&] { return window.isNull(); }));
}

TEST_F(NewsWindowTest, AnEndlessResponseStopsAtTheCapAndIsNotCached) {
    server.answer("/backend.php", {.endless = true});
    useProvider("/backend.php");
    NewsWindow* window = show();
    refresh(window);
    // Running into the size cap is reported with the same text as a bad feed.
    EXPECT_EQ(window->statusText(), kBadFeed);
    EXPECT_FALSE(QFile::exists(context.cacheFile));
    ASSERT_TRUE(waitFor([this] { return server.closedByClient == 1; }));
    // The server counts what it hands to its socket, including bytes the client never reads, so
    // this bound is a loose one. It still lies far below the 512 MiB at which the server stops by
    // itself.
    EXPECT_LT(server.endlessBytes, 16LL * 1024 * 1024);
}

TEST_F(NewsWindowTest, ToggleDescriptionsFoldsTheTreeAndIsStored) {
    ASSERT_FALSE(writeFeedCache(context.cacheFile, goodFeed()));
    // Nothing is stored yet, so this window shows the default, which is folded.
    NewsWindow* window = show();
    const QModelIndex headline = node(window, {0, 0, 2});
    EXPECT_FALSE(window->toggleAction()->isChecked());
    EXPECT_FALSE(window->tree()->isExpanded(headline));
    window->toggleAction()->trigger();
    EXPECT_TRUE(window->tree()->isExpanded(headline));
    EXPECT_TRUE(window->tree()->isExpanded(node(window, {0, 0})));
    EXPECT_TRUE(settings.value(keys::NewsUnfoldedView));

    // A new window has to take the state from the settings, as nothing of the old window is left.
    closeNewsWindow();
    window = show();
    EXPECT_TRUE(window->toggleAction()->isChecked());
    EXPECT_TRUE(window->tree()->isExpanded(node(window, {0, 0, 2})));
    window->toggleAction()->trigger();
    EXPECT_FALSE(window->tree()->isExpanded(node(window, {0, 0, 2})));
    // Folding again must store false, not remove the key.
    EXPECT_TRUE(settings.has(keys::NewsUnfoldedView));
    EXPECT_FALSE(settings.value(keys::NewsUnfoldedView));
}

TEST_F(NewsWindowTest, OpenOpensTheLinkWithItsAmpersandAsTheFeedGaveIt) {
    ASSERT_FALSE(writeFeedCache(context.cacheFile,
                                goodFeed({}, {}, "<item><title>Bold &lt;b&gt;claims&lt;/b&gt;</title></item>\n")));
    NewsWindow* window = show();
    window->tree()->setCurrentIndex(node(window, {0, 0, 2}));  // the headline carries no link of its own
    window->updateActions();
    EXPECT_FALSE(window->openAction()->isEnabled());
    const QModelIndex description = node(window, {0, 0, 2, 1});
    window->tree()->setCurrentIndex(description);
    window->updateActions();
    ASSERT_TRUE(window->openAction()->isEnabled());
    window->openAction()->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toEncoded(), newstest::kLinkWithAmpersand);

    // The mouse over it shows the same address.
    window->tree()->scrollTo(description);
    QTest::mouseMove(window->tree()->viewport(), window->tree()->visualRect(description).center());
    EXPECT_EQ(window->statusText().toUtf8(), newstest::kLinkWithAmpersand);

    // A node's text from the feed is shown as text in the status bar's hint, never as markup.
    const QModelIndex markup = node(window, {0, 0, 4});
    ASSERT_EQ(text(markup), "Bold <b>claims</b>");
    QTest::mouseMove(window->tree()->viewport(), window->tree()->visualRect(markup).center());
    window->updateActions();
    // Qt shows a tooltip that looks like markup as rich text, so the feed's own angle brackets
    // have to be escaped.
    EXPECT_EQ(window->statusBar()->toolTip(), "<p>Bold &lt;b&gt;claims&lt;/b&gt;</p>");

    online = false;
    window->updateActions();
    // The description with its link is still selected, so being offline is the only reason left
    // for the action to be disabled.
    EXPECT_FALSE(window->openAction()->isEnabled());
    EXPECT_FALSE(window->refreshAction()->isEnabled());
}

// Asks for the tree's popup menu with the mouse at `position` (viewport coordinates); true when it opened.
bool popupAt(NewsWindow* window, const QPoint& position) {
    QWidget* viewport = window->tree()->viewport();
    QContextMenuEvent request(QContextMenuEvent::Mouse, position, viewport->mapToGlobal(position));
    // Sent to the viewport, where a scroll area gets its mouse events, and handled before
    // sendEvent() returns, so the menu's state can be read right away.
    QApplication::sendEvent(viewport, &request);
    const bool shown = window->popupMenu()->isVisible();
    return shown;
}

TEST_F(NewsWindowTest, ThePopupSelectsTheNodeUnderTheMouseAndOpensThereOrBesideTheSelection) {
    NewsWindow* window = show();
    EXPECT_FALSE(popupAt(window, {20, 20}));  // no node selected: no menu

    ASSERT_FALSE(writeFeedCache(context.cacheFile, goodFeed()));
    // Loads the file into the window that is already open, without any download.
    window->loadCache();
    QWidget* viewport = window->tree()->viewport();
    const QModelIndex headline = node(window, {0, 0, 2});
    const QRect text = window->tree()->visualRect(headline);
    ASSERT_TRUE(popupAt(window, text.center()));
    EXPECT_EQ(window->tree()->currentIndex(), headline);
    EXPECT_EQ(window->popupMenu()->pos(), viewport->mapToGlobal(text.center()));
    window->popupMenu()->hide();

    // Below the last node: the selection stays and the menu opens five pixels into the selected node's text.
    ASSERT_TRUE(popupAt(window, {text.center().x(), viewport->height() - 4}));
    EXPECT_EQ(window->tree()->currentIndex(), headline);
    EXPECT_EQ(window->popupMenu()->pos(), viewport->mapToGlobal(text.topLeft() + QPoint(5, 5)));
    window->popupMenu()->hide();
}

TEST_F(NewsWindowTest, LinksThatAreNoWebAddressesAreRefusedWithAMessage) {
    test::ScopedMessages messages;
    for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm"}) {
        ASSERT_FALSE(writeFeedCache(context.cacheFile, goodFeed({}, {},
                                                                QByteArray("<item><title>Bait</title><link>") + link +
                                                                    "</link><description>Click</description>"
                                                                    "</item>\n")));
        NewsWindow* window = show();
        window->tree()->setCurrentIndex(node(window, {0, 0, 4, 0}));
        // The reader keeps such a link as it was given; it is refused only when it is about to be
        // opened.
        ASSERT_EQ(window->tree()->currentIndex().data(NewsTreeModel::LinkRole).toString(), link);
        window->updateActions();
        window->openAction()->trigger();
        EXPECT_TRUE(opened.isEmpty()) << link;
        closeNewsWindow();
    }
    // One message for each link also shows that the action was enabled: triggering a disabled one
    // would have shown nothing.
    ASSERT_EQ(messages.script->shown.size(), 3);
    EXPECT_TRUE(messages.script->shown[0].endsWith(
        "The link of this headline is not an http or https address; it was not opened."));
}

TEST_F(NewsWindowTest, ShowCommandKeepsOneWindowAndCyclesItBetweenNormalAndMinimized) {
    NewsWindow* window = show();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(show(), window);
    EXPECT_TRUE(window->isMinimized());
    EXPECT_EQ(show(), window);
    EXPECT_FALSE(window->isMinimized());
    // A maximized window is a third starting point, and the command must take it out of that state
    // too.
    window->showMaximized();
    show();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(window->windowTitle(), "Latest News");
    EXPECT_EQ(helpContextOf(window), 1070);
    int windows = 0;
    // Counts over the whole application, so a second window would be found even if show() never
    // returned it.
    for (QWidget* top : QApplication::topLevelWidgets()) windows += qobject_cast<NewsWindow*>(top) != nullptr;
    EXPECT_EQ(windows, 1);
}

TEST_F(NewsWindowTest, ACacheThatIsAFolderIsABadFeed) {
    // The folder takes the cache file's name. Unlike a missing cache, which leaves the status text
    // empty, this is reported.
    folder.mkdir("zordnews.xml");
    NewsWindow* window = show();
    EXPECT_EQ(window->statusText(), kBadFeed);
    EXPECT_EQ(window->model()->rowCount(), 0);
}

TEST_F(NewsWindowTest, SetupStoresTheProviderAndRefreshFollowsItsAddress) {
    NewsWindow* window = show();
    // There is no scheme in front, so the address is stored as typed but cannot be used for a
    // refresh.
    typed = QStringLiteral("www.example.org/feed");
    window->setupAction()->trigger();
    EXPECT_EQ(asked.value(0).toStdString(),
              "News provider url|Type valid url:|" + std::string(kDefaultNewsProviderUrl));
    EXPECT_EQ(settings.value(keys::NewsProviderUrl), "www.example.org/feed");
    EXPECT_FALSE(window->refreshAction()->isEnabled());
    EXPECT_EQ(window->refreshAction()->toolTip(), "Enter valid url to get news");

    typed = std::nullopt;  // dismissed: the address stays
    window->setupAction()->trigger();
    EXPECT_EQ(window->providerAddress(), "www.example.org/feed");

    typed = server.url("/backend.php").toString();
    window->setupAction()->trigger();
    EXPECT_TRUE(window->refreshAction()->isEnabled());
    // The tip names the host alone, although the address also has a port and a path.
    EXPECT_EQ(window->refreshAction()->toolTip(), "Synchronize news from 127.0.0.1");
}

TEST_F(NewsWindowTest, PlacementIsStoredUnderItsKeyAndRestored) {
    NewsWindow* window = show();
    window->setGeometry(40, 50, 500, 400);
    closeNewsWindow();
    // Stored as left, top, right and bottom, with the size added to the corner: 40 + 500 = 540 and
    // 50 + 400 = 450.
    EXPECT_EQ(settings.value(keys::NewsWindowNormPos), "40,50,540,450");
    window = show();
    EXPECT_EQ(window->geometry(), QRect(40, 50, 500, 400));
}

// Clicks `button` the way the window system delivers a click, which a modal dialog may block, while `dialog`
// is shown modally; true when the click arrived.
bool clickArrivesDuring(QDialog& dialog, QPushButton* button) {
    bool clicked = false;
    const auto connection = QObject::connect(button, &QPushButton::clicked, [&clicked] { clicked = true; });
    // Both timers run inside exec(): the click comes 100 ms in, when the dialog is up, and 50 ms
    // later the dialog is rejected so that exec() returns.
    QTimer::singleShot(100, &dialog, [&dialog, button] {
        QWidget* top = button->window();
        // The click goes to the native window, not to the button, because a modal dialog blocks
        // input at that level.
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, button->mapTo(top, button->rect().center()));
        QTimer::singleShot(50, &dialog, &QDialog::reject);
    });
    dialog.exec();
    // The lambda writes to a local variable, so it must not stay connected after this function
    // returns.
    QObject::disconnect(connection);
    return clicked;
}

TEST_F(NewsWindowTest, AModalDialogOfAnotherWindowLeavesTheNewsWindowUsable) {
    QPushButton owner(QStringLiteral("owner"));
    owner.show();
    QPointer<NewsWindow> news = show();
    QPushButton* close = news->findChild<QPushButton*>("cancelButton");

    QDialog plain(&owner);  // what Qt does to every other window of the application
    EXPECT_FALSE(clickArrivesDuring(plain, close));

    QDialog prepared(&owner);
    prepareDialog(&prepared, 0);
    EXPECT_FALSE(news->isEnabled());  // while the dialog is prepared
    // The owner stays blocked as under any modal dialog; the exception is for the news window
    // alone.
    EXPECT_FALSE(clickArrivesDuring(prepared, &owner));
    EXPECT_TRUE(news->isEnabled());

    {
        // Destroyed without ever being shown, a prepared dialog must still give the news window
        // back.
        QDialog unshown(&owner);
        prepareDialog(&unshown, 0);
        EXPECT_FALSE(news->isEnabled());
    }
    EXPECT_TRUE(news->isEnabled());

    QDialog another(&owner);
    prepareDialog(&another, 0);
    // The last step, because the click that arrives closes the news window, and `close` goes with
    // it.
    EXPECT_TRUE(clickArrivesDuring(another, close));
    ASSERT_TRUE(waitFor([&news] { return news.isNull(); }));
}

}  // namespace
