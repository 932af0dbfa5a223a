// Extracting and testing: the request's entries are chosen, their files planned under the destination
// (never outside it), then decoded on worker threads (large entries streamed by the calling thread) and
// written through SafeOutput, or only verified when testing.
#include "editor/archive/archive_internal.h"

#include "editor/archive/archive_names.h"
#include "editor/archive/ordered_pipeline.h"
#include "package/conventions.h"

#include <algorithm>
#include <set>
#include <cerrno>

namespace zord {

using namespace archive;

namespace {

// Decoded entries, handed out one at a time in plan order, decoded in batches of neighbouring entries on
// the worker threads: batch b covers the entries from starts[b] up to starts[b + 1].
class DecodedEntries {
public:
    using Work = std::function<std::vector<DecodeResult>(std::size_t first, std::size_t end)>;

    // The pipeline's batch count and its lambda read starts_ and work_, so both are declared
    // before pipeline_; they are also destroyed after it. The list holds one more element than
    // there are batches, the end of the plan, and must never be empty: a lone 0 means no batches.
    DecodedEntries(std::vector<std::size_t> starts, unsigned threads, Work work)
        : starts_(std::move(starts)),
          work_(std::move(work)),
          pipeline_(starts_.size() - 1, threads, 2 * threads + 2,
                    [this](std::size_t b) { return work_(starts_[b], starts_[b + 1]); }) {}

    // The result of entry k; entries must be taken in order.
    DecodeResult take(std::size_t k, const std::function<void()>& idle) {
        // Moves on until batch_ holds entry k, dropping what is left of earlier batches. With
        // starts 0, 3, 5: entry 0 takes batch 0 and next_ becomes 1, entries 1 and 2 come from the
        // same batch, and entry 3 takes batch 1. A caller may skip entries but cannot go back.
        while (k >= starts_[next_]) {
            batch_ = pipeline_.take(next_, idle);
            ++next_;
        }
        // The batch held is next_ - 1, so its start turns k into an index within batch_. The
        // result is moved out, so an entry can be taken only once.
        return std::move(batch_[k - starts_[next_ - 1]]);
    }
    void stop() { pipeline_.stop(); }

private:
    std::vector<std::size_t> starts_;
    Work work_;
    OrderedPipeline<std::vector<DecodeResult>> pipeline_;
    std::size_t next_ = 0;  // the next batch to take
    std::vector<DecodeResult> batch_;
};

}  // namespace

// One extraction or test, good for a single run(). Index k means the same entry in plan_, jobs_
// and headerOk_. A problem with one entry goes to fail(), which reports it and remembers the worst
// kind, while the run goes on with the next entry. The request is held by reference and must
// outlive the run.
class PackageArchive::ExtractRun {
public:
    ExtractRun(PackageArchive& archive, const ExtractRequest& request)
        : archive_(archive),
          request_(request),
          options_(request.options),
          testing_((request.options & ExtrTest) != 0) {}

    ZipError run() {
        // Lives to the end of run(), so once engaged the component stays busy until finish() has
        // returned.
        BusyGuard guard(archive_);
        // rewrites stays false, as the package is only read: no rewrite lock is asked for.
        OperationRules rules;
        rules.state = Extracting;
        rules.unreadable = ArchiveStep::ExtractNotArchive;
        if (auto refused = archive_.enter(guard, rules)) return archive_.finish(*refused);
        if (!testing_ && !prepareDestination()) return archive_.finish(worst_);
        selectEntries();
        // Must follow selectEntries(), which counts the folders; extractOne() then adds each entry
        // that passes. When extracting, folders are left out of the count.
        if (testing_) archive_.successCount_ = folders_;  // folder entries have nothing to verify
        std::uint64_t total = 0;
        for (const auto& p : plan_) total += records()[p.record].entry.uncompressedSize;
        archive_.progress(ProgressKind::TotalFiles, "", static_cast<std::int64_t>(plan_.size()));
        archive_.progress(ProgressKind::TotalSize, "", static_cast<std::int64_t>(total));
        // Must come before decodeAll(): the batch limits and the workers read jobs_ and headerOk_.
        // Nothing writes to either afterwards, so the threads share them without a lock.
        readLocalHeaders();
        // A cancel comes back here as a result instead of leaving run(), so the files committed
        // before it still get their folder sync.
        const ZipError stopped = decodeAll();
        // The extracted files went into place without syncs of their own: one sync a folder makes them last.
        for (const fs::path& folder : writtenFolders_) qx::syncFolder(folder);
        archive_.endBatch(stopped, testing_ ? ArchiveStep::TestCancelled : ArchiveStep::ExtractCancelled);
        return archive_.finish(worse(worst_, stopped));
    }

private:
    std::set<fs::path> writtenFolders_;  // synced once when the extraction ends

