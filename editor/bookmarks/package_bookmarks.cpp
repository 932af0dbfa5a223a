/*
 * Ties two path lists to the main window's menus and to the configuration. The constructor hooks
 * into the window: command handlers, an event filter and a link in the fillEnablingInput chain.
 * Show reads the lists, an accepted Close writes them, and the destructor undoes the hooks. Each
 * list's onChange rebuilds its menu and then has the window update its actions, which pulls the
 * new counts back through fillEnablingInput.
 */
#include "editor/bookmarks/package_bookmarks.h"

#include "editor/bookmarks/favorites_manager_window.h"
#include "editor/config/config_store.h"
#include "editor/mainwindow/main_window.h"
#include "editor/ui/path_text.h"
#include "editor/ui/messages.h"
#include "editor/ui/translate.h"

#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace zord {

namespace {

constexpr int kMenuPathWidth = 400;
// Marks the actions added by the rebuilds, so that removeEntries spares the menu's fixed commands.
// Only the property's presence counts, so index 0 marks an entry too.
const char* const kEntryProperty = "bookmarkEntry";

bool fileExists(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).isFile();
}

// A path as a menu caption: "&" would mark an access key.
QString menuText(const QString& text) {
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The access key of the recent entry at a position: 1 to 9, then letters.
QChar accessKey(int index) {
    // Index 0 gives '1', 8 gives '9', 9 gives 'A' and 34 gives 'Z'; 35 starts at 'A' again, since
    // the list can hold up to 50 entries.
    return index < 9 ? QChar('1' + index) : QChar('A' + (index - 9) % 26);
}

void removeEntries(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        if (action->property(kEntryProperty).isValid()) {
            menu->removeAction(action);
            // Deletion must wait: chooseRecent can drop an entry from inside that entry's own
            // triggered signal, and the action has to outlive the signal.
            action->deleteLater();
        }
    }
}

}  // namespace

PackageBookmarks::PackageBookmarks(MainWindow& window, ConfigStore& config, QObject* parent)
    : QObject(parent), window_(window), config_(config) {
    // Done before onChange is attached, so it cannot reach the menu rebuilds; the constructor runs
    // those itself at its end.
    applyCapacities();
    recent_.onChange = [this] { rebuildRecentMenu(); };
    favorites_.onChange = [this] { rebuildFavoritesMenu(); };

    window_.setActionHandler(ActionId::ClearRecentList, [this] { clearRecentList(); });
    window_.setActionHandler(ActionId::AddFavorite, [this] { addCurrentToFavorites(); });
    window_.setActionHandler(ActionId::OrganizeFavorites, [this] { organizeFavorites(); });
    // A handler takes no argument, but autoFixToggled needs the checked state, so the work hangs
    // on the triggered signal and the handler stays empty.
    window_.setActionHandler(ActionId::FixFavorites, [] {});
    connect(window_.action(ActionId::FixFavorites), &QAction::triggered, this, &PackageBookmarks::autoFixToggled);

    dropDown_ = new QMenu(&window_);
    dropDown_->setObjectName(QStringLiteral("recentPackagesMenu"));
    connect(dropDown_, &QMenu::aboutToShow, this, &PackageBookmarks::rebuildRecentDropDown);
    if (auto* open =
            qobject_cast<QToolButton*>(window_.mainToolBar()->widgetForAction(window_.action(ActionId::OpenPackage))))
        open->setMenu(dropDown_);

    // The earlier hook is kept and called first, so its fields are still filled. The destructor
    // puts it back, so hooks layered on this one must come off in reverse order.
    previousEnablingInput_ = window_.fillEnablingInput;
    window_.fillEnablingInput = [this](EnablingInput& input) {
        if (previousEnablingInput_) previousEnablingInput_(input);
        input.recentCount = recent_.size();
        input.favoritesCount = favorites_.size();
        input.favoritesHoldPackage =
            window_.packageOpen() && favorites_.contains(window_.packageFileName().toStdString());
    };
    window_.installEventFilter(this);
    rebuildRecentMenu();
    rebuildFavoritesMenu();
}

// Uses window_ throughout, so the window must still be alive here. The hook has to be taken back
// because it captures this object.
PackageBookmarks::~PackageBookmarks() {
    // Lists never read are not written: they would replace the stored ones with nothing.
    if (read_ && !written_) writeLists();
    window_.removeEventFilter(this);
    window_.fillEnablingInput = std::move(previousEnablingInput_);
    for (ActionId id :
         {ActionId::ClearRecentList, ActionId::AddFavorite, ActionId::OrganizeFavorites, ActionId::FixFavorites})
        window_.setActionHandler(id, nullptr);
}

// Both keys have the range 0 to 50, so a stored capacity of 80 reads as 50.
void PackageBookmarks::applyCapacities() {
    recent_.setCapacity(config_.value(keys::RecentDocsCapacity));
    favorites_.setCapacity(config_.value(keys::FavoritesCapacity));
}

void PackageBookmarks::readLists() {
    recent_.read(config_, keys::MainWndRecentList);
    favorites_.read(config_, keys::MainWndFavoritesList);
    read_ = true;
}

