#include "editor/archive/package_archive.h"

#include "editor/archive/archive_names.h"
#include "editor/archive/ordered_pipeline.h"
#include "editor/archive/zip_format.h"
#include "package/scramble.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace zord {

namespace {

// Entries up to this size are compressed or decoded in memory on worker threads; larger ones are streamed
// by the calling thread in chunks.
constexpr std::uint64_t kInMemoryLimit = 32ull << 20;
constexpr std::size_t kChunk = 1 << 20;

std::string pathText(const fs::path& p) { return p.string(); }

fs::path toPath(const std::string& text) {
    // Specifications written with backslashes name the same folders as with slashes, unless such a file
    // really exists under its literal name.
    fs::path literal(text);
    if (text.find('\\') == std::string::npos) return literal;
    std::error_code ec;
    if (fs::exists(literal, ec)) return literal;
    std::string slashed = text;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    return fs::path(slashed);
}

std::time_t fileTime(const fs::path& p, std::error_code& ec) {
    const auto ft = fs::last_write_time(p, ec);
    if (ec) return 0;
    return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(ft));
}

void setFileTime(const fs::path& p, std::uint16_t date, std::uint16_t time) {
    const std::time_t t = zip::fromDosTime(date, time);
    std::error_code ec;
    fs::last_write_time(p, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(t)), ec);
}

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) return false;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

std::uint16_t nameFlags(std::string_view name) { return (!isAscii(name) && isUtf8(name)) ? zip::kFlagUtf8 : 0; }

std::string randomSuffix() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    static const char* hex = "0123456789abcdef";
    std::string s;
    std::uint64_t v = random();
    for (int i = 0; i < 12; ++i, v >>= 4) s.push_back(hex[v & 15]);
    return s;
}

// A temporary file beside `target`, created exclusively; removed by the destructor unless committed.
class TempFile {
public:
    bool create(const fs::path& target, std::string& why) {
        const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
        for (int attempt = 0; attempt < 16; ++attempt) {
            path_ = dir / ("." + target.filename().string() + "." + randomSuffix() + ".tmp");
            if (file.open(pathText(path_), "wbx")) return true;
            if (errno != EEXIST) break;
        }
        why = std::strerror(errno);
        path_.clear();
        return false;
    }
    // Flushes to the device and renames the file over target, keeping target's permissions.
    bool commit(const fs::path& target, std::string& why) {
        if (!file.flushToDisk() || !file.close()) {
            why = std::strerror(errno);
            return false;
        }
        std::error_code ec;
        const auto st = fs::status(target, ec);
        if (!ec && fs::exists(st)) fs::permissions(path_, st.permissions(), ec);
        fs::rename(path_, target, ec);
        if (ec) {
            why = ec.message();
            return false;
        }
        path_.clear();
        return true;
    }
    ~TempFile() {
        file.close();
        if (!path_.empty()) {
            std::error_code ec;
            fs::remove(path_, ec);
        }
    }
    const fs::path& path() const { return path_; }
    zip::File file;

private:
    fs::path path_;
};

// Per-thread deflate compressor for one level.
libdeflate_compressor* compressorFor(int level) {
    struct Holder {
        int level = -1;
        libdeflate_compressor* c = nullptr;
        ~Holder() {
            if (c) libdeflate_free_compressor(c);
        }
    };
    thread_local Holder holder;
    if (holder.level != level) {
        if (holder.c) libdeflate_free_compressor(holder.c);
        holder.c = libdeflate_alloc_compressor(level);
        holder.level = level;
    }
    return holder.c;
}

libdeflate_decompressor* decompressor() {
    struct Holder {
        libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        ~Holder() { libdeflate_free_decompressor(d); }
    };
    thread_local Holder holder;
    return holder.d;
}

// ----------------------------------------------------------------------------------------- decoding

enum class Decoded { Ok, CrcMismatch, BadData, Unsupported, ReadError, WriteError, Cancelled };

struct DecodeJob {
    zip::CentralRecord rec;
    std::uint64_t dataOffset = 0;
};

// Streams an entry through decryption and inflation into sink. Used for large entries and to recover
// what can be recovered of a damaged one.
Decoded decodeStream(zip::File& in, const DecodeJob& job, const std::string& key,
                     const std::function<bool(const std::uint8_t*, std::size_t)>& sink,
                     const std::function<bool(std::size_t)>& onChunk) {
    const auto& e = job.rec.entry;
    if (e.method != 0 && e.method != 8) return Decoded::Unsupported;
    if (!in.seek(job.dataOffset)) return Decoded::ReadError;
    std::uint64_t left = e.compressedSize;
    bool checkOk = true;
    std::unique_ptr<zip::ZipCrypto> cipher;
    if (e.encrypted) {
        if (left < zip::kCryptHeaderSize) return Decoded::BadData;
        std::uint8_t header[zip::kCryptHeaderSize];
        if (!in.readExact(header, sizeof header)) return Decoded::ReadError;
        cipher = std::make_unique<zip::ZipCrypto>(qx::cipherKey(key));
        cipher->decrypt(header, sizeof header);
        checkOk = header[zip::kCryptHeaderSize - 1] == zip::cryptCheckByte(job.rec.flags, e.crc, e.dosTime);
        left -= zip::kCryptHeaderSize;
    }
    z_stream z{};
    const bool deflated = e.method == 8;
    if (deflated && inflateInit2(&z, -MAX_WBITS) != Z_OK) return Decoded::BadData;
    std::vector<std::uint8_t> raw(kChunk), out(kChunk);
    std::uint32_t crc = 0;
    std::uint64_t produced = 0;
    bool streamEnd = !deflated;
    Decoded status = Decoded::Ok;
    while (left > 0 && status == Decoded::Ok) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, raw.size()));
        if (!in.readExact(raw.data(), n)) {
            status = Decoded::ReadError;
            break;
        }
        left -= n;
        if (cipher) cipher->decrypt(raw.data(), n);
        if (!deflated) {
            crc = zip::crc32(crc, raw.data(), n);
            produced += n;
            if (!sink(raw.data(), n)) status = Decoded::WriteError;
        } else {
            z.next_in = raw.data();
            z.avail_in = static_cast<uInt>(n);
            while (z.avail_in > 0 && !streamEnd) {
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
                const int rc = inflate(&z, Z_NO_FLUSH);
                const std::size_t got = out.size() - z.avail_out;
                crc = zip::crc32(crc, out.data(), got);
                produced += got;
                if (got && !sink(out.data(), got)) {
                    status = Decoded::WriteError;
                    break;
                }
                if (rc == Z_STREAM_END) streamEnd = true;
                else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                    status = Decoded::BadData;
                    break;
                }
                if (produced > e.uncompressedSize) {
                    status = Decoded::BadData;  // more data than declared
                    break;
                }
            }
        }
        if (status == Decoded::Ok && onChunk && !onChunk(n)) status = Decoded::Cancelled;
    }
    if (deflated) inflateEnd(&z);
    if (status != Decoded::Ok) return status;
    if (!streamEnd || produced != e.uncompressedSize) return checkOk ? Decoded::BadData : Decoded::CrcMismatch;
    return (crc == e.crc && checkOk) ? Decoded::Ok : Decoded::CrcMismatch;
}

