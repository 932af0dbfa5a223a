#include "entries.h"

#include "engine.h"
#include "package_layout.h"
#include "platform.h"

#include "package/conventions.h"
#include "package/portable_names.h"
#include "package/safe_file.h"
#include "package/zip_bytes.h"

#include <minizip/unzip.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>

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

// The code of a read that asked for size bytes. A short read makes its count the code; a read that
// yields nothing at all for a non-empty entry is a data error rather than a success.
std::int64_t readCode(std::int64_t got, std::uint64_t size) {
    if (got < 0) return got;
    if (static_cast<std::uint64_t>(got) == size) return kOk;
    return got == 0 ? std::int64_t{kDataError} : got;
}

// Reads an entry completely into target (entry.capacity bytes) and checks its data against the stored CRC. A
// wrong password leaves a stored entry readable byte for byte, so without this check a script would get
// garbage with a success code.
std::int64_t readVerified(Walk& walk, EntryRecord& entry, unsigned char* target) {
    const std::int64_t code = readCode(walk.file.readEntryData(entry, target), entry.size);
    if (code != kOk) return code;
    return qx::zip::crc32(0, target, static_cast<std::size_t>(entry.size)) == entry.crc ? std::int64_t{kOk}
                                                                                        : std::int64_t{kChecksumError};
}

bool fitsInMemory(std::uint64_t size) {
    return size <= std::numeric_limits<std::size_t>::max() - 1;
}

// How a name shows in a diagnostic line.
std::string shown(const std::string& name) {
    return qx::printableName(name);
}

std::int64_t loadEntry(Walk& walk, const std::string& base, EntryRecord& entry) {
    // Memory follows what the entry's data can yield, never its declared size alone: a larger declared size
    // ends in a short read whose count is the code.
    const std::uint64_t size = entry.size;
    const std::uint64_t capacity = entry.capacity;
    if (!fitsInMemory(capacity)) return kOutOfMemory;
    const std::string key = qx::asciiLower(base);
    auto it = walk.package.items.find(key);

    // Where the entry is read to: a new item's buffer, the existing item's buffer when the entry fits in
    // it, or a new buffer of the right size that replaces the item's buffer once the read has succeeded.
    Buffer grown;
    unsigned char* target = nullptr;
    if (it == walk.package.items.end()) {
        Buffer buffer = allocateBuffer(static_cast<std::size_t>(capacity));
        if (!buffer) return kOutOfMemory;
        Item item;
        item.baseName = base;
        item.capacity = static_cast<std::size_t>(capacity);
        item.buffer = std::move(buffer);
        it = walk.package.items.emplace(key, std::move(item)).first;
        target = it->second.buffer.get();
    } else if (capacity <= it->second.capacity) {
        target = it->second.buffer.get();
    } else {
        grown = allocateBuffer(static_cast<std::size_t>(capacity));
        if (!grown) return kOutOfMemory;
        target = grown.get();
    }

    const std::int64_t code = readVerified(walk, entry, target);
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

// Writes the entry as a new file beside its output path, renamed over it once complete: whatever stands at
// that path (a special file, a file with other links) is replaced, never opened or written through. A
// symbolic link there is refused, so a file always lands at the path that was built. A name that is not one
// file on every system (a control character, a drive or stream colon, a Windows device name) is refused, so
// both builds write the same files.
std::int64_t extractEntry(Walk& walk, const std::string& base, EntryRecord& entry) {
    if (!qx::isPortableFileName(base)) return kWriteFailed;
    const std::uint64_t capacity = entry.capacity;
    if (!fitsInMemory(capacity)) return kOutOfMemory;
    Buffer buffer = allocateBuffer(static_cast<std::size_t>(capacity));
    if (!buffer) return kOutOfMemory;
    const std::string path = outputPath(walk.destination, base);
    const std::filesystem::path file = platform::filePath(path);
    std::error_code error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) return kWriteFailed;

    qx::SafeFile out;
    if (out.open(file, qx::FileAccess::KeepOrShared)) return kWriteFailed;
    const std::int64_t code = readVerified(walk, entry, buffer.get());
    if (code != kOk) return code;
    if (out.write(buffer.get(), static_cast<std::size_t>(entry.size)) || out.commit()) return kWriteFailed;
    engine::print({"\nQX Engine: ", "x ", shown(path).c_str()});
    platform::setFileDosTime(path, entry.dosDate);
    return kOk;
}

