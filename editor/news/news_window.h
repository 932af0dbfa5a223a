// NewsWindow, the news reader: the feed of the maker's news as a tree of the channel, its headlines and their
// descriptions, downloaded on request into the cache file, with a headline's link opened in the web browser.
//
// There is at most one news window. showNewsWindow() creates it, or cycles an existing one between normal
// and minimized; it is a window of its own (own task-bar entry) that other windows' modal dialogs leave
// usable, and it is destroyed when closed.
#pragma once

#include "editor/news/news_download.h"
#include "editor/news/news_tree_model.h"

#include <QMainWindow>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QToolBar;
class QTreeView;

namespace zord {

class SettingsAccess;

// What the news window needs from the rest of the editor.
struct NewsWindowContext {
    // Where the provider address, the folding state and the window's placement are kept (not null).
    SettingsAccess* settings = nullptr;
    // The cache file (newsCacheFile()).
    QString cacheFile;
    // Whether the computer is online; empty: networkReachable().
    std::function<bool()> isOnline;
    // Opens an address in the web browser; empty: the desktop's handler.
    std::function<bool(const QUrl&)> openInBrowser;
    // Asks for a text (title, prompt, preset); nothing when dismissed. Empty: an input dialog.
    std::function<std::optional<QString>(QWidget* owner, const QString& title, const QString& prompt,
                                         const QString& text)>
        askText;
};

class NewsWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit NewsWindow(NewsWindowContext context);
    ~NewsWindow() override;

    void retranslate();

    QTreeView* tree() const { return tree_; }
    NewsTreeModel* model() const { return model_; }
    QString statusText() const;
    QString lastSyncText() const;
    QString providerAddress() const { return providerAddress_; }
    bool busy() const { return busy_; }
    QAction* refreshAction() const { return refresh_; }
    QAction* toggleAction() const { return toggle_; }
    QAction* openAction() const { return open_; }
    QAction* setupAction() const { return setup_; }
    QMenu* popupMenu() const { return popup_; }

    // Reads the cache file into the tree (done on the first showing and after every complete download).
    void loadCache();
    // Runs every enabling rule now (the window also runs them while the application is idle).
    void updateActions();
    // The whole text of the row at a point of the tree when the row shows it cut (its hint then shows it);
    // empty otherwise.
    QString cutTextAt(const QPoint& position) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createWidgets();
    void startRefresh();
    void showDownloadProgress(const DownloadProgress& progress);
    void finishDownload(const DownloadResult& result);
    void showBadFeed();
    void toggleDescriptions();
    void applyFolding();
    void openSelectedLink();
    void setupProvider();
    void showTreePopup(const QPoint& position);
    void showNodeUnderMouse(const QPoint& position);
    void setStatusText(const QString& text);
    bool online() const;
    QString selectedLink() const;
    void restorePlacement();
    void savePlacement();

    NewsWindowContext context_;
    QString providerAddress_;
    bool busy_ = false;
    bool shownOnce_ = false;
    NewsTreeModel* model_ = nullptr;
    NewsDownload* download_ = nullptr;
    QTreeView* tree_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* lastSync_ = nullptr;
    QPushButton* close_ = nullptr;
    QAction* refresh_ = nullptr;
    QAction* toggle_ = nullptr;
    QAction* open_ = nullptr;
    QAction* setup_ = nullptr;
    QMenu* popup_ = nullptr;
    QTimer* idleUpdate_ = nullptr;
};

// The show command of the main window's News action: creates the window when there is none; an existing one
// in the normal state is minimized, a minimized or maximized one restored to normal; then it is shown.
NewsWindow* showNewsWindow(const NewsWindowContext& context);
// The news window, or null when none exists.
NewsWindow* newsWindow();
bool newsWindowExists();
// Disables or enables the news window when it exists.
void setNewsWindowEnabled(bool enabled);
// Closes the news window when it exists (the editor does so when it ends).
void closeNewsWindow();

// The dialog hook that keeps an open news window usable while a dialog of another window is modal: the news
// window is disabled while the dialog is prepared and enabled again when the dialog shows, and a modal dialog
// with an owner window blocks that window only. installNewsDialogHook() registers it once.
void keepNewsWindowUsable(QWidget* dialog);
void installNewsDialogHook();

}  // namespace zord
