/*
 * Reads a ZIP archive's directory and writes its headers, on top of a small owning wrapper around
 * a stdio stream. readDirectory works backwards from the end of the file: it finds the end record,
 * lets ZIP64 values replace its fields, loads the central directory in one piece and then parses
 * and checks the records in order. readLocalHeader needs the Directory filled that way to locate
 * an entry's data. The append functions build header bytes in a string for the caller to write,
 * and the last two functions convert between system and DOS times.
 */
#include "editor/archive/zip_format.h"

#include <algorithm>
#include <cstring>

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

File::File(File&& other) noexcept : f_(other.f_), pos_(other.pos_), readOnly_(other.readOnly_) {
    // The source gives up the stream, so just one File closes it.
    other.f_ = nullptr;
}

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
    // setvbuf has to come before the first read or write on the stream; here it sets a 64 KiB
    // buffer.
    if (f_) std::setvbuf(f_, nullptr, _IOFBF, 1 << 16);
    pos_ = 0;
    // Only the exact mode "rb" counts as read-only; "rb+" does not, which matters to the shortcut
    // in seek().
    readOnly_ = std::string_view(mode) == "rb";
    return f_ != nullptr;
}

bool File::openUnbuffered(const std::string& path) {
    if (f_) std::fclose(f_);
    f_ = std::fopen(path.c_str(), "rb");
    if (f_) std::setvbuf(f_, nullptr, _IONBF, 0);
    pos_ = 0;
    readOnly_ = true;
    return f_ != nullptr;
}

// The stream is built on a copy of the descriptor, so closing this File leaves the caller's
// descriptor open. If no stream can be made, the copy is closed here because nothing else owns it.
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
    // fclose writes out what is still buffered, so a failure here can be the first sign of a
    // failed write. The stream is gone either way, and closing a File that is not open counts as
    // success.
    const bool ok = std::fclose(f_) == 0;
    f_ = nullptr;
    return ok;
}

bool File::seek(std::uint64_t pos) {
    if (!f_) return false;
    // Skipping a needless seek keeps the buffered data of sequential reads. A writable stream is
    // always repositioned, since C requires a positioning call when switching from reading to
    // writing.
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

// Returns the position tracked by the seeks, reads and writes, without asking the system.
std::uint64_t File::tell() const {
    return pos_;
}

bool File::readExact(void* data, std::size_t size) {
    return readSome(data, size) == size;
}

// A short count means end of file, a read error or no open file; the position advances by what was
// really read.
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
    // fflush hands stdio's buffer to the system first; the sync then covers those bytes as well.
    if (!f_ || std::fflush(f_) != 0) return false;
#ifdef _WIN32
    return _commit(_fileno(f_)) == 0;
#else
    return fsync(fileno(f_)) == 0;
#endif
}

bool File::truncate(std::uint64_t size) {
    // Buffered bytes must go out before the cut, or a later flush could write them past the new
    // end and lengthen the file again.
    if (!f_ || std::fflush(f_) != 0) return false;
#ifdef _WIN32
    return _chsize_s(_fileno(f_), static_cast<long long>(size)) == 0;
#else
    return ftruncate(fileno(f_), static_cast<off_t>(size)) == 0;
#endif
}

// Measures by seeking to the end and then goes back to the earlier position. A failure gives 0,
// the same as an empty file.
std::uint64_t File::size() {
    const std::uint64_t here = tell();
    if (!seekEnd()) return 0;
    const std::uint64_t end = tell();
    seek(here);
    return end;
}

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
        if (id == kZip64ExtraId)
            payload = extra.substr(pos + 4, len);
        else
            kept.append(extra, pos, 4 + len);
        pos += 4 + len;
    }
    // A remainder of 1 to 3 bytes, too short for a field header, is kept as padding. A field whose
    // length runs past the block is dropped together with what follows it.
    if (pos < extra.size() && pos + 4 > extra.size()) kept.append(extra, pos, std::string::npos);
    extra = kept;
    return payload;
}

}  // namespace