std::int64_t entryStep(Walk& walk, EntryRecord& entry) {
    std::string base;
    std::int64_t code = entry.headerCode;
    if (code != UNZ_OK) {
        engine::print({"\nQX Engine: ", " can't locate next file in ", shown(walk.package.name).c_str(), "\n"});
    } else {
        base = baseName(entry.storedName);
        switch (walk.mode) {
            case EntryMode::Load:
                code = loadEntry(walk, base, entry);
                break;
            case EntryMode::Unload:
                code = unloadEntry(walk, base, entry);
                break;
            case EntryMode::Extract:
                code = extractEntry(walk, base, entry);
                break;
        }
    }
    // The checksum was verified on the data itself (readVerified), so the close result adds nothing.
    if (entry.opened) unzCloseCurrentFile(asZip(walk.file.zip()));
    walk.file.recycle(entry);
    if (code != kOk)
        engine::print(
            {"\nQX Engine: ", shown(base).c_str(), " is corrupted in ", shown(walk.package.name).c_str(), "\n"});
    return code;
}

}  // namespace

struct PackageFile::Inflater {
    z_stream stream{};
    bool ready = false;
    ~Inflater() {
        if (ready) inflateEnd(&stream);
    }
};

namespace {

// The reader's file functions over the platform's file calls; the package file keeps the stream so that
// entry data can be read without the reader's intermediate copies.
uLong readStream(voidpf, voidpf stream, void* buffer, uLong size) {
    return static_cast<uLong>(std::fread(buffer, 1, size, static_cast<std::FILE*>(stream)));
}
uLong writeStream(voidpf, voidpf, const void*, uLong) {
    return 0;
}
ZPOS64_T tellStream(voidpf, voidpf stream) {
    const std::int64_t position = platform::tellFile(static_cast<std::FILE*>(stream));
    return position < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(position);
}
long seekStream(voidpf self, voidpf stream, ZPOS64_T offset, int origin) {
    const auto* file = static_cast<const PackageFile*>(self);
    std::int64_t position = static_cast<std::int64_t>(offset);
    int whence = SEEK_SET;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
        whence = SEEK_CUR;
    } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
        position += static_cast<std::int64_t>(file->readerEnd());
    }
    return platform::seekFile(static_cast<std::FILE*>(stream), position, whence) == 0 ? 0 : -1;
}

int closeStream(voidpf, voidpf stream) {
    return std::fclose(static_cast<std::FILE*>(stream));
}
int errorStream(voidpf, voidpf stream) {
    return std::ferror(static_cast<std::FILE*>(stream));
}

}  // namespace

// The reader is handed the file opened here. It searches the end record only within the last 64 KiB, so
// it is shown the file up to the end of the end record: the comment, which it never reads, is left out,
// whatever its length.
void* PackageFile::openStream(void* self, const void*, int mode) {
    auto* file = static_cast<PackageFile*>(self);
    if ((mode & ZLIB_FILEFUNC_MODE_READ) == 0 || file->stream_ == nullptr) return nullptr;
    if (platform::seekFile(file->stream_, 0, SEEK_SET) == 0) return file->stream_;
    std::fclose(file->stream_);
    file->stream_ = nullptr;
    return nullptr;
}

