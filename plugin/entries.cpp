#include "entries.h"

#include "decode_pool.h"
#include "engine.h"
#include "indexed_walks.h"
#include "package_layout.h"
#include "platform.h"
#include "read_ahead_limits.h"

#include "package/conventions.h"
#include "package/portable_names.h"
#include "package/safe_file.h"
#include "package/zip_bytes.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <map>

namespace qxpack {
namespace {

unzFile asZip(void* zip) {
    return static_cast<unzFile>(zip);
}

// Sizes the central header leaves at 0xFFFFFFFF stand in its ZIP64 extra field; tools that always write
// that field do so even for small entries. The reader does not always take them from there, so they are
// taken here.
int takeZip64Sizes(void* zip, unz_file_info64& info) {
    constexpr ZPOS64_T kMax32 = 0xFFFFFFFFu;
    if ((info.uncompressed_size != kMax32 && info.compressed_size != kMax32) || info.size_file_extra == 0)
        return UNZ_OK;
    std::string extra(info.size_file_extra, '\0');
    unz_file_info64 again{};
    const int code = unzGetCurrentFileInfo64(asZip(zip), &again, nullptr, 0, extra.data(),
                                             static_cast<uLong>(extra.size()), nullptr, 0);
    if (code != UNZ_OK) return code;
    std::uint64_t uncompressed = info.uncompressed_size;
    std::uint64_t compressed = info.compressed_size;
    std::uint64_t offset = 0;  // the reader keeps the local header's offset itself
    qx::zip::applyZip64Extra(extra, uncompressed, compressed, offset);
    info.uncompressed_size = uncompressed;
    info.compressed_size = compressed;
    return UNZ_OK;
}

// Header of the current entry. The name is read whole whatever its length (a ZIP name field holds up to
// 65535 bytes), so no name is ever cut to a fixed field.
int currentEntryInfo(void* zip, unz_file_info64& info, std::string& name) {
    char field[512];
    int code = unzGetCurrentFileInfo64(asZip(zip), &info, field, sizeof field, nullptr, 0, nullptr, 0);
    if (code != UNZ_OK) return code;
    if (info.size_filename < sizeof field) {
        name.assign(field, info.size_filename);
    } else {
        std::string whole(info.size_filename + 1, '\0');
        code = unzGetCurrentFileInfo64(asZip(zip), &info, whole.data(), static_cast<uLong>(whole.size()), nullptr, 0,
                                       nullptr, 0);
        if (code != UNZ_OK) return code;
        whole.resize(info.size_filename);
        name = std::move(whole);
    }
    // Names travel as C strings from here on (engine names, file paths): cut at a zero byte once, here.
    if (const auto zero = name.find('\0'); zero != std::string::npos) name.resize(zero);
    return takeZip64Sizes(zip, info);
}

// Whether a buffer of that many bytes (and a terminating byte) can be asked for.
bool fitsInMemory(std::uint64_t size) {
    return size <= std::numeric_limits<std::size_t>::max() - 1;
}

// How a name shows in a diagnostic line.
std::string shown(const std::string& name) {
    return qx::printableName(name);
}

std::int64_t loadEntry(Walk& walk, const std::string& base, PendingEntry& pending) {
    // Memory follows what the entry's data can yield, never its declared size alone: a larger declared size
    // ends in a short read whose count is the code.
    EntryRecord& entry = pending.entry;
    const std::uint64_t size = entry.size;
    const std::uint64_t capacity = entry.capacity;
    if (!fitsInMemory(capacity)) return kOutOfMemory;
    const std::string key = qx::asciiLower(base);
    auto it = walk.package.items.find(key);

    // Where the entry is read to: a new item's buffer (decoded ahead, or read now), the existing item's
    // buffer when the entry fits in it, or a new buffer of the right size that replaces the item's buffer
    // once the read has succeeded.
    Buffer grown;
    unsigned char* target = nullptr;
    std::int64_t code = kOk;
    if (it == walk.package.items.end()) {
        Buffer buffer =
            pending.decodedAhead() ? std::move(pending.buffer) : allocateBuffer(static_cast<std::size_t>(capacity));
        if (!buffer) return kOutOfMemory;
        Item item;
        item.baseName = base;
        item.capacity = static_cast<std::size_t>(capacity);
        item.buffer = std::move(buffer);
        it = walk.package.items.emplace(key, std::move(item)).first;
        target = it->second.buffer.get();
        code = pending.decodedAhead() ? pending.work.code : walk.file.readVerified(entry, target);
    } else {
        if (capacity <= it->second.capacity) {
            target = it->second.buffer.get();
        } else {
            grown = allocateBuffer(static_cast<std::size_t>(capacity));
            if (!grown) return kOutOfMemory;
            target = grown.get();
        }
        code = walk.file.readVerified(entry, target);
    }
    if (code != kOk) return code;

    engine::addBuffer(base, target, static_cast<std::int64_t>(size));
    if (grown) {
        // The engine now reads the new buffer; the old one can go.
        it->second.buffer = std::move(grown);
        it->second.capacity = static_cast<std::size_t>(capacity);
    }
    engine::print({"\nQX Engine: ", "+ ", shown(base).c_str()});
    return kOk;
}

std::int64_t unloadEntry(Walk& walk, const std::string& base, const EntryRecord& entry) {
    engine::addBuffer(base, nullptr, static_cast<std::int64_t>(std::min<std::uint64_t>(entry.size, INT64_MAX)));
    walk.package.items.erase(qx::asciiLower(base));
    engine::print({"\nQX Engine: ", "- ", shown(base).c_str()});
    return kOk;
}

// Writes the entry as a new file beside its output path, renamed over it once complete: a file standing at
// that path (one with other links too) is replaced, never opened or written through. A symbolic link, a
// device, a FIFO or a socket there is refused and left as it is, so a file always lands at the path that was
// built and no device is ever removed. A name that is not one
// file on every system (a control character, a drive or stream colon, a Windows device name) is refused, so
// both builds write the same files.
std::int64_t extractEntry(Walk& walk, const std::string& base, PendingEntry& pending) {
    if (!qx::isPortableFileName(base)) return kWriteFailed;
    EntryRecord& entry = pending.entry;
    const std::uint64_t capacity = entry.capacity;
    if (!fitsInMemory(capacity)) return kOutOfMemory;
    Buffer buffer =
        pending.decodedAhead() ? std::move(pending.buffer) : allocateBuffer(static_cast<std::size_t>(capacity));
    if (!buffer) return kOutOfMemory;
    const std::string path = outputPath(walk.destination, base);
    const std::filesystem::path file = platform::filePath(path);
    std::error_code error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) return kWriteFailed;