namespace {

// The end record's fields as found (ZIP64 values replace them where the end record points to them).
struct EndRecord {
    std::uint64_t count = 0;
    std::uint64_t centralSize = 0;
    std::uint64_t centralOffset = 0;
    std::uint64_t centralEnd = 0;  // where the central directory should end
};

// Stores the reason and passes the status through, so callers can report both in one return
// statement.
ReadStatus failure(ReadStatus status, DirectoryProblem problem, DirectoryProblem& why) {
    why = problem;
    return status;
}

// Finds the end record within the last 64 KiB (its longest comment) plus its own size and reads it.
ReadStatus readEndRecord(File& file, Directory& dir, EndRecord& end, DirectoryProblem& why) {
    const std::uint64_t fileSize = file.size();
    if (fileSize < kEndSize) return failure(ReadStatus::NotZip, DirectoryProblem::TooShort, why);
    const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kEndSearchSize));
    std::vector<std::uint8_t> tail(tailSize);
    if (!file.seek(fileSize - tailSize) || !file.readExact(tail.data(), tail.size()))
        return failure(ReadStatus::IoError, DirectoryProblem::Unreadable, why);
    const std::size_t found = findEndRecord(tail.data(), tail.size());
    // findEndRecord signals "not found" by returning the length it was given.
    if (found == tailSize) return failure(ReadStatus::NotZip, DirectoryProblem::NoEndRecord, why);
    const std::uint8_t* record = tail.data() + found;
    dir.endOffset = fileSize - tailSize + found;
    end.count = get16(record + end_field::kCount);
    end.centralSize = get32(record + end_field::kCentralSize);
    end.centralOffset = get32(record + end_field::kCentralOffset);
    end.centralEnd = dir.endOffset;
    dir.comment.assign(reinterpret_cast<const char*>(record + kEndSize), get16(record + end_field::kCommentLength));
    // All parts must be on disk 0, and this disk's entry count must equal the total; otherwise the
    // archive is treated as split over several disks.
    if (get16(record + end_field::kDisk) != 0 || get16(record + end_field::kCentralDisk) != 0 ||
        get16(record + end_field::kDiskCount) != end.count)
        return failure(ReadStatus::Damaged, DirectoryProblem::Spanned, why);
    return ReadStatus::Ok;
}

// ZIP64: the locator sits right before the end record and points to the ZIP64 end record, whose values
// replace the end record's. A stub in front of the archive shifts the recorded position; the record then
// lies right before the locator.
ReadStatus readZip64End(File& file, const Directory& dir, EndRecord& end, DirectoryProblem& why) {
    // ZIP64 data is looked for only when a field holds its maximum, the marker for "see the ZIP64
    // record". Such a value can also be genuine, for example exactly 65535 entries, so a missing
    // locator below is no error and the end record's values stand.
    if (dir.endOffset < kEnd64LocatorSize ||
        !(end.count == kMax16 || end.centralSize == kMax32 || end.centralOffset == kMax32))
        return ReadStatus::Ok;
    std::uint8_t locator[kEnd64LocatorSize];
    if (!file.seek(dir.endOffset - kEnd64LocatorSize) || !file.readExact(locator, sizeof locator) ||
        get32(locator) != kEnd64LocatorSig)
        return ReadStatus::Ok;
    const std::uint64_t recorded = get64(locator + end64_locator_field::kEnd64Offset);
    // With an end record at 1000, the 20-byte locator starts at 980 and the 56-byte record is
    // expected at 924.
    const std::uint64_t expected =
        dir.endOffset - kEnd64LocatorSize >= kEnd64Size ? dir.endOffset - kEnd64LocatorSize - kEnd64Size : 0;
    std::uint8_t record[kEnd64Size];
    const auto readAt = [&](std::uint64_t pos) {
        return file.seek(pos) && file.readExact(record, sizeof record) && get32(record) == kEnd64Sig;
    };
    std::uint64_t pos = recorded;
    bool ok = readAt(pos);
    if (!ok && expected != recorded) ok = readAt(pos = expected);
    if (!ok) return failure(ReadStatus::Damaged, DirectoryProblem::Zip64EndDamaged, why);
    end.count = get64(record + end64_field::kCount);
    end.centralSize = get64(record + end64_field::kCentralSize);
    end.centralOffset = get64(record + end64_field::kCentralOffset);
    // In a ZIP64 archive the central directory ends where this record was actually found, not at
    // the ordinary end record. readDirectory derives the prefix from it.
    end.centralEnd = pos;
    return ReadStatus::Ok;
}