    // record is an index into records(), so the directory must not change during the run. target
    // stays empty when testing.
    struct Planned {
        std::size_t record;
        fs::path target;
    };
    enum class Next { Go, Cancel };

    const std::vector<zip::CentralRecord>& records() const { return archive_.state_->dir.records; }

    // For problems that count in the final result. A mere note goes to archive_.message() directly
    // and leaves worst_ alone.
    void fail(ZipError kind, ArchiveStep step, const std::string& subject, ErrorDetail detail = {}) {
        archive_.message(archiveError(kind, step, subject, std::move(detail)));
        worst_ = worse(worst_, kind);
    }

    bool prepareDestination() {
        std::error_code ec;
        dest_ = request_.destination.empty() ? fs::current_path(ec) : toPath(request_.destination);
        if (!fs::is_directory(dest_, ec)) {
            // A missing destination is created only when one of these options asks for it. The
            // second check covers both a failed creation and one that was not asked for.
            if (options_ & (ExtrForceDirs | ExtrDirNames)) fs::create_directories(dest_, ec);
            if (!fs::is_directory(dest_, ec)) {
                fail(ZipError::WriteError, ArchiveStep::ExtractFolder, pathText(dest_));
                return false;
            }
        }
        // Resolved once the folder exists, as canonical() needs an existing path. targetOf()
        // measures every target folder against it.
        canonicalDest_ = fs::canonical(dest_, ec);
        return true;
    }

    void selectEntries() {
        for (std::size_t i = 0; i < records().size(); ++i) {
            const auto& rec = records()[i];
            // An empty list of entries selects the whole archive.
            if (!request_.entries.empty() && !matchesAnySpec(request_.entries, rec.entry.name, request_.exactNames))
                continue;
            if (rec.isFolder()) {
                ++folders_;
                if (!testing_ && (options_ & ExtrDirNames)) createFolderOf(rec.entry.name);
            } else if (testing_) {
                plan_.push_back({i, {}});
            } else if (auto target = targetOf(rec.entry)) {
                plan_.push_back({i, *target});
            }
        }
    }

    // Takes the name by value to cut its trailing slashes. A folder that cannot be made is not
    // reported here: extractOne() creates the parents of each file again before opening it.
    void createFolderOf(std::string name) {
        while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.pop_back();
        bool reduced = false;
        std::error_code ec;
        // A folder entry whose path had to be reduced is left out, so no folder appears under a
        // name the archive does not hold.
        if (auto rel = safeExtractPath(name, true, &reduced); rel && !reduced) fs::create_directories(dest_ / *rel, ec);
    }

    // Where an entry is written, or nothing when it is refused or the rules keep the file there.
    std::optional<fs::path> targetOf(const ArchiveEntry& e) {
        if (qx::hasControlCharacter(e.name)) {
            fail(ZipError::BadName, ArchiveStep::ExtractControlName, e.name);
            return std::nullopt;
        }
        bool reduced = false;
        const auto rel = safeExtractPath(e.name, (options_ & ExtrDirNames) != 0, &reduced);
        if (!rel) {
            fail(ZipError::BadName, ArchiveStep::ExtractNoUsableName, e.name);
            return std::nullopt;
        }
        // Sent as a note of kind Ok, so a reduced name does not worsen the result. The new name
        // goes along for the message.
        if (reduced) {
            ArchiveError note = archiveError(ZipError::Ok, ArchiveStep::ExtractNameReduced, e.name);
            note.name = *rel;
            archive_.message(note);
        }
        fs::path target = dest_ / *rel;
        // An existing link inside the destination must not lead the file elsewhere.
        std::error_code ec;
        // Only the parent is resolved, since the file itself may not exist yet. With destination
        // /tmp/out and a link /tmp/out/a to /etc, the entry a/x has the parent /etc, which is
        // ../../etc from the destination and is refused. A file directly in the destination gives
        // "." and passes.
        const fs::path inside = fs::weakly_canonical(target.parent_path(), ec).lexically_relative(canonicalDest_);
        if (inside.empty() || *inside.begin() == "..") {
            fail(ZipError::BadName, ArchiveStep::ExtractOutside, e.name);
            return std::nullopt;
        }
        // Asked before the folder check, so an entry the rules leave out gives no message about a
        // folder in its way.
        if (!replaces(target, e)) return std::nullopt;
        if (fs::is_directory(target, ec)) {
            fail(ZipError::WriteError, ArchiveStep::ExtractOntoFolder, e.name);
            return std::nullopt;
        }
        return target;
    }