struct DecodeResult {
    Decoded status = Decoded::Ok;
    std::string data;  // decoded bytes (extract only)
};

// Decodes an entry in memory (worker threads). keepData false: test only.
DecodeResult decodeInMemory(const std::string& package, const DecodeJob& job, const std::string& key, bool keepData) {
    DecodeResult result;
    const auto& e = job.rec.entry;
    if (e.method != 0 && e.method != 8) {
        result.status = Decoded::Unsupported;
        return result;
    }
    zip::File in;
    if (!in.open(package, "rb") || !in.seek(job.dataOffset)) {
        result.status = Decoded::ReadError;
        return result;
    }
    std::string raw(e.compressedSize, '\0');
    if (!in.readExact(raw.data(), raw.size())) {
        result.status = Decoded::ReadError;
        return result;
    }
    auto* bytes = reinterpret_cast<std::uint8_t*>(raw.data());
    std::size_t start = 0;
    bool checkOk = true;
    if (e.encrypted) {
        if (raw.size() < zip::kCryptHeaderSize) {
            result.status = Decoded::BadData;
            return result;
        }
        zip::ZipCrypto cipher(qx::cipherKey(key));
        cipher.decrypt(bytes, raw.size());
        checkOk = bytes[zip::kCryptHeaderSize - 1] == zip::cryptCheckByte(job.rec.flags, e.crc, e.dosTime);
        start = zip::kCryptHeaderSize;
    }
    if (e.method == 0) {
        if (raw.size() - start != e.uncompressedSize) result.status = Decoded::BadData;
        else if (zip::crc32(0, bytes + start, raw.size() - start) != e.crc || !checkOk) result.status = Decoded::CrcMismatch;
        if (keepData) result.data = raw.substr(start);
        return result;
    }
    std::string out(e.uncompressedSize, '\0');
    std::size_t actualIn = 0, actualOut = 0;
    const auto rc = libdeflate_deflate_decompress_ex(decompressor(), bytes + start, raw.size() - start, out.data(), out.size(),
                                                     &actualIn, &actualOut);
    if (rc == LIBDEFLATE_SUCCESS && actualOut == out.size()) {
        if (zip::crc32(0, out.data(), out.size()) != e.crc || !checkOk) result.status = Decoded::CrcMismatch;
        if (keepData) result.data = std::move(out);
        return result;
    }
    // Damaged data (or the wrong password): recover what zlib can inflate, for "process anyway".
    zip::File again;
    std::string partial;
    if (again.open(package, "rb")) {
        decodeStream(again, job, key, [&](const std::uint8_t* d, std::size_t n) {
            if (keepData) partial.append(reinterpret_cast<const char*>(d), n);
            return true;
        }, nullptr);
    }
    result.status = checkOk ? Decoded::BadData : Decoded::CrcMismatch;
    if (keepData) result.data = std::move(partial);
    return result;
}

// ------------------------------------------------------------------------------------------ adding

struct AddItem {
    fs::path source;
    std::string name;
    std::uint64_t size = 0;
    std::uint16_t dosDate = 0, dosTime = 0;
    bool store = false;
    bool streamed = false;
};

struct AddResult {
    int error = ZipOk;
    std::string errorText;
    zip::CentralRecord rec;
    std::string data;  // encryption header and payload, ready to write
};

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