// One central header at cd[pos...]; its length is added to pos. False when it is damaged or points
// outside the archive.
bool readCentralRecord(const std::vector<std::uint8_t>& cd, std::size_t& pos, CentralRecord& rec) {
    if (pos + kCentralHeaderSize > cd.size() || get32(cd.data() + pos) != kCentralSig) return false;
    const std::uint8_t* p = cd.data() + pos;
    const CentralHeader h = CentralHeader::read(p);
    // The three lengths are 16-bit values, so the sum stays small, and it is checked against the
    // buffer before any of the text is read.
    const std::size_t length = kCentralHeaderSize + h.nameLength + h.extraLength + h.commentLength;
    if (pos + length > cd.size()) return false;
    rec.versionMadeBy = h.versionMadeBy;
    rec.versionNeeded = h.versionNeeded;
    rec.flags = h.flags;
    rec.entry.method = h.method;
    rec.entry.dosTime = h.time;
    rec.entry.dosDate = h.date;
    rec.entry.crc = h.crc;
    rec.entry.compressedSize = h.compressedSize;
    rec.entry.uncompressedSize = h.uncompressedSize;
    rec.internalAttr = h.internalAttributes;
    rec.externalAttr = h.externalAttributes;
    rec.localHeaderOffset = h.localHeaderOffset;
    const char* text = reinterpret_cast<const char*>(p + kCentralHeaderSize);
    rec.entry.name.assign(text, h.nameLength);
    rec.extra.assign(text + h.nameLength, h.extraLength);
    rec.entry.comment.assign(text + h.nameLength + h.extraLength, h.commentLength);
    rec.entry.encrypted = (rec.flags & kFlagEncrypted) != 0;
    // The ZIP64 field is taken out of rec.extra because its values go into the record itself; the
    // append functions write a new one when it is needed.
    const std::string z64 = takeZip64Field(rec.extra);
    std::size_t z = 0;
    // The payload holds values only for the fields set to the 32-bit maximum, in the fixed order
    // of the calls below. If only the header offset is at the maximum, its value is the first 8
    // bytes. With a payload that is too short, the field keeps its maximum.
    const auto next64 = [&](std::uint64_t& field) {
        if (field != kMax32) return;
        if (z + 8 <= z64.size()) field = get64(reinterpret_cast<const std::uint8_t*>(z64.data() + z));
        z += 8;
    };
    next64(rec.entry.uncompressedSize);
    next64(rec.entry.compressedSize);
    next64(rec.localHeaderOffset);
    pos += length;
    return true;
}

// The offsets are taken as recorded, without dir.prefix: a shift common to all entries does not
// change whether two of them overlap.
std::vector<EntrySpan> entrySpans(const Directory& dir) {
    std::vector<EntrySpan> spans;
    spans.reserve(dir.records.size());
    for (const CentralRecord& rec : dir.records)
        spans.push_back(entrySpan(rec.localHeaderOffset, static_cast<std::uint16_t>(rec.entry.name.size()),
                                  rec.entry.compressedSize));
    return spans;
}

// The size is compared with the room left instead of being added to the offset, so a huge size
// cannot wrap around. With a prefix of 100, an offset of 0 and the central directory at 1000, up
// to 900 bytes pass; readLocalHeader repeats the check once the real header length is known.
bool liesInsideArchive(const CentralRecord& rec, const Directory& dir) {
    return rec.localHeaderOffset + dir.prefix + kLocalHeaderSize <= dir.centralOffset &&
           rec.entry.compressedSize <= dir.centralOffset - rec.localHeaderOffset - dir.prefix;
}

}  // namespace