    qx::SafeFile out;
    if (out.open(file, qx::FileAccess::KeepOrShared)) return kWriteFailed;
    const std::int64_t code = pending.decodedAhead() ? pending.work.code : walk.file.readVerified(entry, buffer.get());
    if (code != kOk) return code;
    // The call syncs the destination folder once at its end (a file replaced here is synced on its own).
    if (out.write(buffer.get(), static_cast<std::size_t>(entry.size)) ||
        out.commit(qx::ExistingTarget::Replace, qx::Durability::FolderLater))
        return kWriteFailed;
    engine::print({"\nQX Engine: ", "x ", shown(path).c_str()});
    platform::setFileDosTime(path, entry.dosDate);
    return kOk;
}

}  // namespace

std::int64_t entryStep(Walk& walk, PendingEntry& pending) {
    EntryRecord& entry = pending.entry;
    std::string base;
    std::int64_t code = entry.headerCode;
    if (code != UNZ_OK) {
        engine::print({"\nQX Engine: ", " can't locate next file in ", shown(walk.package.name).c_str(), "\n"});
    } else {
        base = baseName(entry.storedName);
        switch (walk.mode) {
            case EntryMode::Load:
                code = loadEntry(walk, base, pending);
                break;
            case EntryMode::Unload:
                code = unloadEntry(walk, base, entry);
                break;
            case EntryMode::Extract:
                code = extractEntry(walk, base, pending);
                break;
        }
    }
    // The checksum was verified on the data itself (EntryDecoder::decodeVerified), so the close result adds
    // nothing.
    if (entry.opened) unzCloseCurrentFile(asZip(walk.file.zip()));
    walk.file.recycle(entry);
    if (code != kOk)
        engine::print(
            {"\nQX Engine: ", shown(base).c_str(), " is corrupted in ", shown(walk.package.name).c_str(), "\n"});
    return code;
}

