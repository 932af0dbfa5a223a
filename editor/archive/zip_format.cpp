#include "editor/archive/zip_format.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#ifdef _WIN32
#include <io.h>
#define ZORD_FSEEK _fseeki64
#define ZORD_FTELL _ftelli64
#else
#include <unistd.h>
#define ZORD_FSEEK fseeko
#define ZORD_FTELL ftello
#endif

namespace zord::zip {

// ---------------------------------------------------------------------------------------------- File

File::~File() {
    if (f_) std::fclose(f_);
}

File::File(File&& other) noexcept : f_(other.f_), pos_(other.pos_), readOnly_(other.readOnly_) { other.f_ = nullptr; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (f_) std::fclose(f_);
        f_ = other.f_;
        pos_ = other.pos_;
        readOnly_ = other.readOnly_;
        other.f_ = nullptr;
    }
    return *this;
}

bool File::open(const std::string& path, const char* mode) {
    if (f_) std::fclose(f_);
    f_ = std::fopen(path.c_str(), mode);
    if (f_) std::setvbuf(f_, nullptr, _IOFBF, 1 << 16);
    pos_ = 0;
    readOnly_ = std::string_view(mode) == "rb";
    return f_ != nullptr;
}

bool File::openDuplicate(int descriptor, const char* mode) {
    if (f_) std::fclose(f_);
    f_ = nullptr;
    pos_ = 0;
    readOnly_ = std::string_view(mode) == "rb";
#ifdef _WIN32
    const int copy = _dup(descriptor);
    if (copy < 0) return false;
    f_ = _fdopen(copy, mode);
    if (!f_) _close(copy);
#else
    const int copy = ::dup(descriptor);
    if (copy < 0) return false;
    f_ = ::fdopen(copy, mode);
    if (!f_) ::close(copy);
#endif
    if (f_) std::setvbuf(f_, nullptr, _IOFBF, 1 << 16);
    return f_ != nullptr;
}

bool File::close() {
    if (!f_) return true;
    const bool ok = std::fclose(f_) == 0;
    f_ = nullptr;
    return ok;
}

bool File::seek(std::uint64_t pos) {
    if (!f_) return false;
    if (readOnly_ && pos == pos_) return true;
    if (ZORD_FSEEK(f_, static_cast<long long>(pos), SEEK_SET) != 0) return false;
    pos_ = pos;
    return true;
}

bool File::seekEnd() {
    if (!f_ || ZORD_FSEEK(f_, 0, SEEK_END) != 0) return false;
    const auto pos = ZORD_FTELL(f_);
    pos_ = pos < 0 ? 0 : static_cast<std::uint64_t>(pos);
    return true;
}

std::uint64_t File::tell() const { return pos_; }

bool File::readExact(void* data, std::size_t size) { return readSome(data, size) == size; }

std::size_t File::readSome(void* data, std::size_t size) {
    const std::size_t n = f_ ? std::fread(data, 1, size, f_) : 0;
    pos_ += n;
    return n;
}

bool File::write(const void* data, std::size_t size) {
    if (!f_) return false;
    const std::size_t n = size == 0 ? 0 : std::fwrite(data, 1, size, f_);
    pos_ += n;
    return n == size;
}

bool File::flushToDisk() {
    if (!f_ || std::fflush(f_) != 0) return false;
#ifdef _WIN32
    return _commit(_fileno(f_)) == 0;
#else
    return fsync(fileno(f_)) == 0;
#endif
}

bool File::truncate(std::uint64_t size) {
    if (!f_ || std::fflush(f_) != 0) return false;
#ifdef _WIN32
    return _chsize_s(_fileno(f_), static_cast<long long>(size)) == 0;
#else
    return ftruncate(fileno(f_), static_cast<off_t>(size)) == 0;
#endif
}

std::uint64_t File::size() {
    const std::uint64_t here = tell();
    if (!seekEnd()) return 0;
    const std::uint64_t end = tell();
    seek(here);
    return end;
}

// --------------------------------------------------------------------------------------- byte helpers