PackageFile::PackageFile(const std::string& path) {
    // Only a regular file is a package: a folder, a device or a pipe is refused without waiting on it.
    stream_ = platform::openForReading(path);
    if (stream_ == nullptr) return;
    const PackageLayout layout = readPackageLayout(stream_);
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
    zlib_filefunc64_def functions{};
    functions.zopen64_file = &PackageFile::openStream;
    functions.zread_file = &readStream;
    functions.zwrite_file = &writeStream;
    functions.ztell64_file = &tellStream;
    functions.zseek64_file = &seekStream;
    functions.zclose_file = &closeStream;
    functions.zerror_file = &errorStream;
    functions.opaque = this;
    zip_ = unzOpen2_64(path.c_str(), &functions);
    if (zip_ == nullptr) stream_ = nullptr;  // the reader closed it
}

PackageFile::~PackageFile() {
    if (zip_ != nullptr) unzClose(asZip(zip_));
    if (fastInflater_ != nullptr) libdeflate_free_decompressor(fastInflater_);
}

namespace {
// Entries whose data is at most this large are read whole ahead of their step; larger ones stream.
constexpr std::uint64_t kWholeEntryLimit = 64u << 20;
}  // namespace

EntryRecord PackageFile::prepareCurrentEntry(bool withData, const char* password) {
    EntryRecord entry;
    unz_file_info64 info{};
    entry.headerCode = currentEntryInfo(zip_, info, entry.storedName);
    if (entry.headerCode != UNZ_OK) return entry;
    entry.size = info.uncompressed_size;
    entry.compressedSize = info.compressed_size;
    entry.dosDate = static_cast<std::uint32_t>(info.dosDate);
    entry.crc = static_cast<std::uint32_t>(info.crc);
    entry.method = static_cast<int>(info.compression_method);
    entry.encrypted = (info.flag & qx::zip::kFlagEncrypted) != 0;
    if (!withData) return entry;

    // The reader checks the local header and locates the data; the data itself is read here, raw.
    int method = 0;
    int level = 0;
    entry.dataCode = unzOpenCurrentFile2(asZip(zip_), &method, &level, 1);
    if (entry.dataCode != UNZ_OK) return entry;
    entry.opened = true;
    if (method != 0 && method != Z_DEFLATED) {
        entry.dataCode = UNZ_BADZIPFILE;
        return entry;
    }
    entry.method = method;
    const ZPOS64_T dataStart = unzGetCurrentFileZStreamPos64(asZip(zip_));
    if (stream_ == nullptr || dataStart == 0 ||
        platform::seekFile(stream_, static_cast<std::int64_t>(dataStart), SEEK_SET) != 0) {
        entry.dataCode = UNZ_ERRNO;
        return entry;
    }
    // Data said to run past the end of the file cannot be read: nothing is allocated for it.
    if (dataStart > fileSize_ || entry.compressedSize > fileSize_ - dataStart) {
        entry.dataCode = UNZ_ERRNO;
        return entry;
    }
    entry.decryptor = qx::zip::ZipCrypto(password != nullptr ? password : "");
    entry.remaining = entry.compressedSize;
    entry.dataStart = dataStart;
    if (entry.encrypted) {
        unsigned char header[qx::zip::kCryptHeaderSize];
        if (entry.remaining < sizeof header) {
            entry.dataCode = UNZ_BADZIPFILE;
            return entry;
        }
        if (std::fread(header, 1, sizeof header, stream_) != sizeof header) {
            entry.dataCode = UNZ_ERRNO;
            return entry;
        }
        entry.decryptor.decrypt(header, sizeof header);
        entry.remaining -= sizeof header;
        entry.dataStart += sizeof header;
    }
    entry.capacity =
        std::min(entry.size, qx::zip::maxUncompressedSize(static_cast<std::uint16_t>(method), entry.remaining));
    if (entry.remaining <= kWholeEntryLimit) {
        if (!spare_.empty()) {
            entry.data = std::move(spare_.back());
            spare_.pop_back();
        }
        entry.data.resize(static_cast<std::size_t>(entry.remaining));
        if (std::fread(entry.data.data(), 1, entry.data.size(), stream_) != entry.data.size()) {
            entry.dataCode = UNZ_ERRNO;
            entry.data = {};  // a failed entry keeps nothing while the walk goes on
            return entry;
        }
        entry.held = true;
    }
    return entry;
}

