// PackageArchive: the editor's archive component. It reads, lists and changes one package at a time and
// reports back through plain callbacks, always on the thread that called the operation.
//
// Requests: each operation takes one request value (what to add, extract, test, delete or rename, the
// options and the password) and reads nothing an earlier call left behind. Only what belongs to the
// component itself stays between calls: the current package, the worker thread count and the callbacks.
//
// Passwords: a request's `password` holds the already scrambled package password (the caller scrambles;
// see qx::scramble). The cipher uses its bytes up to the first zero byte (qx::cipherKey), for adding and
// reading alike. The component never reports, logs or stores a password.
//
// Errors are values (archive_error.h): the result kind, the step, the entry or file and the system's detail.
// The component builds no sentence; the window words the values it receives through OnMessage.
//
// Safety: every operation that changes the package writes it anew through qx::SafeFile (an exclusive
// temporary file beside it, synced and renamed into place, the package's own permissions and owner kept; a
// new package gets 0666 less the umask), so a failure, a cancel or a killed process leaves the package as it
// was. Only the archive comment of an existing package is written in place (the end record alone). A change
// holds the package's rewrite lock (qx::RewriteLock) from the moment it reads the directory to its end, so
// two programs changing one package take turns and the second builds on the first one's result (or, after
// a wait of a few seconds, fails with PackageLocked); before writing it removes the temporary files that a
// killed writer left beside the package. A package the user may not write, or that is read-only, is refused
// (PackageReadOnly). Only a regular file is read as a package: a folder, a FIFO or a device is not a package.
// Extracted files go through qx::SafeFile too. Extraction never writes outside the request's destination:
// entry names with "..", a leading separator or a drive letter are reduced to their last part (noted
// through the message event with kind Ok), names with nothing usable left are refused.
//
// Threads: adding compresses entries on worker threads and writes them in order; extract and test decode
// on worker threads. Every callback runs on the calling thread, between the steps, so a callback may
// run the user interface's pending events and call cancel().
#pragma once

#include "editor/archive/archive_entry.h"
#include "editor/archive/archive_error.h"
#include "package/conventions.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zord {

// AddRequest::options members.
enum AddOption : unsigned {
    AddZipTime = 1u << 0,       // after the add the package file takes the time of its newest entry
    AddResetArchive = 1u << 1,  // clear the archive attribute of added files (no such attribute on POSIX)
    AddEncrypt = 1u << 2,       // encrypt entries with the request's password
    AddMove = 1u << 3,          // delete source files once they are safely in the package
    AddFreshen = 1u << 4,       // replace existing entries by newer files only
    AddUpdate = 1u << 5,        // add new files and replace existing entries by newer files
    AddRecurseDirs = 1u << 6,   // a folder named in `files` also takes every file of its subfolders
};

// ExtractRequest::options members.
enum ExtrOption : unsigned {
    ExtrDirNames = 1u << 0,   // recreate the folder parts of entry names
    ExtrOverWrite = 1u << 1,  // replace existing files
    ExtrFreshen = 1u << 2,    // only entries whose file exists and is older
    ExtrUpdate = 1u << 3,     // entries whose file is missing or older
    ExtrTest = 1u << 4,       // decrypt and verify, write nothing (what test() does)
    ExtrForceDirs = 1u << 5,  // create the destination folder when missing
};

// What add() adds and how.
struct AddRequest {
    std::vector<std::string> files;     // files, folders and wildcards (relative to rootFolder)
    std::vector<std::string> excluded;  // file-name wildcards never added
    std::string rootFolder;
    int level = 9;                  // 0 stores, 1..9 deflate; out-of-range values are clamped
    unsigned options = AddEncrypt;  // AddOption flags
    qx::StoredKindSet storedKinds = qx::StoredKindSet().set();
    std::string customStoredSuffixes;  // comma separated; used while the custom kind is in storedKinds
    std::string password;              // scrambled package password
    // A file that is missing, unreadable or cannot be an entry, or two files for one entry name, stop the add
    // before the package is touched (each reported); off, the add goes on with the files that can be added.
    bool allOrNothing = false;
};

// What extract() writes where.
struct ExtractRequest {
    std::vector<std::string> entries;  // entry names or wildcards; empty: every entry
    std::string destination;           // empty: the working folder
    unsigned options = 0;              // ExtrOption flags
    std::string password;              // scrambled package password
    bool unattended = true;            // off: the component asks before replacing a file (OnConfirmOverwrite)
    bool exactNames = false;           // entries are names a selection holds: never patterns, letter case counts
};

// What test() verifies.
struct TestRequest {
    std::vector<std::string> entries;  // entry names or wildcards; empty: every entry
    std::string password;              // scrambled package password
    bool exactNames = false;           // as in ExtractRequest
};

// What deleteEntries() removes.
struct DeleteRequest {
    std::vector<std::string> entries;  // entry names or wildcards; an empty list deletes nothing
    bool exactNames = false;           // as in ExtractRequest
};

struct RenamePair {
    std::string oldName;
    std::string newName;
    std::uint16_t dosDate = 0;  // new time stamp; both 0 keeps the entry's own
    std::uint16_t dosTime = 0;
};

// Kinds of progress report. A report carries a file name (maybe empty) and a number:
//   TotalFiles  number of entries the batch will process
//   TotalSize   name empty: bytes of the whole batch; name set: a long step on that file, number its size
//   NewFile     name and size of the next entry
//   Update      name empty: bytes just done on the current entry (0 keeps the interface alive);
//               name set: position reached in the long step
//   EndOfBatch  the batch is over (also after an error or a cancel)
enum class ProgressKind { TotalFiles, TotalSize, NewFile, Update, EndOfBatch };