void put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}
void put64(std::string& out, std::uint64_t v) {
    put32(out, static_cast<std::uint32_t>(v & 0xFFFFFFFFu));
    put32(out, static_cast<std::uint32_t>(v >> 32));
}
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t get32(const std::uint8_t* p) { return get16(p) | (std::uint32_t{get16(p + 2)} << 16); }
std::uint64_t get64(const std::uint8_t* p) { return get32(p) | (std::uint64_t{get32(p + 4)} << 32); }

bool CentralRecord::isFolder() const {
    return !entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\');
}

// ------------------------------------------------------------------------------------------- reading

namespace {

// Removes the ZIP64 field (0x0001) from an extra block and returns its payload, if any.
std::string takeZip64Field(std::string& extra) {
    std::string payload;
    std::string kept;
    std::size_t pos = 0;
    while (pos + 4 <= extra.size()) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(extra.data() + pos);
        const std::uint16_t id = get16(p);
        const std::uint16_t len = get16(p + 2);
        if (pos + 4 + len > extra.size()) break;
        if (id == 0x0001) payload = extra.substr(pos + 4, len);
        else kept.append(extra, pos, 4 + len);
        pos += 4 + len;
    }
    if (pos < extra.size() && pos + 4 > extra.size()) kept.append(extra, pos, std::string::npos);
    extra = kept;
    return payload;
}

}  // namespace