// A reader's handle and the channel its file functions reach the package file through: the handle outlives
// the package file of one call when it is kept for the next call on the same layout.
struct PackageFile::ReaderChannel {
    PackageFile* file = nullptr;
};

namespace {

PackageFile& fileOf(voidpf channel) {
    return *static_cast<PackageFile::ReaderChannel*>(channel)->file;
}

// The reader's file functions over the platform's file calls; the package file keeps the stream (and closes
// it itself) so that entry data can be read without the reader's intermediate copies.
uLong readStream(voidpf channel, voidpf, void* buffer, uLong size) {
    return static_cast<uLong>(fileOf(channel).readForReader(buffer, size));
}
uLong writeStream(voidpf, voidpf, const void*, uLong) {
    return 0;
}
ZPOS64_T tellStream(voidpf channel, voidpf) {
    return fileOf(channel).readerPosition();
}
long seekStream(voidpf channel, voidpf, ZPOS64_T offset, int origin) {
    return fileOf(channel).seekForReader(offset, origin);
}
int closeStream(voidpf, voidpf) {
    return 0;
}
int errorStream(voidpf, voidpf) {
    return 0;
}

// The reader's handle of the last call, kept while its layout is the held one: the same bytes give the same
// handle, so the next call skips the reader's search for the end records. It serves one package file at a
// time; a package file opened while it is in use (a call made from within a call) opens a handle of its own.
struct KeptReader {
    std::shared_ptr<const HeldLayout> layout;
    void* zip = nullptr;
    std::unique_ptr<PackageFile::ReaderChannel> channel;
    bool inUse = false;

    void close() {
        if (zip != nullptr) unzClose(static_cast<unzFile>(zip));
        zip = nullptr;
        channel.reset();
        layout.reset();
        inUse = false;
    }
};

KeptReader& keptReader() {
    static struct Holder {
        KeptReader reader;
        ~Holder() { reader.close(); }
    } holder;
    return holder.reader;
}

}  // namespace

// The reader is handed the file opened here. It searches the end record only within the last 64 KiB, so
// it is shown the file up to the end of the end record: the comment, which it never reads, is left out,
// whatever its length.
void* PackageFile::openStream(void* channel, const void*, int mode) {
    PackageFile& file = fileOf(channel);
    if ((mode & ZLIB_FILEFUNC_MODE_READ) == 0 || file.stream_ == nullptr) return nullptr;
    file.position_ = 0;
    file.streamAtPosition_ = false;
    return platform::seekFile(file.stream_, 0, SEEK_SET) == 0 ? file.stream_ : nullptr;
}

