// OptionsDialog, the preferences window: the tree of pages on the left (options_tree.h), the selected page on
// the right, the caption "Preferences" followed by the path of the selected page, and OK, Cancel and Defaults.
#pragma once

#include <QDialog>

class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zord {

inline constexpr int kOptionsHelpContext = 1080;

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit OptionsDialog(QWidget* parent = nullptr);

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

private:
    void buildTree();
    void buildPages();
    void showNodePage(QTreeWidgetItem* node);
    void updateCaption();

    QList<QTreeWidgetItem*> nodes_;
};

}  // namespace zord
