// PackageArchive: the editor's archive component. It reads, lists and changes one package at a time and
// reports back through plain callbacks, always on the thread that called the operation.
//
// Settings are plain members, named as the editor knows them; operations read them when they start.
//
// Passwords: `Password` holds the already scrambled package password (the caller scrambles; see
// qx::scramble). The cipher uses its bytes up to the first zero byte (qx::cipherKey), for adding and
// reading alike. The component never reports, logs or stores a password.
//
// Safety: every operation that changes the package writes a temporary file beside it and renames it into
// place, so a failure, a cancel or a killed process leaves the package as it was. Only the archive
// comment of an existing package is written in place (the end record alone). Extraction never writes
// outside ExtrBaseDir: entry names with "..", a leading separator or a drive letter are reduced to their
// last part (noted through the message event with code 0), names with nothing usable left are refused.
//
// Threads: adding compresses entries on worker threads and writes them in order; extract and test decode
// on worker threads. Every callback runs on the calling thread, between the steps, so a callback may
// run the user interface's pending events and call cancel().
#pragma once

#include "editor/archive/archive_entry.h"
#include "package/conventions.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zord {

// AddOptions members.
enum AddOption : unsigned {
    AddZipTime = 1u << 0,       // after the add the package file takes the time of its newest entry
    AddResetArchive = 1u << 1,  // clear the archive attribute of added files (no such attribute on POSIX)
    AddEncrypt = 1u << 2,       // encrypt entries with Password
    AddMove = 1u << 3,          // delete source files once they are safely in the package
    AddFreshen = 1u << 4,       // replace existing entries by newer files only
    AddUpdate = 1u << 5,        // add new files and replace existing entries by newer files
    AddRecurseDirs = 1u << 6,   // a folder named in FSpecArgs also takes every file of its subfolders
};

// ExtrOptions members.
enum ExtrOption : unsigned {
    ExtrDirNames = 1u << 0,   // recreate the folder parts of entry names
    ExtrOverWrite = 1u << 1,  // replace existing files
    ExtrFreshen = 1u << 2,    // only entries whose file exists and is older
    ExtrUpdate = 1u << 3,     // entries whose file is missing or older
    ExtrTest = 1u << 4,       // decrypt and verify, write nothing
    ExtrForceDirs = 1u << 5,  // create the destination folder when missing
};

// Kinds of progress report. A report carries a file name (maybe empty) and a number:
//   TotalFiles  number of entries the batch will process
//   TotalSize   name empty: bytes of the whole batch; name set: a long step on that file, number its size
//   NewFile     name and size of the next entry
//   Update      name empty: bytes just done on the current entry (0 keeps the interface alive);
//               name set: position reached in the long step
//   EndOfBatch  the batch is over (also after an error or a cancel)
enum class ProgressKind { TotalFiles, TotalSize, NewFile, Update, EndOfBatch };

// Result and message codes. Codes above 0 are errors; the message event also sends notes with code 0.
enum ZipError : int {
    ZipOk = 0,
    ZipBusy = 1,            // another operation runs
    ZipNoPackage = 2,       // no package name set, or the package file does not exist
    ZipNotArchive = 3,      // the package is not a readable ZIP archive
    ZipReadError = 4,       // a file could not be read
    ZipWriteError = 5,      // a file could not be written (read-only, full disk ...)
    ZipSourceMissing = 6,   // a file to add was not found
    ZipBadName = 7,         // a name that cannot be an entry name
    ZipNothingToDo = 8,     // no file or entry matched FSpecArgs
    ZipCancelled = 9,       // the operation was cancelled; the package is unchanged (reported as a note)
    ZipBadData = 10,        // an entry failed its check (wrong password, bad CRC, damaged data)
    ZipUnsupported = 11,    // a compression method the component cannot read
};

// Buttons and results of the engine dialog event; the values are those of the editor's message seam.
enum ZipDialogButton : int { ZipButtonOk = 1, ZipButtonYes = 2, ZipButtonNo = 4, ZipButtonCancel = 8 };
enum ZipDialogResult : int { ZipResultOk = 1, ZipResultCancel = 2, ZipResultYes = 6, ZipResultNo = 7 };

struct RenamePair {
    std::string oldName;
    std::string newName;
    std::uint16_t dosDate = 0;  // new time stamp; both 0 keeps the entry's own
    std::uint16_t dosTime = 0;
};

