/*
 * Runs the favorites dialog and the object that ties the recent and favorites lists to the main
 * window's menus and the configuration. The dialog is driven through its actions and list widget,
 * with message boxes answered by a script. Changes stay inside the dialog until it is accepted.
 * The last test goes the whole way: the stored favorites are read when the window is shown, both
 * lists change through the fix, additions and menu choices, and the results are found in the
 * configuration after the window is gone.
 */
#include "tests/support/next_modal.h"
#include "editor/bookmarks/favorites_manager_window.h"
#include "editor/bookmarks/package_bookmarks.h"
#include "editor/config/config_store.h"
#include "editor/mainwindow/main_window.h"

#include "tests/support/scripted_messages.h"
#include "tests/support/temp_folder.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>
#include <QContextMenuEvent>

#include <gtest/gtest.h>

namespace zord {
namespace {

using Items = std::vector<std::string>;
using Command = FavoritesManagerWindow::Command;

TEST(FavoritesManagerWindow, ActionsWorkOnTheListAndAskBeforeDeleting) {
    test::TempFolder tmp;
    const std::string a = tmp.write("A.gsr", "x");
    const std::string b = tmp.write("b.gsr", "x");
    const std::string gone = tmp.str() + "/gone.gsr";
    test::ScopedMessages messages;
    FavoritesManagerWindow window({b, gone, a}, true, true);
    EXPECT_EQ(window.windowTitle(), "Favorites Manager");
    EXPECT_EQ(window.minimumSize(), QSize(250, 200));
    EXPECT_EQ(window.list()->count(), 3);
    EXPECT_FALSE(window.action(Command::MoveUp)->isEnabled());  // nothing selected
    EXPECT_EQ(window.action(Command::Sort)->shortcut(), QKeySequence("Ctrl+S"));

    window.list()->setCurrentRow(2);
    EXPECT_TRUE(window.action(Command::MoveUp)->isEnabled());
    EXPECT_FALSE(window.action(Command::MoveDown)->isEnabled());
    window.action(Command::MoveUp)->trigger();
    EXPECT_EQ(window.items(), (Items{b, a, gone}));
    EXPECT_EQ(window.list()->currentRow(), 1);

    window.action(Command::Sort)->trigger();
    EXPECT_EQ(window.items(), (Items{a, b, gone}));
    window.action(Command::Fix)->trigger();
    EXPECT_EQ(window.items(), (Items{a, b}));

    // Delete asks with the item's path; No keeps it, Yes removes it.
    window.list()->setCurrentRow(0);
    window.action(Command::Delete)->trigger();
    // With no answer queued the script behaves as No, so the list stays the same.
    ASSERT_EQ(messages.script->shown.size(), 1);
    // Only the start and the end are compared, which leaves open how the path between them is
    // displayed.
    EXPECT_TRUE(messages.script->shown[0].startsWith("Confirm|Delete ")) << messages.script->shown[0].toStdString();
    EXPECT_TRUE(messages.script->shown[0].endsWith(" from Favorites list?"));
    EXPECT_EQ(window.items(), (Items{a, b}));
    messages.script->answers = {ResultYes};
    window.list()->setCurrentRow(0);
    window.action(Command::Delete)->trigger();
    EXPECT_EQ(window.items(), Items{b});

    // One item: no moving or sorting; clear asks first.
    window.list()->setCurrentRow(0);
    EXPECT_FALSE(window.action(Command::MoveUp)->isEnabled());
    EXPECT_FALSE(window.action(Command::MoveDown)->isEnabled());
    EXPECT_FALSE(window.action(Command::Sort)->isEnabled());
    EXPECT_TRUE(window.action(Command::Delete)->isEnabled());
    messages.script->answers = {ResultYes};
    window.action(Command::Clear)->trigger();
    EXPECT_EQ(messages.script->shown.back(), "Confirm|Delete ALL items from the Favorites list?");
    EXPECT_TRUE(window.items().empty());
    EXPECT_FALSE(window.action(Command::Clear)->isEnabled());
}

TEST(FavoritesManagerWindow, FullPathTipAndContextMenu) {
    // At a window width of 260 this path cannot fit in a row, while /a.gsr does; a tip with the
    // full path is expected just for the one that is cut.
    const std::string longPath = "/" + std::string(120, 'x') + "/package.gsr";
    FavoritesManagerWindow window({"/a.gsr", longPath}, false, false);
    window.resize(260, 220);
    window.show();
    QApplication::processEvents();
    QWidget* viewport = window.list()->viewport();
    const auto tipAt = [&](int row) {
        // QToolTip hides with a short delay, so the helper waits until the old tip is gone;
        // otherwise a tip left from the previous row could pass for a new one.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        const QRect rect = window.list()->visualRect(window.list()->model()->index(row, 0));
        // Item views get their help and context menu events through the viewport, so the events
        // are sent there and not to the list itself.
        QHelpEvent help(QEvent::ToolTip, rect.center(), viewport->mapToGlobal(rect.center()));
        QApplication::sendEvent(viewport, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(1), QString::fromStdString(longPath));
    EXPECT_EQ(tipAt(0), QString());

    // Without a selection no menu opens; from the keyboard it opens beside the selected item.
    auto* menu = window.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QContextMenuEvent keyboardNone(QContextMenuEvent::Keyboard, QPoint(1, 1), viewport->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(viewport, &keyboardNone);
    EXPECT_FALSE(menu->isVisible());
    window.list()->setCurrentRow(0);
    QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(1, 1), viewport->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(viewport, &keyboard);
    // The menu is checked right after sendEvent returns, so it has to open without a nested event
    // loop that waits for a choice.
    EXPECT_TRUE(menu->isVisible());
    const QRect row = window.list()->visualRect(window.list()->model()->index(0, 0));
    // The position comes from the selected row, offset by 5 pixels each way, and not from the (1,
    // 1) in the event.
    EXPECT_EQ(menu->pos(), viewport->mapToGlobal(row.topLeft() + QPoint(5, 5)));
    menu->hide();
}

TEST(FavoritesManagerWindow, OkTakesTheNewOrderAndCancelKeepsTheList) {
    BookmarkList favorites(50);
    favorites.replaceWith({"/1.gsr", "/2.gsr", "/3.gsr"});
    // Cancel runs first, so the accepted pass starts from the same untouched list. Row 2 goes up
    // twice: 1,2,3 becomes 1,3,2 and then 3,1,2.
    for (bool ok : {false, true}) {
        // Registered before the dialog is run, because that call returns only once the dialog is
        // closed.
        test::onNextModal([ok](QWidget* modal) {
            auto* window = qobject_cast<FavoritesManagerWindow*>(modal);
            ASSERT_NE(window, nullptr);
            window->list()->setCurrentRow(2);
            window->action(Command::MoveUp)->trigger();
            window->action(Command::MoveUp)->trigger();
            ok ? window->accept() : window->reject();
        });
        MainWindowSettings settings;
        runFavoritesManager(nullptr, favorites, settings);
        EXPECT_EQ(favorites.items(),
                  ok ? (Items{"/3.gsr", "/1.gsr", "/2.gsr"}) : (Items{"/1.gsr", "/2.gsr", "/3.gsr"}));
    }
}

TEST(PackageBookmarks, MenusFollowTheListsAndTheListsAreStored) {
    test::TempFolder tmp;
    // An ampersand marks an access key in Qt menu texts, so the one in this name has to appear
    // doubled in the captions.
    const std::string one = tmp.write("one & two.gsr", "x");
    const std::string missing = tmp.str() + "/missing.gsr";
    ConfigStore config;
    config.open(UserDataPaths{tmp.str() + "/config", "zord"});
    ASSERT_TRUE(config.writeNumberedItems(keys::MainWndFavoritesList.path, {one, missing}));
    test::ScopedMessages messages;
    QString opened;
    {
        MainWindow window;
        // Checked before the window is shown, since the lists are read at that point and the fix
        // runs with them.
        window.action(ActionId::FixFavorites)->setChecked(true);
        PackageBookmarks bookmarks(window, config);
        bookmarks.openPackage = [&](const QString& path) { opened = path; };
        window.show();
        // Read on show; the automated fix removed the missing favorite.
        EXPECT_EQ(bookmarks.favorites().items(), Items{one});
        EXPECT_FALSE(window.recentMenu()->isEnabled());
        window.updateActions();
        EXPECT_FALSE(window.action(ActionId::ClearRecentList)->isEnabled());

        bookmarks.recent().add(missing);
        // Added last, the existing file gets index 0 and the missing one index 1.
        bookmarks.recent().add(one);
        // The menu follows the list by itself, with no updateActions call after the additions; the
        // clear action gets such a call before each check or use.
        EXPECT_TRUE(window.recentMenu()->isEnabled());
        QStringList captions;
        for (QAction* act : window.recentMenu()->actions())
            if (!act->isSeparator() && act != window.action(ActionId::ClearRecentList)) captions << act->text();
        ASSERT_EQ(captions.size(), 2);
        EXPECT_TRUE(captions[0].startsWith("&1\t")) << captions[0].toStdString();
        EXPECT_TRUE(captions[0].endsWith("one && two.gsr")) << captions[0].toStdString();
        EXPECT_TRUE(captions[1].startsWith("&2\t"));

        // The drop-down is rebuilt as it opens, without access keys.
        emit bookmarks.recentDropDown()->aboutToShow();
        ASSERT_EQ(bookmarks.recentDropDown()->actions().size(), 2);
        EXPECT_FALSE(bookmarks.recentDropDown()->actions()[0]->text().startsWith("&1"));

        // A recent entry whose file is gone leaves the list; an existing one opens.
        bookmarks.chooseRecent(1);
        EXPECT_EQ(bookmarks.recent().items(), Items{one});
        EXPECT_TRUE(opened.isEmpty());
        bookmarks.chooseRecent(0);
        EXPECT_EQ(opened, QString::fromStdString(one));

        // Clearing asks first (Confirmation\Clear is on by default).
        window.updateActions();
        window.action(ActionId::ClearRecentList)->trigger();
        EXPECT_EQ(messages.script->shown.back(), "Confirm|Clear entire recent list?");
        EXPECT_EQ(bookmarks.recent().size(), 1);
        messages.script->answers = {ResultYes};
        window.action(ActionId::ClearRecentList)->trigger();
        EXPECT_TRUE(bookmarks.recent().empty());
        bookmarks.recent().add(one);
        window.close();
    }
    // Read after the inner block has destroyed the window and the bookmarks, so the values come
    // from the store and not from live lists.
    EXPECT_EQ(config.readNumberedItems(keys::MainWndRecentList.path), Items{one});
    EXPECT_EQ(config.readNumberedItems(keys::MainWndFavoritesList.path), Items{one});
}

}  // namespace
}  // namespace zord
