// Writing files anew through qx::SafeFile, and writing a package anew from the entries of the old one and
// new ones (shared by add, delete and rename).
#include "editor/archive/archive_internal.h"

#include <algorithm>
#include <cerrno>

namespace zord::archive {

bool SafeOutput::open(const fs::path& target, ErrorDetail& why) {
    if (const std::error_code error = safe_.open(target, qx::FileAccess::KeepOrShared)) {
        why = ErrorDetail::fromSystem(error);
        return false;
    }
    // The stream writes through a duplicate of the descriptor safe_ holds, so both must be dealt
    // with: commit() closes the stream first and then lets safe_ finish.
    if (!file.openDuplicate(safe_.descriptor(), "wb")) {
        why = ErrorDetail::fromErrno(errno);
        safe_.discard();
        return false;
    }
    return true;
}

bool SafeOutput::commit(ErrorDetail& why, qx::Durability durability) {
    // Closing can still fail while buffered bytes are written out. It therefore comes before the
    // replacement, so that an incomplete file never takes the target's place.
    if (!file.close()) {
        why = ErrorDetail::fromErrno(errno);
        safe_.discard();
        return false;
    }
    if (const std::error_code error = safe_.commit(qx::ExistingTarget::Replace, durability)) {
        why = ErrorDetail::fromSystem(error);
        return false;
    }
    return true;
}

bool CopyReport::due(std::uint64_t done) {
    // Reports come at steps of a thousandth of the total, at least one byte, and at the end. With
    // a total of 5,000,000 and the last report at 10,000, 14,999 is not due and 15,000 is.
    if (done < total && done - last < std::max<std::uint64_t>(total / 1000, 1)) return false;
    last = done;
    return true;
}

namespace {

ErrorDetail damaged(const std::string& entry) {
    return {ErrorCause::DamagedEntry, {}, entry};
}

}  // namespace

bool PackageWriter::begin(ErrorDetail& why) {
    // A package opened through a symbolic link is rewritten where the link points; the link stays.
    const fs::path target = qx::linkedFile(toPath(package_));
    qx::removeStaleTemporaries(target);
    if (!output_.open(target, why)) return false;
    // Without old records there is nothing to copy, and the package need not exist yet; in_ then
    // stays closed.
    if (!old_.records.empty() && !in_.open(package_, "rb")) {
        why = ErrorDetail::fromErrno(errno);
        return false;
    }
    return true;
}

// The compressed data moves over unchanged, without unpacking or a password; only header fields
// are altered. The record joins records_ last, so finish() lists only entries that were written
// whole.
bool PackageWriter::copy(const zip::CentralRecord& oldRec, const std::string& name, std::uint16_t date,
                         std::uint16_t time, ErrorDetail& why) {
    zip::LocalInfo info;
    if (!zip::readLocalHeader(in_, old_, oldRec, info)) {
        why = damaged(oldRec.entry.name);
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
    // The flag follows the new name, not the old one, and is set alike in the central record and
    // the local header.
    rec.flags = static_cast<std::uint16_t>((rec.flags & ~zip::kFlagUtf8) | utf8);
    rec.localHeaderOffset = output_.file.tell();
    // The header starts as the old 30 fixed bytes; flags (6), time (10), date (12) and name length
    // (26) are patched. The extra field's length stays valid because that field is copied as it
    // was.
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
    if (!output_.file.write(header)) {
        why = ErrorDetail::fromErrno(errno);
        return false;
    }
    // The size comes from the central record, since a local header with a data descriptor may hold
    // zero there.
    if (!copyBytes(info.dataOffset, oldRec.entry.compressedSize, why)) return false;
    if (descriptor && !copyDescriptor(oldRec, info, why)) return false;
    records_.push_back(std::move(rec));
    return true;
}

// Must directly follow copyBytes() for the entry's data, which leaves in_ at the descriptor. The
// first four bytes are only looked at; the copy then goes back to them.
bool PackageWriter::copyDescriptor(const zip::CentralRecord& oldRec, const zip::LocalInfo& info, ErrorDetail& why) {
    std::uint8_t sig[4];
    if (!in_.readExact(sig, 4)) {
        why = damaged(oldRec.entry.name);
        return false;
    }
    const bool wide = oldRec.entry.compressedSize >= zip::kMax32 || oldRec.entry.uncompressedSize >= zip::kMax32 ||
                      info.extra.find(std::string("\x01\x00", 2)) == 0;
    // The signature is optional, the checksum takes 4 bytes and the two sizes 4 or 8 each: 16
    // bytes with signature and narrow sizes, 20 without signature and with wide ones.
    const std::size_t length = (zip::get32(sig) == zip::kDescriptorSig ? 4 : 0) + 4 + (wide ? 16 : 8);
    return copyBytes(info.dataOffset + oldRec.entry.compressedSize, length, why);
}

// Writes data as given, so rec must already carry its sizes and checksum.
bool PackageWriter::add(zip::CentralRecord rec, const std::string& data, ErrorDetail& why) {
    rec.localHeaderOffset = output_.file.tell();
    std::string header;
    zip::appendLocalHeader(header, rec, false);
    if (!output_.file.write(header) || !output_.file.write(data)) {
        why = ErrorDetail::fromErrno(errno);
        return false;
    }
    records_.push_back(std::move(rec));
    return true;
}

bool PackageWriter::finish(const std::string& comment, ErrorDetail& why) {
    zip::File& out = output_.file;
    const std::uint64_t cdOffset = out.tell();
    std::string block;
    for (const auto& rec : records_) {
        zip::appendCentralHeader(block, rec);
        // Written out in pieces of about 1 MiB, so a package with very many entries does not hold
        // its whole directory in memory.
        if (block.size() > (1u << 20)) {
            if (!out.write(block)) {
                why = ErrorDetail::fromErrno(errno);
                return false;
            }
            block.clear();
        }
    }
    // Adds the pieces already written to the rest in block, and must come before appendEnd()
    // lengthens block. With the directory at 5,000,000, the file at 6,048,600 and 400 bytes
    // waiting, the size is 1,049,000.
    const std::uint64_t cdSize = out.tell() + block.size() - cdOffset;
    zip::appendEnd(block, records_.size(), cdOffset, cdSize, cdOffset + cdSize, comment);
    if (!out.write(block)) {
        why = ErrorDetail::fromErrno(errno);
        return false;
    }
    // Closed before the commit, because an open handle can keep Windows from replacing the old
    // package.
    in_.close();
    return output_.commit(why);
}

bool PackageWriter::copyBytes(std::uint64_t from, std::uint64_t length, ErrorDetail& why) {
    if (in_.tell() != from && !in_.seek(from)) {
        why = {ErrorCause::UnreadablePackage, {}, {}};
        return false;
    }
    // At least one byte even for a length of 0, at most kChunk, so large entries pass through in
    // pieces.
    buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(length, 1), kChunk)));
    while (length > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer_.size()));
        if (!in_.readExact(buffer_.data(), n)) {
            why = {ErrorCause::UnreadablePackage, {}, {}};
            return false;
        }
        if (!output_.file.write(buffer_.data(), n)) {
            why = ErrorDetail::fromErrno(errno);
            return false;
        }
        length -= n;
    }
    return true;
}

}  // namespace zord::archive
