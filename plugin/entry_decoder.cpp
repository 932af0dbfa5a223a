#include "entry_decoder.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace qxpack {

struct EntryDecoder::Inflater {
    z_stream stream{};
    bool ready = false;
    ~Inflater() {
        if (ready) inflateEnd(&stream);
    }
};

EntryDecoder::EntryDecoder() = default;

EntryDecoder::~EntryDecoder() {
    if (fastInflater_ != nullptr) libdeflate_free_decompressor(fastInflater_);
}

std::int64_t EntryDecoder::decode(EntryRecord& entry, unsigned char* target, std::FILE* stream) {
    if (entry.dataCode != 0) return entry.dataCode;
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
        return inflateWithZlib(entry, target, nullptr);
    }
    if (stream == nullptr) return Z_STREAM_ERROR;
    if (entry.method == 0) {  // a stored entry too large to hold: straight from the file
        const std::uint64_t count = std::min(size, entry.remaining);
        if (std::fread(target, 1, static_cast<std::size_t>(count), stream) != count) return Z_ERRNO;
        if (entry.encrypted) entry.decryptor.decrypt(target, static_cast<std::size_t>(count));
        return static_cast<std::int64_t>(count);
    }
    return inflateWithZlib(entry, target, stream);
}

// Inflates held data, or data read from the stream in chunks, with zlib.
std::int64_t EntryDecoder::inflateWithZlib(EntryRecord& entry, unsigned char* target, std::FILE* stream) {
    const std::uint64_t size = entry.capacity;
    if (!inflater_) inflater_ = std::make_unique<Inflater>();
    z_stream& z = inflater_->stream;
    if (!inflater_->ready) {
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Z_MEM_ERROR;
        inflater_->ready = true;
    } else if (inflateReset(&z) != Z_OK) {
        return Z_STREAM_ERROR;
    }
    std::uint64_t remaining = entry.held ? 0 : entry.remaining;
    if (!entry.held && scratch_.empty()) scratch_.resize(256 * 1024);
    z.next_in = entry.held ? entry.data.data() : nullptr;
    z.avail_in = entry.held ? static_cast<uInt>(entry.data.size()) : 0;
    std::uint64_t produced = 0;
    while (produced < size) {
        if (z.avail_in == 0) {
            if (remaining == 0) break;  // the stored data ends before the entry's size is reached
            const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, scratch_.size()));
            if (std::fread(scratch_.data(), 1, chunk, stream) != chunk) return Z_ERRNO;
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

std::int64_t EntryDecoder::decodeVerified(EntryRecord& entry, unsigned char* target, std::FILE* stream) {
    const std::int64_t got = decode(entry, target, stream);
    if (got < 0) return got;
    // A short read makes its count the code; a read that yields nothing at all for a non-empty entry is a
    // data error rather than a success.
    if (static_cast<std::uint64_t>(got) != entry.size) return got == 0 ? std::int64_t{kDataError} : got;
    return qx::zip::crc32(0, target, static_cast<std::size_t>(entry.size)) == entry.crc ? std::int64_t{kOk}
                                                                                        : std::int64_t{kChecksumError};
}

}  // namespace qxpack