ReadStatus readDirectory(File& file, Directory& dir, std::string& why) {
    dir = Directory{};
    const std::uint64_t fileSize = file.size();
    if (fileSize < 22) {
        why = "the file is too short to be a ZIP archive";
        return ReadStatus::NotZip;
    }
    // The end record lies within the last 64 KiB + 22 bytes.
    const std::uint64_t tailSize = std::min<std::uint64_t>(fileSize, 65535 + 22);
    std::vector<std::uint8_t> tail(tailSize);
    if (!file.seek(fileSize - tailSize) || !file.readExact(tail.data(), tail.size())) {
        why = "the file cannot be read";
        return ReadStatus::IoError;
    }
    std::int64_t found = -1;
    for (std::int64_t i = static_cast<std::int64_t>(tailSize) - 22; i >= 0; --i) {
        const std::uint8_t* p = tail.data() + i;
        if (get32(p) != kEndSig) continue;
        const std::uint16_t commentLength = get16(p + 20);
        if (static_cast<std::uint64_t>(i) + 22 + commentLength <= tailSize) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        why = "no end of central directory record was found";
        return ReadStatus::NotZip;
    }
    const std::uint8_t* end = tail.data() + found;
    dir.endOffset = fileSize - tailSize + static_cast<std::uint64_t>(found);
    const std::uint16_t disk = get16(end + 4);
    const std::uint16_t cdDisk = get16(end + 6);
    std::uint64_t count = get16(end + 10);
    std::uint64_t cdSize = get32(end + 12);
    std::uint64_t cdOffset = get32(end + 16);
    dir.comment.assign(reinterpret_cast<const char*>(end + 22), get16(end + 20));
    if (disk != 0 || cdDisk != 0 || get16(end + 8) != count) {
        why = "spanned archives are not supported";
        return ReadStatus::Damaged;
    }
    std::uint64_t cdEnd = dir.endOffset;  // where the central directory should end
    // ZIP64: the locator sits right before the end record.
    if (dir.endOffset >= 20 && (count == 0xFFFF || cdSize == kMax32 || cdOffset == kMax32)) {
        std::uint8_t loc[20];
        if (file.seek(dir.endOffset - 20) && file.readExact(loc, 20) && get32(loc) == kEnd64LocatorSig) {
            const std::uint64_t end64Pos = get64(loc + 8);
            std::uint8_t rec[56];
            // A stub in front of the archive shifts the recorded position; the record lies right before the locator.
            const std::uint64_t expected = dir.endOffset - 20 >= 56 ? dir.endOffset - 20 - 56 : 0;
            std::uint64_t pos = end64Pos;
            bool ok = file.seek(pos) && file.readExact(rec, 56) && get32(rec) == kEnd64Sig;
            if (!ok && expected != end64Pos) {
                pos = expected;
                ok = file.seek(pos) && file.readExact(rec, 56) && get32(rec) == kEnd64Sig;
            }
            if (!ok) {
                why = "the ZIP64 end record is damaged";
                return ReadStatus::Damaged;
            }
            count = get64(rec + 32);
            cdSize = get64(rec + 40);
            cdOffset = get64(rec + 48);
            cdEnd = pos;
        }
    }
    if (cdSize > cdEnd || cdOffset > cdEnd - cdSize) {
        why = "the central directory lies outside the file";
        return ReadStatus::Damaged;
    }
    dir.prefix = cdEnd - cdSize - cdOffset;
    dir.centralOffset = cdEnd - cdSize;
    if (count > cdSize / 46 + 1 && count != 0) {
        why = "the entry count does not fit the central directory";
        return ReadStatus::Damaged;
    }
    std::vector<std::uint8_t> cd(cdSize);
    if (!file.seek(dir.centralOffset) || !file.readExact(cd.data(), cd.size())) {
        why = "the central directory cannot be read";
        return ReadStatus::Damaged;
    }
    dir.records.reserve(count);
    std::size_t pos = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (pos + 46 > cd.size() || get32(cd.data() + pos) != kCentralSig) {
            why = "the central directory is damaged";
            return ReadStatus::Damaged;
        }
        const std::uint8_t* p = cd.data() + pos;
        const std::uint16_t nameLength = get16(p + 28);
        const std::uint16_t extraLength = get16(p + 30);
        const std::uint16_t commentLength = get16(p + 32);
        if (pos + 46 + nameLength + extraLength + commentLength > cd.size()) {
            why = "the central directory is damaged";
            return ReadStatus::Damaged;
        }
        CentralRecord rec;
        rec.versionMadeBy = get16(p + 4);
        rec.versionNeeded = get16(p + 6);
        rec.flags = get16(p + 8);
        rec.entry.method = get16(p + 10);
        rec.entry.dosTime = get16(p + 12);
        rec.entry.dosDate = get16(p + 14);
        rec.entry.crc = get32(p + 16);
        rec.entry.compressedSize = get32(p + 20);
        rec.entry.uncompressedSize = get32(p + 24);
        rec.internalAttr = get16(p + 36);
        rec.externalAttr = get32(p + 38);
        rec.localHeaderOffset = get32(p + 42);
        const char* text = reinterpret_cast<const char*>(p + 46);
        rec.entry.name.assign(text, nameLength);
        rec.extra.assign(text + nameLength, extraLength);
        rec.entry.comment.assign(text + nameLength + extraLength, commentLength);
        rec.entry.encrypted = (rec.flags & kFlagEncrypted) != 0;
        const std::string z64 = takeZip64Field(rec.extra);
        std::size_t z = 0;
        auto next64 = [&](std::uint64_t& field) {
            if (field != kMax32) return;
            if (z + 8 <= z64.size()) field = get64(reinterpret_cast<const std::uint8_t*>(z64.data() + z));
            z += 8;
        };
        next64(rec.entry.uncompressedSize);
        next64(rec.entry.compressedSize);
        next64(rec.localHeaderOffset);
        if (rec.localHeaderOffset + dir.prefix + 30 > dir.centralOffset ||
            rec.entry.compressedSize > dir.centralOffset - rec.localHeaderOffset - dir.prefix) {
            why = "an entry lies outside the archive";
            return ReadStatus::Damaged;
        }
        dir.records.push_back(std::move(rec));
        pos += 46 + nameLength + extraLength + commentLength;
    }
    return ReadStatus::Ok;
}

bool readLocalHeader(File& file, const Directory& dir, const CentralRecord& rec, LocalInfo& info) {
    const std::uint64_t at = rec.localHeaderOffset + dir.prefix;
    if (!file.seek(at) || !file.readExact(info.fixed, 30) || get32(info.fixed) != kLocalSig) return false;
    const std::uint16_t nameLength = get16(info.fixed + 26);
    const std::uint16_t extraLength = get16(info.fixed + 28);
    info.flags = get16(info.fixed + 6);
    // Name and extra field in one read (the name is the central directory's).
    std::string variable(std::size_t{nameLength} + extraLength, '\0');
    if (!variable.empty() && !file.readExact(variable.data(), variable.size())) return false;
    info.extra = variable.substr(nameLength);
    info.dataOffset = at + 30 + nameLength + extraLength;
    return info.dataOffset + rec.entry.compressedSize <= dir.centralOffset;
}

