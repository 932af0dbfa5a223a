// What the archive component reports when something goes wrong, as a value: a kind (the result code), the
// step that failed (which picks the sentence the window shows), the entry or file it is about and the
// system's or the ZIP reader's own detail. The component words nothing; archive_messages.h (Qt side) turns
// a value into the translated sentence.
#pragma once

#include <string>
#include <system_error>
#include <utility>

namespace zord {

// Result kinds. Above Ok are errors; the message event also sends notes, whose kind is Ok.
enum class ZipError : int {
    Ok = 0,
    Busy = 1,           // another operation runs
    NoPackage = 2,      // no package name set, or the package file does not exist
    NotArchive = 3,     // the package is not a readable ZIP archive
    ReadError = 4,      // a file could not be read
    WriteError = 5,     // a file could not be written (read-only, full disk ...)
    SourceMissing = 6,  // a file to add was not found
    BadName = 7,        // a name that cannot be an entry name
    NothingToDo = 8,    // no file or entry matched the request
    Cancelled = 9,      // the operation was cancelled; the package is unchanged (its message is a note)
    BadData = 10,       // an entry failed its check (wrong password, bad CRC, damaged data)
    Unsupported = 11,   // a compression method the component cannot read
};

// The more serious of two results (the larger code), as operations that go on after a failure keep it.
inline ZipError worse(ZipError a, ZipError b) {
    return static_cast<int>(b) > static_cast<int>(a) ? b : a;
}

// The step that failed or that a note is about. Each has one sentence (see archive_messages.cpp); the
// fields it uses are named after it: S subject, N name, O other, D detail.
enum class ArchiveStep {
    OpenPackage,     // S package, D system
    ReadDirectory,   // S package, D reader's reason
    PackageMissing,  // S package
    WritePackage,    // S package, D
    CommentTooLong,
    CommentNotArchive,  // S package
    CommentRead,        // S package
    CommentWrite,       // S package, D system
    DeleteNotArchive,   // S package
    DeleteNothingFound,
    DeleteRewrite,        // S package, D
    DeleteCancelled,      // note
    RenameUnreadable,     // S package
    RenameEntryMissing,   // S entry
    RenameBadName,        // S the refused name
    RenameNameTaken,      // S the new name
    RenameRewrite,        // S package, D
    RenameCancelled,      // note
    ExtractNotArchive,    // S package
    ExtractFolder,        // S destination folder
    ExtractNoUsableName,  // S entry
    ExtractControlName,   // S entry (its name holds a control character)
    ExtractNameReduced,   // note: S entry, N the name it is extracted as
    ExtractOutside,       // S entry
    ExtractOntoFolder,    // S entry
    ExtractDamagedEntry,  // S entry
    ExtractWrite,         // S target file, D system
    ExtractUnsupported,   // S entry
    ExtractRead,          // S entry
    ExtractCancelled,     // note
    TestCheckFailed,      // note: S entry
    TestCancelled,        // note
    AddNoPackage,
    AddNotArchive,     // S package
    AddBadName,        // S file
    AddDuplicate,      // note: S file, N its entry name, O the file that entry is added from
    AddCannotRead,     // S file, D system
    AddFileMissing,    // S file
    AddFolderMissing,  // S folder
    AddFolderRead,     // S folder, D system
    AddNothingFound,
    AddCopy,          // S package, D
    AddWriteSizes,    // S package
    AddOpenFile,      // S file, D system
    AddOpenLarge,     // S file
    AddFileChanged,   // S file (changed or unreadable while compressed)
    AddLargeChanged,  // S file (changed between the two passes over a large file)
    AddMoveDelete,    // S file, D system
    AddCancelled,     // note
    PackageLocked,    // S package (another program is rewriting it; the wait for it ran out)
    PackageReadOnly,  // S package (the user may not write it)
};

// What the ZIP directory reader found wrong with a package that is not a readable archive.
enum class DirectoryProblem {
    None,
    TooShort,           // the file is too short to be a ZIP archive
    Unreadable,         // the file cannot be read
    NoEndRecord,        // no end of central directory record
    Spanned,            // a spanned archive
    Zip64EndDamaged,    // the ZIP64 end record is damaged
    CentralOutside,     // the central directory lies outside the file
    CountMismatch,      // the entry count does not fit the central directory
    CentralUnreadable,  // the central directory cannot be read
    CentralDamaged,     // the central directory is damaged
    EntryOutside,       // an entry lies outside the archive
    NotRegularFile,     // a folder, a device, a FIFO or a socket, not a file
    EntriesOverlap,     // two entries share bytes (several directory records pointing at one entry's data)
};

// Where a detail comes from.
enum class ErrorCause {
    None,
    System,             // system: errno or std::filesystem's code
    ReaderReason,       // directoryProblem: what the ZIP directory reader found (zip::readDirectory)
    DamagedEntry,       // text: the name of the entry whose local header or descriptor is damaged
    UnreadablePackage,  // the package's bytes could not be read
};

struct ErrorDetail {
    ErrorCause cause = ErrorCause::None;
    std::error_code system;
    std::string text;
    DirectoryProblem directoryProblem = DirectoryProblem::None;

    static ErrorDetail fromSystem(std::error_code code) { return {ErrorCause::System, code, {}}; }
    static ErrorDetail fromErrno(int number) { return fromSystem({number, std::generic_category()}); }
};

struct ArchiveError {
    ZipError kind = ZipError::Ok;  // Ok: a note
    ArchiveStep step = ArchiveStep::OpenPackage;
    std::string subject;  // the package, file, folder or entry the message is about
    std::string name;     // a second name, for the steps that have one
    std::string other;    // a third name (AddDuplicate)
    ErrorDetail detail;

    bool isNote() const { return kind == ZipError::Ok; }
};

// An ArchiveError in one expression.
inline ArchiveError archiveError(ZipError kind, ArchiveStep step, std::string subject = {}, ErrorDetail detail = {}) {
    ArchiveError error;
    error.kind = kind;
    error.step = step;
    error.subject = std::move(subject);
    error.detail = std::move(detail);
    return error;
}

}  // namespace zord
