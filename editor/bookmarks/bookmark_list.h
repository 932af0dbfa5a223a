// The recent list and the favorites list: ordered lists of package paths, the first entry on top, with a
// capacity and no duplicates (paths compared without regard to letter case), kept in the configuration
// file as numbered items ("Item_0", "Item_1"...). No Qt: the menus that show them are bookmark_menus.h.
#pragma once

#include "editor/config/config_keys.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zord {

class XmlStore;

// Whether two paths are the same package path: equal when ASCII letter case is ignored.
bool samePackagePath(std::string_view a, std::string_view b);

class BookmarkList {
public:
    explicit BookmarkList(int capacity = 10);

    // A capacity below 1 counts as 1. A smaller capacity cuts entries at the next addition.
    void setCapacity(int capacity);
    int capacity() const { return capacity_; }

    const std::vector<std::string>& items() const { return items_; }
    bool empty() const { return items_.empty(); }
    int size() const { return static_cast<int>(items_.size()); }
    int indexOf(std::string_view path) const;
    bool contains(std::string_view path) const { return indexOf(path) >= 0; }

    // Puts the path on top; a path already present (or an empty one) changes nothing. Entries beyond the
    // capacity then go from the bottom. True when the list changed.
    bool add(std::string_view path);
    bool remove(std::string_view path);
    void removeAt(int index);
    void clear();
    // Removes, from the bottom up, every entry for which exists() is false. Returns how many went.
    int removeMissing(const std::function<bool(const std::string&)>& exists);
    // Empties the list and adds the paths from the last to the first, so the list takes their order.
    void replaceWith(const std::vector<std::string>& paths);

    // Reads the list stored under key: positions capacity - 1 down to 0, each non-empty entry put on top,
    // so the stored order comes back and at most `capacity` entries are read.
    void read(XmlStore& store, const NumberedListKey& key);
    // Replaces the stored list (the whole element) by the entries in order.
    bool write(XmlStore& store, const NumberedListKey& key) const;

    // Runs after every change.
    std::function<void()> onChange;

private:
    void changed();

    int capacity_;
    std::vector<std::string> items_;
};

// The favorites organizer's list, worked on as a copy: the list box's items, the selection and what its
// actions do. The window (favorites_manager_window.h) shows it.
class FavoritesOrganizer {
public:
    explicit FavoritesOrganizer(std::vector<std::string> items) : items_(std::move(items)) {}

    const std::vector<std::string>& items() const { return items_; }
    int selected() const { return selected_; }
    // -1 (or any index outside the list) selects nothing.
    void select(int index);

    struct Enabling {
        bool moveUp = false;
        bool moveDown = false;
        bool sort = false;
        bool fix = false;
        bool remove = false;
        bool clear = false;
    };
    Enabling enabling() const;

    void moveUp();
    void moveDown();
    // Alphabetical, letter case ignored.
    void sort();
    void removeMissing(const std::function<bool(const std::string&)>& exists);
    void removeSelected();
    void clear();
    // Drag and drop: the item at `from` goes to the position of `to` and is selected there. A drop on
    // itself or outside the list does nothing.
    void moveItem(int from, int to);

private:
    std::vector<std::string> items_;
    int selected_ = -1;
};

}  // namespace zord
