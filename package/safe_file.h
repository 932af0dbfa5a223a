// Replacing a file safely: every writer of the project that replaces a whole file goes through here.
//
// The new contents go to an exclusive temporary file in the target's folder (so the final rename stays on
// one file system), created with the mode the caller asks for. commit() flushes and syncs the data, renames
// the temporary over the target (or links it into place when the target must not exist yet) and syncs the
// folder, so that after a crash either the old or the new file is there, complete. Any failure, and an
// object destroyed without commit(), removes the temporary file and leaves the target as it was.
//
// Errors are values: a std::error_code from the system, nothing worded here.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace qx {

// Permissions of the replacement file.
enum class FileAccess {
    Private,        // 0600: settings, passwords, keys and anything else that must stay the user's own
    KeepOrPrivate,  // the replaced file's own permissions; 0600 when there is no file to replace yet
    KeepOrShared,   // the replaced file's own permissions; 0666 less the umask for a new file, as any program makes it
};

// What commit() does when the target already exists.
enum class ExistingTarget {
    Replace,  // the new file takes the target's place
    Keep,     // the target stays and commit() fails with std::errc::file_exists (first writer wins)
};

class SafeFile {
public:
    SafeFile() = default;
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Creates the temporary file beside target (the target's folder is created when missing).
    std::error_code open(const std::filesystem::path& target, FileAccess access = FileAccess::Private);
    bool isOpen() const { return descriptor_ >= 0; }

    // The open temporary file, for writers that stream through their own buffer (a dup() of it may be
    // handed to stdio). Valid until commit() or the destructor.
    int descriptor() const { return descriptor_; }
    const std::filesystem::path& temporaryPath() const { return temporary_; }

    // Appends bytes; retries short writes.
    std::error_code write(const void* data, std::size_t size);
    std::error_code write(std::string_view text) { return write(text.data(), text.size()); }

    // Syncs the data, puts the file in place and syncs the folder. The object is closed afterwards,
    // whatever the result. Once the file is in place the result is success: a folder that cannot be
    // synced (some file systems refuse) does not undo a replacement that has happened.
    std::error_code commit(ExistingTarget existing = ExistingTarget::Replace);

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

// The whole contents of a small file, replaced in one call.
std::error_code replaceFile(const std::filesystem::path& target, std::string_view contents,
                            FileAccess access = FileAccess::Private);

}  // namespace qx