PackageFile::PackageFile(const std::string& path) {
    // Only a regular file is a package: a folder, a device or a pipe is refused without waiting on it.
    stream_ = platform::openForReading(path, identity_);
    if (stream_ == nullptr) return;
    layout_ = holdPackageLayout(stream_, identity_);
    const PackageLayout& layout = layout_->layout;
    fileSize_ = layout.fileSize;
    visibleEnd_ = layout.hasEndRecord ? layout.endRecord + qx::zip::kEndSize : layout.fileSize;
    // The reader refuses an archive without entries; such a package is still a package (every entry
    // deleted). Entries that share bytes make a damaged package.
    if (layout.withoutEntries || layout.overlapping) {
        empty_ = layout.withoutEntries && !layout.overlapping;
        std::fclose(stream_);
        stream_ = nullptr;
        return;
    }
    // The reader also reads the end record, found behind the directory. The directory is served from the
    // bytes held with the layout; a larger one is read from the file as the reader goes.
    if (layout.directoryEnd > layout.directoryStart && layout.directoryStart >= layout_->bytesStart &&
        !layout_->bytes.empty()) {
        directoryStart_ = layout.directoryStart;
        directory_ = layout_->bytes.data() + (layout.directoryStart - layout_->bytesStart);
        directorySize_ = static_cast<std::size_t>(std::max(layout.directoryEnd, visibleEnd_) - layout.directoryStart);
    }
    openReader(path);
}

// Takes the kept handle when it was opened on this very layout and is free: positioned at the first entry,
// it is what opening the reader again would give. Otherwise the reader is opened on the file.
void PackageFile::openReader(const std::string& path) {
    KeptReader& kept = keptReader();
    if (kept.zip != nullptr && !kept.inUse && kept.layout == layout_) {
        kept.inUse = true;
        kept.channel->file = this;
        zip_ = kept.zip;
        borrowed_ = true;
        unzGoToFirstFile(asZip(zip_));
        return;
    }
    channel_ = std::make_unique<ReaderChannel>();
    channel_->file = this;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = &PackageFile::openStream;
    functions.zread_file = &readStream;
    functions.zwrite_file = &writeStream;
    functions.ztell64_file = &tellStream;
    functions.zseek64_file = &seekStream;
    functions.zclose_file = &closeStream;
    functions.zerror_file = &errorStream;
    functions.opaque = channel_.get();
    zip_ = unzOpen2_64(path.c_str(), &functions);
}

std::size_t PackageFile::readForReader(void* buffer, std::size_t size) {
    if (directory_ != nullptr && position_ >= directoryStart_ && position_ - directoryStart_ <= directorySize_ &&
        size <= directorySize_ - (position_ - directoryStart_)) {
        if (size > 0) std::memcpy(buffer, directory_ + (position_ - directoryStart_), size);
        position_ += size;
        streamAtPosition_ = false;
        return size;
    }
    if (!streamAtPosition_ && platform::seekFile(stream_, static_cast<std::int64_t>(position_), SEEK_SET) != 0)
        return 0;
    const std::size_t got = std::fread(buffer, 1, size, stream_);
    position_ += got;
    streamAtPosition_ = true;
    return got;
}

int PackageFile::seekForReader(std::uint64_t offset, int origin) {
    std::uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
        base = position_;
    } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
        base = visibleEnd_;
    }
    const std::uint64_t target = base + offset;  // the reader's offsets are unsigned: a step back wraps around
    if (target > static_cast<std::uint64_t>(INT64_MAX)) return -1;
    position_ = target;
    streamAtPosition_ = false;
    return 0;
}

// The handle goes back to be kept (or is kept in place of the one before, when that is free) only with a
// layout whose bytes are held: only those are known to be the same at the next call.
PackageFile::~PackageFile() {
    if (zip_ != nullptr) {
        KeptReader& kept = keptReader();
        unzCloseCurrentFile(asZip(zip_));
        if (borrowed_) {
            kept.channel->file = nullptr;
            kept.inUse = false;
        } else if (!kept.inUse && layout_ && !layout_->bytes.empty()) {
            kept.close();
            kept.layout = layout_;
            kept.zip = zip_;
            channel_->file = nullptr;
            kept.channel = std::move(channel_);
        } else {
            unzClose(asZip(zip_));
        }
    }
    if (stream_ != nullptr) std::fclose(stream_);
}

void forgetKeptReader() {
    keptReader().close();
}

