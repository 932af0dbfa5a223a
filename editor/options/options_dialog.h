// OptionsDialog, the preferences window: the tree of pages on the left (options_tree.h), the selected page on
// the right, the caption "Preferences" followed by the path of the selected page, and OK, Cancel and Defaults.
// The pages' controls belong to the page groups (general_pages.h, skin_page.h, shell_pages.h, manager_pages.h,
// generator_page.h, compression_pages.h).
//
// Every control is loaded from its configuration key when the dialog is made and written back on OK only.
// The Skin page acts on the skin engine at once; Cancel puts the engine back as it was when the dialog opened.
#pragma once

#include "editor/options/options_context.h"
#include "editor/options/options_page_group.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <vector>

class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zord {

class ConfigStore;
class CompressionPages;
class GeneralPages;
class GeneratorPage;
class ManagerPages;
class ShellPages;
class SkinPage;

inline constexpr int kOptionsHelpContext = 1080;

class OptionsDialog : public QDialog, private OptionsPageSite {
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
    QWidget* page(int index) const override;
    // Whether a node is drawn greyed (its page unavailable).
    bool isNodeGreyed(int page) const;

    QTreeWidget* tree = nullptr;
    QStackedWidget* pages = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* defaultsButton = nullptr;

    // The page groups, in the order OK writes them.
    GeneralPages* general = nullptr;
    SkinPage* skin = nullptr;
    ShellPages* shell = nullptr;
    ManagerPages* managers = nullptr;
    GeneratorPage* generator = nullptr;
    CompressionPages* compression = nullptr;

    // Writes every control to the store and registers the association parts, in the order of OK.
    void saveControls();
    // Sets the controls, not the store, to the factory values.
    void restoreDefaults();

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setNodeGreyed(int page, bool greyed) override;
    void translated(std::function<void()> apply) override;

    void buildTree();
    void buildPages();
    void showNodePage(QTreeWidgetItem* node);
    void updateCaption();
    void fitTreeToTexts();

    ConfigStore& store_;
    OptionsContext context_;
    QList<QTreeWidgetItem*> nodes_;
    QList<std::function<void()>> translations_;
    std::vector<OptionsPageGroup*> groups_;
};

}  // namespace zord
