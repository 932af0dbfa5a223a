// Changing a package without adding to it: deleting entries and renaming them (the package is written
// anew through PackageWriter), and the archive comment (written in place in the end record).
#include "editor/archive/archive_internal.h"

#include "editor/archive/archive_names.h"

#include <algorithm>
#include <cerrno>

namespace zord {

using namespace archive;

namespace {

// Which entries the new package keeps, under which names and times.
struct RewritePlan {
    // The three vectors run parallel to the directory's records: index i means the same entry in
    // each, so none may be shortened alone.
    std::vector<bool> keep;
    std::vector<std::string> names;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> times;  // {0, 0}: the entry's own
};

using ProgressFn = std::function<void(ProgressKind, const std::string&, std::int64_t)>;

// Writes the package anew after the plan. With a progress function the copy is reported as a long step on
// the package file.
ZipError rewritePackage(const std::string& package, const zip::Directory& dir, const RewritePlan& plan,
                        const std::atomic<bool>& cancel, const ProgressFn& report, ErrorDetail& why) {
    const auto& records = dir.records;
    PackageWriter writer(package, dir);
    if (!writer.begin(why)) return ZipError::WriteError;
    std::uint64_t total = 0, done = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Only kept entries count, by their compressed size, because those are the bytes the copy
        // moves.
        if (plan.keep[i]) total += records[i].entry.compressedSize;
    }
    if (report) report(ProgressKind::TotalSize, package, static_cast<std::int64_t>(total));
    CopyReport copyReport{total};
    ZipError code = ZipError::Ok;
    for (std::size_t i = 0; i < records.size() && code == ZipError::Ok; ++i) {
        if (!plan.keep[i]) continue;
        if (!writer.copy(records[i], plan.names[i], plan.times[i].first, plan.times[i].second, why))
            code = ZipError::ReadError;
        // Progress advances by whole entries; a large entry is reported once it is completely
        // copied.
        done += records[i].entry.compressedSize;
        if (report && copyReport.due(done)) report(ProgressKind::Update, package, static_cast<std::int64_t>(done));
        if (cancel.load()) code = ZipError::Cancelled;
    }
    // Catches a cancel when no entry is kept and the loop never looked. It is also the last look
    // before finish(), which replaces the old package; a later cancel no longer stops the rewrite.
    if (code == ZipError::Ok && cancel.load()) code = ZipError::Cancelled;
    if (code == ZipError::Ok && !writer.finish(dir.comment, why)) code = ZipError::WriteError;
    return code;
}

// The neutral starting plan: deleting then clears keep flags, and renaming changes names and
// times.
RewritePlan keepEverything(const zip::Directory& dir) {
    RewritePlan plan;
    plan.keep.assign(dir.records.size(), true);
    for (const auto& rec : dir.records) plan.names.push_back(rec.entry.name);
    plan.times.assign(dir.records.size(), {0, 0});
    return plan;
}

}  // namespace

// =========================================================================================== delete

ZipError PackageArchive::deleteEntries(const DeleteRequest& request) {
    BusyGuard guard(*this);
    OperationRules rules;
    rules.rewrites = true;
    rules.unreadable = ArchiveStep::DeleteNotArchive;
    if (auto refused = enter(guard, rules)) return finish(*refused);
    // Refers into state_->dir, so it is used only before the reload at the end.
    const auto& records = state_->dir.records;
    RewritePlan plan = keepEverything(state_->dir);
    int dropped = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The loop runs over entries, not over specifications, so an entry that several
        // specifications match is counted once.
        plan.keep[i] = !matchesAnySpec(request.entries, records[i].entry.name, request.exactNames);
        dropped += plan.keep[i] ? 0 : 1;
    }
    // Without a match the package is not written at all.
    if (dropped == 0) {
        message(archiveError(ZipError::NothingToDo, ArchiveStep::DeleteNothingFound));
        return finish(ZipError::NothingToDo);
    }
    ErrorDetail why;
    const ZipError code = rewritePackage(
        zipFileName_, state_->dir, plan, cancel_,
        [this](ProgressKind k, const std::string& n, std::int64_t v) { progress(k, n, v); }, why);
    endBatch(code, ArchiveStep::DeleteCancelled);
    if (code != ZipError::Ok && code != ZipError::Cancelled)
        message(archiveError(code, ArchiveStep::DeleteRewrite, zipFileName_, why));
    // Set only after the new package has taken the old one's place; a failed or cancelled rewrite
    // deletes nothing.
    if (code == ZipError::Ok) successCount_ = dropped;
    // Runs after a failure or a cancel too, not only after success.
    reloadAndAnnounce();
    return finish(code);
}

// =========================================================================================== rename

namespace {

// Applies one pair to the plan; the refusal, when there is one.
std::optional<ArchiveError> renameInPlan(RewritePlan& plan, const RenamePair& pair) {
    // These are the names as earlier pairs left them, so pairs act in sequence: a to b, then b to
    // c, leaves the first entry as c. Swapping a and b directly is refused because b is taken; a
    // to t, b to a, t to b works.
    auto& names = plan.names;
    // The entry of exactly that name; another letter case only when there is none.
    auto it = std::find(names.begin(), names.end(), pair.oldName);
    if (it == names.end())
        it = std::find_if(names.begin(), names.end(),
                          [&](const std::string& n) { return qx::equalsIgnoreCase(n, pair.oldName); });
    if (it == names.end()) return archiveError(ZipError::NothingToDo, ArchiveStep::RenameEntryMissing, pair.oldName);
    const auto newName = validNewEntryName(pair.newName);
    if (!newName) return archiveError(ZipError::BadName, ArchiveStep::RenameBadName, pair.newName);
    const auto index = static_cast<std::size_t>(it - names.begin());
    // The entry itself is skipped by address, so changing only the letter case, "readme.txt" to
    // "README.txt", is allowed.
    const bool taken = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
        return &n != &names[index] && qx::equalsIgnoreCase(n, *newName);
    });
    if (taken) return archiveError(ZipError::BadName, ArchiveStep::RenameNameTaken, *newName);
    // The plan changes only after every check has passed, so a refused pair leaves it as it was.
    names[index] = *newName;
    plan.times[index] = {pair.dosDate, pair.dosTime};
    return std::nullopt;
}

}  // namespace

