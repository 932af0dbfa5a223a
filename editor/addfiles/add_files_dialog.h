// AddFilesDialog: the dialog in which the user picks the files and folders to add and the options of this one add.
#pragma once

#include "editor/ui/view_style.h"
#include "editor/addfiles/add_request.h"

#include <QDialog>
#include <QString>

class QAbstractItemView;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QMenu;
class QPushButton;
class QSlider;
class QTabWidget;
class QToolButton;
class QTreeView;
class QStackedWidget;

namespace zord {

class SettingsAccess;

class AddFilesDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddFilesDialog(QWidget* owner = nullptr);
    void retranslate();

    // Before every showing: the starting folder and options from the configuration.
    void prepareAddDialog(SettingsAccess& settings, const QString& engineFolder);
    // The folder the list shows; empty at the computer's top level.
    QString shownFolder() const { return folder_; }
    void showFolder(const QString& folder);
    // The choices as they stand.
    AddChoices choices() const;
    void setViewStyle(ViewStyle style);
    ViewStyle viewStyle() const { return viewStyle_; }
    QAbstractItemView* fileView() const;
    QFileSystemModel* fileModel() const { return model_; }

    QTabWidget* pages = nullptr;
    QComboBox* folderBox = nullptr;
    QTreeView* folderView = nullptr;
    QListView* fileIconView = nullptr;
    QToolButton* upButton = nullptr;
    QToolButton* viewStyleButton = nullptr;
    QMenu* viewStyleMenu = nullptr;
    QPushButton* desktopButton = nullptr;
    QPushButton* documentsButton = nullptr;
    QPushButton* computerButton = nullptr;
    QPushButton* engineFolderButton = nullptr;
    QSlider* levelSlider = nullptr;
    QButtonGroup* addModeChoice = nullptr;
    QListWidget* storedKindsList = nullptr;
    QLineEdit* customStoredEdit = nullptr;
    QLineEdit* customExclusionsEdit = nullptr;
    QCheckBox* recurseFoldersCheck = nullptr;
    QCheckBox* saveFolderCheck = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    QWidget* createSelectionPage();
    QWidget* createFolderViews(QWidget* selection);
    QWidget* createOptionsPage();
    QWidget* createStoredKindsBox(QWidget* options);
    QHBoxLayout* createButtonRow();
    void createViewStyleMenu();
    void connectNavigation();
    void connectSelection();
    void fillFolderBox(const QString& path);
    void updateOk();
    void selectByMask(bool select);
    QList<int> selectedRows() const;

    SettingsAccess* settings_ = nullptr;
    QFileSystemModel* model_ = nullptr;
    QStackedWidget* views_ = nullptr;
    QString folder_;
    QString engineFolder_;
    ViewStyle viewStyle_ = ViewStyle::Report;
    QLabel* pathLabel_ = nullptr;
    QLabel* filesLabel_ = nullptr;
    QLabel* fasterLabel_ = nullptr;
    QLabel* betterLabel_ = nullptr;
    QLabel* customLabel_ = nullptr;
    QLabel* excludeLabel_ = nullptr;
    QWidget* modeGroup_ = nullptr;
    QWidget* storedGroup_ = nullptr;
    QWidget* excludedGroup_ = nullptr;
};

// The dialog, created on first use and kept for the run.
AddFilesDialog* addFilesDialog();

// Shows the add-files dialog; only OK (1) fills the add request from the dialog's choices.
int showAddFilesDialog(QWidget* owner, SettingsAccess& settings, AddRequest& request,
                       const QString& engineFolder = QString());

}  // namespace zord
