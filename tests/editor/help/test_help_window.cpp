/*
 * Drives the help window through the one shared HelpService and checks which topic and pane it
 * shows for each kind of request. The fixture gives the service a real help file before each test
 * and takes the window and the file away afterwards, because the service outlives the tests. The
 * tests find the widgets by their object names, send them keys or signals and read the result back
 * from the window. Where a help file cannot be read, a scripted message service records the boxes
 * that would otherwise wait for the user. A running Qt application is needed.
 */
#include "editor/addfiles/mask_dialog.h"
#include "editor/config/settings_access.h"
#include "editor/help/help_service.h"
#include "editor/help/help_window.h"
#include "editor/ui/dialogs.h"

#include "tests/support/scripted_messages.h"
#include "tests/support/temp_folder.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QScreen>
#include <QWhatsThis>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>

namespace zord {
namespace {

QString helpPath(const char* name) {
    return QString::fromLocal8Bit(std::getenv("QX_TEST_BIN")) + QStringLiteral("/HELP/") + QLatin1String(name);
}

// Each test starts on the general help file. A test may close, delete or never open the window, so
// the tests ask the service for it anew instead of keeping it in the fixture.
class HelpWindowTest : public ::testing::Test {
protected:
    HelpService& help = HelpService::instance();
    void SetUp() override {
        installHelpService();
        help.setHelpFile(helpPath("zord.chm"));
    }
    void TearDown() override {
        // The window is deleted directly, and the service has to notice that by itself: the next
        // test calls window() again and must not get the old pointer.
        if (help.window()) delete help.window();
        help.setHelpFile(QString());
    }
};

// Opens a real modal dialog and asks for help from inside it. The findings go into local variables
// and are judged once the dialog has closed.
TEST_F(HelpWindowTest, TheMaskDialogsHelpButtonShowsItsTopicBesideTheDialog) {
    MemorySettings settings;
    QString masks;
    QString topic;
    bool contentsFirst = false;
    bool usableBesideTheDialog = false;
    QString contentsItem;
    // showMaskDialog() does not return while the dialog is open, so the steps are queued before
    // the call. The timer fires when the dialog's own event loop runs, and by then the dialog is
    // the active modal widget.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        dialog->activateWindow();
        // If the dialog does not become active in time, the variables keep their starting values
        // and the checks at the end fail, but the dialog is still closed below.
        if (QTest::qWaitForWindowActive(dialog)) {
            // The title bar's help button puts the application into "What's this" mode.
            QWhatsThis::enterWhatsThisMode();
            // No event loop runs between entering the mode and this line, so the help must already
            // be open when the call returns.
            if (HelpWindow* window = help.window()) {
                topic = window->currentTopic();
                contentsFirst = window->isVisible() && window->currentPane() == HelpWindow::Pane::Contents;
                // A modal dialog blocks the application's other windows, but not those that have
                // it as their transient parent. With another parent the help would be visible but
                // could not be used.
                usableBesideTheDialog = window->windowHandle()->transientParent() == dialog->windowHandle();
                if (auto* tree = window->findChild<QTreeWidget*>(QStringLiteral("contentsTree"));
                    tree && tree->currentItem())
                    contentsItem = tree->currentItem()->text(0);
            }
        }
        // Stands outside the check for activation, since without it the modal loop would not end
        // and the test would hang.
        dialog->close();
    });
    showMaskDialog(nullptr, settings, masks);
    EXPECT_EQ(topic, "/masks.html");
    EXPECT_TRUE(contentsFirst);
    EXPECT_TRUE(usableBesideTheDialog);
    EXPECT_EQ(contentsItem, "Selecting files by mask");
}

TEST_F(HelpWindowTest, EveryRouteShowsTheContentsThenItsTopic) {
    // A null topic marks a route that only picks a pane; the page beside it is then the start
    // page. The keyword is given in capitals and "repair.html" without its leading slash, so the
    // service has to cope with both.
    struct Case {
        const char* route;
        std::function<bool()> request;
        const char* topic;
        HelpWindow::Pane pane;
    } cases[] = {
        {"contents", [&] { return help.showContents(); }, "/contents.html", HelpWindow::Pane::Contents},
        {"context", [&] { return help.showContext(1090); }, "/password_generator.html", HelpWindow::Pane::Contents},
        {"keyword", [&] { return help.showKeyword(QStringLiteral("WILDCARDS")); }, "/masks.html",
         HelpWindow::Pane::Contents},
        {"topic", [&] { return help.showTopic(QStringLiteral("repair.html")); }, "/repair.html",
         HelpWindow::Pane::Contents},
        {"index", [&] { return help.showIndex(); }, nullptr, HelpWindow::Pane::Index},
        {"search", [&] { return help.showSearch(); }, nullptr, HelpWindow::Pane::Search},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        // Each route has to open the window by itself. With the old window kept, a page left by
        // the route before could pass for the right one.
        if (help.window()) delete help.window();
        ASSERT_TRUE(c.request());
        HelpWindow* window = help.window();
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->currentTopic(), c.topic ? QString::fromLatin1(c.topic) : QStringLiteral("/contents.html"));
        EXPECT_EQ(window->currentPane(), c.pane);
        auto* browser = window->findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
        ASSERT_TRUE(browser);
        EXPECT_FALSE(browser->toPlainText().isEmpty());
    }
}

