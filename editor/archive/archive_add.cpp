// Adding files: the request's specifications are resolved to files (flat entry names, exclusions,
// freshen and update rules), the entries that stay are copied, new files are compressed and encrypted on
// worker threads (large ones streamed by the calling thread) and written in order, and the package is
// written anew through PackageWriter.
#include "editor/archive/archive_internal.h"

#include "editor/archive/archive_names.h"
#include "editor/archive/deflate_blocks.h"
#include "editor/archive/ordered_pipeline.h"
#include "package/scramble.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

namespace zord {

using namespace archive;

namespace {

struct AddItem {
    fs::path source;
    std::string name;
    std::uint64_t size = 0;
    std::uint16_t dosDate = 0, dosTime = 0;
    bool store = false;
    bool streamed = false;
};

struct AddResult {
    ZipError error = ZipError::Ok;
    ArchiveStep step = ArchiveStep::AddOpenFile;
    ErrorDetail detail;
    zip::CentralRecord rec;
    std::string data;  // encryption header and payload, ready to write
};

// Entries smaller than this are deflated at level 9 with libdeflate's fast lazy parser (its level 4), and
// keep its blocks.
constexpr std::size_t kSmallEntry = 16 * 1024;

// The deflater's level for a ZIP compression level and an entry's size. Level 9 asks for the smallest data:
// libdeflate's near-optimal parser (its level 10) writes the corpus of game files about 5 % smaller than its
// level 9 for about a third more time, and its blocks are then chosen anew by their cost
// (reblockDeflateStream), which takes about 1 % more off for a tenth more time; levels 11 and 12 gain 0.3 % and
// 0.4 % for a sixth and a half more time. Below 16 KiB the near-optimal parser gains about 2 % of a few
// kilobytes for five times the time of level 4 (and choosing the blocks anew as much again), which still
// writes such files 5 % smaller than zlib's level 9: 10,000 of them take a third of the time.
int deflaterLevel(int level, std::size_t size) {
    if (level < 9) return level;
    return size < kSmallEntry ? 4 : 10;
}

// The thread's deflate compressor of a deflater level (0..12), made on first use and kept for the thread.
libdeflate_compressor* compressorFor(int level) {
    struct Holder {
        std::array<libdeflate_compressor*, 13> byLevel{};
        ~Holder() {
            for (libdeflate_compressor* c : byLevel)
                if (c) libdeflate_free_compressor(c);
        }
    };
    thread_local Holder holder;
    libdeflate_compressor*& c = holder.byLevel[static_cast<std::size_t>(std::clamp(level, 0, 12))];
    if (!c) c = libdeflate_alloc_compressor(level);
    return c;
}

zip::CentralRecord newRecord(const AddItem& item, bool encrypt) {
    zip::CentralRecord rec;
    rec.entry.name = item.name;
    rec.entry.dosDate = item.dosDate;
    rec.entry.dosTime = item.dosTime;
    rec.entry.encrypted = encrypt;
    rec.flags = static_cast<std::uint16_t>((encrypt ? zip::kFlagEncrypted : 0) | nameFlags(item.name));
    // Made on a Unix host: readers then take names as they are (no code-page translation) and give
    // extracted files ordinary permissions.
    rec.versionMadeBy = (3 << 8) | 20;
    rec.versionNeeded = 20;
    rec.externalAttr = (0100644u << 16) | 0x20;  // rw-r--r--, archive attribute
    return rec;
}

// Deflates src at level; false when it does not shrink (it is stored as it is). At level 9 the stream's blocks
// are chosen anew where that makes it smaller.
bool deflateInMemory(const std::string& src, int level, std::string& payload) {
    libdeflate_compressor* c = compressorFor(deflaterLevel(level, src.size()));
    payload.resize(libdeflate_deflate_compress_bound(c, src.size()));
    const std::size_t n = libdeflate_deflate_compress(c, src.data(), src.size(), payload.data(), payload.size());
    if (n == 0 || n >= src.size()) return false;
    payload.resize(n);
    if (level >= 9 && src.size() >= kSmallEntry) reblockDeflateStream(src, payload, payload);
    return true;
}

AddResult compressInMemory(const AddItem& item, int level, bool encrypt, const std::string& key,
                           const std::atomic<bool>& cancel) {
    AddResult r;
    if (cancel.load()) {
        r.error = ZipError::Cancelled;
        return r;
    }
    zip::File in;
    if (!in.openUnbuffered(pathText(item.source))) {
        r.error = ZipError::SourceMissing;
        r.detail = ErrorDetail::fromErrno(errno);
        return r;
    }
    std::string src(item.size, '\0');
    const std::size_t got = in.readSome(src.data(), src.size());
    char probe;
    if (got != src.size() || in.readSome(&probe, 1) != 0) {
        r.error = ZipError::ReadError;
        r.step = ArchiveStep::AddFileChanged;
        return r;
    }
    r.rec = newRecord(item, encrypt);
    auto& e = r.rec.entry;
    e.uncompressedSize = src.size();
    e.crc = zip::crc32(0, src.data(), src.size());
    std::string payload;
    const bool deflated = !item.store && !src.empty() && deflateInMemory(src, level, payload);
    if (!deflated) payload = std::move(src);
    e.method = deflated ? 8 : 0;
    if (encrypt) {
        zip::ZipCrypto cipher(qx::cipherKey(key));
        r.data.resize(zip::kCryptHeaderSize + payload.size());
        auto* out = reinterpret_cast<std::uint8_t*>(r.data.data());
        zip::makeCryptHeader(cipher, zip::cryptCheckByte(r.rec.flags, e.crc, e.dosTime), out);
        std::memcpy(out + zip::kCryptHeaderSize, payload.data(), payload.size());
        cipher.encrypt(out + zip::kCryptHeaderSize, payload.size());
    } else {
        r.data = std::move(payload);
    }
    e.compressedSize = r.data.size();
    return r;
}

}  // namespace

class PackageArchive::AddRun {
public:
    AddRun(PackageArchive& archive, const AddRequest& request)
        : archive_(archive),
          request_(request),
          package_(toPath(archive.zipFileName_)),
          level_(std::clamp(request.level, 0, 9)),
          suffixes_(qx::storedSuffixSet(request.storedKinds, request.customStoredSuffixes)),
          encrypt_((request.options & AddEncrypt) != 0) {}