namespace {

void takeHeaderFields(const unz_file_info64& info, EntryRecord& entry) {
    entry.size = info.uncompressed_size;
    entry.compressedSize = info.compressed_size;
    entry.dosDate = static_cast<std::uint32_t>(info.dosDate);
    entry.crc = static_cast<std::uint32_t>(info.crc);
    entry.method = static_cast<int>(info.compression_method);
    entry.encrypted = (info.flag & qx::zip::kFlagEncrypted) != 0;
    entry.flags = static_cast<std::uint16_t>(info.flag);
    entry.nameLength = info.size_filename;
}

}  // namespace

EntryRecord PackageFile::prepareCurrentEntry(bool withData, const char* password) {
    EntryRecord entry;
    unz_file_info64 info{};
    entry.headerCode = currentEntryInfo(zip_, info, entry.storedName);
    if (entry.headerCode != UNZ_OK) return entry;
    takeHeaderFields(info, entry);
    if (!withData) return entry;

    if (!openEntryData(entry)) return entry;
    entry.decryptor = qx::zip::ZipCrypto(password != nullptr ? password : "");
    if (entry.encrypted && !readEncryptionHeader(entry)) return entry;
    entry.capacity =
        std::min(entry.size, qx::zip::maxUncompressedSize(static_cast<std::uint16_t>(entry.method), entry.remaining));
    // Entries whose data is small enough are read whole ahead of their step; larger ones stream, so a huge
    // entry takes no more memory than its buffer.
    if (entry.remaining <= kReadAheadLimits.wholeEntry) readWholeData(entry);
    return entry;
}

// The reader checks the local header and locates the data; the data itself is read here, raw. Leaves the
// stream at the data, or the failure in entry.dataCode.
bool PackageFile::openEntryData(EntryRecord& entry) {
    streamAtPosition_ = false;  // the reads that follow are the walk's own
    std::uint64_t dataStart = 0;
    const PackageLayout& layout = layout_->layout;
    const std::uint64_t* localHeader =
        layout.deferredOffsets.empty() ? nullptr : deferredLocalHeader(layout, unzGetOffset64(asZip(zip_)));
    if (localHeader != nullptr) {
        entry.dataCode = locateData(entry, *localHeader, dataStart);
    } else {
        int method = 0;
        int level = 0;
        entry.dataCode = unzOpenCurrentFile2(asZip(zip_), &method, &level, 1);
        entry.opened = entry.dataCode == UNZ_OK;
        dataStart = unzGetCurrentFileZStreamPos64(asZip(zip_));
    }
    if (entry.dataCode != UNZ_OK) return false;
    if (entry.method != 0 && entry.method != Z_DEFLATED) {
        entry.dataCode = UNZ_BADZIPFILE;
        return false;
    }
    if (stream_ == nullptr || dataStart == 0 ||
        platform::seekFile(stream_, static_cast<std::int64_t>(dataStart), SEEK_SET) != 0) {
        entry.dataCode = UNZ_ERRNO;
        return false;
    }
    // Data said to run past the end of the file cannot be read: nothing is allocated for it.
    if (dataStart > fileSize_ || entry.compressedSize > fileSize_ - dataStart) {
        entry.dataCode = UNZ_ERRNO;
        return false;
    }
    entry.remaining = entry.compressedSize;
    entry.dataStart = dataStart;
    return true;
}