AddResult compressInMemory(const AddItem& item, int level, bool encrypt, const std::string& key,
                           const std::atomic<bool>& cancel) {
    AddResult r;
    if (cancel.load()) {
        r.error = ZipCancelled;
        return r;
    }
    zip::File in;
    if (!in.open(pathText(item.source), "rb")) {
        r.error = ZipSourceMissing;
        r.errorText = "Cannot open the file " + pathText(item.source) + ": " + std::strerror(errno);
        return r;
    }
    std::string src(item.size, '\0');
    const std::size_t got = in.readSome(src.data(), src.size());
    char probe;
    if (got != src.size() || in.readSome(&probe, 1) != 0) {
        r.error = ZipReadError;
        r.errorText = "The file " + pathText(item.source) + " changed or could not be read while it was added";
        return r;
    }
    r.rec = newRecord(item, encrypt);
    auto& e = r.rec.entry;
    e.uncompressedSize = src.size();
    e.crc = zip::crc32(0, src.data(), src.size());
    std::string payload;
    bool deflated = false;
    if (!item.store && !src.empty()) {
        libdeflate_compressor* c = compressorFor(level);
        payload.resize(libdeflate_deflate_compress_bound(c, src.size()));
        const std::size_t n = libdeflate_deflate_compress(c, src.data(), src.size(), payload.data(), payload.size());
        // Data that does not shrink is stored as it is.
        if (n > 0 && n < src.size()) {
            payload.resize(n);
            deflated = true;
        }
    }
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

// ============================================================================================ state

struct PackageArchive::State {
    zip::Directory dir;
    std::vector<std::size_t> fileRecord;  // entries_[i] is dir.records[fileRecord[i]]
};

class PackageArchive::BusyGuard {
public:
    BusyGuard(PackageArchive& zm, BusyState state) : zm_(zm) {
        zm_.busy_ = state;
        zm_.cancel_.store(false);
    }
    ~BusyGuard() { zm_.busy_ = Idle; }

private:
    PackageArchive& zm_;
};

PackageArchive::PackageArchive() : state_(std::make_unique<State>()) {}
PackageArchive::~PackageArchive() = default;

void PackageArchive::message(int code, const std::string& text) {
    if (OnMessage) OnMessage(code, text);
}

void PackageArchive::progress(ProgressKind kind, const std::string& name, std::int64_t number) {
    if (OnProgress) OnProgress(kind, name, number);
}

int PackageArchive::finish(int code) {
    errorCode_ = code;
    return code;
}

void PackageArchive::fillListing() {
    entries_.clear();
    state_->fileRecord.clear();
    folderEntries_ = 0;
    for (std::size_t i = 0; i < state_->dir.records.size(); ++i) {
        const auto& rec = state_->dir.records[i];
        if (rec.isFolder()) {
            ++folderEntries_;
            continue;
        }
        entries_.push_back(rec.entry);
        state_->fileRecord.push_back(i);
    }
}

int PackageArchive::loadDirectory(bool report) {
    state_->dir = zip::Directory{};
    valid_ = true;
    exists_ = false;
    int code = ZipOk;
    if (!zipFileName_.empty()) {
        std::error_code ec;
        exists_ = fs::exists(toPath(zipFileName_), ec);
        if (exists_) {
            zip::File f;
            std::string why;
            if (!f.open(zipFileName_, "rb")) {
                valid_ = false;
                code = ZipReadError;
                if (report) message(code, "Cannot open the package " + zipFileName_ + ": " + std::strerror(errno));
            } else if (zip::readDirectory(f, state_->dir, why) != zip::ReadStatus::Ok) {
                valid_ = false;
                state_->dir = zip::Directory{};
                code = ZipNotArchive;
                if (report) message(code, "The file " + zipFileName_ + " is not a readable ZIP archive: " + why + ".");
            }
        }
    }
    fillListing();
    return code;
}

int PackageArchive::setZipFileName(const std::string& fileName) {
    if (busy()) return finish(ZipBusy);
    if (fileName != zipFileName_) pendingComment_.clear();
    zipFileName_ = fileName;
    const int code = loadDirectory(true);
    if (OnDirUpdate) OnDirUpdate();
    return finish(code);
}

int PackageArchive::refresh() {
    if (busy()) return finish(ZipBusy);
    const int code = loadDirectory(true);
    if (OnDirUpdate) OnDirUpdate();
    return finish(code);
}

std::string PackageArchive::comment() const { return exists_ ? state_->dir.comment : pendingComment_; }

int PackageArchive::setComment(const std::string& text) {
    if (busy()) return finish(ZipBusy);
    if (zipFileName_.empty()) return finish(ZipNoPackage);
    if (text.size() > 0xFFFF) {
        message(ZipBadName, "The archive comment is too long.");
        return finish(ZipBadName);
    }
    loadDirectory(false);
    if (!exists_) {
        pendingComment_ = text;
        return finish(ZipOk);
    }
    if (!valid_) {
        message(ZipNotArchive, "The file " + zipFileName_ + " is not a readable ZIP archive; its comment was not written.");
        return finish(ZipNotArchive);
    }
    BusyGuard guard(*this, Changing);
    // Only the end record changes: its fixed part and the comment, written in one piece, then the file is cut
    // behind it. Entries and the central directory are not touched.
    zip::File f;
    if (!f.open(zipFileName_, "r+b")) {
        message(ZipWriteError, "Cannot write the package " + zipFileName_ + ": " + std::strerror(errno));
        return finish(ZipWriteError);
    }
    const std::uint64_t at = state_->dir.endOffset;
    std::uint8_t fixed[22];
    if (!f.seek(at) || !f.readExact(fixed, sizeof fixed)) {
        message(ZipReadError, "Cannot read the package " + zipFileName_ + ".");
        return finish(ZipReadError);
    }
    std::string record(reinterpret_cast<const char*>(fixed), 20);
    zip::put16(record, static_cast<std::uint16_t>(text.size()));
    record += text;
    if (!f.seek(at) || !f.write(record) || !f.truncate(at + record.size()) || !f.flushToDisk() || !f.close()) {
        message(ZipWriteError, "Cannot write the comment of the package " + zipFileName_ + ": " + std::strerror(errno));
        loadDirectory(false);
        return finish(ZipWriteError);
    }
    state_->dir.comment = text;
    return finish(ZipOk);
}

// ========================================================================================= rewriting

namespace {

// Copying the entries that stay is reported in steps of at least a thousandth of the whole (and at its
// end), so packages of very many small entries do not flood the interface with reports.
struct CopyReport {
    std::uint64_t total;
    std::uint64_t last = 0;
    bool due(std::uint64_t done) {
        if (done < total && done - last < std::max<std::uint64_t>(total / 1000, 1)) return false;
        last = done;
        return true;
    }
};

// Writes a new archive into a temporary file beside the package: entries copied raw from the old one,
// new entries, then the central directory and the end record.
class Rewriter {
public:
    Rewriter(const std::string& package, const zip::Directory& old) : package_(package), old_(old) {}

    bool begin(std::string& why) {
        if (!temp_.create(toPath(package_), why)) return false;
        if (!old_.records.empty() && !in_.open(package_, "rb")) {
            why = std::strerror(errno);
            return false;
        }
        return true;
    }

    zip::File& out() { return temp_.file; }

    // Copies an entry of the old archive unchanged but for its name (and time, when given).
    bool copy(const zip::CentralRecord& oldRec, const std::string& name, std::uint16_t date, std::uint16_t time,
              std::string& why) {
        zip::LocalInfo info;
        if (!zip::readLocalHeader(in_, old_, oldRec, info)) {
            why = "the entry " + oldRec.entry.name + " is damaged";
            return false;
        }
        zip::CentralRecord rec = oldRec;
        rec.entry.name = name;
        const bool descriptor = (info.flags & zip::kFlagDescriptor) != 0;
        // A new time would change the check byte of an entry encrypted with a data descriptor: keep it there.
        const bool retime = (date || time) && !(descriptor && rec.entry.encrypted);
        if (retime) {
            rec.entry.dosDate = date;
            rec.entry.dosTime = time;
        }
        const std::uint16_t utf8 = nameFlags(name);
        rec.flags = static_cast<std::uint16_t>((rec.flags & ~zip::kFlagUtf8) | utf8);
        rec.localHeaderOffset = temp_.file.tell();
        std::string header(reinterpret_cast<const char*>(info.fixed), 30);
        auto set16 = [&](std::size_t at, std::uint16_t v) {
            header[at] = static_cast<char>(v & 0xFF);
            header[at + 1] = static_cast<char>(v >> 8);
        };
        set16(6, static_cast<std::uint16_t>((info.flags & ~zip::kFlagUtf8) | utf8));
        if (retime) {
            set16(10, time);
            set16(12, date);
        }
        set16(26, static_cast<std::uint16_t>(name.size()));
        header += name;
        header += info.extra;
        if (!temp_.file.write(header) || !copyBytes(info.dataOffset, oldRec.entry.compressedSize, why)) return false;
        if (descriptor) {
            std::uint8_t sig[4];
            if (!in_.readExact(sig, 4)) {
                why = "the entry " + oldRec.entry.name + " is damaged";
                return false;
            }
            const bool wide = oldRec.entry.compressedSize >= zip::kMax32 || oldRec.entry.uncompressedSize >= zip::kMax32 ||
                              info.extra.find(std::string("\x01\x00", 2)) == 0;
            const std::size_t length = (zip::get32(sig) == zip::kDescriptorSig ? 4 : 0) + 4 + (wide ? 16 : 8);
            if (!copyBytes(info.dataOffset + oldRec.entry.compressedSize, length, why)) return false;
        }
        records_.push_back(std::move(rec));
        return true;
    }

    // Appends a new entry whose data is ready.
    bool add(zip::CentralRecord rec, const std::string& data, std::string& why) {
        rec.localHeaderOffset = temp_.file.tell();
        std::string header;
        zip::appendLocalHeader(header, rec, false);
        if (!temp_.file.write(header) || !temp_.file.write(data)) {
            why = std::strerror(errno);
            return false;
        }
        records_.push_back(std::move(rec));
        return true;
    }

    void addStreamed(zip::CentralRecord rec) { records_.push_back(std::move(rec)); }

    bool finish(const std::string& comment, std::string& why) {
        zip::File& out = temp_.file;
        const std::uint64_t cdOffset = out.tell();
        std::string block;
        for (const auto& rec : records_) {
            zip::appendCentralHeader(block, rec);
            if (block.size() > (1u << 20)) {
                if (!out.write(block)) {
                    why = std::strerror(errno);
                    return false;
                }
                block.clear();
            }
        }
        const std::uint64_t cdSize = out.tell() + block.size() - cdOffset;
        zip::appendEnd(block, records_.size(), cdOffset, cdSize, cdOffset + cdSize, comment);
        if (!out.write(block)) {
            why = std::strerror(errno);
            return false;
        }
        in_.close();
        return temp_.commit(toPath(package_), why);
    }

    const std::vector<zip::CentralRecord>& records() const { return records_; }

private:
    bool copyBytes(std::uint64_t from, std::uint64_t length, std::string& why) {
        if (in_.tell() != from && !in_.seek(from)) {
            why = "the package cannot be read";
            return false;
        }
        buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(length, 1), kChunk)));
        auto& buffer = buffer_;
        while (length > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size()));
            if (!in_.readExact(buffer.data(), n)) {
                why = "the package cannot be read";
                return false;
            }
            if (!temp_.file.write(buffer.data(), n)) {
                why = std::strerror(errno);
                return false;
            }
            length -= n;
        }
        return true;
    }

    std::vector<char> buffer_;
    std::string package_;
    const zip::Directory& old_;
    TempFile temp_;
    zip::File in_;
    std::vector<zip::CentralRecord> records_;
};

}  // namespace

