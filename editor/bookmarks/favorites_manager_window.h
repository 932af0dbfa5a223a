// FavoritesManagerWindow: the organizer of the favorites list ("Favorites Manager"). It works on a copy
// (FavoritesOrganizer) and replaces the favorites list only on OK.
#pragma once

#include "editor/bookmarks/bookmark_list.h"

#include <QDialog>

class QAction;
class QContextMenuEvent;
class QHelpEvent;
class QListWidget;
class QMenu;

namespace zord {

struct MainWindowSettings;

class FavoritesManagerWindow : public QDialog {
    Q_OBJECT
public:
    // confirmDelete, confirmClear: whether Delete and Clear ask first ("Confirmation\Delete", "\Clear").
    FavoritesManagerWindow(const std::vector<std::string>& favorites, bool confirmDelete, bool confirmClear,
                           QWidget* owner = nullptr);

    void retranslate();
    // The list box's items as they stand.
    const std::vector<std::string>& items() const { return organizer_.items(); }
    QListWidget* list() const { return list_; }
    enum class Command { MoveUp, MoveDown, Sort, Fix, Delete, Clear };
    QAction* action(Command command) const { return actions_[static_cast<int>(command)]; }
    // Runs the enabling rules now (they also run whenever the selection or the list changes).
    void updateActions();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void run(Command command);
    void fill();
    void showContextMenu(QContextMenuEvent* event);
    bool showFullPathTip(QHelpEvent* event);

    FavoritesOrganizer organizer_;
    bool confirmDelete_;
    bool confirmClear_;
    QListWidget* list_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* actions_[6] = {};
    class QPushButton* ok_ = nullptr;
    class QPushButton* cancel_ = nullptr;
};

// Shows the organizer modally on the favorites list; OK makes the list take the organizer's order.
// Returns the dialog's result.
int runFavoritesManager(QWidget* owner, BookmarkList& favorites, const MainWindowSettings& settings);

}  // namespace zord
