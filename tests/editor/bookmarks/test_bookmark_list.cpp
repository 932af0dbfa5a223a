/*
 * Exercises a list of package paths with a limited capacity and the organizer that edits such
 * paths for the favorites. The list puts a new path on top, compares paths without letter case and
 * is stored through a configuration store as numbered items. The organizer starts from the items
 * it is given, tracks one selected row and says which commands make sense for it. Its tests check
 * that the selection follows the item through moves, sorting and removals.
 */
#include "editor/bookmarks/bookmark_list.h"

#include "editor/config/xml_store.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <set>

namespace zord {
namespace {

using Items = std::vector<std::string>;

TEST(BookmarkList, NewPathsGoOnTopAndTheOldestFallOffAtTheCapacity) {
    BookmarkList recent(3);
    for (const char* path : {"/a.gsr", "/b.gsr", "/c.gsr"}) recent.add(path);
    EXPECT_EQ(recent.items(), (Items{"/c.gsr", "/b.gsr", "/a.gsr"}));
    // With three places taken, the fourth path pushes out /a.gsr, the first one added.
    recent.add("/d.gsr");
    EXPECT_EQ(recent.items(), (Items{"/d.gsr", "/c.gsr", "/b.gsr"}));
    // A path already there, in any letter case, stays where it was.
    EXPECT_FALSE(recent.add("/B.GSR"));
    EXPECT_EQ(recent.items(), (Items{"/d.gsr", "/c.gsr", "/b.gsr"}));
    EXPECT_TRUE(recent.remove("/C.gsr"));
    EXPECT_EQ(recent.items(), (Items{"/d.gsr", "/b.gsr"}));
    // A capacity below 1 counts as 1; a smaller capacity cuts at the next addition.
    recent.setCapacity(0);
    EXPECT_EQ(recent.capacity(), 1);
    EXPECT_EQ(recent.size(), 2);
    recent.add("/e.gsr");
    EXPECT_EQ(recent.items(), Items{"/e.gsr"});
}

TEST(BookmarkList, ClosingOpeningAndClosingAgainFollowsTheSessionCalls) {
    BookmarkList recent(10);
    recent.add("/A.gsr");     // A closed
    // Removing a path that is not listed must change nothing, because a package can be opened that
    // was never closed before.
    recent.remove("/B.gsr");  // B opened
    recent.add("/B.gsr");     // B closed
    EXPECT_EQ(recent.items(), (Items{"/B.gsr", "/A.gsr"}));
    recent.remove("/A.gsr");  // A opened again
    EXPECT_EQ(recent.items(), Items{"/B.gsr"});
    recent.add("/A.gsr");  // and closed: back on top
    EXPECT_EQ(recent.items(), (Items{"/A.gsr", "/B.gsr"}));
}

TEST(BookmarkList, StoredListReadsBackUpToItsCapacityAndIsReplacedWhenWritten) {
    test::TempFolder tmp;
    XmlStore store("Configuration", ReloadPolicy::EveryAccess);
    ASSERT_FALSE(store.attach(tmp.str() + "/zord.xml"));
    store.setReadOnly(false);
    Items ten;
    for (int i = 0; i < 10; ++i) ten.push_back("/p" + std::to_string(i) + ".gsr");
    // Written by its literal path and read back below through the key, which checks that both name
    // the same place in the store.
    ASSERT_TRUE(store.writeNumberedItems("MainWnd\\TMF.MRUManager", ten));

    BookmarkList recent(5);
    // Ten items are stored but only the first five fit, and they keep their stored order with
    // /p0.gsr on top.
    recent.read(store, keys::MainWndRecentList);
    EXPECT_EQ(recent.items(), (Items{"/p0.gsr", "/p1.gsr", "/p2.gsr", "/p3.gsr", "/p4.gsr"}));

    recent.add("/new.gsr");
    ASSERT_TRUE(recent.write(store, keys::MainWndRecentList));
    EXPECT_EQ(store.readNumberedItems("MainWnd\\TMF.MRUManager"),
              (Items{"/new.gsr", "/p0.gsr", "/p1.gsr", "/p2.gsr", "/p3.gsr"}));
    const std::string file = test::readAll(tmp.str() + "/zord.xml");
    EXPECT_NE(file.find("<Item_4>/p3.gsr</Item_4>"), std::string::npos) << file;
    // Numbering starts at 0, so five items end at Item_4. Item_5 to Item_9 of the earlier ten must
    // be gone, or a later read could pick up stale paths.
    EXPECT_EQ(file.find("Item_5"), std::string::npos) << file;
}

TEST(BookmarkList, RemoveMissingAndReplaceWith) {
    BookmarkList favorites(50);
    favorites.replaceWith({"/1.gsr", "/gone.gsr", "/2.gsr", "/GONE.gsr"});
    // Added from the last to the first: of two paths that differ in letter case only, the later one stays.
    EXPECT_EQ(favorites.items(), (Items{"/1.gsr", "/2.gsr", "/GONE.gsr"}));
    const std::set<std::string> existing = {"/1.gsr", "/2.gsr"};
    // The callback returns true for a path to keep, and the result is the number removed.
    EXPECT_EQ(favorites.removeMissing([&](const std::string& p) { return existing.count(p) != 0; }), 1);
    EXPECT_EQ(favorites.items(), (Items{"/1.gsr", "/2.gsr"}));
}

TEST(FavoritesOrganizer, EnablingFollowsTheSelectionAndTheCount) {
    struct Case {
        Items items;
        int selected;
        bool up, down, sort, remove, fixAndClear;
    };
    // Moving up needs a row above the selection and moving down one below it, sorting needs two
    // items, removing needs a selection, and fix and clear need just a non-empty list. With three
    // items and row 2 selected, only moving down is off.
    const Case cases[] = {
        {{}, -1, false, false, false, false, false},           {{"/a"}, -1, false, false, false, false, true},
        {{"/a"}, 0, false, false, false, true, true},          {{"/a", "/b", "/c"}, 0, false, true, true, true, true},
        {{"/a", "/b", "/c"}, 1, true, true, true, true, true}, {{"/a", "/b", "/c"}, 2, true, false, true, true, true},
        {{"/a", "/b"}, -1, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        FavoritesOrganizer organizer(c.items);
        organizer.select(c.selected);
        const auto on = organizer.enabling();
        SCOPED_TRACE(testing::Message() << c.items.size() << " items, selected " << c.selected);
        EXPECT_EQ(on.moveUp, c.up);
        EXPECT_EQ(on.moveDown, c.down);
        EXPECT_EQ(on.sort, c.sort);
        EXPECT_EQ(on.remove, c.remove);
        EXPECT_EQ(on.fix, c.fixAndClear);
        EXPECT_EQ(on.clear, c.fixAndClear);
    }
}

TEST(FavoritesOrganizer, ActionsKeepTheMovedItemSelected) {
    FavoritesOrganizer organizer({"/x/b.gsr", "/x/C.gsr", "/x/A.gsr"});
    organizer.select(2);
    organizer.moveUp();
    EXPECT_EQ(organizer.items(), (Items{"/x/b.gsr", "/x/A.gsr", "/x/C.gsr"}));
    EXPECT_EQ(organizer.selected(), 1);
    organizer.moveDown();
    EXPECT_EQ(organizer.selected(), 2);
    // Letter case ignored: b.gsr after A.gsr.
    organizer.sort();
    // A plain byte comparison would put C.gsr before b.gsr, since capitals have lower codes.
    EXPECT_EQ(organizer.items(), (Items{"/x/A.gsr", "/x/b.gsr", "/x/C.gsr"}));
    EXPECT_EQ(organizer.selected(), 0);
    // Dragging the last item to the top.
    organizer.moveItem(2, 0);
    EXPECT_EQ(organizer.items(), (Items{"/x/C.gsr", "/x/A.gsr", "/x/b.gsr"}));
    // A.gsr was selected before the drag; the selection now belongs to the dragged C.gsr.
    EXPECT_EQ(organizer.selected(), 0);
    organizer.moveItem(1, 1);  // a drop on itself
    EXPECT_EQ(organizer.items(), (Items{"/x/C.gsr", "/x/A.gsr", "/x/b.gsr"}));
    organizer.select(1);
    organizer.removeMissing([](const std::string& path) { return path != "/x/C.gsr"; });
    EXPECT_EQ(organizer.items(), (Items{"/x/A.gsr", "/x/b.gsr"}));
    EXPECT_EQ(organizer.selected(), 0);  // the selection stays on the same item
    organizer.removeSelected();
    EXPECT_EQ(organizer.items(), Items{"/x/b.gsr"});
    // Removing the selected item leaves no selection instead of passing it to the next one.
    EXPECT_EQ(organizer.selected(), -1);
    organizer.clear();
    EXPECT_TRUE(organizer.items().empty());
}

}  // namespace
}  // namespace zord
