// PackageArchive's core: the current package, reading and listing its directory, the checks every
// operation starts with and the one end of a batch. The operations live in archive_add.cpp,
// archive_extract.cpp (extract and test) and archive_rewrite.cpp (delete, rename, comment).
#include "editor/archive/archive_internal.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include <unistd.h>

namespace zord {

using namespace archive;

PackageArchive::PackageArchive() : state_(std::make_unique<State>()) {}
// Defaulted here rather than in the class because deleting the state through a unique_ptr needs
// the complete State type.
PackageArchive::~PackageArchive() = default;

void PackageArchive::message(const ArchiveError& error) {
    if (OnMessage) OnMessage(error);
}

void PackageArchive::progress(ProgressKind kind, const std::string& name, std::int64_t number) {
    if (OnProgress) OnProgress(kind, name, number);
}

// Stores the code as the last error and hands it back, so an operation can record and return its
// result in one statement.
ZipError PackageArchive::finish(ZipError code) {
    errorCode_ = code;
    return code;
}

// A thread setting of 0 means automatic. hardware_concurrency may itself return 0 when the count
// is unknown, hence the floor of 1.
unsigned PackageArchive::workerThreads() const {
    return threads_ ? threads_ : std::max(1u, std::thread::hardware_concurrency());
}

// ------------------------------------------------------------------------------------------ directory

void PackageArchive::fillListing() {
    // The list is built in a new vector and put in place at the end, so a holder of the previous
    // shared list keeps it unchanged.
    auto entries = std::make_shared<std::vector<ArchiveEntry>>();
    state_->fileRecord.clear();
    folderEntries_ = 0;
    entries->reserve(state_->dir.records.size());
    state_->fileRecord.reserve(state_->dir.records.size());
    for (std::size_t i = 0; i < state_->dir.records.size(); ++i) {
        const auto& rec = state_->dir.records[i];
        if (rec.isFolder()) {
            ++folderEntries_;
            continue;
        }
        entries->push_back(rec.entry);
        // Maps a listing position back to its directory record, as folders are left out of the
        // listing. Records file, folder, file give {0, 2} and one folder entry. Both vectors must
        // grow together.
        state_->fileRecord.push_back(i);
    }
    entries_ = std::move(entries);
}

// Everything is reset first, so an empty name or a missing file ends as a valid, empty package
// with Ok; only something that exists but cannot be read clears valid_. `report` governs the
// messages alone, not the state or the returned code.
ZipError PackageArchive::loadDirectory(bool report) {
    state_->dir = zip::Directory{};
    valid_ = true;
    exists_ = false;
    ZipError code = ZipError::Ok;
    state_->identity.reset();
    if (!zipFileName_.empty()) {
        std::error_code ec;
        exists_ = fs::exists(toPath(zipFileName_), ec);
        if (exists_) {
            zip::File f;
            DirectoryProblem why = DirectoryProblem::None;
            // Only a regular file can be a package: a FIFO or a device is never read (nor waited for).
            int descriptor = -1;
            qx::FileIdentity identity;
            const std::error_code opened = qx::openRegularFile(toPath(zipFileName_), descriptor, &identity);
            const bool open = !opened && f.openDuplicate(descriptor, "rb");
            // Saved before close, which may overwrite errno; it is used only when openRegularFile
            // succeeded and openDuplicate did not.
            const int openErrno = errno;
            if (descriptor >= 0) ::close(descriptor);
            // Comes from the same call that opened the file and is kept even if the directory then
            // proves unreadable, so changedOnDisk still has something to compare with.
            if (open) state_->identity = identity;
            if (opened == std::errc::not_supported) {
                valid_ = false;
                code = ZipError::NotArchive;
                if (report)
                    message(archiveError(code, ArchiveStep::ReadDirectory, zipFileName_,
                                         {ErrorCause::ReaderReason, {}, {}, DirectoryProblem::NotRegularFile}));
            } else if (!open) {
                valid_ = false;
                code = ZipError::ReadError;
                if (report)
                    message(archiveError(code, ArchiveStep::OpenPackage, zipFileName_,
                                         opened ? ErrorDetail::fromSystem(opened) : ErrorDetail::fromErrno(openErrno)));
            } else if (zip::readDirectory(f, state_->dir, why) != zip::ReadStatus::Ok) {
                valid_ = false;
                // Drops whatever was read before the failure, so the listing built below comes out
                // empty.
                state_->dir = zip::Directory{};
                code = ZipError::NotArchive;
                if (report)
                    message(archiveError(code, ArchiveStep::ReadDirectory, zipFileName_,
                                         {ErrorCause::ReaderReason, {}, {}, why}));
            }
        }
    }
    // Runs after failures too, so the listing and its record map always match the directory just
    // loaded.
    fillListing();
    return code;
}

// The load's code is dropped and errorCode_ is left alone, so a reload does not replace the result
// an operation has recorded.
void PackageArchive::reloadAndAnnounce() {
    loadDirectory(true);
    if (OnDirUpdate) OnDirUpdate();
}

ZipError PackageArchive::setZipFileName(const std::string& fileName) {
    if (busy()) return finish(ZipError::Busy);
    // A pending comment belongs to the package name it was set under: choosing the same name again
    // keeps it. The comparison has to come before the assignment below.
    if (fileName != zipFileName_) pendingComment_.clear();
    zipFileName_ = fileName;
    const ZipError code = loadDirectory(true);
    // Announced on failure as well, because the load has replaced the listing either way.
    if (OnDirUpdate) OnDirUpdate();
    return finish(code);
}

ZipError PackageArchive::refresh() {
    if (busy()) return finish(ZipError::Busy);
    const ZipError code = loadDirectory(true);
    if (OnDirUpdate) OnDirUpdate();
    return finish(code);
}

// Compares the file's present identity with the one kept by the last loadDirectory, without
// reading the directory again. With no package named there is nothing to compare, so the answer is
// false.
bool PackageArchive::changedOnDisk() const {
    if (zipFileName_.empty()) return false;
    return qx::fileIdentity(toPath(zipFileName_)) != state_->identity;
}

std::string PackageArchive::comment() const {
    // Until the package file exists, its comment can only be the pending one.
    return exists_ ? state_->dir.comment : pendingComment_;
}

// ------------------------------------------------------------------------------ shared checks and end

std::optional<ZipError> PackageArchive::refuseIfBusyOrUnnamed(const OperationRules& rules) {
    // Tested before anything is touched, so a call refused as busy leaves the running batch's
    // success count alone.
    if (busy()) return ZipError::Busy;
    if (rules.resetSuccessCount) successCount_ = 0;
    if (!zipFileName_.empty()) return std::nullopt;
    if (rules.unnamed) message(archiveError(ZipError::NoPackage, *rules.unnamed));
    return ZipError::NoPackage;
}

std::optional<ZipError> PackageArchive::checkPackage(const OperationRules& rules) {
    if (rules.rewrites) {
        // Another program's rewrite runs to its end first; what it wrote is read below and kept.
        if (std::error_code locked = state_->rewriteLock.acquire(qx::linkedFile(toPath(zipFileName_)), lockWait_)) {
            // This error means the lock was still held by another when the wait ended; any other
            // is reported as a failure to write the package.
            const bool held = locked == std::errc::resource_unavailable_try_again;
            message(archiveError(ZipError::WriteError, held ? ArchiveStep::PackageLocked : ArchiveStep::WritePackage,
                                 zipFileName_, ErrorDetail::fromSystem(locked)));
            return ZipError::WriteError;
        }
    }
    // Loaded silently because the rules supply the step to report. The returned code is not
    // needed: exists_ and valid_ carry the outcome, so a failed open also ends as NotArchive
    // below.
    loadDirectory(false);
    if (rules.mustExist && !exists_) {
        message(archiveError(ZipError::NoPackage, rules.missing, zipFileName_));
        return ZipError::NoPackage;
    }
    if (!valid_) {
        message(archiveError(ZipError::NotArchive, rules.unreadable, zipFileName_));
        return ZipError::NotArchive;
    }
    // A package that is yet to be created has no file to check.
    if (rules.rewrites && exists_) {
        if (std::error_code denied = qx::checkRewritable(qx::linkedFile(toPath(zipFileName_)))) {
            message(archiveError(ZipError::WriteError, ArchiveStep::PackageReadOnly, zipFileName_,
                                 ErrorDetail::fromSystem(denied)));
            return ZipError::WriteError;
        }
    }
    return std::nullopt;
}

// Returns nullopt when the operation may go on, otherwise the code to end with. The guard is the
// caller's, so it outlives this call, and it is engaged only once the call is not refused, before
// the wait for the lock and the directory load.
std::optional<ZipError> PackageArchive::enter(BusyGuard& guard, const OperationRules& rules) {
    if (auto refused = refuseIfBusyOrUnnamed(rules)) return refused;
    guard.engage(rules.state);
    return checkPackage(rules);
}

void PackageArchive::endBatch(ZipError result, ArchiveStep cancelNote) {
    progress(ProgressKind::EndOfBatch, "", 0);
    // A cancel is the user's own doing: a note, not an error; the result still says so.
    if (result == ZipError::Cancelled) message(archiveError(ZipError::Ok, cancelNote));
}

}  // namespace zord
