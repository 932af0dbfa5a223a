// What shell registration reports when a step fails, as a value: the kind of failure, the key, file or
// program it is about and the system's own detail. Nothing here is worded; the window layer turns a value
// into its sentence (shell_messages.h).
#pragma once

#include <string>
#include <system_error>
#include <utility>

namespace zord {

enum class ShellErrorKind {
    None,
    RegistryWrite,      // subject: the key ("HKEY_CLASSES_ROOT\..."); the hive could not be written
    ApprovalWrite,      // subject: the approval key; the handler's approval could not be written
    ForeignFile,        // subject: a file at one of our paths that another program put there; left alone
    FolderNotWritable,  // subject: the folder; system: why
    FileWrite,          // subject: the file; system: why
    FileRemove,         // subject: the file; system: why
    DatabaseUpdate,     // subject: the desktop tool that failed ("update-mime-database"); other: its folder
    NoTemplatesFolder,  // the user has no templates folder (it is unset or the home folder itself)
    ServerLoad,         // subject: the module that could not be loaded
};

struct ShellError {
    ShellErrorKind kind = ShellErrorKind::None;
    std::string subject;
    std::string other;
    std::error_code system;

    explicit operator bool() const { return kind != ShellErrorKind::None; }
};

inline ShellError shellError(ShellErrorKind kind, std::string subject, std::error_code system = {}) {
    ShellError error;
    error.kind = kind;
    error.subject = std::move(subject);
    error.system = system;
    return error;
}

}  // namespace zord
