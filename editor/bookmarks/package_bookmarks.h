// PackageBookmarks: the main window's recent list and favorites list on screen. It fills the "Recent
// resources" submenu, the Open button's drop-down and the favorites menu, gives acClearRecentList,
// acAddCurrent, acAutoFixFav and acOrganizeFav their commands, reads both lists when the window is shown
// and writes them when it may close (or, failing that, when this object goes).
#pragma once

#include "editor/bookmarks/bookmark_list.h"

#include <QObject>
#include <QString>

#include <functional>

class QMenu;

namespace zord {

class ConfigStore;
class MainWindow;

class PackageBookmarks : public QObject {
    Q_OBJECT
public:
    // Install it before the package session, so that the session's closing step (the open package goes
    // to the recent list) runs before the lists are written.
    PackageBookmarks(MainWindow& window, ConfigStore& config, QObject* parent = nullptr);
    ~PackageBookmarks() override;

    BookmarkList& recent() { return recent_; }
    BookmarkList& favorites() { return favorites_; }

    // Opens a package chosen from a list (the session's open).
    std::function<void(const QString& path)> openPackage;
    // The favorites manager; unset: FavoritesManagerWindow. Returns the dialog's result.
    std::function<int()> showFavoritesManager;

    // Reads the capacities from the configuration (at creation and after the options dialog).
    void applyCapacities();
    void readLists();
    // Writes both lists, once they were read.
    void writeLists();

    // What choosing an entry does.
    void chooseRecent(int index);
    void chooseFavorite(const QString& path);
    void clearRecentList();
    void addCurrentToFavorites();
    void autoFixToggled(bool checked);
    void organizeFavorites();

    // The Open button's drop-down (ppmRecentDocs), rebuilt each time it opens.
    QMenu* recentDropDown() const { return dropDown_; }
    void rebuildRecentDropDown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildRecentMenu();
    void rebuildFavoritesMenu();
    int menuWidth(const QString& text) const;
    QString shortened(const std::string& path, int width) const;

    MainWindow& window_;
    ConfigStore& config_;
    BookmarkList recent_;
    BookmarkList favorites_;
    QMenu* dropDown_ = nullptr;
    bool read_ = false;
    bool written_ = false;
    std::function<void(struct EnablingInput&)> previousEnablingInput_;
};

}  // namespace zord