    // The overwrite, freshen and update rules.
    bool replaces(const fs::path& target, const ArchiveEntry& e) {
        std::error_code ec;
        // symlink_status() looks at the link itself, so a link whose target is gone still counts
        // as an existing file.
        const bool exists = fs::exists(fs::symlink_status(target, ec));
        bool older = false;
        if (exists) {
            std::uint16_t d = 0, t = 0;
            // The file's time is turned into a DOS stamp first, so both sides have the same coarse
            // resolution. Equal stamps are not older, and the file then stays under freshen and
            // update.
            zip::toDosTime(fileTime(target, ec), d, t);
            older = zip::dosStamp(d, t) < zip::dosStamp(e.dosDate, e.dosTime);
        }
        // Freshen is tested first and wins over update and overwrite: it replaces older files but
        // never creates one.
        if (options_ & ExtrFreshen) return exists && older;
        if (options_ & ExtrUpdate) return !exists || older;
        if (!exists || (options_ & ExtrOverWrite)) return true;
        // With nobody to ask, the existing file stays, and this is not counted as a failure.
        if (request_.unattended || !archive_.OnConfirmOverwrite) return false;
        return archive_.OnConfirmOverwrite(pathText(target));
    }

    // Local headers are read up front, in order, so workers know where each entry's data starts.
    void readLocalHeaders() {
        jobs_.resize(plan_.size());
        headerOk_.assign(plan_.size(), true);
        zip::File in;
        const bool open = in.open(archive_.zipFileName_, "rb");
        for (std::size_t k = 0; k < plan_.size(); ++k) {
            zip::LocalInfo info;
            jobs_[k].rec = records()[plan_[k].record];
            // When the package cannot be opened every header counts as bad, and extractOne()
            // reports each entry as damaged.
            headerOk_[k] = open && zip::readLocalHeader(in, archive_.state_->dir, jobs_[k].rec, info);
            jobs_[k].dataOffset = info.dataOffset;
        }
    }

    bool isLarge(std::size_t k) const {
        // Either size is enough: a small compressed entry can still decode to more than should
        // wait in memory. An entry of exactly the limit is not large.
        return jobs_[k].rec.entry.uncompressedSize > kInMemoryLimit ||
               jobs_[k].rec.entry.compressedSize > kInMemoryLimit;
    }

    // Neighbouring planned entries decoded as one job, so that their cipher streams run side by side: up to
    // these many entries and compressed bytes, and when extracting (the decoded bytes wait in memory for
    // their turn) decoded bytes. A job ends with its longest streams deciphered alone; large jobs make that
    // tail a small part, while the compressed bytes of all jobs in progress stay within kBatchesCompressed.
    static constexpr std::size_t kBatchEntries = 256;
    static constexpr std::uint64_t kBatchesCompressed = 64u << 20;
    static constexpr std::uint64_t kBatchDecoded = 8u << 20;

    static std::uint64_t batchCompressed(unsigned threads) {
        // More threads get smaller batches: 1 thread gives 64 MiB, cut to 16; 8 threads give 8
        // MiB; 16 give 4. max() keeps a thread count of 0 from dividing by zero.
        return std::clamp<std::uint64_t>(kBatchesCompressed / std::max(threads, 1u), 4u << 20, 16u << 20);
    }

