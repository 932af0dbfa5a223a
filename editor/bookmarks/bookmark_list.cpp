/*
 * Keeps ordered path lists in which index 0 is the top. BookmarkList refuses empty paths and
 * duplicates, holds a capacity of at least 1 and reports edits through changed(); it also loads
 * from and saves to an XmlStore. FavoritesOrganizer edits its own vector without notifying anyone,
 * and after each edit its selected_ is either a valid index or -1. An edited copy can come back
 * through BookmarkList::replaceWith, which applies the duplicate and capacity rules again.
 */
#include "editor/bookmarks/bookmark_list.h"

#include "editor/config/xml_store.h"

#include <algorithm>

namespace zord {

namespace {

// Folds A to Z only, whatever the locale; other bytes, such as those of UTF-8 multibyte
// characters, must match exactly.
char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool lessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return foldAscii(x) < foldAscii(y); });
}

}  // namespace

bool samePackagePath(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return foldAscii(x) == foldAscii(y); });
}

BookmarkList::BookmarkList(int capacity) : capacity_(std::max(1, capacity)) {}

void BookmarkList::setCapacity(int capacity) {
    capacity_ = std::max(1, capacity);
}

int BookmarkList::indexOf(std::string_view path) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (samePackagePath(items_[i], path)) return static_cast<int>(i);
    return -1;
}

void BookmarkList::changed() {
    // Calling an empty std::function throws, so a list without a listener is checked first.
    if (onChange) onChange();
}

bool BookmarkList::add(std::string_view path) {
    if (path.empty() || contains(path)) return false;
    items_.insert(items_.begin(), std::string(path));
    // With capacity 3, adding d to a, b, c leaves d, a, b. After setCapacity has lowered the
    // limit, this cut may drop several entries at once.
    if (items_.size() > static_cast<std::size_t>(capacity_)) items_.resize(static_cast<std::size_t>(capacity_));
    changed();
    return true;
}

bool BookmarkList::remove(std::string_view path) {
    const int index = indexOf(path);
    if (index < 0) return false;
    removeAt(index);
    return true;
}

void BookmarkList::removeAt(int index) {
    if (index < 0 || index >= size()) return;
    items_.erase(items_.begin() + index);
    changed();
}

void BookmarkList::clear() {
    items_.clear();
    changed();
}

int BookmarkList::removeMissing(const std::function<bool(const std::string&)>& exists) {
    int removed = 0;
    // Going backwards keeps the indexes still to be visited valid after an erase.
    for (int i = size() - 1; i >= 0; --i) {
        if (!exists(items_[static_cast<std::size_t>(i)])) {
            items_.erase(items_.begin() + i);
            ++removed;
        }
    }
    if (removed > 0) changed();
    return removed;
}

void BookmarkList::replaceWith(const std::vector<std::string>& paths) {
    items_.clear();
    // Each path goes on top, so the backward walk restores the given order and the cut drops the
    // last ones. The lower of two duplicates is met first and wins: with room for all, A, b, a
    // becomes b, a.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        if (it->empty() || contains(*it)) continue;
        items_.insert(items_.begin(), *it);
        if (items_.size() > static_cast<std::size_t>(capacity_)) items_.resize(static_cast<std::size_t>(capacity_));
    }
    changed();
}

void BookmarkList::read(XmlStore& store, const NumberedListKey& key) {
    const std::vector<std::string> stored = store.readNumberedItems(key.path);
    items_.clear();
    // Only the first capacity_ stored positions count, so an empty or duplicate one among them
    // shortens the list instead of letting a later one in. With nothing stored, last is -1 and the
    // loop is skipped.
    const int last = std::min(capacity_, static_cast<int>(stored.size())) - 1;
    for (int i = last; i >= 0; --i) {
        const std::string& path = stored[static_cast<std::size_t>(i)];
        if (!path.empty() && !contains(path)) items_.insert(items_.begin(), path);
    }
    changed();
}

bool BookmarkList::write(XmlStore& store, const NumberedListKey& key) const {
    // Deleting first keeps leftovers of a longer old list from surviving behind a shorter new one;
    // if that reports false, nothing is written.
    return store.deleteSubTree(key.path) && store.writeNumberedItems(key.path, items_);
}

// --- the organizer ----------------------------------------------------------------------------------------

void FavoritesOrganizer::select(int index) {
    selected_ = (index >= 0 && index < static_cast<int>(items_.size())) ? index : -1;
}

FavoritesOrganizer::Enabling FavoritesOrganizer::enabling() const {
    Enabling on;
    const int count = static_cast<int>(items_.size());
    if (count == 0) return on;
    on.moveDown = selected_ >= 0 && selected_ < count - 1;
    on.moveUp = selected_ > 0;
    on.remove = selected_ >= 0;
    on.sort = count >= 2;
    on.fix = true;
    on.clear = true;
    return on;
}

void FavoritesOrganizer::moveUp() {
    if (selected_ > 0) moveItem(selected_, selected_ - 1);
}

void FavoritesOrganizer::moveDown() {
    if (selected_ >= 0 && selected_ + 1 < static_cast<int>(items_.size())) moveItem(selected_, selected_ + 1);
}

void FavoritesOrganizer::sort() {
    const std::string current = selected_ >= 0 ? items_[static_cast<std::size_t>(selected_)] : std::string();
    std::stable_sort(items_.begin(), items_.end(), lessIgnoringCase);
    // The selection follows its text, since the sort may have moved it to another index.
    if (selected_ >= 0) selected_ = static_cast<int>(std::find(items_.begin(), items_.end(), current) - items_.begin());
}

void FavoritesOrganizer::removeMissing(const std::function<bool(const std::string&)>& exists) {
    for (int i = static_cast<int>(items_.size()) - 1; i >= 0; --i) {
        if (exists(items_[static_cast<std::size_t>(i)])) continue;
        items_.erase(items_.begin() + i);
        // Erasing the selected item selects nothing; erasing one above it shifts the index, so 3
        // becomes 2 when item 1 goes.
        if (selected_ == i)
            selected_ = -1;
        else if (selected_ > i)
            --selected_;
    }
}

void FavoritesOrganizer::removeSelected() {
    if (selected_ < 0) return;
    items_.erase(items_.begin() + selected_);
    selected_ = -1;
}

void FavoritesOrganizer::clear() {
    items_.clear();
    selected_ = -1;
}

// The target is the final index, even though the erase shifts later items: in a, b, c, moving 0 to
// 2 gives b, c, a.
void FavoritesOrganizer::moveItem(int from, int to) {
    const int count = static_cast<int>(items_.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
    std::string item = std::move(items_[static_cast<std::size_t>(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(item));
    selected_ = to;
}

}  // namespace zord
