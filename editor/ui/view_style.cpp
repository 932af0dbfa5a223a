/*
 * Sets up a list view for a chosen style and lets one tree column take up the width the others
 * leave. The column's helper is a child object of the view: it watches both viewports and the
 * header's signals, and recomputes the width when the view or another column changes size. Once
 * the user sizes that column by hand, the helper leaves it alone for good.
 */
#include "view_style.h"

#include <QEvent>
#include <QHeaderView>
#include <QListView>
#include <QTreeView>

#include <algorithm>

namespace zord {

void applyViewStyle(QListView* view, ViewStyle style, const IconViewLayout& layout) {
    const bool large = style == ViewStyle::Icons;
    view->setViewMode(large ? QListView::IconMode : QListView::ListMode);
    view->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
    // An empty size turns the grid off, so items are laid out by their own size.
    view->setGridSize(large ? QSize(96, 64) : QSize());
    view->setFlow(style == ViewStyle::List || layout.topToBottom ? QListView::TopToBottom : QListView::LeftToRight);
    view->setWrapping(true);
    view->setResizeMode(layout.autoArrange ? QListView::Adjust : QListView::Fixed);
    view->setWordWrap(layout.wrapText);
}

namespace {

// Keeps one column at the width the others leave free. The header's mouse presses tell the user's drags
// from the widths the program sets.
class FreeWidthColumn : public QObject {
public:
    FreeWidthColumn(QTreeView* view, int column)
        : QObject(view), view_(view), column_(column), minimum_(view->columnWidth(column)) {
        QHeaderView* header = view->header();
        header->viewport()->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
            if (fitting_) return;
            if (section != column_) {
                fit();
            } else if (dragging_) {
                userSet_ = true;
            } else {
                // A width set by the program can only raise the floor, never lower it.
                minimum_ = std::max(minimum_, size);
            }
        });
        // A double click on the handle needs its own signal: the second press arrives as
        // MouseButtonDblClick, which eventFilter does not count as the start of a drag.
        connect(header, &QHeaderView::sectionHandleDoubleClicked, this, [this](int section) {
            if (section == column_) userSet_ = true;
        });
        fit();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_->viewport()) {
            if (event->type() == QEvent::Resize) fit();
        } else if (event->type() == QEvent::MouseButtonPress) {
            dragging_ = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            dragging_ = false;
        }
        return false;
    }

private:
    void fit() {
        QHeaderView* header = view_->header();
        if (userSet_ || column_ >= header->count()) return;
        int others = 0;
        for (int c = 0; c < header->count(); ++c)
            if (c != column_ && !header->isSectionHidden(c)) others += header->sectionSize(c);
        // With a viewport of 400, 150 taken by the others and a floor of 100, the column gets 250;
        // at 200 it keeps 100 although only 50 are free.
        const int wanted = std::max(minimum_, view_->viewport()->width() - others);
        if (wanted == header->sectionSize(column_)) return;
        // setColumnWidth emits sectionResized at once. Without the flag the fitted width would
        // pass for one set by the program and raise minimum_, so the column could not shrink
        // again.
        fitting_ = true;
        view_->setColumnWidth(column_, wanted);
        fitting_ = false;
    }

    QTreeView* view_;
    int column_;
    int minimum_;
    bool dragging_ = false;
    bool userSet_ = false;
    bool fitting_ = false;
};

}  // namespace

// The column's width has to be set before this call, since the constructor takes it as the
// minimum. The view owns the helper and deletes it.
void giveFreeWidthTo(QTreeView* view, int column) {
    new FreeWidthColumn(view, column);
}

}  // namespace zord