    // The first planned entry of every batch, and the end of the plan.
    std::vector<std::size_t> batchStarts(unsigned threads) const {
        const std::uint64_t compressedLimit = batchCompressed(threads);
        std::vector<std::size_t> starts;
        std::uint64_t compressed = 0, decoded = 0;
        for (std::size_t k = 0; k < plan_.size(); ++k) {
            const auto& e = jobs_[k].rec.entry;
            const std::size_t inBatch = starts.empty() ? 0 : k - starts.back();
            // An entry that would pass a limit starts the next batch, so one bigger than a limit
            // still gets a batch. Small compressed entries decoding to 5, 4 and 20 MiB give the
            // starts 0, 1, 2 and the end 3 when extracting, as 5 + 4 and 4 + 20 both exceed 8.
            // When testing, the decoded limit is not applied and they share one batch.
            if (starts.empty() || inBatch >= kBatchEntries || compressed + e.compressedSize > compressedLimit ||
                (!testing_ && decoded + e.uncompressedSize > kBatchDecoded)) {
                starts.push_back(k);
                compressed = decoded = 0;
            }
            compressed += e.compressedSize;
            decoded += e.uncompressedSize;
        }
        // For an empty plan this is the only element, which makes zero batches.
        starts.push_back(plan_.size());
        return starts;
    }

    // Decodes the planned entries in order; Cancelled when a cancel stopped it.
    ZipError decodeAll() {
        const std::string key = request_.password;
        const std::string package = archive_.zipFileName_;
        const unsigned threads = archive_.workerThreads();
        DecodedEntries decoded(batchStarts(threads), threads, [&](std::size_t first, std::size_t end) {
            std::vector<DecodeResult> results(end - first);
            std::vector<const DecodeJob*> inMemory;
            std::vector<std::size_t> at;
            for (std::size_t k = first; k < end; ++k) {
                // Entries with a bad header and large ones keep a default result as placeholder,
                // so positions in the batch still match the plan. extractOne() discards it and
                // deals with such entries itself.
                if (!headerOk_[k] || isLarge(k) || archive_.cancelRequested()) continue;
                inMemory.push_back(&jobs_[k]);
                at.push_back(k - first);
            }
            std::vector<DecodeResult> done = decodeInMemory(package, inMemory, key, !testing_);
            // Puts the results back in their places. For a batch of entries 4 to 7 with 5 large,
            // the jobs are 4, 6 and 7, at is 0, 2, 3, and slot 1 keeps its placeholder.
            for (std::size_t i = 0; i < done.size(); ++i) results[at[i]] = std::move(done[i]);
            return results;
        });
        for (std::size_t k = 0; k < plan_.size(); ++k) {
            if (extractOne(k, decoded) == Next::Cancel) {
                decoded.stop();
                return ZipError::Cancelled;
            }
        }
        decoded.stop();
        return ZipError::Ok;
    }

    Next extractOne(std::size_t k, DecodedEntries& pipeline) {
        const auto& e = jobs_[k].rec.entry;
        const fs::path& target = plan_[k].target;
        const auto idle = [this] { archive_.progress(ProgressKind::Update, "", 0); };
        archive_.progress(ProgressKind::NewFile, e.name, static_cast<std::int64_t>(e.uncompressedSize));
        // Looked at after the report and before the target's folder is made or its file opened.
        if (archive_.cancelRequested()) return Next::Cancel;
        if (!headerOk_[k]) {
            pipeline.take(k, idle);
            fail(ZipError::BadData, ArchiveStep::ExtractDamagedEntry, e.name);
            return Next::Go;
        }
        // The target itself is replaced only by commit(), so each return before it leaves an
        // existing file as it was.
        SafeOutput output;
        ErrorDetail why;
        std::error_code ec;
        if (!testing_) fs::create_directories(target.parent_path(), ec);
        if (!testing_ && !output.open(target, why)) {
            if (!isLarge(k)) pipeline.take(k, idle);
            fail(ZipError::WriteError, ArchiveStep::ExtractWrite, pathText(target), why);
            return Next::Go;
        }
        const Decoded status = isLarge(k) ? decodeLarge(k, pipeline, output) : takeDecoded(k, pipeline, output);
        if (status == Decoded::Cancelled) return Next::Cancel;
        if (!keepDecoded(status, e, target)) return Next::Go;
        if (!testing_) {
            // FolderLater leaves the folder's sync to the end of run(), which is why the folder is
            // noted below once the commit has succeeded.
            if (!output.commit(why, qx::Durability::FolderLater)) {
                fail(ZipError::WriteError, ArchiveStep::ExtractWrite, pathText(target), why);
                return Next::Go;
            }
            writtenFolders_.insert(target.parent_path());
            setFileTime(target, e.dosDate, e.dosTime);
        }
        // Also counts a damaged entry the user chose to keep.
        ++archive_.successCount_;
        return Next::Go;
    }

