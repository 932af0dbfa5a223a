// The Managers pages: Favorites, Recent packages, Passwords and News, with buttons for the main window's
// managers. While the news window is open its two settings are edited there only.
#pragma once

#include "editor/options/options_context.h"
#include "editor/options/options_page_group.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zord {

class ManagerPages : public OptionsPageGroup {
public:
    ManagerPages(OptionsPageSite& site, const OptionsMainWindow& mainWindow, bool newsWindowOpen, QObject* parent);

    void load(ConfigStore& store) override;
    void save(ConfigStore& store) override;
    void restoreDefaults() override;

    QPushButton* organizeButton = nullptr;
    QSpinBox* favoritesCapacitySpin = nullptr;
    QCheckBox* autoFixBox = nullptr;
    QPushButton* clearRecentButton = nullptr;
    QSpinBox* recentCapacitySpin = nullptr;
    QCheckBox* autoManageBox = nullptr;
    QPushButton* passwordManagerButton = nullptr;
    QCheckBox* groupByProjectBox = nullptr;
    QCheckBox* markUnavailableBox = nullptr;
    QLabel* newsOpenLabel = nullptr;
    QLineEdit* newsUrlEdit = nullptr;
    QCheckBox* unfoldedNewsBox = nullptr;

private:
    void buildListPages(const OptionsMainWindow& mainWindow);
    void buildNewsPage(bool newsWindowOpen);
    QPushButton* addButton(int index, const char* text, QAction* action);
    QSpinBox* addCapacity(int index, const char* name);

    OptionBindings newsBindings_;
};

}  // namespace zord