// ------------------------------------------------------------------------------------------- writing

void appendLocalHeader(std::string& out, const CentralRecord& rec, bool zip64Sizes) {
    const ArchiveEntry& e = rec.entry;
    std::string extra = rec.extra;
    if (zip64Sizes) {
        std::string field;
        put16(field, 0x0001);
        put16(field, 16);
        put64(field, e.uncompressedSize);
        put64(field, e.compressedSize);
        extra.insert(0, field);
    }
    put32(out, kLocalSig);
    put16(out, zip64Sizes ? std::max<std::uint16_t>(rec.versionNeeded, 45) : rec.versionNeeded);
    put16(out, rec.flags);
    put16(out, e.method);
    put16(out, e.dosTime);
    put16(out, e.dosDate);
    put32(out, e.crc);
    put32(out, zip64Sizes ? kMax32 : static_cast<std::uint32_t>(e.compressedSize));
    put32(out, zip64Sizes ? kMax32 : static_cast<std::uint32_t>(e.uncompressedSize));
    put16(out, static_cast<std::uint16_t>(e.name.size()));
    put16(out, static_cast<std::uint16_t>(extra.size()));
    out += e.name;
    out += extra;
}

void appendCentralHeader(std::string& out, const CentralRecord& rec) {
    const ArchiveEntry& e = rec.entry;
    std::string z64;
    if (e.uncompressedSize >= kMax32) put64(z64, e.uncompressedSize);
    if (e.compressedSize >= kMax32) put64(z64, e.compressedSize);
    if (rec.localHeaderOffset >= kMax32) put64(z64, rec.localHeaderOffset);
    std::string extra;
    if (!z64.empty()) {
        put16(extra, 0x0001);
        put16(extra, static_cast<std::uint16_t>(z64.size()));
        extra += z64;
    }
    extra += rec.extra;
    put32(out, kCentralSig);
    put16(out, rec.versionMadeBy);
    put16(out, z64.empty() ? rec.versionNeeded : std::max<std::uint16_t>(rec.versionNeeded, 45));
    put16(out, rec.flags);
    put16(out, e.method);
    put16(out, e.dosTime);
    put16(out, e.dosDate);
    put32(out, e.crc);
    put32(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(e.compressedSize, kMax32)));
    put32(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(e.uncompressedSize, kMax32)));
    put16(out, static_cast<std::uint16_t>(e.name.size()));
    put16(out, static_cast<std::uint16_t>(extra.size()));
    put16(out, static_cast<std::uint16_t>(e.comment.size()));
    put16(out, 0);  // disk number start
    put16(out, rec.internalAttr);
    put32(out, rec.externalAttr);
    put32(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(rec.localHeaderOffset, kMax32)));
    out += e.name;
    out += extra;
    out += e.comment;
}

void appendEnd(std::string& out, std::uint64_t count, std::uint64_t centralOffset, std::uint64_t centralSize,
               std::uint64_t endOffset, const std::string& comment) {
    const bool zip64 = count >= 0xFFFF || centralOffset >= kMax32 || centralSize >= kMax32;
    if (zip64) {
        put32(out, kEnd64Sig);
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, count);
        put64(out, count);
        put64(out, centralSize);
        put64(out, centralOffset);
        put32(out, kEnd64LocatorSig);
        put32(out, 0);
        put64(out, endOffset);
        put32(out, 1);
    }
    put32(out, kEndSig);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint16_t>(std::min<std::uint64_t>(count, 0xFFFF)));
    put16(out, static_cast<std::uint16_t>(std::min<std::uint64_t>(count, 0xFFFF)));
    put32(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(centralSize, kMax32)));
    put32(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(centralOffset, kMax32)));
    put16(out, static_cast<std::uint16_t>(comment.size()));
    out += comment;
}