void PackageFile::recycle(EntryRecord& entry) {
    if (entry.data.capacity() > 0 && spare_.size() < 8) spare_.push_back(std::move(entry.data));
    entry.data = {};
    entry.held = false;
    entry.decryptedBytes = 0;
}

std::int64_t PackageFile::readEntryData(EntryRecord& entry, unsigned char* target) {
    if (entry.dataCode != UNZ_OK) return entry.dataCode;
    const std::uint64_t size = entry.capacity;

    if (entry.held) {
        unsigned char* input = entry.data.data();
        const std::size_t length = entry.data.size();
        if (entry.encrypted && entry.decryptedBytes < length) {
            entry.decryptor.decrypt(input + entry.decryptedBytes, length - entry.decryptedBytes);
            entry.decryptedBytes = length;
        }
        if (entry.method == 0) {
            const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(size, length));
            if (count > 0) std::memcpy(target, input, count);
            return static_cast<std::int64_t>(count);
        }
        // libdeflate decompresses the whole entry in one pass. Whatever it does not finish cleanly (damaged
        // data, a stream longer than the entry's size) is decided by zlib's inflate over the same input, so
        // results never depend on the fast path.
        if (fastInflater_ == nullptr) fastInflater_ = libdeflate_alloc_decompressor();
        if (fastInflater_ != nullptr) {
            std::size_t used = 0;
            std::size_t produced = 0;
            if (libdeflate_deflate_decompress_ex(fastInflater_, input, length, target, static_cast<std::size_t>(size),
                                                 &used, &produced) == LIBDEFLATE_SUCCESS)
                return static_cast<std::int64_t>(produced);
        }
    } else if (platform::seekFile(stream_, static_cast<std::int64_t>(entry.dataStart), SEEK_SET) != 0) {
        return UNZ_ERRNO;
    }

    std::uint64_t remaining = entry.held ? 0 : entry.remaining;
    if (entry.method == 0) {  // a stored entry too large to hold: straight from the file
        const std::uint64_t count = std::min(size, remaining);
        if (std::fread(target, 1, static_cast<std::size_t>(count), stream_) != count) return UNZ_ERRNO;
        if (entry.encrypted) entry.decryptor.decrypt(target, static_cast<std::size_t>(count));
        return static_cast<std::int64_t>(count);
    }

    if (!inflater_) inflater_ = std::make_unique<Inflater>();
    z_stream& z = inflater_->stream;
    if (!inflater_->ready) {
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Z_MEM_ERROR;
        inflater_->ready = true;
    } else if (inflateReset(&z) != Z_OK) {
        return Z_STREAM_ERROR;
    }
    if (!entry.held && scratch_.empty()) scratch_.resize(256 * 1024);
    z.next_in = entry.held ? entry.data.data() : nullptr;
    z.avail_in = entry.held ? static_cast<uInt>(entry.data.size()) : 0;
    std::uint64_t produced = 0;
    while (produced < size) {
        if (z.avail_in == 0) {
            if (remaining == 0) break;  // the stored data ends before the entry's size is reached
            const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, scratch_.size()));
            if (std::fread(scratch_.data(), 1, chunk, stream_) != chunk) return UNZ_ERRNO;
            if (entry.encrypted) entry.decryptor.decrypt(scratch_.data(), chunk);
            remaining -= chunk;
            z.next_in = scratch_.data();
            z.avail_in = static_cast<uInt>(chunk);
        }
        const uInt room = static_cast<uInt>(std::min<std::uint64_t>(size - produced, 1u << 30));
        z.next_out = target + produced;
        z.avail_out = room;
        const int status = inflate(&z, Z_SYNC_FLUSH);
        produced += room - z.avail_out;
        if (status == Z_STREAM_END) break;
        if (status == Z_NEED_DICT) return Z_DATA_ERROR;
        if (status != Z_OK && status != Z_BUF_ERROR) return status;
    }
    return static_cast<std::int64_t>(produced);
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