ReadStatus readDirectory(File& file, Directory& dir, DirectoryProblem& why) {
    dir = Directory{};
    why = DirectoryProblem::None;
    EndRecord end;
    if (const ReadStatus status = readEndRecord(file, dir, end, why); status != ReadStatus::Ok) return status;
    if (const ReadStatus status = readZip64End(file, dir, end, why); status != ReadStatus::Ok) return status;
    // The size is tested first so that the subtraction in the second test cannot go below zero.
    if (end.centralSize > end.centralEnd || end.centralOffset > end.centralEnd - end.centralSize)
        return failure(ReadStatus::Damaged, DirectoryProblem::CentralOutside, why);
    // The prefix is the number of bytes in front of the archive, which recorded offsets leave out.
    // If the directory ends at 1100, is 100 long and is recorded at 900, it really starts at 1000
    // and the prefix is 100.
    dir.prefix = end.centralEnd - end.centralSize - end.centralOffset;
    dir.centralOffset = end.centralEnd - end.centralSize;
    // Limits the count before memory is reserved for it: a directory of 92 bytes has room for two
    // 46-byte headers, so a count above 3 is refused here. A smaller surplus fails in the loop,
    // when the bytes run out.
    if (end.count > end.centralSize / kCentralHeaderSize + 1 && end.count != 0)
        return failure(ReadStatus::Damaged, DirectoryProblem::CountMismatch, why);
    // The size was checked against the directory's end, so this buffer cannot be larger than the
    // file.
    std::vector<std::uint8_t> cd(end.centralSize);
    if (!file.seek(dir.centralOffset) || !file.readExact(cd.data(), cd.size()))
        return failure(ReadStatus::Damaged, DirectoryProblem::CentralUnreadable, why);
    dir.records.reserve(end.count);
    std::size_t pos = 0;
    for (std::uint64_t i = 0; i < end.count; ++i) {
        // The record is added before it is parsed, so after a failure dir may hold some records,
        // the last one incomplete. Callers must go by the status.
        CentralRecord& rec = dir.records.emplace_back();
        if (!readCentralRecord(cd, pos, rec))
            return failure(ReadStatus::Damaged, DirectoryProblem::CentralDamaged, why);
        if (!liesInsideArchive(rec, dir)) return failure(ReadStatus::Damaged, DirectoryProblem::EntryOutside, why);
    }
    if (entriesOverlap(entrySpans(dir))) return failure(ReadStatus::Damaged, DirectoryProblem::EntriesOverlap, why);
    return ReadStatus::Ok;
}

bool readLocalHeader(File& file, const Directory& dir, const CentralRecord& rec, LocalInfo& info) {
    const std::uint64_t at = rec.localHeaderOffset + dir.prefix;
    if (!file.seek(at) || !file.readExact(info.fixed, sizeof info.fixed) || get32(info.fixed) != kLocalSig)
        return false;
    const LocalHeader h = LocalHeader::read(info.fixed);
    info.flags = h.flags;
    // Name and extra field in one read (the name is the central directory's).
    std::string variable(std::size_t{h.nameLength} + h.extraLength, '\0');
    if (!variable.empty() && !file.readExact(variable.data(), variable.size())) return false;
    info.extra = variable.substr(h.nameLength);
    // The data's start can only be computed from the local header, because its name and extra
    // lengths may differ from those in the central directory.
    info.dataOffset = at + kLocalHeaderSize + h.nameLength + h.extraLength;
    return info.dataOffset + rec.entry.compressedSize <= dir.centralOffset;
}

// ------------------------------------------------------------------------------------------- writing

void appendLocalHeader(std::string& out, const CentralRecord& rec, bool zip64Sizes) {
    const ArchiveEntry& e = rec.entry;
    std::string extra = rec.extra;
    if (zip64Sizes) {
        std::string field;
        put16(field, kZip64ExtraId);
        put16(field, 16);
        put64(field, e.uncompressedSize);
        put64(field, e.compressedSize);
        extra.insert(0, field);
    }
    LocalHeader h;
    // Version 4.5 of the format, written as 45, is the one that introduced ZIP64; a higher
    // requirement of the entry is kept.
    h.versionNeeded = zip64Sizes ? std::max<std::uint16_t>(rec.versionNeeded, 45) : rec.versionNeeded;
    h.flags = rec.flags;
    h.method = e.method;
    h.time = e.dosTime;
    h.date = e.dosDate;
    h.crc = e.crc;
    h.compressedSize = zip64Sizes ? kMax32 : static_cast<std::uint32_t>(e.compressedSize);
    h.uncompressedSize = zip64Sizes ? kMax32 : static_cast<std::uint32_t>(e.uncompressedSize);
    h.nameLength = static_cast<std::uint16_t>(e.name.size());
    h.extraLength = static_cast<std::uint16_t>(extra.size());
    h.appendTo(out);
    out += e.name;
    out += extra;
}