// The reader does not find a local header whose offset the directory record leaves to its ZIP64 field: it
// is checked here as the reader checks the others. Its signature, its method and the length of its name
// are the directory record's, and so are its checksum and sizes unless a data descriptor holds them (a
// size of 0xFFFFFFFF stands in a ZIP64 field). The data follows its name and extra field.
int PackageFile::locateData(const EntryRecord& entry, std::uint64_t localHeader, std::uint64_t& dataStart) {
    namespace zip = qx::zip;
    std::uint8_t bytes[zip::kLocalHeaderSize];
    if (stream_ == nullptr || localHeader > fileSize_ - std::min<std::uint64_t>(fileSize_, sizeof bytes) ||
        platform::seekFile(stream_, static_cast<std::int64_t>(localHeader), SEEK_SET) != 0 ||
        std::fread(bytes, 1, sizeof bytes, stream_) != sizeof bytes)
        return UNZ_ERRNO;
    const zip::LocalHeader header = zip::LocalHeader::read(bytes);
    const bool describedAfter = (header.flags & zip::kFlagDescriptor) != 0;
    const auto sameSize = [describedAfter](std::uint32_t local, std::uint64_t recorded) {
        return describedAfter || local == zip::kMax32 || local == recorded;
    };
    if (zip::get32(bytes) != zip::kLocalSig || header.method != entry.method || header.nameLength != entry.nameLength ||
        !(describedAfter || header.crc == entry.crc) || !sameSize(header.compressedSize, entry.compressedSize) ||
        !sameSize(header.uncompressedSize, entry.size))
        return UNZ_BADZIPFILE;
    dataStart = localHeader + sizeof bytes + header.nameLength + header.extraLength;
    return UNZ_OK;
}

// Deciphers the encryption header in front of the data, which primes the entry's decryptor for the data;
// dataStart and remaining then count the data alone.
bool PackageFile::readEncryptionHeader(EntryRecord& entry) {
    unsigned char header[qx::zip::kCryptHeaderSize];
    if (entry.remaining < sizeof header) {
        entry.dataCode = UNZ_BADZIPFILE;
        return false;
    }
    if (std::fread(header, 1, sizeof header, stream_) != sizeof header) {
        entry.dataCode = UNZ_ERRNO;
        return false;
    }
    entry.decryptor.decrypt(header, sizeof header);
    entry.remaining -= sizeof header;
    entry.dataStart += sizeof header;
    return true;
}

// Reads the data whole, into the memory of a recycled entry when one is spare.
void PackageFile::readWholeData(EntryRecord& entry) {
    if (!spare_.empty()) {
        entry.data = std::move(spare_.back());
        spare_.pop_back();
    }
    entry.data.resize(static_cast<std::size_t>(entry.remaining));
    if (std::fread(entry.data.data(), 1, entry.data.size(), stream_) != entry.data.size()) {
        entry.dataCode = UNZ_ERRNO;
        entry.data = {};  // a failed entry keeps nothing while the walk goes on
        return;
    }
    entry.held = true;
}

void PackageFile::recycle(EntryRecord& entry) {
    constexpr std::size_t kSpareLimit = 256u << 10;  // larger data memory goes back at once
    if (entry.data.capacity() > 0 && entry.data.capacity() <= kSpareLimit && spare_.size() < 8)
        spare_.push_back(std::move(entry.data));
    entry.data = {};
    entry.held = false;
    entry.decryptedBytes = 0;
}

std::int64_t PackageFile::readVerified(EntryRecord& entry, unsigned char* target) {
    streamAtPosition_ = false;
    if (entry.dataCode == UNZ_OK && !entry.held &&
        platform::seekFile(stream_, static_cast<std::int64_t>(entry.dataStart), SEEK_SET) != 0)
        return UNZ_ERRNO;
    return decoder_.decodeVerified(entry, target, stream_);
}

int PackageFile::entryCount(std::uint64_t& count) const {
    if (zip_ == nullptr) {
        count = 0;
        return empty_ ? UNZ_OK : UNZ_PARAMERROR;
    }
    unz_global_info64 global{};
    const int code = unzGetGlobalInfo64(asZip(zip_), &global);
    count = code == UNZ_OK ? global.number_entry : 0;
    return code;
}

int currentEntryName(void* zip, std::string& name) {
    unz_file_info64 info{};
    return currentEntryInfo(zip, info, name);
}

std::string baseName(const std::string& storedName) {
    const auto separator = storedName.find_last_of("/\\");
    return separator == std::string::npos ? storedName : storedName.substr(separator + 1);
}