    ZipError run() {
        BusyGuard guard(archive_);
        OperationRules rules;
        rules.state = Adding;
        rules.rewrites = true;
        rules.unnamed = ArchiveStep::AddNoPackage;
        rules.mustExist = false;
        rules.unreadable = ArchiveStep::AddNotArchive;
        if (auto refused = archive_.enter(guard, rules)) return archive_.finish(*refused);
        collect();
        if (request_.allOrNothing && worst_ != ZipError::Ok) return endEarly();
        if (items_.empty() && worst_ == ZipError::Ok) fail(ZipError::NothingToDo, ArchiveStep::AddNothingFound, {});
        if (items_.empty() || !keepNewerOnly()) return endEarly();
        PackageWriter writer(archive_.zipFileName_, dir());
        ErrorDetail why;
        if (!writer.begin(why)) {
            fail(ZipError::WriteError, ArchiveStep::WritePackage, archive_.zipFileName_, why);
            return endEarly();
        }
        if (!copyStaying(writer) || !addItems(writer)) return archive_.finish(worst_);
        return complete(writer);
    }

private:
    const zip::Directory& dir() const { return archive_.state_->dir; }

    void fail(ZipError kind, ArchiveStep step, const std::string& subject, ErrorDetail detail = {}) {
        archive_.message(archiveError(kind, step, subject, std::move(detail)));
        worst_ = worse(worst_, kind);
    }

    ZipError endEarly() {
        archive_.progress(ProgressKind::EndOfBatch, "", 0);
        return archive_.finish(worst_);
    }

    // Ends the add without touching the package; false for the caller to pass on.
    bool abort(ZipError kind, ArchiveStep step = ArchiveStep::AddCancelled, ErrorDetail detail = {}) {
        if (kind != ZipError::Cancelled)
            archive_.message(archiveError(kind, step, archive_.zipFileName_, std::move(detail)));
        worst_ = worse(worst_, kind);
        archive_.endBatch(kind, ArchiveStep::AddCancelled);
        return false;
    }

    // ------------------------------------------------------------------------------------ collecting

    void collect() {
        std::error_code ec;
        if (archive_.exists_) packageFile_ = lookAt(package_, ec);
        const fs::path root = request_.rootFolder.empty() ? fs::path() : toPath(request_.rootFolder);
        for (const std::string& spec : request_.files) {
            if (spec.empty()) continue;
            fs::path path = toPath(spec);
            if (path.is_relative() && !root.empty()) path = root / path;
            collectSpec(path);
        }
    }

