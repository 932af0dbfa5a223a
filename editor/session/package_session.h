// PackageSession: which package the main window has open, and every command on it. It drives the main
// window MainWindow and the editor services' archive component: New, Open, Close, Move to recycle bin and Exit; the
// entry commands Add, Extract, Extract to, Test, Delete and Rename, and extractNamedEntries; the window
// caption; the recent list calls; the automated password steps.
//
// The session owns the open package's current password, its editable flag and the info block. Windows it
// needs from other parts of the editor (file dialogs, the add-files dialog, the properties dialog) are
// hooks, so a test can answer them; every question and message goes through the editor's message seam.
#pragma once

#include "editor/session/session_core.h"
#include "package/info_block.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zord {

class BookmarkList;
class ConfigStore;
class PasswordActions;
struct EnablingInput;
class MainWindow;
class PackageArchive;
struct AddRequest;

class PackageSession : public QObject {
    Q_OBJECT
public:
    struct Identity {
        std::string defaultPackagePassword;  // the installation's, 32 hexadecimal digits
        std::string creatorId;               // this installation's GUID text
        std::string editorVersion = "0.0";   // stamped into new info blocks
    };

    // Binds the session to the window and the component: the window's entry actions get their commands,
    // its rename goes to the component and its closing is checked. The component's directory update is
    // left to whoever binds its events (the editor services); the session refreshes the list itself after the
    // operations it runs.
    PackageSession(MainWindow& window, PackageArchive& archive, ConfigStore& config, Identity identity,
                   QObject* parent = nullptr);
    ~PackageSession() override;

    // --- hooks (unset ones fall back to the standard dialogs) -------------------------------------------
    struct FileRequest {
        QString title;
        bool mustExist = false;  // the file and its folder must exist
        QString preset;          // the file name shown first (its folder is the dialog's folder)
    };
    // The package file dialog; empty for Cancel.
    std::function<QString(const FileRequest&)> choosePackageFile;
    // The folder dialog of Extract to; empty for Cancel.
    std::function<QString(const QString& caption, const QString& startFolder)> chooseFolder;
    // The add-files dialog: fills the add request (which starts from the configured options); true for OK.
    // Unset: showAddFilesDialog on the window's settings, with engineFolder as its quick folder.
    std::function<bool(AddRequest&)> showAddFiles;
    QString engineFolder;
    // Whether opening a package without the ZORD mark tells the user that the mark was recreated (a batch
    // run that creates the package it names marks it without a word).
    bool announceRecreatedMark = true;
    // The properties dialog (Properties, and New for its package); true for OK. Unset: PropertiesDialog.
    std::function<bool()> showProperties;
    // The recent list: a package that is closed goes on top, one that is opened leaves it (null: none).
    BookmarkList* recentList = nullptr;
    // The repair window's command; the path of the repaired package on OK. Unset: runRepair.
    std::function<std::optional<QString>()> repairPackage;
    // Moves a file to the recycle bin; unset: the freedesktop trash (QFile::moveToTrash).
    std::function<bool(const QString&)> moveToTrash;

    // The password commands and the automated password steps (null: none). The session gives them the open
    // package's state and its password setter, binds StorePassword, RetrievePassword and DeletePassword, and adds
    // their rules to the window's enabling input. The steps run while AutomatePasswords is checked.
    void setPasswordActions(PasswordActions* actions);

    // --- state ------------------------------------------------------------------------------------------
    QString packageFileName() const;
    bool packageOpen() const { return !packageFileName().isEmpty(); }
    bool editable() const { return editable_; }
    qx::InfoBlock& infoBlock() { return infoBlock_; }
    // Writes the info block into the package's comment, and its names into the file's comment.
    void writeInfoBlock();
    // setCurrentPassword / userPassword; false when the text cannot be a package password.
    bool setCurrentPassword(const QString& text);
    QString userPassword() const;
    const std::string& currentPassword() const { return password_.scrambled(); }
    // The destination that Extract to chose and the next Extract uses.
    const QString& extractDestination() const { return extractDestination_; }

    // --- the session's steps ----------------------------------------------------------------------------
    void openPackage(const QString& fileName, bool open);
    void updateCaption();

    // The package file dialog and the folder dialog (the hooks when set); empty for Cancel.
    QString askPackageFile(const FileRequest& request);
    QString askFolder(const QString& caption, const QString& startFolder);
    // New's first steps on a chosen name: the ".gsr" extension, and an existing file moved to the recycle
    // bin after the overwrite question. Empty when the user keeps the file or it cannot be moved.
    QString prepareNewPackageFile(const QString& chosen);
    // New's last step, with the new package open and its password set: the properties dialog. OK keeps
    // the package (its password stored when passwords are managed); anything else closes it. True for OK.
    bool confirmNewPackage();

    // Commands (what the actions run).
    void newPackage();
    void choosePackageToOpen();
    void closePackage();
    void movePackageToTrash();
    void repairAndOpen();
    void editProperties();
    void addFiles();
    void extractSelection();
    void extractSelectionTo();
    void testPackage();
    void deleteSelection();
    void renameSelection();

    // Extracts the named entries; each target is a folder followed by an entry name (see the Qt drag-out).
    // Entry names are taken literally, never as wildcards.
    void extractNamedEntries(const QStringList& targets, bool render);

    // --- files from and to the desktop (file_exchange.h drives them) -----------------------------------------
    // Adds files and folders (folders as "folder/*.*") with the configured archive options; the info block is
    // written back. Only for an open, editable package while the component is idle.
    void addFileSpec(const std::vector<std::string>& spec);
    // Extracts the one entry of exactly this name into the folder, replacing a file there; errors are swallowed
    // (the component reported them).
    void extractEntryForEditing(const QString& entryName, const QString& folder);
    // Puts an edited file back: the file of that name in the folder replaces the entry, encrypted under the
    // current password, and the file is moved (deleted once it is in the package). Errors are swallowed.
    void putBackEditedFile(const QString& folder, const QString& entryName);
    bool componentIdle() const { return idle(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool packageReady() const;  // open, its file exists and it has entries
    bool idle() const;
    bool autoManaged() const;
    void renameEntry(const std::string& oldName, const std::string& newName);
    // Another program rewrote the open package since it was read: the list and the info block are read again,
    // so the next command builds on that change instead of writing over it.
    void rereadIfChanged();
    void showNamesInFileManagers();
    void checkOpenedPackage();
    void runWithoutProgress(const std::function<void()>& operation);
    // Extracts the entries (empty: every entry) to extractDestination_ with the configured options.
    // exactNames: the entries are names a selection holds, never patterns.
    void extractTo(std::vector<std::string> entries, bool exactNames);
    bool propertiesConfirmed();
    void refreshList();
    void packageClosedToRecent(const QString& path);
    void packageOpenedFromRecent(const QString& path);
    int textWidth(const QString& text) const;
    QString shortened(const QString& path, int width) const;

    MainWindow& window_;
    PackageArchive& archive_;
    ConfigStore& config_;
    Identity identity_;
    CurrentPassword password_;
    qx::InfoBlock infoBlock_;
    bool editable_ = false;
    bool ownsDirUpdate_ = false;  // the directory update was bound here, not by the editor services
    QString extractDestination_;
    PasswordActions* passwordActions_ = nullptr;
    std::function<void(EnablingInput&)> previousEnablingInput_;
};

}  // namespace zord
