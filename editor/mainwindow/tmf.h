// TMF, the main window of the editor: the file list lvArcFiles, the action list acl with the main menu,
// toolbar and popup menus that show it, and the status bar sbMain.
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
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QListView;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolBar;
class QTreeView;

namespace zord {

class ArcFilesModel;
class MemorySettings;
class SettingsAccess;

class TMF : public QMainWindow {
    Q_OBJECT
public:
    explicit TMF(QWidget* parent = nullptr);
    ~TMF() override;

    // Sets every text of the window in the current language.
    void retranslate();

    // --- configuration -------------------------------------------------------------------------------
    // The store the window reads and writes; without one the window keeps its settings in memory.
    void setSettings(SettingsAccess* settings);
    SettingsAccess& settings();
    void ApplyMainWindowSettings();
    void SaveMainWindowSettings();
    const MainWindowSettings& mainSettings() const { return settings_; }
    MainWindowSettings& mainSettings() { return settings_; }
    // Runs first in ApplyMainWindowSettings and SaveMainWindowSettings: the general settings.
    std::function<void()> onApplyGeneralSettings;
    std::function<void()> onSaveGeneralSettings;

    // --- package state (set by the session) -------------------------------------------------------------
    void setPackage(const QString& fileName, bool editable);
    QString packageFileName() const { return packageFile_; }
    bool packageOpen() const { return !packageFile_.isEmpty(); }
    bool packageEditable() const { return editable_; }
    // Whether the archive component is busy; the quick action and closing wait for idle.
    std::function<bool()> isBusy;

    // --- file list ------------------------------------------------------------------------------------
    void FillFileList(const std::vector<ArchiveEntry>& entries);
    // What the archive component's directory update runs: fill, then sort by the sort state.
    void RefreshFileList(const std::vector<ArchiveEntry>& entries);
    void SortByColumn(int column);
    int sortState() const;
    QTreeView* lvArcFiles() const { return lvArcFiles_; }
    QListView* iconView() const { return iconView_; }
    ArcFilesModel* fileModel() const { return model_; }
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
    void setViewStyle(int style);
    int viewStyle() const { return settings_.viewStyle; }
    void setGrouped(bool grouped);
    bool groupingAvailable() const { return groupingAvailable_; }
    std::uint64_t totalOriginal() const;
    std::uint64_t totalCompressed() const;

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

    QMenu* mmFile() const { return mmFile_; }
    QMenu* recentMenu() const { return recentMenu_; }
    QAction* recentSeparator() const { return recentSeparator_; }
    QMenu* favoritesMenu() const { return favoritesMenu_; }
    QAction* favoritesSeparator() const { return favoritesSeparator_; }
    QMenu* ppmLvArcFiles() const { return ppmLvArcFiles_; }
    QMenu* pmDefAction() const { return pmDefAction_; }
    QMenu* pmLang() const { return pmLang_; }
    QToolBar* tbMain() const { return tbMain_; }
    // Fills the language menu each time it pops up.
    std::function<void(QMenu*)> fillLanguageMenu;
    // The title-bar buttons: options, languages, hue.
    int hueOffset() const { return hueOffset_; }
    void setHueOffset(int hue) { hueOffset_ = hue; }
    std::function<void(int hue)> onHueChanged;
    void tbHUEClick();

    // --- status bar ----------------------------------------------------------------------------------
    QLabel* statusPanel(int index) const { return panels_[static_cast<std::size_t>(index)]; }
    void setWebSite(const QString& url);
    // The status timer's work: online state and panels 4, 1, 2, 3 and 5.
    void Timer1Timer();
    // The Internet connection state; without a probe the system's reachability is asked.
    std::function<bool()> isOnline;
    bool online() const { return online_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void createFileList();
    void createStatusBar();
    void scheduleActionUpdate();
    void applyListSettings();
    void listSelectionByKey(bool select);
    QItemSelectionModel* selection() const;
    std::vector<char> selectedFlags() const;
    void setSelectedFlags(const std::vector<char>& flags);
    std::vector<int> selectedModelRows() const;
    void updateTotalsPanel();

    MainWindowSettings settings_;
    SettingsAccess* store_ = nullptr;
    std::unique_ptr<MemorySettings> memoryStore_;
    QString packageFile_;
    bool editable_ = false;
    bool groupingAvailable_ = true;
    bool online_ = false;
    bool insertToggle_ = false;
    bool capsLock_ = false;
    bool numLock_ = false;
    int hueOffset_ = 0;
    QString webSite_;

    std::array<QAction*, kActionCount> actions_{};
    std::array<std::function<void()>, kActionCount> handlers_{};
    ArcFilesModel* model_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    QTreeView* lvArcFiles_ = nullptr;
    QListView* iconView_ = nullptr;
    QMenu* mmFile_ = nullptr;
    QMenu* mmResource_ = nullptr;
    QMenu* mmView_ = nullptr;
    QMenu* mmTools_ = nullptr;
    QMenu* mmHelp_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QAction* recentSeparator_ = nullptr;
    QMenu* favoritesMenu_ = nullptr;
    QAction* favoritesSeparator_ = nullptr;
    QMenu* ppmLvArcFiles_ = nullptr;
    QMenu* ppmSelection_ = nullptr;
    QMenu* ppmExtraction_ = nullptr;
    QMenu* ppmPackage_ = nullptr;
    QAction* miSelect_ = nullptr;
    QAction* miUnselect_ = nullptr;
    QAction* miInvert_ = nullptr;
    QMenu* pmDefAction_ = nullptr;
    QMenu* pmLang_ = nullptr;
    QToolBar* tbMain_ = nullptr;
    std::array<QLabel*, 6> panels_{};
    QTimer* Timer1 = nullptr;
    QTimer* idleUpdate_ = nullptr;
};

}  // namespace zord