TEST_F(HelpWindowTest, TheContentsWorkFromTheKeyboardInAWindowThatFitsTheScreen) {
    ASSERT_TRUE(help.showContents());
    HelpWindow* window = help.window();
    const QRect area = window->screen()->availableGeometry();
    // geometry() leaves out the frame, so it is the inner area of the window that has to lie
    // within the usable part of the screen.
    EXPECT_TRUE(area.contains(window->geometry())) << "the screen is smaller than the window's usual size";

    auto* tree = window->findChild<QTreeWidget*>(QStringLiteral("contentsTree"));
    ASSERT_TRUE(tree);
    tree->setFocus();
    // Two pages of the contents, reached with the arrow keys' selection and opened with Return or Space.
    const QList<QTreeWidgetItem*> items = tree->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive);
    // With at least four entries, items[2] and the last one are different, so the second pass
    // really has to change the page.
    ASSERT_GT(items.size(), 3);
    for (const auto& [key, item] : {std::pair{Qt::Key_Return, items.last()}, std::pair{Qt::Key_Space, items[2]}}) {
        SCOPED_TRACE(item->text(0).toStdString());
        tree->setCurrentItem(item);
        // Read after the entry has been selected, so it is the key press, and not the move of the
        // selection, that must change the topic.
        const QString before = window->currentTopic();
        QTest::keyClick(tree, key);
        EXPECT_NE(window->currentTopic(), before);
        EXPECT_EQ(tree->currentItem(), item) << "the page shown is the entry chosen";
    }
}

// One window serves the whole test, and the steps build on each other: the history checks need
// exactly the three pages opened before them.
TEST_F(HelpWindowTest, BackForwardLinksIndexAndSearch) {
    ASSERT_TRUE(help.showContext(1010));
    HelpWindow* window = help.window();
    auto* browser = window->findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
    // A link inside the page.
    emit browser->anchorClicked(browser->source().resolved(QUrl(QStringLiteral("add_files.html"))));
    // The relative link was resolved against the page shown, as a click in the browser would have
    // it, and must end in a topic with a leading slash.
    EXPECT_EQ(window->currentTopic(), "/add_files.html");
    ASSERT_TRUE(help.showContext(1060));
    EXPECT_EQ(window->currentTopic(), "/masks.html");
    // The history is now main_window, add_files, masks. Two steps back lead to main_window and one
    // forward to add_files again, so pages opened by a link and by the service share one history.
    browser->backward();
    EXPECT_EQ(window->currentTopic(), "/add_files.html");
    browser->backward();
    EXPECT_EQ(window->currentTopic(), "/main_window.html");
    browser->forward();
    EXPECT_EQ(window->currentTopic(), "/add_files.html");

    // The index: typing selects the first keyword that begins so, Enter shows it.
    ASSERT_TRUE(help.showIndex());
    auto* indexEdit = window->findChild<QLineEdit*>(QStringLiteral("indexEdit"));
    auto* indexList = window->findChild<QListWidget*>(QStringLiteral("indexList"));
    // The keys go to the edit field while the selection moves in the list; Return is pressed in
    // the field too, without the focus going to the list.
    QTest::keyClicks(indexEdit, QStringLiteral("pass"));
    ASSERT_TRUE(indexList->currentItem());
    EXPECT_EQ(indexList->currentItem()->text(), "password database");
    QTest::keyClick(indexEdit, Qt::Key_Return);
    EXPECT_EQ(window->currentTopic(), "/password_manager.html");

    // The search lists the pages that hold every word; a click shows one.
    window->runSearch(QStringLiteral("default password"));
    auto* results = window->findChild<QListWidget*>(QStringLiteral("searchResults"));
    QStringList titles;
    for (int i = 0; i < results->count(); ++i) titles << results->item(i)->text();
    ASSERT_FALSE(titles.isEmpty());
    // The page that has the searched words as its title must come before the pages that merely
    // contain them.
    EXPECT_EQ(titles.first(), "Default password") << titles.join(", ").toStdString();
    EXPECT_FALSE(titles.contains("News"));
    const QList<QListWidgetItem*> found = results->findItems(QStringLiteral("Default password"), Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty());
    // The signal is emitted directly, which spares the test from working out where the row is on
    // the screen.
    emit results->itemClicked(found.first());
    EXPECT_EQ(window->currentTopic(), "/default_password.html");
}

