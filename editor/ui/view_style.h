// The look of a file list in each view style, shared by the main window and the add dialog: the report style
// is a tree view of its own; the other three show the same files in a list view set up here.
#pragma once

class QListView;
class QTreeView;

namespace zord {

// The values of the view-style setting: how the main window and the add dialog show a list of files.
enum class ViewStyle { Icons = 0, SmallIcons = 1, List = 2, Report = 3 };
// The values of the quick-action setting: what Enter or a double click on a file of the list does.
enum class QuickAction { Extract = 0, ExtractTo = 1, ExtractAndOpen = 2, Test = 3, Ask = 4 };

struct IconViewLayout {
    bool topToBottom = false;  // icons arranged in columns (the "Left" arrangement) instead of rows
    bool autoArrange = true;   // icons follow the width of the view
    bool wrapText = false;     // long names wrap under their icon
};

// A stored or chosen number as a view style; out of range reads as the nearest end.
constexpr ViewStyle viewStyleOf(int value) {
    return value <= 0 ? ViewStyle::Icons : value >= 3 ? ViewStyle::Report : static_cast<ViewStyle>(value);
}

// Sets up the list view for one of the icon and list styles (not the report style, which another view shows).
void applyViewStyle(QListView* view, ViewStyle style, const IconViewLayout& layout);

// Gives a report view's column the width the other columns leave free, never less than the width it has
// now: it follows the view's width and the other columns' widths. Once the user drags that column's edge
// (or double-clicks it), the width the user set stays.
void giveFreeWidthTo(QTreeView* view, int column);

}  // namespace zord
