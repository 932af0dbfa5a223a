// MainWindow, the main window of the editor: the file list (fileView()), the action list (action()) with the main menu,
// toolbar and popup menus that show it, and the status bar.
//
// The package session plugs in from outside: it sets the package state, fills the list from the archive
// component's entries and gives the actions their commands (setActionHandler). An action without a
// command stays disabled, whatever its enabling rule says.
#pragma once

#include "editor/archive/archive_entry.h"
#include "editor/mainwindow/actions.h"
#include "editor/mainwindow/main_settings.h"

#include <QItemSelectionModel>
#include <QMainWindow>
#include <QPoint>
#include <QString>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QListView;
class QAbstractItemView;
class QKeyEvent;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolBar;
class QTreeView;

namespace zord {

class FileListModel;
class MemorySettings;

// What the main window asks of the program that runs it, which start-up implements: the languages it offers and
// the skin whose hue the title bar's hue button turns.
class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;
    // Fills the language menu each time it pops up.
    virtual void fillLanguageMenu(QMenu* menu) = 0;
    virtual void hueChanged(int hue) = 0;
};
class SettingsAccess;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // settings: the store the window reads its settings from and writes them back to when it closes (the
    // program gives it the configuration store); without one it keeps them in memory.
    explicit MainWindow(SettingsAccess* settings = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Sets every text of the window in the current language.
    void retranslate();

    // --- configuration -------------------------------------------------------------------------------
    // The store the window reads and writes; without one the window keeps its settings in memory.
    void setSettings(SettingsAccess* settings);
    SettingsAccess& settings();
    void applyMainWindowSettings();
    void saveMainWindowSettings();
    const MainWindowSettings& mainSettings() const { return settings_; }
    MainWindowSettings& mainSettings() { return settings_; }

    // --- package state (set by the session) -------------------------------------------------------------
    void setPackage(const QString& fileName, bool editable);
    QString packageFileName() const { return packageFile_; }
    bool packageOpen() const { return !packageFile_.isEmpty(); }
    bool packageEditable() const { return editable_; }
    // Whether the archive component is busy; the quick action and closing wait for idle.
    std::function<bool()> isBusy;

    // --- file list ------------------------------------------------------------------------------------
    // What the archive component's directory update runs: fill, then sort by the sort state. The list
    // keeps the entries it is given (a copy of them when given by reference).
    void refreshFileList(std::shared_ptr<const std::vector<ArchiveEntry>> entries);
    void refreshFileList(const std::vector<ArchiveEntry>& entries);
    void sortByColumn(int column);
    int sortState() const;
    QTreeView* fileView() const { return fileView_; }
    QListView* iconView() const { return iconView_; }
    FileListModel* fileModel() const { return model_; }
    int entryCount() const;
    int selectedCount() const;
    // Names of the selected entries in list order.
    QStringList selectedNames() const;
    // The names of every entry in list order.
    QStringList entryNames() const;
    // Copy report text: the selected entries (every entry without a selection), names only or in full.
    QString reportText(bool namesOnly) const;
    void selectByMask(const QString& maskList, bool select);
    void invertSelection();
    void setViewStyle(ViewStyle style);
    ViewStyle viewStyle() const { return settings_.viewStyle; }
    void setGrouped(bool grouped);
    bool groupingAvailable() const { return groupingAvailable_; }
    std::uint64_t totalOriginal() const;
    std::uint64_t totalCompressed() const;

    // Selects the entry of exactly this name alone, makes it current and shows it; false when there is none.
    bool selectEntry(const QString& name);

    // In-place rename: starts editing the selected entry when the package is editable.
    void startRename();
    // Hands the archive component one rename pair and returns when it is idle again; its directory update
    // refills the list.
    std::function<void(const std::string& oldName, const std::string& newName)> renameEntry;
    // Called by the edit when it ends with a text (public for the list's editor).
    void finishRename(const QString& oldName, const QString& typed);

    // Runs the quick action of "General\DefaultQuickAction"; a menu for choice 4 opens at the position.
    void runQuickAction(const QPoint& globalPos);

    // --- actions --------------------------------------------------------------------------------------
    QAction* action(ActionId id) const { return actions_[static_cast<std::size_t>(id)]; }
    void setActionHandler(ActionId id, std::function<void()> handler);
    bool hasActionHandler(ActionId id) const;
    // Fills what other windows know: clipboard, favorites, password database, help file, password rules.
    std::function<void(EnablingInput&)> fillEnablingInput;
    // Runs every enabling rule now (the window also runs them whenever the application is idle).
    void updateActions();

    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* recentMenu() const { return recentMenu_; }
    QAction* recentSeparator() const { return recentSeparator_; }
    QMenu* favoritesMenu() const { return favoritesMenu_; }
    QAction* favoritesSeparator() const { return favoritesSeparator_; }
    QMenu* fileListMenu() const { return fileListMenu_; }
    QMenu* quickActionMenu() const { return quickActionMenu_; }
    QMenu* languageMenu() const { return languageMenu_; }
    QToolBar* mainToolBar() const { return mainToolBar_; }
    // The program the window runs in (none: the language menu stays empty and the hue stays the window's).
    void setHost(MainWindowHost* host) { host_ = host; }
    // The title-bar buttons: options, languages, hue.
    int hueOffset() const { return hueOffset_; }
    void setHueOffset(int hue) { hueOffset_ = hue; }
    void cycleHue();

    // --- status bar ----------------------------------------------------------------------------------
    QLabel* statusPanel(int index) const { return panels_[static_cast<std::size_t>(index)]; }
    void setWebSite(const QString& url);
    // The status timer's work: online state and panels 4, 1, 2, 3 and 5.
    void updateStatusBar();
    // The Internet connection state; without a probe the system's reachability is asked.
    std::function<bool()> isOnline;
    bool online() const { return online_; }

signals:
    // Another package is open now, or none (fileName empty).
    void packageChanged(const QString& fileName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();
    void createReportView();
    void connectFileList();
    void fitTypeColumn(const QString& typeName);
    void showSortIndicator();
    void createMenus();
    void createFileMenu();
    void createPackageMenus();
    void createToolsAndHelpMenus();
    void createFileListMenu();
    void createCornerButtons();
    QMenu* addBarMenu(const char* objectName);
    void addMenuActions(QMenu* menu, std::initializer_list<ActionId> ids);
    void createToolBar();
    void createFileList();
    void createStatusBar();
    void scheduleActionUpdate();
    bool keyEvent(QObject* watched, const QKeyEvent* key);
    void trackLockKeys(QObject* watched, const QKeyEvent* key);
    bool listKeyPressed(QAbstractItemView* view, const QKeyEvent* key);
    bool listKeyReleased(QAbstractItemView* view, const QKeyEvent* key);
    void applyListSettings();
    void listSelectionByKey(bool select);
    QItemSelectionModel* selection() const;
    std::vector<char> selectedFlags() const;
    void setSelectedFlags(const std::vector<char>& flags);
    std::vector<int> selectedModelRows() const;
    void updateTotalsPanel();

    MainWindowSettings settings_;
    MainWindowHost* host_ = nullptr;
    SettingsAccess* store_ = nullptr;
    std::unique_ptr<MemorySettings> memoryStore_;
    QString packageFile_;
    bool editable_ = false;
    bool groupingAvailable_ = true;
    bool online_ = false;
    bool onlineProbeFailing_ = false;    // the connection probe threw at the last refresh (logged once)
    bool statusRefreshFailing_ = false;  // the status bar refresh threw at the last refresh (logged once)
    bool insertToggle_ = false;
    bool capsLock_ = false;
    bool numLock_ = false;
    int hueOffset_ = 0;
    QString webSite_;

    std::array<QAction*, kActionCount> actions_{};
    std::array<std::function<void()>, kActionCount> handlers_{};
    FileListModel* model_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    QTreeView* fileView_ = nullptr;
    QListView* iconView_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* resourceMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* toolsMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QAction* recentSeparator_ = nullptr;
    QMenu* favoritesMenu_ = nullptr;
    QAction* favoritesSeparator_ = nullptr;
    QMenu* fileListMenu_ = nullptr;
    QMenu* selectionMenu_ = nullptr;
    QMenu* extractionMenu_ = nullptr;
    QMenu* packageMenu_ = nullptr;
    QAction* selectByMaskItem_ = nullptr;
    QAction* unselectByMaskItem_ = nullptr;
    QAction* invertSelectionItem_ = nullptr;
    QMenu* quickActionMenu_ = nullptr;
    QMenu* languageMenu_ = nullptr;
    QToolBar* mainToolBar_ = nullptr;
    std::array<QLabel*, 6> panels_{};
    QTimer* statusTimer_ = nullptr;
    QTimer* idleUpdate_ = nullptr;
};

}  // namespace zord