    void collectSpec(const fs::path& path) {
        std::error_code ec;
        std::string mask;
        fs::path folder;
        const SourceFile named = lookAt(path, ec);
        if (named.type == fs::file_type::directory) {
            folder = path;
            mask.assign(1, '*');
        } else if (hasWildcard(path.filename().string())) {
            folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
            mask = path.filename().string();
        } else {
            if (named.type == fs::file_type::regular)
                take(path, named);
            else
                fail(ZipError::SourceMissing, ArchiveStep::AddFileMissing, pathText(path));
            return;
        }
        if (!fs::is_directory(folder, ec)) {
            fail(ZipError::SourceMissing, ArchiveStep::AddFolderMissing, pathText(folder));
            return;
        }
        std::vector<fs::path> found = listFolder(folder, mask, ec);
        if (ec) fail(ZipError::ReadError, ArchiveStep::AddFolderRead, pathText(folder), ErrorDetail::fromSystem(ec));
        std::sort(found.begin(), found.end());
        for (const auto& f : found) {
            const SourceFile listed = lookAt(f, ec);
            if (ec)
                fail(ZipError::SourceMissing, ArchiveStep::AddCannotRead, pathText(f), ErrorDetail::fromSystem(ec));
            else
                take(f, listed);
        }
    }