class PackageArchive {
public:
    PackageArchive();
    ~PackageArchive();
    PackageArchive(const PackageArchive&) = delete;
    PackageArchive& operator=(const PackageArchive&) = delete;

    // ----------------------------------------------------------------------------------- settings
    std::string Password;                 // scrambled package password (see above)
    int AddCompLevel = 9;                 // 0 stores, 1..9 deflate; out-of-range values are clamped
    unsigned AddOptions = AddEncrypt;     // AddOption flags
    qx::StoredKindSet AddStoreSuffixes = qx::StoredKindSet().set();
    std::string ExtAddStoreSuffixes;      // custom suffixes, comma separated (used while EXT is in the set)
    std::vector<std::string> FSpecArgs;   // add: files, folders and wildcards (relative to RootDir);
                                          // extract, test, delete: entry names or wildcards (empty = all
                                          // for extract and test)
    std::vector<std::string> FSpecArgsExcl;  // file-name wildcards never added
    std::string RootDir;
    std::string ExtrBaseDir;
    unsigned ExtrOptions = 0;             // ExtrOption flags
    bool Unattended = true;               // off: the component asks its own questions (overwrite) through
                                          // OnZipDialog
    unsigned Threads = 0;                 // worker threads; 0 = one per processor

    // ------------------------------------------------------------------------------------- events
    std::function<void(int code, const std::string& text)> OnMessage;
    std::function<void(ProgressKind kind, const std::string& name, std::int64_t number)> OnProgress;
    // title, text, ZipDialogButton flags -> ZipDialogResult
    std::function<int(const std::string& title, const std::string& text, int buttons)> OnZipDialog;
    // An entry failed its CRC check on extract; true writes it anyway.
    std::function<bool(const std::string& fileName)> OnCRC32Error;
    std::function<void()> OnDirUpdate;

    // ------------------------------------------------------------------------------------ package
    const std::string& zipFileName() const { return zipFileName_; }
    // Makes a package current and reads its directory (a name that does not exist yet is a new, empty
    // package); an empty name closes it. Fires OnDirUpdate. Refused while busy.
    int setZipFileName(const std::string& fileName);
    // Reads the directory of the current package again.
    int refresh();

    // The archive comment. Setting it on an existing package rewrites the end record in place; on a
    // package that does not exist yet it is kept and written with the first add.
    std::string comment() const;
    int setComment(const std::string& text);

    // ------------------------------------------------------------------------------------ queries
    int count() const { return static_cast<int>(entries_.size()); }  // file entries
    const std::vector<ArchiveEntry>& entries() const { return entries_; }
    const ArchiveEntry& entry(int index) const { return entries_.at(static_cast<std::size_t>(index)); }
    int folderEntryCount() const { return folderEntries_; }
    bool isValidArchive() const { return valid_; }      // false when the file exists but cannot be read
    int successCount() const { return successCount_; }   // entries the last operation processed successfully
    int errorCode() const { return errorCode_; }         // result of the last operation
    bool busy() const { return busy_ != Idle; }
    bool busyAdding() const { return busy_ == Adding; }
    bool busyExtracting() const { return busy_ == Extracting; }
    // Asks the running operation to stop; it ends at its next step and leaves the package unchanged.
    void cancel() { cancel_.store(true); }

    // --------------------------------------------------------------------------------- operations
    // Each returns a ZipError code (also kept in errorCode()) and fires EndOfBatch and OnDirUpdate as due.
    int add();
    int deleteEntries();  // the entries named by FSpecArgs (never all on an empty list)
    int extract();        // with ExtrTest in ExtrOptions it tests
    int test();           // extract with ExtrTest added
    int rename(const std::vector<RenamePair>& pairs);

private:
    enum BusyState { Idle, Adding, Extracting, Changing };
    struct State;
    class BusyGuard;

    void message(int code, const std::string& text);
    void progress(ProgressKind kind, const std::string& name, std::int64_t number);
    int finish(int code);
    int loadDirectory(bool report);
    void fillListing();
    int runExtract(unsigned options);

    std::string zipFileName_;
    std::unique_ptr<State> state_;
    std::vector<ArchiveEntry> entries_;
    int folderEntries_ = 0;
    bool valid_ = true;
    bool exists_ = false;
    std::string pendingComment_;
    int successCount_ = 0;
    int errorCode_ = 0;
    BusyState busy_ = Idle;
    std::atomic<bool> cancel_{false};
};

}  // namespace zord