// -------------------------------------------------------------------------------------------- cipher

namespace {

const std::array<std::uint32_t, 256>& crcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

inline std::uint32_t crcByte(std::uint32_t crc, std::uint8_t b) { return crcTable()[(crc ^ b) & 0xFF] ^ (crc >> 8); }

}  // namespace

ZipCrypto::ZipCrypto(std::string_view key) {
    for (char c : key) update(static_cast<std::uint8_t>(c));
}

inline std::uint8_t ZipCrypto::streamByte() const {
    const std::uint32_t temp = (k2_ & 0xFFFF) | 2;
    return static_cast<std::uint8_t>((temp * (temp ^ 1)) >> 8);
}

inline void ZipCrypto::update(std::uint8_t plain) {
    k0_ = crcByte(k0_, plain);
    k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
    k2_ = crcByte(k2_, static_cast<std::uint8_t>(k1_ >> 24));
}

void ZipCrypto::encrypt(std::uint8_t* data, std::size_t size) {
    const auto& t = crcTable();
    std::uint32_t k0 = k0_, k1 = k1_, k2 = k2_;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint32_t temp = (k2 & 0xFFFF) | 2;
        const std::uint8_t plain = data[i];
        data[i] = static_cast<std::uint8_t>(plain ^ static_cast<std::uint8_t>((temp * (temp ^ 1)) >> 8));
        k0 = t[(k0 ^ plain) & 0xFF] ^ (k0 >> 8);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = t[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
    }
    k0_ = k0;
    k1_ = k1;
    k2_ = k2;
}

void ZipCrypto::decrypt(std::uint8_t* data, std::size_t size) {
    const auto& t = crcTable();
    std::uint32_t k0 = k0_, k1 = k1_, k2 = k2_;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint32_t temp = (k2 & 0xFFFF) | 2;
        const std::uint8_t plain = static_cast<std::uint8_t>(data[i] ^ static_cast<std::uint8_t>((temp * (temp ^ 1)) >> 8));
        data[i] = plain;
        k0 = t[(k0 ^ plain) & 0xFF] ^ (k0 >> 8);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = t[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
    }
    k0_ = k0;
    k1_ = k1;
    k2_ = k2;
}

void makeCryptHeader(ZipCrypto& cipher, std::uint8_t check, std::uint8_t out[kCryptHeaderSize]) {
    thread_local std::mt19937 random{std::random_device{}()};
    for (std::size_t i = 0; i + 1 < kCryptHeaderSize; ++i) out[i] = static_cast<std::uint8_t>(random() & 0xFF);
    out[kCryptHeaderSize - 1] = check;
    cipher.encrypt(out, kCryptHeaderSize);
}

std::uint8_t cryptCheckByte(std::uint16_t flags, std::uint32_t crc, std::uint16_t dosTime) {
    return (flags & kFlagDescriptor) ? static_cast<std::uint8_t>(dosTime >> 8) : static_cast<std::uint8_t>(crc >> 24);
}

std::uint32_t crc32(std::uint32_t crc, const void* data, std::size_t size) {
    return libdeflate_crc32(crc, data, size);
}

// ---------------------------------------------------------------------------------------- DOS times

void toDosTime(std::time_t t, std::uint16_t& date, std::uint16_t& time) {
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    if (tm.tm_year < 80) {
        date = (0 << 9) | (1 << 5) | 1;
        time = 0;
        return;
    }
    if (tm.tm_year > 207) tm.tm_year = 207;
    date = static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

std::time_t fromDosTime(std::uint16_t date, std::uint16_t time) {
    std::tm tm{};
    tm.tm_year = ((date >> 9) & 0x7F) + 80;
    tm.tm_mon = std::max(((date >> 5) & 0x0F) - 1, 0);
    tm.tm_mday = std::max(date & 0x1F, 1);
    tm.tm_hour = (time >> 11) & 0x1F;
    tm.tm_min = (time >> 5) & 0x3F;
    tm.tm_sec = (time & 0x1F) * 2;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

}  // namespace zord::zip