TEST_F(HelpWindowTest, WithoutAUsableFileOrTopicNothingIsShown) {
    test::TempFolder tmp;
    // A context number without a topic, an empty keyword, an unknown topic.
    EXPECT_FALSE(help.showContext(1140));
    EXPECT_FALSE(help.showContext(0));
    EXPECT_FALSE(help.showKeyword(QString()));
    EXPECT_FALSE(help.showTopic(QStringLiteral("nowhere.html")));
    // A refused request must not leave an empty window behind; one that was never created and one
    // that is hidden are both fine.
    EXPECT_TRUE(!help.window() || !help.window()->isVisible());

    const QString damaged = QString::fromStdString(tmp.write("zord.chm", "ITSF but nothing else"));
    QFile whole(helpPath("zord.chm"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // Keeps the first fifth of a good file, so it begins correctly but ends far too early, unlike
    // the short text above.
    const QString cut = QString::fromStdString(tmp.write("cut.chm", whole.read(whole.size() / 5).toStdString()));
    for (const QString& file : {QString(), QString::fromStdString(tmp.str() + "/missing.chm"), damaged, cut}) {
        SCOPED_TRACE(file.toStdString());
        // Made anew for each file, so its list holds only the boxes for that file. At the end of
        // the pass the earlier service is put back.
        test::ScopedMessages messages;
        help.setHelpFile(file);
        EXPECT_FALSE(help.showContents());
        EXPECT_FALSE(help.showIndex());
        EXPECT_FALSE(help.showContext(1060));
        showHelpContext(1060);  // the route of F1 and the title bar's button
        EXPECT_TRUE(!help.window() || !help.window()->isVisible());
        // A file that is there but cannot be read is said so at each request; no file at all shows nothing.
        EXPECT_EQ(help.helpFileExists(), file == damaged || file == cut);
        // The scripted service joins caption and text with "|", so "Error" is the caption here.
        // The path must appear in the text exactly as it was set.
        const QString said =
            "Error|The help file " + file + " cannot be read: it is damaged. Installing the editor again restores it.";
        // Four requests were made above: contents, index, context and showHelpContext(). A file
        // that is there but unreadable gives one box for each, while an empty or missing path
        // gives none.
        EXPECT_EQ(messages.script->shown, help.helpFileExists() ? QStringList(4, said) : QStringList());
    }

    // A window open on a good file closes when the file it should switch to cannot be read.
    help.setHelpFile(helpPath("zord_de.chm"));
    ASSERT_TRUE(help.showContext(1060));
    // The pointer turns null when the window is deleted, so the check below can accept both a
    // deleted and a hidden window.
    QPointer<HelpWindow> window = help.window();
    help.setHelpFile(damaged);
    // No request is made after the switch; setting the file alone has to close the window. The
    // wait allows for a close that needs the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull() || !window->isVisible(); }, 2000));
}

TEST_F(HelpWindowTest, SwitchingTheLanguageSwitchesTheOpenWindow) {
    ASSERT_TRUE(help.showContext(1060));
    HelpWindow* window = help.window();
    EXPECT_EQ(window->windowTitle(), "ZORD Help");
    help.setHelpFile(helpPath("zord_ru.chm"));
    ASSERT_TRUE(help.showContext(1060));
    // The open window is kept and given the new file, not replaced by a second one, so the pointer
    // taken before the switch still holds.
    EXPECT_EQ(help.window(), window);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Справка ZORD"));
    // Topic names are the same in every language file, so the context number leads to the same
    // page and only the window title and the text change.
    EXPECT_EQ(window->currentTopic(), "/masks.html");
    auto* browser = window->findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
    EXPECT_TRUE(browser->toPlainText().contains(QString::fromUtf8("Выбор файлов по маске")));
}

}  // namespace
}  // namespace zord