ZipError PackageArchive::rename(const std::vector<RenamePair>& pairs) {
    BusyGuard guard(*this);
    OperationRules rules;
    rules.rewrites = true;
    rules.missing = rules.unreadable = ArchiveStep::RenameUnreadable;
    if (auto refused = enter(guard, rules)) return finish(*refused);
    RewritePlan plan = keepEverything(state_->dir);
    ZipError worst = ZipError::Ok;
    int renamed = 0;
    for (const RenamePair& pair : pairs) {
        // A refused pair is reported and skipped; the pairs after it are still tried.
        if (auto refusal = renameInPlan(plan, pair)) {
            message(*refusal);
            worst = worse(worst, refusal->kind);
        } else {
            ++renamed;
        }
    }
    // An empty list gives NothingToDo; if every pair was refused, the worst refusal is returned.
    // Either way the package stays untouched.
    if (renamed == 0) return finish(worst == ZipError::Ok ? ZipError::NothingToDo : worst);
    ErrorDetail why;
    // The null function turns off progress reports; rewritePackage tests for it.
    const ZipError code = rewritePackage(zipFileName_, state_->dir, plan, cancel_, nullptr, why);
    endBatch(code, ArchiveStep::RenameCancelled);
    if (code != ZipError::Ok && code != ZipError::Cancelled)
        message(archiveError(code, ArchiveStep::RenameRewrite, zipFileName_, why));
    if (code == ZipError::Ok) successCount_ = renamed;
    reloadAndAnnounce();
    // After a successful rewrite the result can still be an error, when some pairs were refused
    // and others applied.
    return finish(code != ZipError::Ok ? code : worst);
}

// ========================================================================================== comment

ZipError PackageArchive::setComment(const std::string& text) {
    OperationRules rules;
    rules.rewrites = true;
    rules.resetSuccessCount = false;
    rules.mustExist = false;
    rules.unreadable = ArchiveStep::CommentNotArchive;
    if (auto refused = refuseIfBusyOrUnnamed(rules)) return finish(*refused);
    // The end record holds the comment's length in 16 bits, so 65535 bytes is the limit. It counts
    // bytes, not characters.
    if (text.size() > 0xFFFF) {
        message(archiveError(ZipError::BadName, ArchiveStep::CommentTooLong));
        return finish(ZipError::BadName);
    }
    BusyGuard guard(*this);
    guard.engage(Changing);
    if (auto refused = checkPackage(rules)) return finish(*refused);
    // With no package on disk there is no end record to change, so the text is held in
    // pendingComment_.
    if (!exists_) {
        pendingComment_ = text;
        return finish(ZipError::Ok);
    }
    // Only the end record changes: its fixed part and the comment, written in one piece, then the file is cut
    // behind it. Entries and the central directory are not touched.
    zip::File f;
    // "r+b" opens the existing file for change without emptying it; "wb" would destroy the
    // entries.
    if (!f.open(zipFileName_, "r+b")) {
        message(
            archiveError(ZipError::WriteError, ArchiveStep::WritePackage, zipFileName_, ErrorDetail::fromErrno(errno)));
        return finish(ZipError::WriteError);
    }
    const std::uint64_t at = state_->dir.endOffset;
    // 22 bytes is the end record without its comment; the last two hold the comment's length.
    std::uint8_t fixed[22];
    if (!f.seek(at) || !f.readExact(fixed, sizeof fixed)) {
        message(archiveError(ZipError::ReadError, ArchiveStep::CommentRead, zipFileName_));
        return finish(ZipError::ReadError);
    }
    // The first 20 bytes are kept and the length is written anew. A comment of 5 bytes gives a
    // record of 20 + 2 + 5 = 27 bytes, and the file then ends at the record's offset plus 27.
    std::string record(reinterpret_cast<const char*>(fixed), 20);
    zip::put16(record, static_cast<std::uint16_t>(text.size()));
    record += text;
    // The cut matters when the new comment is shorter: the old one's tail would otherwise remain
    // behind the record. The chain stops at the first step that fails, so errno is read right
    // after it.
    if (!f.seek(at) || !f.write(record) || !f.truncate(at + record.size()) || !f.flushToDisk() || !f.close()) {
        message(
            archiveError(ZipError::WriteError, ArchiveStep::CommentWrite, zipFileName_, ErrorDetail::fromErrno(errno)));
        // The record may be partly written by now, so the directory in memory can no longer be
        // taken to describe the file.
        loadDirectory(false);
        return finish(ZipError::WriteError);
    }
    state_->dir.comment = text;
    // Taken after the close, because the write has changed the file that the stored identity
    // described.
    state_->identity = qx::fileIdentity(toPath(zipFileName_));
    return finish(ZipError::Ok);
}

}  // namespace zord