std::int64_t walkAll(Walk& walk) {
    std::uint64_t count = 0;
    const int counted = walk.file.entryCount(count);
    if (counted != UNZ_OK) return counted;
    if (count == 0) return kOk;
    const bool withData = walk.mode != EntryMode::Unload;
    const char* password = walk.package.password.c_str();

    // Entries are prepared (header read, data read) a little ahead of their steps, so that the decryption
    // of the entry at hand runs beside that of the entries after it. Anything that goes wrong ahead is kept
    // and reported in order: by that entry's own step, or, for a failed move, after the last step before it.
    std::deque<EntryRecord> ahead;
    ahead.push_back(walk.file.prepareCurrentEntry(withData, password));  // opening made the first entry current
    std::uint64_t prepared = 1;
    int failedMove = UNZ_OK;
    for (std::uint64_t i = 0;; ++i) {
        // Decrypt the rest of the entry at hand in one lane and, beside it, the entries after it in order,
        // as far as the first lane reaches; an entry left half done carries on in a later pass.
        if (const std::size_t lane = ahead.front().toDecrypt(); lane > 0) {
            std::size_t beside = 0;
            for (std::size_t k = 1; k < ahead.size(); ++k) beside += ahead[k].toDecrypt();
            while (beside < lane && failedMove == UNZ_OK && prepared < count) {
                failedMove = unzGoToNextFile(asZip(walk.file.zip()));
                if (failedMove != UNZ_OK) break;
                ahead.push_back(walk.file.prepareCurrentEntry(withData, password));
                ++prepared;
                beside += ahead.back().toDecrypt();
            }
            EntryRecord& front = ahead.front();
            for (std::size_t k = 1; k < ahead.size() && front.toDecrypt() > 0; ++k) {
                EntryRecord& other = ahead[k];
                const std::size_t both = std::min(front.toDecrypt(), other.toDecrypt());
                if (both == 0) continue;
                qx::zip::ZipCrypto::decryptTogether(front.decryptor, front.data.data() + front.decryptedBytes, both,
                                                    other.decryptor, other.data.data() + other.decryptedBytes, both);
                front.decryptedBytes += both;
                other.decryptedBytes += both;
            }
        }
        const std::int64_t code = entryStep(walk, ahead.front());
        if (code != kOk) return code;
        ahead.pop_front();
        if (i + 1 >= count) return kOk;
        if (ahead.empty()) {
            if (failedMove != UNZ_OK) return failedMove;
            const int moved = unzGoToNextFile(asZip(walk.file.zip()));
            if (moved != UNZ_OK) return moved;
            ahead.push_back(walk.file.prepareCurrentEntry(withData, password));
            ++prepared;
        }
    }
}

std::int64_t walkNth(Walk& walk, var index) {
    std::uint64_t count = 0;
    const int counted = walk.file.entryCount(count);
    if (counted != UNZ_OK) return counted;
    // A negative index, compared as an unsigned number, is too large.
    const std::uint32_t k = static_cast<std::uint32_t>(index >> 10);
    if (k >= count) return kWrongParameters;
    if (unzGoToFirstFile(asZip(walk.file.zip())) == UNZ_OK) {
        for (std::uint32_t moved = 0; moved < k; ++moved) {
            if (unzGoToNextFile(asZip(walk.file.zip())) != UNZ_OK) break;
        }
    }
    EntryRecord entry = walk.file.prepareCurrentEntry(walk.mode != EntryMode::Unload, walk.package.password.c_str());
    return entryStep(walk, entry);
}

std::int64_t walkNamed(Walk& walk, const char* text) {
    const int code = locateEntry(walk.file, text);
    if (code != UNZ_OK) {
        engine::print(
            {"\nQX Engine: ", shown(text).c_str(), " was not found in ", shown(walk.package.name).c_str(), "\n"});
        return code;
    }
    EntryRecord entry = walk.file.prepareCurrentEntry(walk.mode != EntryMode::Unload, walk.package.password.c_str());
    return entryStep(walk, entry);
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