void appendCentralHeader(std::string& out, const CentralRecord& rec) {
    const ArchiveEntry& e = rec.entry;
    std::string z64;
    // Only values that do not fit are written, in the order in which readCentralRecord takes them
    // back. The test is >= because the maximum itself is the marker: an entry of exactly
    // 0xFFFFFFFF bytes needs the field too.
    if (e.uncompressedSize >= kMax32) put64(z64, e.uncompressedSize);
    if (e.compressedSize >= kMax32) put64(z64, e.compressedSize);
    if (rec.localHeaderOffset >= kMax32) put64(z64, rec.localHeaderOffset);
    std::string extra;
    if (!z64.empty()) {
        put16(extra, kZip64ExtraId);
        put16(extra, static_cast<std::uint16_t>(z64.size()));
        extra += z64;
    }
    extra += rec.extra;
    CentralHeader h;
    h.versionMadeBy = rec.versionMadeBy;
    h.versionNeeded = z64.empty() ? rec.versionNeeded : std::max<std::uint16_t>(rec.versionNeeded, 45);
    h.flags = rec.flags;
    h.method = e.method;
    h.time = e.dosTime;
    h.date = e.dosDate;
    h.crc = e.crc;
    // Capping turns a value that went into the ZIP64 field into the marker and leaves smaller ones
    // as they are.
    h.compressedSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(e.compressedSize, kMax32));
    h.uncompressedSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(e.uncompressedSize, kMax32));
    h.nameLength = static_cast<std::uint16_t>(e.name.size());
    h.extraLength = static_cast<std::uint16_t>(extra.size());
    h.commentLength = static_cast<std::uint16_t>(e.comment.size());
    h.internalAttributes = rec.internalAttr;
    h.externalAttributes = rec.externalAttr;
    h.localHeaderOffset = static_cast<std::uint32_t>(std::min<std::uint64_t>(rec.localHeaderOffset, kMax32));
    h.appendTo(out);
    // Name, extra block and comment must follow in this order, as a reader separates them only by
    // the lengths in the header.
    out += e.name;
    out += extra;
    out += e.comment;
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
        // DOS dates start in 1980, so earlier times become 1 January 1980, midnight.
        date = (0 << 9) | (1 << 5) | 1;
        time = 0;
        return;
    }
    // The year has 7 bits, so the last one is 1980 + 127 = 2107, which is 207 in tm_year.
    if (tm.tm_year > 207) tm.tm_year = 207;
    date = static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    // Seconds are stored in steps of two. 13:45:31 becomes 13 << 11 | 45 << 5 | 15 = 28079, which
    // fromDosTime reads back as 13:45:30.
    time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

std::time_t fromDosTime(std::uint16_t date, std::uint16_t time) {
    std::tm tm{};
    tm.tm_year = ((date >> 9) & 0x7F) + 80;
    // Month 0 and day 0 do occur in unset stamps and are raised to January and the 1st, so a date
    // of 0 reads as 1 January 1980.
    tm.tm_mon = std::max(((date >> 5) & 0x0F) - 1, 0);
    tm.tm_mday = std::max(date & 0x1F, 1);
    tm.tm_hour = (time >> 11) & 0x1F;
    tm.tm_min = (time >> 5) & 0x3F;
    tm.tm_sec = (time & 0x1F) * 2;
    // The stamp is local time without a daylight saving mark; -1 lets mktime work out which
    // applied on that date.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

}  // namespace zord::zip
