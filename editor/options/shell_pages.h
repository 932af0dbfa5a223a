// The Shell Integration page and its five extension pages: the parts of the ".gsr" file association, the
// whole-module choice, the manual mode, drag and drop, and the four handler pages of the shell-extension module.
#pragma once

#include "editor/options/options_context.h"
#include "editor/options/options_page_group.h"

#include <array>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;

namespace zord {

class ShellPages : public OptionsPageGroup {
public:
    ShellPages(OptionsPageSite& site, ShellAssociation* association, bool extensionPresent, QObject* parent);

    void load(ConfigStore& store) override;
    // Registers or unregisters each association part whose box the user changed; a part that fails does not stop
    // the others.
    void save(ConfigStore& store) override;
    void restoreDefaults() override;
    void retranslated() override;
    // What the last save could not register, one line per part; empty when all went well.
    const QString& associationError() const { return associationError_; }

    // The association parts: open, icon and "New" item on the Shell Integration page, then the context menu
    // on its own page.
    static constexpr std::size_t kShellPageParts = 3;
    std::array<QCheckBox*, kShellPageParts + 1> associationBoxes{};
    // The whole-module radio group (button ids: 0 Register, 1 Unregister) and the manual-mode switch.
    QGroupBox* extensionsGroup = nullptr;
    QButtonGroup* extensionsChoice = nullptr;
    QCheckBox* manualModeBox = nullptr;
    QCheckBox* dragOutBox = nullptr;
    QCheckBox* dropInBox = nullptr;
    // The check boxes of the Tooltips, Additional columns and Property dialog pages.
    std::array<QCheckBox*, 3> handlerBoxes{};

private:
    void buildShellIntegrationPage();
    void buildExtensionPages();
    void applyShellState();
    void applyManualModeRule();
    void enterMissingExtensionState();
    void setExtensionPagesEnabled(bool enabled, const QString& hint);
    void chooseAllShellBoxes(int choice);

    ShellAssociation* association_;
    std::array<QLabel*, 3> reasons_{};                          // why a handler page has nothing to set, shown on it
    std::array<bool, kShellPageParts + 1> registeredAtLoad_{};  // what each part was when the page was loaded
    bool extensionPresent_;
    QString associationError_;
};

}  // namespace zord