int locateEntry(PackageFile& file, const char* text) {
    std::uint64_t count = 0;
    int code = file.entryCount(count);
    if (code != UNZ_OK) return code;
    if (count == 0) return kNotFound;
    std::string name;
    for (code = unzGoToFirstFile(asZip(file.zip())); code == UNZ_OK; code = unzGoToNextFile(asZip(file.zip()))) {
        code = currentEntryName(file.zip(), name);
        if (code != UNZ_OK) return code;
        if (qx::equalsIgnoreCase(name, text)) return UNZ_OK;
    }
    return code;
}

namespace {

// The all-entries walk: the calling thread reads each entry's header and data in stored order and steps the
// entries in that order (every call to the engine stays on it); entries whose data is held are decoded ahead
// into new buffers by the decode pool. Whatever goes wrong ahead is reported in order: by that entry's own
// step, or, for a failed move, after the last step before it. Work ahead of a failing entry is dropped.
// It prepares entries ahead of the one it steps within the limits of read_ahead_limits.h, and prepares again once
// the window has drained to half, so entries are prepared in runs and batched for deciphering; memory stays near
// the bytes loaded.
class AllEntriesWalk {
public:
    AllEntriesWalk(Walk& walk, std::uint64_t count)
        : walk_(walk),
          count_(count),
          withData_(walk.mode != EntryMode::Unload),
          pool_(walk.workers && withData_ ? DecodePool::suitableWorkers() : 0) {}

    // Opening made the first entry current: the first refill prepares it without moving.
    std::int64_t run() {
        for (std::uint64_t i = 0;; ++i) {
            if (window_.empty() || roomToRefill()) {
                while (prepared_ < count_ && failedMove_ == UNZ_OK && roomAhead()) prepareNext();
            }
            // Whatever was prepared goes to the pool before the walk waits for any of it: an entry still in
            // the batch would never be decoded.
            submitBatch();
            if (window_.empty()) return failedMove_;
            PendingEntry& front = *window_.front();
            if (front.decodedAhead()) pool_.wait(front.work);
            const std::int64_t code = entryStep(walk_, front);
            release(front);
            window_.pop_front();
            if (code != kOk) return code;
            if (i + 1 >= count_) return kOk;
        }
    }

private:
    bool roomAhead() const {
        return window_.empty() ||
               (heldBytes_ < kReadAheadLimits.aheadData && aheadBytes_ < kReadAheadLimits.aheadBuffers &&
                window_.size() < kReadAheadLimits.aheadEntries);
    }
    bool roomToRefill() const {
        return heldBytes_ <= kReadAheadLimits.aheadData / 2 && aheadBytes_ <= kReadAheadLimits.aheadBuffers / 2 &&
               window_.size() <= kReadAheadLimits.aheadEntries / 2;
    }

    void prepareNext() {
        if (prepared_ > 0) {
            failedMove_ = unzGoToNextFile(asZip(walk_.file.zip()));
            if (failedMove_ != UNZ_OK) return;
        }
        auto pending = std::make_unique<PendingEntry>();
        pending->entry = walk_.file.prepareCurrentEntry(withData_, walk_.package.password.c_str());
        ++prepared_;
        if (pending->entry.headerCode == UNZ_OK) pending->key = qx::asciiLower(baseName(pending->entry.storedName));
        pending->heldSize = pending->entry.data.size();
        heldBytes_ += pending->heldSize;
        if (canDecodeAhead(*pending)) decodeAhead(*pending);
        ++windowKeys_[pending->key];
        window_.push_back(std::move(pending));
    }

    // An entry is decoded ahead when its data is held and it goes to a buffer of its own: a load whose base
    // name has no item yet and none in the window (a later entry of the same name reuses that item's buffer
    // at its step), or an extraction of a name that can be a file.
    bool canDecodeAhead(const PendingEntry& pending) const {
        const EntryRecord& entry = pending.entry;
        if (entry.headerCode != UNZ_OK || entry.dataCode != UNZ_OK || !entry.held || !fitsInMemory(entry.capacity))
            return false;
        if (walk_.mode == EntryMode::Extract) return !qx::hasControlCharacter(baseName(entry.storedName));
        return walk_.mode == EntryMode::Load && windowKeys_.count(pending.key) == 0 &&
               walk_.package.items.count(pending.key) == 0;
    }

