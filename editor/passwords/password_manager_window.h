// PasswordManagerWindow, the password manager window: every entry of the password database in a list, grouped by
// project on demand, with reports to the clipboard, opening a listed package, and removals that reach the
// database only on OK.
#pragma once

#include "editor/passwords/password_report.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QPushButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace zord {

class ConfigStore;
class PasswordDatabase;

inline constexpr int kPassManHelpContext = 1100;

struct PasswordManagerOptions {
    // The open package's Id while the main window's DeletePassword is enabled: that entry is selected.
    QString currentId;
    // Whether the list can show groups (the main window's file-list grouping is available).
    bool groupingAvailable = true;
    // openPackage of the session with the open flag set.
    std::function<void(const QString& path)> openPackage;
};

class PasswordManagerWindow : public QDialog {
    Q_OBJECT
public:
    PasswordManagerWindow(PasswordDatabase& db, ConfigStore& config, PasswordManagerOptions options,
                          QWidget* parent = nullptr);
    ~PasswordManagerWindow() override;

    void retranslate();
    void widenForToolBar();

    QTreeWidget* packageList = nullptr;
    QToolBar* toolBar = nullptr;
    QMenu* popupMenu = nullptr;
    QAction* openAction = nullptr;
    QAction* copyReportAction = nullptr;
    QAction* groupAction = nullptr;
    QAction* markMissingAction = nullptr;
    QAction* deleteAction = nullptr;
    QAction* clearAction = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    // Rows in list order (top to bottom as shown).
    std::vector<const passwords::PasswordManagerRow*> rowsInListOrder() const;
    std::vector<const passwords::PasswordManagerRow*> selectedRows() const;
    // The list item of a row, and whether a row's package file existed when the list was filled.
    QTreeWidgetItem* itemOf(const QString& id) const;
    bool available(const QString& id) const;
    int projectColumnWidth() const;

    // Sorts by a column as a header click does.
    void sortByColumn(int column);
    // The report text of the selected rows (every row without a selection).
    QString reportText(bool fullForm) const;
    void invertSelection();

    void accept() override;
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        int key;
        passwords::PasswordManagerRow data;
        bool available;
    };
    void createPackageList();
    void createActions();
    template <class Bar>
    void addCommands(Bar* bar);
    void connectControls();
    void loadSettings();
    void fillList();
    void rebuild();
    void paintRows();
    void updateActions();
    void openSelectedPackage();
    void copyReport();
    void toggleGrouping();
    void deleteSelectedRows();
    void clearAllRows();
    const Row* rowOf(const QTreeWidgetItem* item) const;

    PasswordDatabase& db_;
    ConfigStore& config_;
    PasswordManagerOptions options_;
    std::vector<Row> rows_;
    QStringList projects_;  // distinct projects, in order of first appearance (letter case ignored)
    passwords::SortState sort_;
    int projectWidth_ = 100;
    bool rowColoring_ = true;
    bool closed_ = false;
};

// Shows the password manager modally and returns its modal result.
int showPasswordManager(QWidget* owner, ConfigStore& config, PasswordDatabase& db, PasswordManagerOptions options);

// The date format of package dates: the locale's short date order and separator with two-digit day and
// month and four-digit year (as "MM/dd/yyyy"), and the input mask that matches it (as "99/99/9999").
QString packageDateFormat();
QString packageDateMask();

}  // namespace zord
