// Replacing a file safely: every writer of the project that replaces a whole file goes through here.
//
// The new contents go to an exclusive temporary file in the target's folder (so the final rename stays on
// one file system), created with the mode the caller asks for. commit() flushes and syncs the data, renames
// the temporary over the target (or links it into place when the target must not exist yet) and syncs the
// folder, so that after a crash either the old or the new file is there, complete. Any failure, and an
// object destroyed without commit(), removes the temporary file and leaves the target as it was.
//
// Temporary names are ".<target name>.<12 hex digits>.tmp", the target name cut so that the whole name fits
// the folder's name limit (a target of the longest allowed name still gets a temporary beside it). The
// writer holds an advisory lock (flock) on its temporary file while it lives, so a temporary file of that
// pattern that nobody holds locked was left by a writer that was killed: removeStaleTemporaries() clears
// those.
//
// Rewriting a file that other processes may rewrite too (a package) takes the target's RewriteLock for the
// length of the rewrite, reads the file again under the lock, and only then writes: a second writer waits
// for the first (a few seconds at most) and then builds on the first one's result, or fails clearly.
//
// On Windows the temporary file is created exclusively beside the target and moved over it with MoveFileExW.
//
// Errors are values: a std::error_code from the system, nothing worded here.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace qx {

// Permissions of the replacement file.
enum class FileAccess {
    Private,        // 0600: settings, passwords, keys and anything else that must stay the user's own
    KeepOrPrivate,  // the replaced file's own permissions; 0600 when there is no file to replace yet
    KeepOrShared,   // the replaced file's own permissions; 0666 less the umask for a new file, as any program makes it
};
// The Keep* kinds also keep the replaced file's owner and group where the system lets the user give them, and
// its user attributes (a file manager's comment) where the file system has them.

// What commit() does when the target already exists.
enum class ExistingTarget {
    Replace,  // the new file takes the target's place
    Keep,     // the target stays and commit() fails with std::errc::file_exists (first writer wins)
};

// How commit() makes the new file last through a crash.
enum class Durability {
    Now,          // the data is synced before the rename and the folder after it
    FolderLater,  // a file that takes no other file's place goes into place without syncs of its own, and the
                  // caller syncs its folder once when its operation ends (syncFolder): many new files cost one
                  // sync. A file that replaces another is still synced before the rename, so an old file never
                  // gives way to one whose data is not on the disk.
};

// Syncs a folder's entries (best effort: some file systems cannot; nothing to do on Windows).
void syncFolder(const std::filesystem::path& folder);

class SafeFile {
public:
    SafeFile() = default;
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Creates the temporary file beside target (the target's folder is created when missing). A device, FIFO or
    // socket at the target is refused (std::errc::not_supported), here and again at commit(): it is never replaced.
    std::error_code open(const std::filesystem::path& target, FileAccess access = FileAccess::Private);
    bool isOpen() const { return descriptor_ >= 0; }

    // The open temporary file, for writers that stream through their own buffer (a dup() of it may be
    // handed to stdio). Valid until commit() or the destructor.
    int descriptor() const { return descriptor_; }
    const std::filesystem::path& temporaryPath() const { return temporary_; }

    // Appends bytes; retries short writes.
    std::error_code write(const void* data, std::size_t size);
    std::error_code write(std::string_view text) { return write(text.data(), text.size()); }

    // Syncs the data, puts the file in place and syncs the folder (see Durability). The object is closed afterwards,
    // whatever the result. Once the file is in place the result is success: a folder that cannot be
    // synced (some file systems refuse) does not undo a replacement that has happened.
    std::error_code commit(ExistingTarget existing = ExistingTarget::Replace, Durability durability = Durability::Now);

    // Gives up: the temporary file is removed and the target left alone.
    void discard();

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int descriptor_ = -1;
};

// The file that replacing `target` should replace: where target is a symbolic link, the file it leads to,
// so that the link stays a link and its file gets the new contents; otherwise target itself. For files the
// user keeps (settings, packages), not for files written into a destination folder.
std::filesystem::path linkedFile(const std::filesystem::path& target);

// The name of a temporary file of `target` before its random part: "." and the target's name, cut (at a
// character boundary of UTF-8 text) so that the whole temporary name stays within nameLimit bytes.
std::string temporaryNamePrefix(const std::filesystem::path& target, std::size_t nameLimit = 255);

// What the editor's rewrites add (stale temporaries, the rewrite lock, file identities, non-blocking opens):
// POSIX only, as the editor is; the Windows build (the plug-in and qxhost) has SafeFile and replaceFile.
#ifndef _WIN32
// Removes the temporary files of `target` that a killed writer left behind: files beside it whose names
// follow the temporary pattern and that no live writer holds locked. Callers hold the target's RewriteLock
// (every writer of that target creates its temporaries under it), so a temporary file just being created is
// never taken for a stale one. Returns how many were removed.
std::size_t removeStaleTemporaries(const std::filesystem::path& target);

// The advisory lock that serialises the rewrites of one file. It locks the file itself (flock), or, while
// the file does not exist yet, its folder (the nearest existing one when folders are missing), and checks after locking
// that the path still names what it locked (a writer that replaced the file in the meantime released the old one). A
// writer that does not get the lock within `wait` fails with std::errc::resource_unavailable_try_again. The same idea
// serves any port: lock the file (or its folder) by the system's advisory lock, verify, retry.
class RewriteLock {
public:
    static constexpr std::chrono::milliseconds kDefaultWait{4000};

    RewriteLock() = default;
    ~RewriteLock() { release(); }
    RewriteLock(const RewriteLock&) = delete;
    RewriteLock& operator=(const RewriteLock&) = delete;

    std::error_code acquire(const std::filesystem::path& target, std::chrono::milliseconds wait = kDefaultWait);
    void release();
    bool held() const { return descriptor_ >= 0; }

private:
    int descriptor_ = -1;
};

// What tells one state of a file from another: the file (device, inode), its size and its modification time.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of the file at `path` (following links); nothing when there is none.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path);

// Opens an existing file for reading without ever blocking: a FIFO, a device, a socket or a folder is
// refused with std::errc::not_supported (it is opened without blocking and checked before any read). On
// success the descriptor (blocking again, close-on-exec) is the caller's, and `identity` (when given) holds
// what the file was when opened.
std::error_code openRegularFile(const std::filesystem::path& path, int& descriptor, FileIdentity* identity = nullptr);

// Reads a whole file opened by openRegularFile (so a FIFO or device never blocks the caller): its bytes, or
// std::errc::not_supported for what is not a regular file, std::errc::file_too_large past `limit` bytes, or
// the system's error.
std::error_code readRegularFile(const std::filesystem::path& path, std::string& bytes, std::uint64_t limit);

// Whether the user may rewrite `target`: std::errc::permission_denied for a file the user cannot write and
// for a read-only file (no write permission for anyone, which even the superuser's tools respect); success
// for a writable file and for a file that does not exist yet.
std::error_code checkRewritable(const std::filesystem::path& target);

#endif  // _WIN32

// The whole contents of a small file, replaced in one call.
std::error_code replaceFile(const std::filesystem::path& target, std::string_view contents,
                            FileAccess access = FileAccess::Private);

}  // namespace qx