class PackageArchive {
public:
    PackageArchive();
    ~PackageArchive();
    PackageArchive(const PackageArchive&) = delete;
    PackageArchive& operator=(const PackageArchive&) = delete;

    // Worker threads of add, extract and test; 0 (the default) = one per processor.
    void setThreadCount(unsigned threads) { threads_ = threads; }
    unsigned threadCount() const { return threads_; }
    // How long a change waits for another program's rewrite of the package before it gives up
    // (PackageLocked); a few seconds by default.
    void setRewriteLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

    // ------------------------------------------------------------------------------------- events
    // Errors (kind above Ok) and notes (kind Ok) as values; see archive_error.h.
    std::function<void(const ArchiveError& error)> OnMessage;
    std::function<void(ProgressKind kind, const std::string& name, std::int64_t number)> OnProgress;
    // An extract that may not replace files on its own (not unattended, no overwrite, freshen or update
    // option) asks before replacing the file at `path`; true replaces it.
    std::function<bool(const std::string& path)> OnConfirmOverwrite;
    // An entry failed its CRC check on extract; true writes it anyway.
    std::function<bool(const std::string& fileName)> OnCRC32Error;
    std::function<void()> OnDirUpdate;

    // ------------------------------------------------------------------------------------ package
    const std::string& zipFileName() const { return zipFileName_; }
    // Makes a package current and reads its directory (a name that does not exist yet is a new, empty
    // package); an empty name closes it. Fires OnDirUpdate. Refused while busy.
    ZipError setZipFileName(const std::string& fileName);
    // Reads the directory of the current package again.
    ZipError refresh();
    // Whether the package file is no longer what was last read (another program rewrote, replaced, made or
    // removed it): its inode, size or modification time differ. Every operation reads the directory again
    // before it acts; a caller that shows more than the list (the info block) re-reads it when this is true.
    bool changedOnDisk() const;

    // The archive comment. Setting it on an existing package rewrites the end record in place; on a
    // package that does not exist yet it is kept and written with the first add.
    std::string comment() const;
    ZipError setComment(const std::string& text);

    // ------------------------------------------------------------------------------------ queries
    int count() const { return static_cast<int>(entries_->size()); }  // file entries
    const std::vector<ArchiveEntry>& entries() const { return *entries_; }
    // The same entries, kept alive for a holder after the directory is read again (the file list keeps
    // the entries it shows instead of copies of them).
    std::shared_ptr<const std::vector<ArchiveEntry>> sharedEntries() const { return entries_; }
    const ArchiveEntry& entry(int index) const { return entries_->at(static_cast<std::size_t>(index)); }
    int folderEntryCount() const { return folderEntries_; }
    bool isValidArchive() const { return valid_; }      // false when the file exists but cannot be read
    int successCount() const { return successCount_; }  // entries the last operation processed successfully
    ZipError errorCode() const { return errorCode_; }   // result of the last operation
    bool busy() const { return busy_ != Idle; }
    bool busyAdding() const { return busy_ == Adding; }
    bool busyExtracting() const { return busy_ == Extracting; }
    // Asks the running operation to stop; it ends at its next step and leaves the package unchanged. Only
    // stores into a lock-free atomic, so a signal handler may call it.
    void cancel() { cancel_.store(true); }
    // A flag that, once set, cancels every operation started after it (the program's termination request,
    // whose handler also calls cancel()); null: none.
    void setStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }

    // --------------------------------------------------------------------------------- operations
    // Each returns its result (also kept in errorCode()) and fires EndOfBatch and OnDirUpdate as due.
    ZipError add(const AddRequest& request);
    ZipError deleteEntries(const DeleteRequest& request);
    ZipError extract(const ExtractRequest& request);  // with ExtrTest in its options it tests
    ZipError test(const TestRequest& request);
    ZipError rename(const std::vector<RenamePair>& pairs);

private:
    enum BusyState { Idle, Adding, Extracting, Changing };
    struct State;
    struct OperationRules;
    class BusyGuard;
    class AddRun;
    class ExtractRun;

    // The checks every operation shares (archive_internal.h describes the rules).
    std::optional<ZipError> refuseIfBusyOrUnnamed(const OperationRules& rules);
    std::optional<ZipError> enter(BusyGuard& guard, const OperationRules& rules);
    std::optional<ZipError> checkPackage(const OperationRules& rules);
    // The one end of a batch: EndOfBatch, and the note of a cancel.
    void endBatch(ZipError result, ArchiveStep cancelNote);
    bool cancelRequested() const { return cancel_.load(); }

    void message(const ArchiveError& error);
    void progress(ProgressKind kind, const std::string& name, std::int64_t number);
    ZipError finish(ZipError code);
    ZipError loadDirectory(bool report);
    void fillListing();
    void reloadAndAnnounce();
    unsigned workerThreads() const;

    std::string zipFileName_;
    std::unique_ptr<State> state_;
    std::shared_ptr<const std::vector<ArchiveEntry>> entries_ = std::make_shared<std::vector<ArchiveEntry>>();
    int folderEntries_ = 0;
    bool valid_ = true;
    bool exists_ = false;
    std::string pendingComment_;
    int successCount_ = 0;
    ZipError errorCode_ = ZipError::Ok;
    BusyState busy_ = Idle;
    unsigned threads_ = 0;
    std::chrono::milliseconds lockWait_{4000};
    std::atomic<bool> cancel_{false};
    const std::atomic<bool>* stop_ = nullptr;
};

}  // namespace zord
