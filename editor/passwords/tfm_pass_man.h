// TfmPassMan, the password manager window: every entry of the password database in a list, grouped by
// project on demand, with reports to the clipboard, opening a listed package, and removals that reach the
// database only on OK.
#pragma once

#include "editor/passwords/pass_report.h"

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
class TPassDB;

inline constexpr int kPassManHelpContext = 1100;

struct PassManOptions {
    // The open package's Id while the main window's acDeletePass is enabled: that entry is selected.
    QString currentId;
    // Whether the list can show groups (the main window's file-list grouping is available).
    bool groupingAvailable = true;
    // OpenPackage of the session with the open flag set.
    std::function<void(const QString& path)> openPackage;
};

class TfmPassMan : public QDialog {
    Q_OBJECT
public:
    TfmPassMan(TPassDB& db, ConfigStore& config, PassManOptions options, QWidget* parent = nullptr);
    ~TfmPassMan() override;

    void retranslate();

    QTreeWidget* lvPM = nullptr;
    QToolBar* tbPM = nullptr;
    QMenu* pmPM = nullptr;
    QAction* acOpen = nullptr;
    QAction* acRep2Clipbrd = nullptr;
    QAction* acGrouped = nullptr;
    QAction* acMarkNonEx = nullptr;
    QAction* acDelete = nullptr;
    QAction* acClear = nullptr;
    QPushButton* bbOk = nullptr;
    QPushButton* bbCancel = nullptr;

    // Rows in list order (top to bottom as shown).
    std::vector<const passwords::PassManRow*> rowsInListOrder() const;
    std::vector<const passwords::PassManRow*> selectedRows() const;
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
        passwords::PassManRow data;
        bool available;
    };
    void fillList();
    void rebuild();
    void paintRows();
    void updateActions();
    void acOpenExecute();
    void acRep2ClipbrdExecute();
    void acGroupedExecute();
    void acDeleteExecute();
    void acClearExecute();
    const Row* rowOf(const QTreeWidgetItem* item) const;

    TPassDB& db_;
    ConfigStore& config_;
    PassManOptions options_;
    std::vector<Row> rows_;
    QStringList projects_;  // distinct projects, in order of first appearance (letter case ignored)
    passwords::SortState sort_;
    int projectWidth_ = 100;
    bool rowColoring_ = true;
    bool closed_ = false;
};

// Shows the password manager modally and returns its modal result.
int ShowPasswordManager(QWidget* owner, ConfigStore& config, TPassDB& db, PassManOptions options);

// The date format of package dates: the locale's short date order and separator with two-digit day and
// month and four-digit year (as "MM/dd/yyyy"), and the input mask that matches it (as "99/99/9999").
QString packageDateFormat();
QString packageDateMask();

}  // namespace zord
