#include "view_style.h"

#include <QListView>

namespace zord {

void applyViewStyle(QListView* view, ViewStyle style, const IconViewLayout& layout) {
    const bool large = style == ViewStyle::Icons;
    view->setViewMode(large ? QListView::IconMode : QListView::ListMode);
    view->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
    view->setGridSize(large ? QSize(96, 64) : QSize());
    view->setFlow(style == ViewStyle::List || layout.topToBottom ? QListView::TopToBottom : QListView::LeftToRight);
    view->setWrapping(true);
    view->setResizeMode(layout.autoArrange ? QListView::Adjust : QListView::Fixed);
    view->setWordWrap(layout.wrapText);
}

}  // namespace zord