// ============================================================================================== add

int PackageArchive::add() {
    if (busy()) return finish(ZipBusy);
    successCount_ = 0;
    if (zipFileName_.empty()) {
        message(ZipNoPackage, "No package is open.");
        return finish(ZipNoPackage);
    }
    BusyGuard guard(*this, Adding);
    loadDirectory(false);
    if (!valid_) {
        message(ZipNotArchive, "The file " + zipFileName_ + " is not a readable ZIP archive; nothing was added to it.");
        return finish(ZipNotArchive);
    }
    const fs::path package = toPath(zipFileName_);
    const int level = std::clamp(AddCompLevel, 0, 9);
    const std::vector<std::string> suffixes = qx::storedSuffixSet(AddStoreSuffixes, ExtAddStoreSuffixes);
    const bool encrypt = (AddOptions & AddEncrypt) != 0;
    int worst = ZipOk;
    auto fail = [&](int code, const std::string& text) {
        message(code, text);
        worst = std::max(worst, code);
    };

    // Collect the files.
    std::vector<AddItem> items;
    std::map<std::string, std::size_t> byName;  // lower-case entry name -> item
    std::error_code ec;
    auto excluded = [&](const std::string& name) {
        return std::any_of(FSpecArgsExcl.begin(), FSpecArgsExcl.end(),
                           [&](const std::string& mask) { return !mask.empty() && matchesWildcard(mask, name); });
    };
    auto take = [&](const fs::path& file) {
        std::error_code e;
        if (exists_ && fs::equivalent(file, package, e)) return;  // never add the package to itself
        const std::string name = file.filename().string();
        if (excluded(name)) return;
        if (!isStorableEntryName(name)) {
            fail(ZipBadName, "The file " + pathText(file) + " was not added: its name cannot be an entry name.");
            return;
        }
        const std::string key = qx::asciiLower(name);
        if (byName.count(key)) {
            message(ZipOk, "The file " + pathText(file) + " was not added: an entry named " + name + " is added from " +
                               pathText(items[byName[key]].source) + ".");
            return;
        }
        AddItem item;
        item.source = file;
        item.name = name;
        item.size = fs::file_size(file, e);
        const std::time_t t = fileTime(file, e);
        if (e) {
            fail(ZipSourceMissing, "Cannot read the file " + pathText(file) + ": " + e.message());
            return;
        }
        zip::toDosTime(t, item.dosDate, item.dosTime);
        item.store = level == 0 || qx::hasStoredSuffix(name, suffixes);
        item.streamed = item.size > kInMemoryLimit;
        byName[key] = items.size();
        items.push_back(std::move(item));
    };
    const fs::path root = RootDir.empty() ? fs::path() : toPath(RootDir);
    for (const std::string& spec : FSpecArgs) {
        if (spec.empty()) continue;
        fs::path path = toPath(spec);
        if (path.is_relative() && !root.empty()) path = root / path;
        std::string mask;
        fs::path folder;
        if (fs::is_directory(path, ec)) {
            folder = path;
            mask = "*";
        } else if (hasWildcard(path.filename().string())) {
            folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
            mask = path.filename().string();
        } else {
            if (fs::is_regular_file(path, ec)) take(path);
            else fail(ZipSourceMissing, "The file " + pathText(path) + " was not found.");
            continue;
        }
        if (!fs::is_directory(folder, ec)) {
            fail(ZipSourceMissing, "The folder " + pathText(folder) + " was not found.");
            continue;
        }
        std::vector<fs::path> found;
        if (AddOptions & AddRecurseDirs) {
            for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                if (it->is_regular_file(ec) && matchesWildcard(mask, it->path().filename().string())) found.push_back(it->path());
            }
        } else {
            for (auto it = fs::directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
                 !ec && it != fs::directory_iterator(); it.increment(ec)) {
                if (it->is_regular_file(ec) && matchesWildcard(mask, it->path().filename().string())) found.push_back(it->path());
            }
        }
        if (ec) fail(ZipReadError, "Cannot read the folder " + pathText(folder) + ": " + ec.message());
        std::sort(found.begin(), found.end());
        for (const auto& f : found) take(f);
    }
    if (items.empty()) {
        if (worst == ZipOk) fail(ZipNothingToDo, "No files to add were found.");
        progress(ProgressKind::EndOfBatch, "", 0);
        return finish(worst);
    }

    // Freshen and update keep only files newer than their entries; freshen also drops new names.
    std::map<std::string, std::size_t> existing;  // lower-case name -> record
    for (std::size_t i = 0; i < state_->dir.records.size(); ++i) existing[qx::asciiLower(state_->dir.records[i].entry.name)] = i;
    if (AddOptions & (AddFreshen | AddUpdate)) {
        std::vector<AddItem> kept;
        for (auto& item : items) {
            auto it = existing.find(qx::asciiLower(item.name));
            if (it == existing.end()) {
                if (AddOptions & AddUpdate && !(AddOptions & AddFreshen)) kept.push_back(std::move(item));
                continue;
            }
            const auto& e = state_->dir.records[it->second].entry;
            if (zip::dosStamp(item.dosDate, item.dosTime) > zip::dosStamp(e.dosDate, e.dosTime)) kept.push_back(std::move(item));
        }
        items = std::move(kept);
        if (items.empty()) {
            progress(ProgressKind::EndOfBatch, "", 0);
            return finish(worst);
        }
    }
    std::vector<bool> replaced(state_->dir.records.size(), false);
    for (const auto& item : items) {
        auto it = existing.find(qx::asciiLower(item.name));
        if (it != existing.end()) replaced[it->second] = true;
    }

    std::string why;
    Rewriter writer(zipFileName_, state_->dir);
    if (!writer.begin(why)) {
        fail(ZipWriteError, "Cannot write the package " + zipFileName_ + ": " + why);
        progress(ProgressKind::EndOfBatch, "", 0);
        return finish(worst);
    }
    auto abort = [&](int code, const std::string& text) {
        // A cancel is the user's own doing: a note, not an error box; the result still says so.
        message(code == ZipCancelled ? ZipOk : code, text);
        worst = std::max(worst, code);
        progress(ProgressKind::EndOfBatch, "", 0);
        return finish(worst);
    };

    // Entries that stay are copied first.
    std::uint64_t copyTotal = 0, copied = 0;
    for (std::size_t i = 0; i < replaced.size(); ++i) {
        if (!replaced[i]) copyTotal += state_->dir.records[i].entry.compressedSize;
    }
    if (copyTotal > 0) progress(ProgressKind::TotalSize, zipFileName_, static_cast<std::int64_t>(copyTotal));
    CopyReport copyReport{copyTotal};
    for (std::size_t i = 0; i < replaced.size(); ++i) {
        if (replaced[i]) continue;
        const auto& rec = state_->dir.records[i];
        if (!writer.copy(rec, rec.entry.name, 0, 0, why)) return abort(ZipReadError, "Cannot copy from the package " + zipFileName_ + ": " + why);
        copied += rec.entry.compressedSize;
        if (copyReport.due(copied)) progress(ProgressKind::Update, zipFileName_, static_cast<std::int64_t>(copied));
        if (cancel_.load()) return abort(ZipCancelled, "The add was cancelled; the package is unchanged.");
    }

    std::uint64_t total = 0;
    for (const auto& item : items) total += item.size;
    progress(ProgressKind::TotalFiles, "", static_cast<std::int64_t>(items.size()));
    progress(ProgressKind::TotalSize, "", static_cast<std::int64_t>(total));

    const std::string key = Password;
    const unsigned threads = Threads ? Threads : std::max(1u, std::thread::hardware_concurrency());
    OrderedPipeline<AddResult> pipeline(items.size(), threads, 2 * threads + 2, [&](std::size_t i) {
        if (items[i].streamed) return AddResult{};
        return compressInMemory(items[i], level, encrypt, key, cancel_);
    });
    auto idle = [&] { progress(ProgressKind::Update, "", 0); };
    std::vector<bool> added(items.size(), false);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const AddItem& item = items[i];
        progress(ProgressKind::NewFile, pathText(item.source), static_cast<std::int64_t>(item.size));
        if (cancel_.load()) {
            pipeline.stop();
            return abort(ZipCancelled, "The add was cancelled; the package is unchanged.");
        }
        if (!item.streamed) {
            AddResult r = pipeline.take(i, idle);
            if (r.error == ZipCancelled || cancel_.load()) {
                pipeline.stop();
                return abort(ZipCancelled, "The add was cancelled; the package is unchanged.");
            }
            if (r.error != ZipOk) {
                fail(r.error, r.errorText);
                progress(ProgressKind::Update, "", static_cast<std::int64_t>(item.size));
                continue;
            }
            if (!writer.add(std::move(r.rec), r.data, why)) {
                pipeline.stop();
                return abort(ZipWriteError, "Cannot write the package " + zipFileName_ + ": " + why);
            }
            progress(ProgressKind::Update, "", static_cast<std::int64_t>(item.size));
            added[i] = true;
            continue;
        }
        // A large file: CRC first (the encryption header needs it), then compress and write in chunks.
        zip::File& out = writer.out();
        const std::uint64_t start = out.tell();
        zip::File in;
        std::uint32_t crc = 0;
        std::uint64_t size = 0;
        std::vector<std::uint8_t> buf(kChunk);
        bool readable = in.open(pathText(item.source), "rb");
        for (std::size_t n; readable && (n = in.readSome(buf.data(), buf.size())) > 0;) {
            crc = zip::crc32(crc, buf.data(), n);
            size += n;
            progress(ProgressKind::Update, "", 0);
            if (cancel_.load()) {
                pipeline.stop();
                return abort(ZipCancelled, "The add was cancelled; the package is unchanged.");
            }
        }
        if (!readable || !in.seek(0)) {
            fail(ZipSourceMissing, "Cannot open the file " + pathText(item.source) + ".");
            progress(ProgressKind::Update, "", static_cast<std::int64_t>(item.size));
            continue;
        }
        zip::CentralRecord rec = newRecord(item, encrypt);
        rec.entry.crc = crc;
        rec.entry.uncompressedSize = size;
        rec.entry.method = item.store ? 0 : 8;
        const bool wide = size >= 0xFFFF0000ull;
        std::string header;
        zip::appendLocalHeader(header, rec, wide);
        bool ok = out.write(header);
        std::unique_ptr<zip::ZipCrypto> cipher;
        std::uint64_t written = 0;
        if (ok && encrypt) {
            cipher = std::make_unique<zip::ZipCrypto>(qx::cipherKey(key));
            std::uint8_t ch[zip::kCryptHeaderSize];
            zip::makeCryptHeader(*cipher, zip::cryptCheckByte(rec.flags, crc, rec.entry.dosTime), ch);
            ok = out.write(ch, sizeof ch);
            written += sizeof ch;
        }
        z_stream z{};
        if (!item.store) deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
        std::vector<std::uint8_t> zout(kChunk + 1024);
        std::uint32_t crc2 = 0;
        std::uint64_t size2 = 0;
        auto emit = [&](std::uint8_t* data, std::size_t n) {
            if (cipher) cipher->encrypt(data, n);
            written += n;
            return out.write(data, n);
        };
        bool cancelled = false;
        for (bool last = false; ok && !last;) {
            const std::size_t n = in.readSome(buf.data(), buf.size());
            last = n < buf.size();
            crc2 = zip::crc32(crc2, buf.data(), n);
            size2 += n;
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
            progress(ProgressKind::Update, "", static_cast<std::int64_t>(n));
            if (cancel_.load()) {
                cancelled = true;
                break;
            }
        }
        if (!item.store) deflateEnd(&z);
        if (cancelled) {
            pipeline.stop();
            return abort(ZipCancelled, "The add was cancelled; the package is unchanged.");
        }
        if (!ok) {
            pipeline.stop();
            return abort(ZipWriteError, "Cannot write the package " + zipFileName_ + ": " + std::strerror(errno));
        }
        if (crc2 != crc || size2 != size) {
            // The file changed between the two passes: drop what was written of it.
            out.truncate(start);
            out.seek(start);
            fail(ZipReadError, "The file " + pathText(item.source) + " changed while it was added; it was skipped.");
            continue;
        }
        rec.entry.compressedSize = written;
        rec.localHeaderOffset = start;
        std::string fixed;
        if (wide) {
            zip::put64(fixed, size);
            zip::put64(fixed, written);
            ok = out.seek(start + 30 + rec.entry.name.size() + 4) && out.write(fixed);
        } else {
            zip::put32(fixed, static_cast<std::uint32_t>(written));
            zip::put32(fixed, static_cast<std::uint32_t>(size));
            ok = out.seek(start + 18) && out.write(fixed);
        }
        if (!ok || !out.seekEnd()) {
            pipeline.stop();
            return abort(ZipWriteError, "Cannot write the package " + zipFileName_ + ".");
        }
        writer.addStreamed(std::move(rec));
        added[i] = true;
    }
    pipeline.stop();
    if (cancel_.load()) return abort(ZipCancelled, "The add was cancelled; the package is unchanged.");
    const std::string newComment = exists_ ? state_->dir.comment : pendingComment_;
    if (!writer.finish(newComment, why)) return abort(ZipWriteError, "Cannot write the package " + zipFileName_ + ": " + why);
    pendingComment_.clear();
    successCount_ = static_cast<int>(std::count(added.begin(), added.end(), true));

    if (AddOptions & AddZipTime) {
        std::uint32_t newest = 0;
        std::uint16_t date = 0, time = 0;
        for (const auto& rec : writer.records()) {
            const std::uint32_t s = zip::dosStamp(rec.entry.dosDate, rec.entry.dosTime);
            if (s >= newest) {
                newest = s;
                date = rec.entry.dosDate;
                time = rec.entry.dosTime;
            }
        }
        if (!writer.records().empty()) setFileTime(package, date, time);
    }
    if (AddOptions & AddMove) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!added[i]) continue;
            std::error_code e;
            if (!fs::remove(items[i].source, e) || e)
                fail(ZipWriteError, "The file " + pathText(items[i].source) + " was added but could not be deleted: " + e.message());
        }
    }
    progress(ProgressKind::EndOfBatch, "", 0);
    loadDirectory(true);
    if (OnDirUpdate) OnDirUpdate();
    return finish(worst);
}