    Decoded takeDecoded(std::size_t k, DecodedEntries& pipeline, SafeOutput& output) {
        DecodeResult r = pipeline.take(k, [this] { archive_.progress(ProgressKind::Update, "", 0); });
        Decoded status = r.status;
        // The data is written even when the check failed, because the user may still keep the
        // damaged file. A failed write replaces the decoder's status.
        if (!testing_ && !output.file.write(r.data)) status = Decoded::WriteError;
        archive_.progress(ProgressKind::Update, "", static_cast<std::int64_t>(jobs_[k].rec.entry.uncompressedSize));
        return status;
    }

    Decoded decodeLarge(std::size_t k, DecodedEntries& pipeline, SafeOutput& output) {
        // Only the placeholder comes out here; the data is read by this thread through a file
        // handle of its own.
        pipeline.take(k, [this] { archive_.progress(ProgressKind::Update, "", 0); });
        zip::File in;
        if (!in.open(archive_.zipFileName_, "rb")) return Decoded::ReadError;
        // When testing, the sink accepts the bytes without writing them. A cancel is noticed after
        // each chunk, not only between entries.
        return decodeStream(
            in, jobs_[k], request_.password,
            [&](const std::uint8_t* d, std::size_t n) { return testing_ || output.file.write(d, n); },
            [&](std::size_t n) {
                archive_.progress(ProgressKind::Update, "", static_cast<std::int64_t>(n));
                return !archive_.cancelRequested();
            });
    }

    // Reports a failed decode; true when the entry is kept (passed, or the user keeps a damaged one).
    bool keepDecoded(Decoded status, const ArchiveEntry& e, const fs::path& target) {
        switch (status) {
            case Decoded::Ok:
            case Decoded::Cancelled:
                // extractOne() has already returned on Cancelled, so only Ok is expected here.
                return status == Decoded::Ok;
            case Decoded::CrcMismatch:
            case Decoded::BadData:
                if (testing_) {
                    archive_.message(archiveError(ZipError::Ok, ArchiveStep::TestCheckFailed, e.name));
                } else if (archive_.OnCRC32Error && archive_.OnCRC32Error(e.name)) {
                    // Returns before worst_ is touched, so a damaged entry the user keeps does not
                    // make the run fail.
                    return true;
                }
                // Without a handler, or when it declines, the file is not committed and the run
                // ends with at least BadData. When testing, the note above is of kind Ok, so this
                // line is what records the failure.
                worst_ = worse(worst_, ZipError::BadData);
                return false;
            case Decoded::Unsupported:
                fail(ZipError::Unsupported, ArchiveStep::ExtractUnsupported, e.name);
                return false;
            case Decoded::ReadError:
                fail(ZipError::ReadError, ArchiveStep::ExtractRead, e.name);
                return false;
            case Decoded::WriteError:
                fail(ZipError::WriteError, ArchiveStep::ExtractWrite, pathText(target), ErrorDetail::fromErrno(errno));
                return false;
        }
        return false;
    }

    PackageArchive& archive_;
    const ExtractRequest& request_;
    const unsigned options_;
    const bool testing_;
    fs::path dest_, canonicalDest_;
    std::vector<Planned> plan_;
    int folders_ = 0;
    std::vector<DecodeJob> jobs_;
    std::vector<bool> headerOk_;
    ZipError worst_ = ZipError::Ok;
};

ZipError PackageArchive::extract(const ExtractRequest& request) {
    return ExtractRun(*this, request).run();
}

// A test is an extraction with ExtrTest as its only option. The destination stays empty because
// run() then skips prepareDestination() and plans no targets, so the overwrite rules are never
// asked.
ZipError PackageArchive::test(const TestRequest& request) {
    ExtractRequest check;
    check.entries = request.entries;
    check.exactNames = request.exactNames;
    check.options = ExtrTest;
    check.password = request.password;
    return ExtractRun(*this, check).run();
}

}  // namespace zord