    std::vector<fs::path> listFolder(const fs::path& folder, const std::string& mask, std::error_code& ec) const {
        std::vector<fs::path> found;
        const auto options = fs::directory_options::skip_permission_denied;
        auto consider = [&](const fs::directory_entry& entry) {
            if (entry.is_regular_file(ec) && matchesWildcard(mask, entry.path().filename().string()))
                found.push_back(entry.path());
        };
        if (request_.options & AddRecurseDirs) {
            for (auto it = fs::recursive_directory_iterator(folder, options, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
                consider(*it);
        } else {
            for (auto it = fs::directory_iterator(folder, options, ec); !ec && it != fs::directory_iterator();
                 it.increment(ec))
                consider(*it);
        }
        return found;
    }

    bool excluded(const std::string& name) const {
        return std::any_of(request_.excluded.begin(), request_.excluded.end(),
                           [&](const std::string& mask) { return !mask.empty() && matchesWildcard(mask, name); });
    }

    void take(const fs::path& file, const SourceFile& source) {
        if (packageFile_.type != fs::file_type::not_found && source.sameFile(packageFile_)) return;  // not into itself
        const std::string name = file.filename().string();
        if (excluded(name)) return;
        if (!isStorableEntryName(name)) {
            fail(ZipError::BadName, ArchiveStep::AddBadName, pathText(file));
            return;
        }
        const std::string key = qx::asciiLower(name);
        if (byName_.count(key)) {
            // Noted, or with all or nothing an error: one of the two files would be left out.
            const ZipError kind = request_.allOrNothing ? ZipError::BadName : ZipError::Ok;
            ArchiveError duplicate = archiveError(kind, ArchiveStep::AddDuplicate, pathText(file));
            duplicate.name = name;
            duplicate.other = pathText(items_[byName_[key]].source);
            archive_.message(duplicate);
            worst_ = worse(worst_, kind);
            return;
        }
        AddItem item;
        item.source = file;
        item.name = name;
        item.size = source.size;
        zip::toDosTime(source.modified, item.dosDate, item.dosTime);
        item.store = level_ == 0 || qx::hasStoredSuffix(name, suffixes_);
        item.streamed = item.size > kInMemoryLimit;
        byName_[key] = items_.size();
        items_.push_back(std::move(item));
    }

    // Freshen and update keep only files newer than their entries; freshen also drops new names. Marks the
    // entries the files replace; false when no file is left.
    bool keepNewerOnly() {
        std::map<std::string, std::size_t> existing;  // lower-case name -> record
        for (std::size_t i = 0; i < dir().records.size(); ++i)
            existing[qx::asciiLower(dir().records[i].entry.name)] = i;
        const unsigned options = request_.options;
        if (options & (AddFreshen | AddUpdate)) {
            std::vector<AddItem> kept;
            for (auto& item : items_) {
                auto it = existing.find(qx::asciiLower(item.name));
                if (it == existing.end()) {
                    if (options & AddUpdate && !(options & AddFreshen)) kept.push_back(std::move(item));
                    continue;
                }
                const auto& e = dir().records[it->second].entry;
                if (zip::dosStamp(item.dosDate, item.dosTime) > zip::dosStamp(e.dosDate, e.dosTime))
                    kept.push_back(std::move(item));
            }
            items_ = std::move(kept);
            if (items_.empty()) return false;
        }
        replaced_.assign(dir().records.size(), false);
        for (const auto& item : items_) {
            auto it = existing.find(qx::asciiLower(item.name));
            if (it != existing.end()) replaced_[it->second] = true;
        }
        return true;
    }

    // ------------------------------------------------------------------------------------- writing

    // Entries that stay are copied first.
    bool copyStaying(PackageWriter& writer) {
        std::uint64_t copyTotal = 0, copied = 0;
        for (std::size_t i = 0; i < replaced_.size(); ++i) {
            if (!replaced_[i]) copyTotal += dir().records[i].entry.compressedSize;
        }
        if (copyTotal > 0)
            archive_.progress(ProgressKind::TotalSize, archive_.zipFileName_, static_cast<std::int64_t>(copyTotal));
        CopyReport copyReport{copyTotal};
        ErrorDetail why;
        for (std::size_t i = 0; i < replaced_.size(); ++i) {
            if (replaced_[i]) continue;
            const auto& rec = dir().records[i];
            if (!writer.copy(rec, rec.entry.name, 0, 0, why))
                return abort(ZipError::ReadError, ArchiveStep::AddCopy, why);
            copied += rec.entry.compressedSize;
            if (copyReport.due(copied))
                archive_.progress(ProgressKind::Update, archive_.zipFileName_, static_cast<std::int64_t>(copied));
            if (archive_.cancelRequested()) return abort(ZipError::Cancelled);
        }
        return true;
    }

    // Why the add ends early: a cancel, or an error that leaves the package as it was.
    struct Stop {
        ZipError kind = ZipError::Cancelled;
        ArchiveStep step = ArchiveStep::AddCancelled;
        ErrorDetail detail;
    };

    // Consecutive small files go to a worker together, so that ten thousand small files cost a few hundred
    // hand-overs between the threads rather than twenty thousand. A group ends after kGroupBytes or
    // kGroupFiles; a streamed file is a group of its own (the writer adds it on this thread).
    static constexpr std::uint64_t kGroupBytes = 1 << 20;
    static constexpr std::size_t kGroupFiles = 64;

    // The first item of each group, then the end of the items.
    std::vector<std::size_t> groupItems() const {
        std::vector<std::size_t> starts;
        std::uint64_t bytes = 0;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const bool full = starts.empty() || bytes >= kGroupBytes || i - starts.back() >= kGroupFiles ||
                              items_[i].streamed || items_[i - 1].streamed;
            if (full) {
                starts.push_back(i);
                bytes = 0;
            }
            bytes += items_[i].size;
        }
        starts.push_back(items_.size());
        return starts;
    }

    using GroupResults = std::vector<AddResult>;

    bool addItems(PackageWriter& writer) {
        std::uint64_t total = 0;
        for (const auto& item : items_) total += item.size;
        archive_.progress(ProgressKind::TotalFiles, "", static_cast<std::int64_t>(items_.size()));
        archive_.progress(ProgressKind::TotalSize, "", static_cast<std::int64_t>(total));
        const std::string key = request_.password;
        const unsigned threads = archive_.workerThreads();
        const std::vector<std::size_t> starts = groupItems();
        const std::size_t groups = starts.size() - 1;
        OrderedPipeline<GroupResults> pipeline(groups, threads, 2 * threads + 2, [&](std::size_t g) {
            GroupResults results;
            for (std::size_t i = starts[g]; i < starts[g + 1]; ++i)
                results.push_back(items_[i].streamed ? AddResult{}
                                                     : compressInMemory(items_[i], level_, encrypt_, key,
                                                                        archive_.cancel_));
            return results;
        });
        added_.assign(items_.size(), false);
        for (std::size_t g = 0; g < groups; ++g) {
            GroupResults results;
            if (!items_[starts[g]].streamed)
                results = pipeline.take(g, [this] { archive_.progress(ProgressKind::Update, "", 0); });
            for (std::size_t i = starts[g]; i < starts[g + 1]; ++i) {
                const AddItem& item = items_[i];
                archive_.progress(ProgressKind::NewFile, pathText(item.source), static_cast<std::int64_t>(item.size));
                std::optional<Stop> stop;
                if (archive_.cancelRequested())
                    stop = Stop{};
                else
                    stop = item.streamed ? addLarge(i, writer) : addReady(i, std::move(results[i - starts[g]]), writer);
                if (stop) {
                    pipeline.stop();
                    return abort(stop->kind, stop->step, stop->detail);
                }
            }
        }
        pipeline.stop();
        return true;
    }

    // An entry a worker compressed.
    std::optional<Stop> addReady(std::size_t i, AddResult r, PackageWriter& writer) {
        const AddItem& item = items_[i];
        if (r.error == ZipError::Cancelled || archive_.cancelRequested()) return Stop{};
        if (r.error != ZipError::Ok) {
            fail(r.error, r.step, pathText(item.source), r.detail);
            // All or nothing: a file that cannot be read after all leaves the package as it was.
            if (request_.allOrNothing) return Stop{};
        } else {
            ErrorDetail why;
            if (!writer.add(std::move(r.rec), r.data, why))
                return Stop{ZipError::WriteError, ArchiveStep::WritePackage, why};
            added_[i] = true;
        }
        archive_.progress(ProgressKind::Update, "", static_cast<std::int64_t>(item.size));
        return std::nullopt;
    }

    // A large file: CRC first (the encryption header needs it), then compress and write in chunks.
    std::optional<Stop> addLarge(std::size_t i, PackageWriter& writer) {
        const AddItem& item = items_[i];
        zip::File& out = writer.out();
        const std::uint64_t start = out.tell();
        zip::File in;
        std::uint32_t crc = 0;
        std::uint64_t size = 0;
        const bool readable = in.open(pathText(item.source), "rb");
        if (readable && !checksum(in, crc, size)) return Stop{};
        if (!readable || !in.seek(0)) {
            fail(ZipError::SourceMissing, ArchiveStep::AddOpenLarge, pathText(item.source));
            archive_.progress(ProgressKind::Update, "", static_cast<std::int64_t>(item.size));
            return std::nullopt;
        }
        zip::CentralRecord rec = newRecord(item, encrypt_);
        rec.entry.crc = crc;
        rec.entry.uncompressedSize = size;
        rec.entry.method = item.store ? 0 : 8;
        const bool wide = size >= 0xFFFF0000ull;
        LargeWrite w;
        const bool ok = writeLarge(item, in, out, rec, wide, w);
        if (w.cancelled) return Stop{};
        if (!ok) return Stop{ZipError::WriteError, ArchiveStep::WritePackage, ErrorDetail::fromErrno(w.error)};
        if (w.crc != crc || w.size != size) {
            // The file changed between the two passes: drop what was written of it.
            out.truncate(start);
            out.seek(start);
            fail(ZipError::ReadError, ArchiveStep::AddLargeChanged, pathText(item.source));
            return std::nullopt;
        }
        rec.entry.compressedSize = w.written;
        rec.localHeaderOffset = start;
        if (!patchSizes(out, rec, wide) || !out.seekEnd())
            return Stop{ZipError::WriteError, ArchiveStep::AddWriteSizes, {}};
        writer.addStreamed(std::move(rec));
        added_[i] = true;
        return std::nullopt;
    }

    // The first pass over a large file; false on a cancel.
    bool checksum(zip::File& in, std::uint32_t& crc, std::uint64_t& size) {
        std::vector<std::uint8_t> buf(kChunk);
        for (std::size_t n; (n = in.readSome(buf.data(), buf.size())) > 0;) {
            crc = zip::crc32(crc, buf.data(), n);
            size += n;
            archive_.progress(ProgressKind::Update, "", 0);
            if (archive_.cancelRequested()) return false;
        }
        return true;
    }

    struct LargeWrite {
        std::uint64_t written = 0;  // bytes after the local header
        std::uint32_t crc = 0;      // of what the second pass read
        std::uint64_t size = 0;
        bool cancelled = false;
        int error = 0;  // errno of a failed write
    };

    // The second pass: local header, encryption header, then the data compressed and encrypted in chunks.
    bool writeLarge(const AddItem& item, zip::File& in, zip::File& out, const zip::CentralRecord& rec, bool wide,
                    LargeWrite& w) {
        std::string header;
        zip::appendLocalHeader(header, rec, wide);
        bool ok = out.write(header);
        std::unique_ptr<zip::ZipCrypto> cipher;
        if (ok && encrypt_) {
            cipher = std::make_unique<zip::ZipCrypto>(qx::cipherKey(request_.password));
            std::uint8_t ch[zip::kCryptHeaderSize];
            zip::makeCryptHeader(*cipher, zip::cryptCheckByte(rec.flags, rec.entry.crc, rec.entry.dosTime), ch);
            ok = out.write(ch, sizeof ch);
            w.written += sizeof ch;
        }
        z_stream z{};
        if (!item.store) deflateInit2(&z, level_, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
        std::vector<std::uint8_t> buf(kChunk), zout(kChunk + 1024);
        auto emit = [&](std::uint8_t* data, std::size_t n) {
            if (cipher) cipher->encrypt(data, n);
            w.written += n;
            return out.write(data, n);
        };
        for (bool last = false; ok && !last;) {
            const std::size_t n = in.readSome(buf.data(), buf.size());
            last = n < buf.size();
            w.crc = zip::crc32(w.crc, buf.data(), n);
            w.size += n;
            if (item.store) {
                ok = emit(buf.data(), n);
            } else {
                z.next_in = buf.data();
                z.avail_in = static_cast<uInt>(n);
                do {
                    z.next_out = zout.data();
                    z.avail_out = static_cast<uInt>(zout.size());
                    deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
                    ok = emit(zout.data(), zout.size() - z.avail_out);
                } while (ok && z.avail_out == 0);
            }
            archive_.progress(ProgressKind::Update, "", static_cast<std::int64_t>(n));
            if (archive_.cancelRequested()) {
                w.cancelled = true;
                break;
            }
        }
        if (!ok) w.error = errno;
        if (!item.store) deflateEnd(&z);
        return ok;
    }

    // The sizes of a streamed entry, written into its local header once known.
    static bool patchSizes(zip::File& out, const zip::CentralRecord& rec, bool wide) {
        const std::uint64_t start = rec.localHeaderOffset;
        std::string fixed;
        if (wide) {
            zip::put64(fixed, rec.entry.uncompressedSize);
            zip::put64(fixed, rec.entry.compressedSize);
            return out.seek(start + 30 + rec.entry.name.size() + 4) && out.write(fixed);
        }
        zip::put32(fixed, static_cast<std::uint32_t>(rec.entry.compressedSize));
        zip::put32(fixed, static_cast<std::uint32_t>(rec.entry.uncompressedSize));
        return out.seek(start + 18) && out.write(fixed);
    }

    ZipError complete(PackageWriter& writer) {
        if (archive_.cancelRequested()) {
            abort(ZipError::Cancelled);
            return archive_.finish(worst_);
        }
        const std::string newComment = archive_.exists_ ? dir().comment : archive_.pendingComment_;
        ErrorDetail why;
        if (!writer.finish(newComment, why)) {
            abort(ZipError::WriteError, ArchiveStep::WritePackage, why);
            return archive_.finish(worst_);
        }
        archive_.pendingComment_.clear();
        archive_.successCount_ = static_cast<int>(std::count(added_.begin(), added_.end(), true));
        if (request_.options & AddZipTime) stampPackage(writer.records());
        if (request_.options & AddMove) removeAddedSources();
        archive_.progress(ProgressKind::EndOfBatch, "", 0);
        archive_.reloadAndAnnounce();
        return archive_.finish(worst_);
    }

    void stampPackage(const std::vector<zip::CentralRecord>& records) {
        std::uint32_t newest = 0;
        std::uint16_t date = 0, time = 0;
        for (const auto& rec : records) {
            const std::uint32_t s = zip::dosStamp(rec.entry.dosDate, rec.entry.dosTime);
            if (s >= newest) {
                newest = s;
                date = rec.entry.dosDate;
                time = rec.entry.dosTime;
            }
        }
        if (!records.empty()) setFileTime(package_, date, time);
    }

    void removeAddedSources() {
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (!added_[i]) continue;
            std::error_code e;
            if (!fs::remove(items_[i].source, e) || e)
                fail(ZipError::WriteError, ArchiveStep::AddMoveDelete, pathText(items_[i].source),
                     ErrorDetail::fromSystem(e));
        }
    }

    PackageArchive& archive_;
    const AddRequest& request_;
    const fs::path package_;
    SourceFile packageFile_;  // the package as it is before the add (not_found: it does not exist yet)
    const int level_;
    const std::vector<std::string> suffixes_;
    const bool encrypt_;
    std::vector<AddItem> items_;
    std::map<std::string, std::size_t> byName_;  // lower-case entry name -> item
    std::vector<bool> replaced_;
    std::vector<bool> added_;
    ZipError worst_ = ZipError::Ok;
};

ZipError PackageArchive::add(const AddRequest& request) {
    return AddRun(*this, request).run();
}

}  // namespace zord