// =========================================================================================== delete

int PackageArchive::deleteEntries() {
    if (busy()) return finish(ZipBusy);
    successCount_ = 0;
    if (zipFileName_.empty()) return finish(ZipNoPackage);
    BusyGuard guard(*this, Changing);
    loadDirectory(false);
    if (!exists_) {
        message(ZipNoPackage, "The package " + zipFileName_ + " does not exist.");
        return finish(ZipNoPackage);
    }
    if (!valid_) {
        message(ZipNotArchive, "The file " + zipFileName_ + " is not a readable ZIP archive; nothing was deleted.");
        return finish(ZipNotArchive);
    }
    const auto& records = state_->dir.records;
    std::vector<bool> drop(records.size(), false);
    for (const std::string& spec : FSpecArgs) {
        if (spec.empty()) continue;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (matchesWildcard(spec, records[i].entry.name) || qx::equalsIgnoreCase(spec, records[i].entry.name)) drop[i] = true;
        }
    }
    const int dropped = static_cast<int>(std::count(drop.begin(), drop.end(), true));
    if (dropped == 0) {
        message(ZipNothingToDo, "No entries to delete were found.");
        return finish(ZipNothingToDo);
    }
    std::string why;
    Rewriter writer(zipFileName_, state_->dir);
    int code = ZipOk;
    if (!writer.begin(why)) {
        code = ZipWriteError;
    } else {
        std::uint64_t total = 0, done = 0;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (!drop[i]) total += records[i].entry.compressedSize;
        }
        progress(ProgressKind::TotalSize, zipFileName_, static_cast<std::int64_t>(total));
        CopyReport copyReport{total};
        for (std::size_t i = 0; i < records.size() && code == ZipOk; ++i) {
            if (drop[i]) continue;
            if (!writer.copy(records[i], records[i].entry.name, 0, 0, why)) code = ZipReadError;
            done += records[i].entry.compressedSize;
            if (copyReport.due(done)) progress(ProgressKind::Update, zipFileName_, static_cast<std::int64_t>(done));
            if (cancel_.load()) code = ZipCancelled;
        }
        if (code == ZipOk && cancel_.load()) code = ZipCancelled;
        if (code == ZipOk && !writer.finish(state_->dir.comment, why)) code = ZipWriteError;
    }
    progress(ProgressKind::EndOfBatch, "", 0);
    if (code == ZipCancelled) message(ZipOk, "The delete was cancelled; the package is unchanged.");
    else if (code != ZipOk) message(code, "Cannot delete from the package " + zipFileName_ + ": " + why);
    else successCount_ = dropped;
    loadDirectory(true);
    if (OnDirUpdate) OnDirUpdate();
    return finish(code);
}

