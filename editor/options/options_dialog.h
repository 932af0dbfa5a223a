// OptionsDialog, the preferences window: the tree of pages on the left (options_tree.h), the selected page on
// the right, the caption "Preferences" followed by the path of the selected page, and OK, Cancel and Defaults.
#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zord {

class ConfigStore;
class LocalizeManager;

inline constexpr int kOptionsHelpContext = 1080;

// The languages the General page offers: codes with their display names, and the language in force.
struct OptionsLanguages {
    QStringList codes;
    QStringList displayNames;
    QString current;
};
OptionsLanguages languagesOf(const LocalizeManager& manager);

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    // The controls are loaded from `store` now and written back to it on OK.
    OptionsDialog(ConfigStore& store, OptionsLanguages languages, QWidget* parent = nullptr);

    void retranslate();

    // Shows the page of a node (the same as selecting the node in the tree).
    void selectPage(int page);
    int currentPage() const;
    // The tree node bound to a page, and the page's widget (its controls are laid out below its caption).
    QTreeWidgetItem* nodeOfPage(int page) const;
    QWidget* page(int index) const;

    QTreeWidget* tree = nullptr;
    QStackedWidget* pages = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* defaultsButton = nullptr;

    // General page.
    QComboBox* quickActionCombo = nullptr;
    QComboBox* languageCombo = nullptr;

    // Writes every control to the store (OK does this before closing).
    void saveControls();
    // Sets the controls, not the store, to the factory values.
    void restoreDefaults();

    void accept() override;

private:
    void buildTree();
    void buildPages();
    void buildGeneralPage();
    void loadControls();
    void selectLanguage(const QString& code);
    void showNodePage(QTreeWidgetItem* node);
    void updateCaption();

    ConfigStore& store_;
    OptionsLanguages languages_;
    QList<QTreeWidgetItem*> nodes_;
    QLabel* quickActionLabel_ = nullptr;
    QLabel* languageLabel_ = nullptr;
};

}  // namespace zord