    void decodeAhead(PendingEntry& pending) {
        pending.buffer = allocateBuffer(static_cast<std::size_t>(pending.entry.capacity));
        if (!pending.buffer) return;  // the step tries again and reports it
        pending.work.entry = &pending.entry;
        pending.work.target = pending.buffer.get();
        aheadBytes_ += pending.entry.capacity;
        batch_.push_back(&pending.work);
        batchBytes_ += pending.heldSize;
        if (batch_.size() >= kReadAheadLimits.batchEntries || batchBytes_ >= kReadAheadLimits.batchData) submitBatch();
    }

    void submitBatch() {
        pool_.submit(std::move(batch_));
        batch_.clear();
        batchBytes_ = 0;
    }

    void release(const PendingEntry& pending) {
        heldBytes_ -= pending.heldSize;
        if (pending.decodedAhead()) aheadBytes_ -= pending.entry.capacity;
        if (const auto it = windowKeys_.find(pending.key); it != windowKeys_.end() && --it->second == 0)
            windowKeys_.erase(it);
    }

    Walk& walk_;
    const std::uint64_t count_;
    const bool withData_;
    std::uint64_t prepared_ = 0;
    int failedMove_ = UNZ_OK;
    std::uint64_t heldBytes_ = 0;
    std::uint64_t aheadBytes_ = 0;
    std::deque<std::unique_ptr<PendingEntry>> window_;
    std::map<std::string, int> windowKeys_;  // keys of the entries in the window, with their counts
    std::vector<DecodeWork*> batch_;         // decoded ahead, not yet submitted: deciphered together
    std::uint64_t batchBytes_ = 0;
    DecodePool pool_;  // last: it finishes or drops its work before the window's memory goes
};

}  // namespace

std::int64_t walkAll(Walk& walk) {
    std::uint64_t count = 0;
    const int counted = walk.file.entryCount(count);
    if (counted != UNZ_OK) return counted;
    if (count == 0) return kOk;
    return AllEntriesWalk(walk, count).run();
}

std::int64_t walkNth(Walk& walk, var index) {
    std::uint64_t count = 0;
    const int counted = walk.file.entryCount(count);
    if (counted != UNZ_OK) return counted;
    // A negative index, compared as an unsigned number, is too large.
    const std::uint32_t k = static_cast<std::uint32_t>(index >> 10);
    if (k >= count) return kWrongParameters;
    return walkIndexed(walk, k, count);
}

void moveToEntry(PackageFile& file, std::uint64_t index) {
    if (unzGoToFirstFile(asZip(file.zip())) != UNZ_OK) return;
    for (std::uint64_t moved = 0; moved < index; ++moved) {
        if (unzGoToNextFile(asZip(file.zip())) != UNZ_OK) return;
    }
}

std::int64_t walkNamed(Walk& walk, const char* text) {
    const int code = locateEntry(walk.file, text);
    if (code != UNZ_OK) {
        engine::print(
            {"\nQX Engine: ", shown(text).c_str(), " was not found in ", shown(walk.package.name).c_str(), "\n"});
        return code;
    }
    PendingEntry pending;
    pending.entry = walk.file.prepareCurrentEntry(walk.mode != EntryMode::Unload, walk.package.password.c_str());
    return entryStep(walk, pending);
}

std::string outputPath(const std::string& destination, const std::string& base) {
    if (destination.empty()) return base;
    // A trailing separator of this system is kept; elsewhere (a backslash on POSIX is part of a name) one is
    // added, so that the folder written into is the folder the destination check found.
    const char last = destination.back();
    if (last == platform::kPathSeparator || last == '/') return destination + base;
    return destination + platform::kPathSeparator + base;
}

}  // namespace qxpack