// =========================================================================================== rename

int PackageArchive::rename(const std::vector<RenamePair>& pairs) {
    if (busy()) return finish(ZipBusy);
    successCount_ = 0;
    if (zipFileName_.empty()) return finish(ZipNoPackage);
    BusyGuard guard(*this, Changing);
    loadDirectory(false);
    if (!exists_ || !valid_) {
        message(exists_ ? ZipNotArchive : ZipNoPackage, "The package " + zipFileName_ + " cannot be read; nothing was renamed.");
        return finish(exists_ ? ZipNotArchive : ZipNoPackage);
    }
    const auto& records = state_->dir.records;
    std::vector<std::string> names;
    for (const auto& rec : records) names.push_back(rec.entry.name);
    std::vector<std::pair<std::uint16_t, std::uint16_t>> times(records.size(), {0, 0});
    int worst = ZipOk;
    int renamed = 0;
    for (const RenamePair& pair : pairs) {
        auto it = std::find_if(names.begin(), names.end(), [&](const std::string& n) { return qx::equalsIgnoreCase(n, pair.oldName); });
        if (it == names.end()) {
            message(ZipNothingToDo, "The entry " + pair.oldName + " was not found.");
            worst = std::max<int>(worst, ZipNothingToDo);
            continue;
        }
        const auto newName = validNewEntryName(pair.newName);
        if (!newName) {
            message(ZipBadName, "The name \"" + pair.newName + "\" cannot be an entry name.");
            worst = std::max<int>(worst, ZipBadName);
            continue;
        }
        const auto index = static_cast<std::size_t>(it - names.begin());
        const bool taken = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
            return &n != &names[index] && qx::equalsIgnoreCase(n, *newName);
        });
        if (taken) {
            message(ZipBadName, "An entry named " + *newName + " already exists.");
            worst = std::max<int>(worst, ZipBadName);
            continue;
        }
        names[index] = *newName;
        times[index] = {pair.dosDate, pair.dosTime};
        ++renamed;
    }
    if (renamed == 0) return finish(worst == ZipOk ? ZipNothingToDo : worst);
    std::string why;
    Rewriter writer(zipFileName_, state_->dir);
    int code = ZipOk;
    if (!writer.begin(why)) code = ZipWriteError;
    for (std::size_t i = 0; i < records.size() && code == ZipOk; ++i) {
        if (!writer.copy(records[i], names[i], times[i].first, times[i].second, why)) code = ZipReadError;
        if (cancel_.load()) code = ZipCancelled;
    }
    if (code == ZipOk && cancel_.load()) code = ZipCancelled;
    if (code == ZipOk && !writer.finish(state_->dir.comment, why)) code = ZipWriteError;
    progress(ProgressKind::EndOfBatch, "", 0);
    if (code == ZipCancelled) message(ZipOk, "The rename was cancelled; the package is unchanged.");
    else if (code != ZipOk) message(code, "Cannot rename in the package " + zipFileName_ + ": " + why);
    else successCount_ = renamed;
    loadDirectory(true);
    if (OnDirUpdate) OnDirUpdate();
    return finish(code != ZipOk ? code : worst);
}

