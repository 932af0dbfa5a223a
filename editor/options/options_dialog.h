// OptionsDialog, the preferences window: the tree of pages on the left (options_tree.h), the selected page on
// the right, the caption "Preferences" followed by the path of the selected page, and OK, Cancel and Defaults.
//
// Every control is loaded from its configuration key when the dialog is made and written back on OK only.
// The Skin page's switch, hue and saturation act on the skin engine at once; Cancel puts the engine back as
// it was when the dialog opened.
#pragma once

#include "editor/options/option_bindings.h"
#include "editor/options/options_context.h"

#include <QDialog>
#include <QList>

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zord {

class ConfigStore;

inline constexpr int kOptionsHelpContext = 1080;

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    // The controls are loaded from `store` now and written back to it on OK.
    OptionsDialog(ConfigStore& store, OptionsContext context, QWidget* parent = nullptr);
    ~OptionsDialog() override;

    void retranslate();

    // Shows the page of a node (the same as selecting the node in the tree).
    void selectPage(int page);
    int currentPage() const;
    // The tree node bound to a page, and the page's widget (its controls are laid out below its caption).
    QTreeWidgetItem* nodeOfPage(int page) const;
    QWidget* page(int index) const;
    // Whether a node is drawn greyed (its page unavailable).
    bool isNodeGreyed(int page) const;

    QTreeWidget* tree = nullptr;
    QStackedWidget* pages = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* defaultsButton = nullptr;

    // General and Visual.
    QComboBox* quickActionCombo = nullptr;
    QComboBox* languageCombo = nullptr;
    QCheckBox* showHintBox = nullptr;
    QSpinBox* pauseHintSpin = nullptr;
    // Skin.
    QCheckBox* skinnedBox = nullptr;
    QComboBox* skinNameCombo = nullptr;
    QSlider* hueSlider = nullptr;
    QSlider* saturationSlider = nullptr;
    // File List and Toolbar.
    QComboBox* arrangementCombo = nullptr;
    QCheckBox* autoArrangeBox = nullptr;
    QCheckBox* wordWrapBox = nullptr;
    QComboBox* viewStyleCombo = nullptr;
    QComboBox* sortColumnCombo = nullptr;
    QCheckBox* gridLinesBox = nullptr;
    QCheckBox* rowColoringBox = nullptr;
    QCheckBox* groupByTypeBox = nullptr;
    QCheckBox* showToolbarBox = nullptr;
    // Confirmation: one checkable item per confirmation key.
    QListWidget* confirmationList = nullptr;
    // Shell Integration: the association parts in AssociationPart order, the whole-module radio group
    // (button ids: 0 Register, 1 Unregister), the manual-mode switch.
    std::array<QCheckBox*, 3> associationBoxes{};
    QGroupBox* extensionsGroup = nullptr;
    QButtonGroup* extensionsChoice = nullptr;
    QCheckBox* manualModeBox = nullptr;
    QCheckBox* dragOutBox = nullptr;
    QCheckBox* dropInBox = nullptr;
    // The handler check boxes of the Tooltips, Additional columns, Property dialog and Context menu pages.
    std::array<QCheckBox*, 4> handlerBoxes{};
    // Managers.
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
    // Password Generator: the sets in their fixed order.
    QLabel* estimateLabel = nullptr;
    QListWidget* dictionaryList = nullptr;
    QSpinBox* passwordLengthSpin = nullptr;
    // Compression, Add and Extract (mode ids are the values of their keys).
    QSlider* levelSlider = nullptr;
    QButtonGroup* addModeChoice = nullptr;
    std::array<QCheckBox*, 27> storeBoxes{};  // the stored-suffix kinds in their key order
    QLineEdit* customStoreEdit = nullptr;
    QLineEdit* excludeEdit = nullptr;
    QCheckBox* recurseBox = nullptr;
    QButtonGroup* extractModeChoice = nullptr;
    QCheckBox* overwriteBox = nullptr;

    // Writes every control to the store and registers the association parts, in the order of OK.
    void saveControls();
    // Sets the controls, not the store, to the factory values.
    void restoreDefaults();

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct SkinState {
        bool active;
        QString name;
        int hue;
        int saturation;
    };

    void buildTree();
    void buildPages();
    void buildGeneralPages();
    void buildSkinPage();
    void buildFileListPages();
    void buildShellPages();
    void buildManagerPages();
    void buildGeneratorPage();
    void buildCompressionPages();
    void buildAddPage();
    QButtonGroup* addRadioButtons(QGroupBox* box, std::initializer_list<const char*> items, int columns);
    QButtonGroup* addModeGroup(int page, std::initializer_list<const char*> items, int columns,
                               std::function<QString()> hint);
    void connectLiveControls();

    void loadControls();
    void loadSkin();
    void loadSortColumn();
    void loadShellPage();
    void loadLists();
    void saveSkinAndSortColumn();
    void saveShellPage();
    void saveLists();

    void applyShellState();
    void applyManualModeRule();
    void enterMissingExtensionState();
    void setShellPagesEnabled(bool enabled, const QString& hint);
    void chooseAllShellBoxes(int choice);
    void setNodeGreyed(int page, bool greyed);
    void updateEstimate();
    void dictionaryChanged();
    void selectSkin(const QString& name);
    void selectLanguage(const QString& code);
    void showNodePage(QTreeWidgetItem* node);
    void updateCaption();
    void fitTreeToTexts();
    // Calls `apply` now and again on each retranslate().
    void translated(std::function<void()> apply);
    QLabel* addLabel(int page, const char* text);
    QCheckBox* addCheckBox(int page, const char* text);

    ConfigStore& store_;
    OptionsContext context_;
    std::optional<SkinState> skinAtOpen_;
    QString associationError_;  // what the last OK could not register
    QList<QTreeWidgetItem*> nodes_;
    QList<std::function<void()>> translations_;
    // The bindings in the groups that OK writes one after the other.
    OptionBindings visualBindings_;
    OptionBindings managerBindings_;
    OptionBindings newsBindings_;
    OptionBindings generatorBindings_;
    OptionBindings compressionBindings_;
    OptionBindings extractBindings_;
    bool updatingChecks_ = false;
};

}  // namespace zord