void PackageBookmarks::writeLists() {
    if (!read_) return;
    recent_.write(config_, keys::MainWndRecentList);
    favorites_.write(config_, keys::MainWndFavoritesList);
    // Tells the destructor that its fallback write is not needed.
    written_ = true;
}

// Qt calls the filter installed last first, so one installed after this acts on Close before the
// lists are written. The event is passed on, and the window still handles it.
bool PackageBookmarks::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        if (event->type() == QEvent::Show) {
            readLists();
            if (window_.action(ActionId::FixFavorites)->isChecked()) favorites_.removeMissing(fileExists);
        } else if (event->type() == QEvent::Close && !(window_.isBusy && window_.isBusy())) {
            // The window closes unless the archive component is busy (its own rule).
            writeLists();
        }
    }
    return QObject::eventFilter(watched, event);
}

// --- menus ------------------------------------------------------------------------------------------------

int PackageBookmarks::menuWidth(const QString& text) const {
    return QFontMetrics(window_.font()).horizontalAdvance(text);
}

QString PackageBookmarks::shortened(const std::string& path, int width) const {
    // The width is in pixels, measured in the window's font.
    return QString::fromStdString(
        shortenPath(path, width, [this](const std::string& text) { return menuWidth(QString::fromStdString(text)); }));
}

void PackageBookmarks::rebuildRecentMenu() {
    QMenu* menu = window_.recentMenu();
    removeEntries(menu);
    for (int i = 0; i < recent_.size(); ++i) {
        // The first entry for "a&b" reads "&1", a tab, "a&&b"; QMenu shows the text after the tab
        // in its shortcut column. Shortening comes before the doubling of "&", so the extra
        // characters do not count towards the width and no pair is split.
        const QString caption = QLatin1Char('&') + accessKey(i) + QLatin1Char('\t') +
                                menuText(shortened(recent_.items()[static_cast<std::size_t>(i)], kMenuPathWidth));
        QAction* entry = menu->addAction(caption);
        entry->setProperty(kEntryProperty, i);
        // The index holds only while the list is unchanged, which is why a change must rebuild the
        // menu.
        connect(entry, &QAction::triggered, this, [this, i] { chooseRecent(i); });
    }
    window_.recentSeparator()->setVisible(!recent_.empty());
    menu->setEnabled(!recent_.empty());
    window_.updateActions();
}

void PackageBookmarks::rebuildRecentDropDown() {
    // This menu holds nothing but entries, so it can be emptied whole, without looking for the
    // mark.
    dropDown_->clear();
    for (int i = 0; i < recent_.size(); ++i) {
        QAction* entry =
            dropDown_->addAction(menuText(shortened(recent_.items()[static_cast<std::size_t>(i)], kMenuPathWidth)));
        connect(entry, &QAction::triggered, this, [this, i] { chooseRecent(i); });
    }
}

void PackageBookmarks::rebuildFavoritesMenu() {
    QMenu* menu = window_.favoritesMenu();
    removeEntries(menu);
    for (const std::string& path : favorites_.items()) {
        QAction* entry = menu->addAction(menuText(shortened(path, kMenuPathWidth)));
        entry->setProperty(kEntryProperty, true);
        // The caption may be shortened, so the full path travels with the action.
        const QString full = QString::fromStdString(path);
        connect(entry, &QAction::triggered, this, [this, full] { chooseFavorite(full); });
    }
    window_.favoritesSeparator()->setVisible(!favorites_.empty());
    window_.updateActions();
}

// --- commands ---------------------------------------------------------------------------------------------

void PackageBookmarks::chooseRecent(int index) {
    if (index < 0 || index >= recent_.size()) return;
    const QString path = QString::fromStdString(recent_.items()[static_cast<std::size_t>(index)]);
    // A recent entry whose file is gone is dropped when chosen, whereas chooseFavorite leaves a
    // missing favorite in its list.
    if (!QFileInfo(path).isFile()) {
        recent_.removeAt(index);
        return;
    }
    // The package already open is not opened again.
    if (path != window_.packageFileName() && openPackage) openPackage(path);
}

void PackageBookmarks::chooseFavorite(const QString& path) {
    if (QFileInfo(path).isFile() && path != window_.packageFileName() && openPackage) openPackage(path);
}

void PackageBookmarks::clearRecentList() {
    if (window_.mainSettings().confirmClear && !askConfirmation(&window_, tx("Clear entire recent list?"))) return;
    recent_.clear();
}

void PackageBookmarks::addCurrentToFavorites() {
    if (window_.packageOpen()) favorites_.add(window_.packageFileName().toStdString());
}

void PackageBookmarks::autoFixToggled(bool checked) {
    // Switching the option off brings no removed entry back.
    if (checked) favorites_.removeMissing(fileExists);
}

void PackageBookmarks::organizeFavorites() {
    if (favorites_.empty()) return;
    // A set callback replaces the built-in dialog entirely, and its result is not used.
    if (showFavoritesManager) {
        showFavoritesManager();
        return;
    }
    runFavoritesManager(&window_, favorites_, window_.mainSettings());
}

}  // namespace zord