// ================================================================================== extract and test

int PackageArchive::extract() { return runExtract(ExtrOptions); }
int PackageArchive::test() { return runExtract(ExtrOptions | ExtrTest); }

int PackageArchive::runExtract(unsigned options) {
    if (busy()) return finish(ZipBusy);
    successCount_ = 0;
    if (zipFileName_.empty()) return finish(ZipNoPackage);
    BusyGuard guard(*this, Extracting);
    loadDirectory(false);
    if (!exists_) {
        message(ZipNoPackage, "The package " + zipFileName_ + " does not exist.");
        return finish(ZipNoPackage);
    }
    if (!valid_) {
        message(ZipNotArchive, "The file " + zipFileName_ + " is not a readable ZIP archive.");
        return finish(ZipNotArchive);
    }
    const bool testing = (options & ExtrTest) != 0;
    const auto& records = state_->dir.records;
    int worst = ZipOk;
    auto fail = [&](int code, const std::string& text) {
        message(code, text);
        worst = std::max(worst, code);
    };

    // Destination.
    fs::path dest;
    fs::path canonicalDest;
    std::error_code ec;
    if (!testing) {
        dest = ExtrBaseDir.empty() ? fs::current_path(ec) : toPath(ExtrBaseDir);
        if (!fs::is_directory(dest, ec)) {
            if (options & (ExtrForceDirs | ExtrDirNames)) fs::create_directories(dest, ec);
            if (!fs::is_directory(dest, ec)) {
                fail(ZipWriteError, "The folder " + pathText(dest) + " does not exist and cannot be created.");
                return finish(worst);
            }
        }
        canonicalDest = fs::canonical(dest, ec);
    }

    // Select the entries.
    struct Planned {
        std::size_t record;
        fs::path target;
    };
    std::vector<Planned> plan;
    int folders = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& e = records[i].entry;
        bool wanted = FSpecArgs.empty();
        for (const std::string& spec : FSpecArgs) {
            if (!spec.empty() && (matchesWildcard(spec, e.name) || qx::equalsIgnoreCase(spec, e.name))) wanted = true;
        }
        if (!wanted) continue;
        if (records[i].isFolder()) {
            ++folders;
            if (!testing && (options & ExtrDirNames)) {
                std::string name = e.name;
                while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.pop_back();
                bool reduced = false;
                if (auto rel = safeExtractPath(name, true, &reduced); rel && !reduced) fs::create_directories(dest / *rel, ec);
            }
            continue;
        }
        if (testing) {
            plan.push_back({i, {}});
            continue;
        }
        bool reduced = false;
        const auto rel = safeExtractPath(e.name, (options & ExtrDirNames) != 0, &reduced);
        if (!rel) {
            fail(ZipBadName, "The entry " + e.name + " has no usable file name; it was not extracted.");
            continue;
        }
        if (reduced) message(ZipOk, "The entry " + e.name + " points outside the destination; it is extracted as " + *rel + ".");
        fs::path target = dest / *rel;
        // An existing link inside the destination must not lead the file elsewhere.
        const fs::path inside = fs::weakly_canonical(target.parent_path(), ec).lexically_relative(canonicalDest);
        if (inside.empty() || *inside.begin() == "..") {
            fail(ZipBadName, "The entry " + e.name + " would be written outside the destination; it was not extracted.");
            continue;
        }
        // Overwrite, freshen and update rules.
        const bool exists = fs::exists(fs::symlink_status(target, ec));
        const std::uint32_t entryStamp = zip::dosStamp(e.dosDate, e.dosTime);
        bool older = false;
        if (exists) {
            std::uint16_t d = 0, t = 0;
            zip::toDosTime(fileTime(target, ec), d, t);
            older = zip::dosStamp(d, t) < entryStamp;
        }
        if (options & ExtrFreshen) {
            if (!exists || !older) continue;
        } else if (options & ExtrUpdate) {
            if (exists && !older) continue;
        } else if (exists && !(options & ExtrOverWrite)) {
            if (Unattended || !OnZipDialog) continue;
            const int answer = OnZipDialog("Confirm", "Overwrite the file " + pathText(target) + "?", ZipButtonYes | ZipButtonNo);
            if (answer != ZipResultYes) continue;
        }
        if (fs::is_directory(target, ec)) {
            fail(ZipWriteError, "Cannot extract " + e.name + ": a folder of that name exists.");
            continue;
        }
        plan.push_back({i, target});
    }
    if (testing) successCount_ = folders;  // folder entries have nothing to verify

    std::uint64_t total = 0;
    for (const auto& p : plan) total += records[p.record].entry.uncompressedSize;
    progress(ProgressKind::TotalFiles, "", static_cast<std::int64_t>(plan.size()));
    progress(ProgressKind::TotalSize, "", static_cast<std::int64_t>(total));

    // Local headers are read up front, in order, so workers know where each entry's data starts.
    std::vector<DecodeJob> jobs(plan.size());
    std::vector<bool> headerOk(plan.size(), true);
    {
        zip::File in;
        const bool open = in.open(zipFileName_, "rb");
        for (std::size_t k = 0; k < plan.size(); ++k) {
            zip::LocalInfo info;
            jobs[k].rec = records[plan[k].record];
            headerOk[k] = open && zip::readLocalHeader(in, state_->dir, jobs[k].rec, info);
            jobs[k].dataOffset = info.dataOffset;
        }
    }
    const std::string key = Password;
    const std::string package = zipFileName_;
    const unsigned threads = Threads ? Threads : std::max(1u, std::thread::hardware_concurrency());
    auto isLarge = [&](std::size_t k) {
        return jobs[k].rec.entry.uncompressedSize > kInMemoryLimit || jobs[k].rec.entry.compressedSize > kInMemoryLimit;
    };
    OrderedPipeline<DecodeResult> pipeline(plan.size(), threads, 2 * threads + 2, [&](std::size_t k) {
        if (!headerOk[k] || isLarge(k) || cancel_.load()) return DecodeResult{};
        return decodeInMemory(package, jobs[k], key, !testing);
    });
    auto idle = [&] { progress(ProgressKind::Update, "", 0); };
    bool cancelled = false;
    for (std::size_t k = 0; k < plan.size(); ++k) {
        const auto& e = jobs[k].rec.entry;
        const fs::path& target = plan[k].target;
        progress(ProgressKind::NewFile, e.name, static_cast<std::int64_t>(e.uncompressedSize));
        if (cancel_.load()) {
            cancelled = true;
            break;
        }
        if (!headerOk[k]) {
            pipeline.take(k, idle);
            fail(ZipBadData, "The entry " + e.name + " is damaged.");
            continue;
        }
        Decoded status;
        std::string data;
        TempFile temp;
        std::string why;
        if (!testing) fs::create_directories(target.parent_path(), ec);
        if (!testing && !temp.create(target, why)) {
            if (!isLarge(k)) pipeline.take(k, idle);
            fail(ZipWriteError, "Cannot write " + pathText(target) + ": " + why);
            continue;
        }
        if (!isLarge(k)) {
            DecodeResult r = pipeline.take(k, idle);
            status = r.status;
            if (!testing && !temp.file.write(r.data)) status = Decoded::WriteError;
            progress(ProgressKind::Update, "", static_cast<std::int64_t>(e.uncompressedSize));
        } else {
            pipeline.take(k, idle);
            zip::File in;
            if (!in.open(package, "rb")) {
                status = Decoded::ReadError;
            } else {
                status = decodeStream(in, jobs[k], key,
                                      [&](const std::uint8_t* d, std::size_t n) { return testing || temp.file.write(d, n); },
                                      [&](std::size_t n) {
                                          progress(ProgressKind::Update, "", static_cast<std::int64_t>(n));
                                          return !cancel_.load();
                                      });
            }
        }
        if (status == Decoded::Cancelled) {
            cancelled = true;
            break;
        }
        bool keep = status == Decoded::Ok;
        switch (status) {
            case Decoded::Ok:
            case Decoded::Cancelled:
                break;
            case Decoded::CrcMismatch:
            case Decoded::BadData:
                if (testing) {
                    message(ZipOk, "The entry " + e.name + " failed its check (wrong password or damaged data).");
                    worst = std::max<int>(worst, ZipBadData);
                } else if (OnCRC32Error && OnCRC32Error(e.name)) {
                    keep = true;
                } else {
                    worst = std::max<int>(worst, ZipBadData);
                }
                break;
            case Decoded::Unsupported:
                fail(ZipUnsupported, "The entry " + e.name + " uses a compression method that cannot be read.");
                break;
            case Decoded::ReadError:
                fail(ZipReadError, "Cannot read the entry " + e.name + " from the package.");
                break;
            case Decoded::WriteError:
                fail(ZipWriteError, "Cannot write " + pathText(target) + ": " + std::strerror(errno));
                break;
        }
        if (!keep) continue;
        if (!testing) {
            if (!temp.commit(target, why)) {
                fail(ZipWriteError, "Cannot write " + pathText(target) + ": " + why);
                continue;
            }
            setFileTime(target, e.dosDate, e.dosTime);
        }
        ++successCount_;
    }
    pipeline.stop();
    progress(ProgressKind::EndOfBatch, "", 0);
    if (cancelled) {
        message(ZipOk, testing ? "The test was cancelled." : "The extract was cancelled.");
        worst = std::max<int>(worst, ZipCancelled);
    }
    return finish(worst);
}

}  // namespace zord
