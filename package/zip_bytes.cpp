/*
 * Converts ZIP header records between bytes and fields, works out from their numbers what a file
 * can hold, and runs the traditional ZIP cipher. The header readers and writers handle the fixed
 * part of a record; the name and extra bytes after it are left to the caller. The size
 * calculations stop at the largest 64-bit value instead of wrapping. The cipher's state is three
 * keys that change with each byte, so the bytes of one stream must pass in order; speed comes from
 * deciphering several independent streams side by side.
 */
#include "package/zip_bytes.h"

#include "package/cipher_lanes.h"
#include "package/crc_byte_table.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace qx::zip {

// ------------------------------------------------------------------------------------- fixed headers

LocalHeader LocalHeader::read(const std::uint8_t* p) {
    // The signature in bytes 0 to 3 is not looked at and no length is checked: the caller must
    // have 30 readable bytes at p.
    LocalHeader h;
    h.versionNeeded = get16(p + 4);
    h.flags = get16(p + 6);
    h.method = get16(p + 8);
    h.time = get16(p + 10);
    h.date = get16(p + 12);
    h.crc = get32(p + 14);
    h.compressedSize = get32(p + 18);
    h.uncompressedSize = get32(p + 22);
    h.nameLength = get16(p + 26);
    h.extraLength = get16(p + 28);
    return h;
}

// Keeps the field order and widths that read() expects. The two lengths are written as they stand,
// so they must match the bytes the caller appends next.
void LocalHeader::appendTo(std::string& out) const {
    put32(out, kLocalSig);
    put16(out, versionNeeded);
    put16(out, flags);
    put16(out, method);
    put16(out, time);
    put16(out, date);
    put32(out, crc);
    put32(out, compressedSize);
    put32(out, uncompressedSize);
    put16(out, nameLength);
    put16(out, extraLength);
}

CentralHeader CentralHeader::read(const std::uint8_t* p) {
    // Nothing is checked here either; the last field ends at byte 45, so p needs 46 readable
    // bytes.
    CentralHeader h;
    h.versionMadeBy = get16(p + 4);
    h.versionNeeded = get16(p + 6);
    h.flags = get16(p + 8);
    h.method = get16(p + 10);
    h.time = get16(p + 12);
    h.date = get16(p + 14);
    h.crc = get32(p + 16);
    h.compressedSize = get32(p + 20);
    h.uncompressedSize = get32(p + 24);
    h.nameLength = get16(p + 28);
    h.extraLength = get16(p + 30);
    h.commentLength = get16(p + 32);
    h.diskStart = get16(p + 34);
    h.internalAttributes = get16(p + 36);
    h.externalAttributes = get32(p + 38);
    h.localHeaderOffset = get32(p + 42);
    return h;
}

void CentralHeader::appendTo(std::string& out) const {
    put32(out, kCentralSig);
    put16(out, versionMadeBy);
    put16(out, versionNeeded);
    put16(out, flags);
    put16(out, method);
    put16(out, time);
    put16(out, date);
    put32(out, crc);
    put32(out, compressedSize);
    put32(out, uncompressedSize);
    put16(out, nameLength);
    put16(out, extraLength);
    put16(out, commentLength);
    put16(out, diskStart);
    put16(out, internalAttributes);
    put32(out, externalAttributes);
    put32(out, localHeaderOffset);
}

void appendEnd(std::string& out, std::uint64_t count, std::uint64_t centralOffset, std::uint64_t centralSize,
               std::uint64_t endOffset, const std::string& comment) {
    // A field holding its limit value sends the reader to the ZIP64 record, so reaching the limit
    // is already enough to need one. With 70000 entries the plain record says kMax16 and the ZIP64
    // record the real 70000.
    const bool zip64 = count >= kMax16 || centralOffset >= kMax32 || centralSize >= kMax32;
    if (zip64) {
        put32(out, kEnd64Sig);
        // Not counted are the 4-byte signature and this 8-byte field.
        put64(out, kEnd64Size - 12);  // the size of the rest of the record
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, count);
        put64(out, count);
        // Size comes before offset in both records, the reverse of the parameter order.
        put64(out, centralSize);
        put64(out, centralOffset);
        put32(out, kEnd64LocatorSig);
        put32(out, 0);
        // The locator points at the ZIP64 record, so endOffset has to be the file position where
        // this function's output begins.
        put64(out, endOffset);
        put32(out, 1);
    }
    put32(out, kEndSig);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint16_t>(std::min<std::uint64_t>(count, kMax16)));
    put16(out, static_cast<std::uint16_t>(std::min<std::uint64_t>(count, kMax16)));
    put32(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(centralSize, kMax32)));
    put32(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(centralOffset, kMax32)));
    put16(out, static_cast<std::uint16_t>(comment.size()));
    out += comment;
}

// ------------------------------------------------------------------------------- what a file can hold

std::size_t findEndRecord(const std::uint8_t* tail, std::size_t size) {
    if (size < kEndSize) return size;
    // Searches backwards, so the record nearest the end wins. With a 100-byte tail and the 22-byte
    // record, the first position tried is 78. A result equal to size means none was found.
    for (std::size_t at = size - kEndSize + 1; at-- > 0;) {
        if (get32(tail + at) != kEndSig) continue;
        // The signature's bytes can also occur by chance, so a candidate whose comment would run
        // past the tail is passed over. Bytes after the comment are accepted.
        if (at + kEndSize + get16(tail + at + end_field::kCommentLength) <= size) return at;
    }
    return size;
}

void applyZip64Extra(std::string_view extra, std::uint64_t& uncompressedSize, std::uint64_t& compressedSize,
                     std::uint64_t& localHeaderOffset) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(extra.data());
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::uint16_t id = get16(bytes + at);
        const std::size_t length = get16(bytes + at + 2);
        if (at + 4 + length > extra.size()) return;
        if (id == kZip64ExtraId) {
            std::size_t field = at + 4;
            // The block holds values just for the fields that are at their limit, packed in this
            // order. With sizes kMax32 and 500 and offset kMax32, the first 8 bytes are the
            // uncompressed size and the next 8 the offset; 500 stays. If the block ends early, the
            // remaining values stay as they were.
            for (std::uint64_t* value : {&uncompressedSize, &compressedSize, &localHeaderOffset}) {
                if (*value != kMax32) continue;
                if (field + 8 > at + 4 + length) return;
                *value = get64(bytes + field);
                field += 8;
            }
            return;
        }
        at += 4 + length;
    }
}

std::uint64_t maxUncompressedSize(std::uint16_t method, std::uint64_t dataSize) {
    constexpr std::uint64_t kLargest = ~std::uint64_t{0};
    if (method == kMethodStored) return dataSize;
    // For other methods no bound is known, so the largest value stands for "no limit"; the
    // division tests for overflow before the multiplication below.
    if (method != kMethodDeflated || dataSize > kLargest / kDeflateMaxRatio) return kLargest;
    return dataSize * kDeflateMaxRatio;
}

EntrySpan entrySpan(std::uint64_t localHeaderOffset, std::uint16_t nameLength, std::uint64_t compressedSize) {
    constexpr std::uint64_t kLargest = ~std::uint64_t{0};
    // The local extra field is not in the sum, so the span is the least the entry takes up. Offset
    // 100, a 5-byte name and 200 data bytes give 100 to 335, with the end exclusive.
    const std::uint64_t header = kLocalHeaderSize + nameLength;
    const std::uint64_t dataStart = localHeaderOffset > kLargest - header ? kLargest : localHeaderOffset + header;
    return {localHeaderOffset, dataStart > kLargest - compressedSize ? kLargest : dataStart + compressedSize};
}

bool entriesOverlap(std::vector<EntrySpan> spans) {
    std::sort(spans.begin(), spans.end(), [](const EntrySpan& a, const EntrySpan& b) { return a.start < b.start; });
    std::uint64_t reached = 0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        // Spans that merely touch pass: one ending at 335 and the next starting there do not
        // overlap.
        if (i > 0 && spans[i].start < reached) return true;
        reached = std::max(reached, spans[i].end);
    }
    return false;
}

// ------------------------------------------------------------------------------------------ checksum

std::uint32_t crc32(std::uint32_t crc, const void* data, std::size_t size) {
    // Passing the result of one call as crc to the next continues the checksum over split data; 0
    // starts a new one.
    return libdeflate_crc32(crc, data, size);
}

// -------------------------------------------------------------------------------------------- cipher

namespace {

// The three keys as local values: the loops below keep them in registers.
struct Keys {
    std::uint32_t k0, k1, k2;

    // Depends on k2 alone and changes nothing. For k2 = 0x12345678, t is 0x567A and the byte is
    // 0x88. t stays below 65536, so the product fits 32 bits.
    std::uint8_t streamByte() const {
        const std::uint32_t t = (k2 & 0xFFFFu) | 2u;
        return static_cast<std::uint8_t>((t * (t ^ 1u)) >> 8);
    }
    // The order is fixed, since k1 needs the new k0 and k2 the new k1. The argument must be the
    // plain byte in both directions, or the two sides' keys drift apart.
    void update(std::uint8_t plain) {
        k0 = kCrcByteTable[(k0 ^ plain) & 0xFFu] ^ (k0 >> 8);
        k1 = (k1 + (k0 & 0xFFu)) * 134775813u + 1u;
        k2 = kCrcByteTable[(k2 ^ (k1 >> 24)) & 0xFFu] ^ (k2 >> 8);
    }
    std::uint8_t decryptByte(std::uint8_t cipher) {
        const std::uint8_t plain = static_cast<std::uint8_t>(cipher ^ streamByte());
        update(plain);
        return plain;
    }
    std::uint8_t encryptByte(std::uint8_t plain) {
        const std::uint8_t cipher = static_cast<std::uint8_t>(plain ^ streamByte());
        update(plain);
        return cipher;
    }
};

}  // namespace

ZipCrypto::ZipCrypto(std::string_view password) {
    Keys keys{k0_, k1_, k2_};
    for (const char c : password) {
        // Stops where cipherKey() would cut, so a password passed with or without that cut gives
        // the same keys.
        if (c == '\0') break;
        keys.update(static_cast<std::uint8_t>(c));
    }
    k0_ = keys.k0;
    k1_ = keys.k1;
    k2_ = keys.k2;
}

// Works in place and stores the keys back, so data encrypted over several calls comes out as if
// done in one.
void ZipCrypto::encrypt(std::uint8_t* data, std::size_t size) {
    Keys keys{k0_, k1_, k2_};
    for (std::size_t i = 0; i < size; ++i) data[i] = keys.encryptByte(data[i]);
    k0_ = keys.k0;
    k1_ = keys.k1;
    k2_ = keys.k2;
}

void ZipCrypto::decryptInto(const std::uint8_t* source, std::uint8_t* target, std::size_t size) {
    Keys keys{k0_, k1_, k2_};
    // Each source byte is read before the target byte at the same index is written, so one buffer
    // may serve as both.
    for (std::size_t i = 0; i < size; ++i) target[i] = keys.decryptByte(source[i]);
    k0_ = keys.k0;
    k1_ = keys.k1;
    k2_ = keys.k2;
}

namespace {

// A stream in one of the interleaved lanes: its keys and what is left of its bytes.
struct Lane {
    Keys keys{};
    ZipCrypto::Stream* stream = nullptr;
    std::uint8_t* next = nullptr;
    std::size_t left = 0;
};

void advance(Lane& lane, const Keys& keys, std::size_t n) {
    lane.keys = keys;
    lane.next += n;
    lane.left -= n;
}

// Deciphers n bytes of each of N lanes in lockstep; the keys stay in registers.
template <std::size_t N>
void decryptLockstep(Lane* const* lanes, std::size_t n) {
    // Each lane must have at least n bytes left. A byte's keys depend on the byte before it, so
    // one stream cannot be split, but separate streams can overlap in the processor.
    std::array<Keys, N> keys;
    std::array<std::uint8_t*, N> data;
    for (std::size_t l = 0; l < N; ++l) {
        keys[l] = lanes[l]->keys;
        data[l] = lanes[l]->next;
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t l = 0; l < N; ++l) data[l][i] = keys[l].decryptByte(data[l][i]);
    }
    for (std::size_t l = 0; l < N; ++l) advance(*lanes[l], keys[l], n);
}

// Four lanes, each with keys of its own: an array of twelve keys indexed in a loop does not stay in registers,
// and deciphers a fifth slower.
template <>
void decryptLockstep<4>(Lane* const* lanes, std::size_t n) {
    Keys a = lanes[0]->keys, b = lanes[1]->keys, c = lanes[2]->keys, d = lanes[3]->keys;
    std::uint8_t *pa = lanes[0]->next, *pb = lanes[1]->next, *pc = lanes[2]->next, *pd = lanes[3]->next;
    for (std::size_t i = 0; i < n; ++i) {
        pa[i] = a.decryptByte(pa[i]);
        pb[i] = b.decryptByte(pb[i]);
        pc[i] = c.decryptByte(pc[i]);
        pd[i] = d.decryptByte(pd[i]);
    }
    advance(*lanes[0], a, n);
    advance(*lanes[1], b, n);
    advance(*lanes[2], c, n);
    advance(*lanes[3], d, n);
}

// The longest streams go first: the short ones then fill the lanes up to a nearly common end.
void sortLongestFirst(ZipCrypto::Stream* streams, std::size_t count) {
    // This reorders the caller's own array, so positions in it mean something else afterwards.
    std::sort(streams, streams + count,
              [](const ZipCrypto::Stream& a, const ZipCrypto::Stream& b) { return a.size > b.size; });
}

}  // namespace

// Deciphers in place and leaves each cipher's keys as after its last byte. Each stream needs a
// cipher object of its own, because the keys are read at the start and written back at the end.
void ZipCrypto::decryptStreams(Stream* streams, std::size_t count) {
    if (count < lanes::kWideLanesFrom || !lanes::wideLanesAvailable()) {
        decryptInterleaved(streams, count);
        return;
    }
    // Sorting has to come before the copy: the keys are later handed back by index, from wide[i]
    // to streams[i].
    sortLongestFirst(streams, count);
    std::vector<lanes::LaneStream> wide(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ZipCrypto& c = *streams[i].cipher;
        wide[i] = {c.k0_, c.k1_, c.k2_, streams[i].data, streams[i].size};
    }
    lanes::decryptWide(wide.data(), count);
    // The last few streams' bytes are left to the interleaved chains.
    std::vector<Stream> rest;
    for (std::size_t i = 0; i < count; ++i) {
        ZipCrypto& c = *streams[i].cipher;
        // The keys must be back in the cipher before the leftovers run, because decryptInterleaved
        // starts from them.
        c.k0_ = wide[i].k0;
        c.k1_ = wide[i].k1;
        c.k2_ = wide[i].k2;
        if (wide[i].size > 0) rest.push_back({&c, wide[i].data, wide[i].size});
    }
    decryptInterleaved(rest.data(), rest.size());
}

void ZipCrypto::decryptInterleaved(Stream* streams, std::size_t count) {
    // Works in rounds, each as long as the shortest lane taking part. Sizes 10, 7, 7, 3 and 2
    // start with four lanes for 3 bytes; the 2 then takes the free lane for 2 more, and the other
    // three finish in narrower rounds.
    sortLongestFirst(streams, count);
    constexpr std::size_t kLanes = 4;
    std::array<Lane, kLanes> lanes{};
    std::size_t taken = 0;
    for (;;) {
        // A lane whose stream is done hands its keys back and takes the next stream with bytes left.
        std::array<Lane*, kLanes> active{};
        std::size_t busy = 0;
        for (Lane& lane : lanes) {
            if (lane.stream != nullptr && lane.left == 0) {
                ZipCrypto& cipher = *lane.stream->cipher;
                cipher.k0_ = lane.keys.k0;
                cipher.k1_ = lane.keys.k1;
                cipher.k2_ = lane.keys.k2;
                lane.stream = nullptr;
            }
            while (lane.stream == nullptr && taken < count) {
                Stream& stream = streams[taken++];
                // Empty streams are skipped with their keys untouched, so each lane in use has
                // bytes left, each round finishes at least one lane, and the loop ends.
                if (stream.size == 0) continue;
                lane = Lane{Keys{stream.cipher->k0_, stream.cipher->k1_, stream.cipher->k2_}, &stream, stream.data,
                            stream.size};
            }
            if (lane.stream != nullptr) active[busy++] = &lane;
        }
        // Finished lanes gave their keys back above, so none are lost by returning here.
        if (busy == 0) return;
        // Three busy lanes run as two: the third waits for the next round.
        const std::size_t width = busy == 4 ? 4 : busy >= 2 ? 2 : 1;
        std::size_t n = active[0]->left;
        for (std::size_t l = 1; l < width; ++l) n = std::min(n, active[l]->left);
        if (width == 4) {
            decryptLockstep<4>(active.data(), n);
        } else if (width == 2) {
            decryptLockstep<2>(active.data(), n);
        } else {
            decryptLockstep<1>(active.data(), n);
        }
    }
}

void makeCryptHeader(ZipCrypto& cipher, std::uint8_t check, std::uint8_t out[kCryptHeaderSize]) {
    thread_local std::mt19937 random{std::random_device{}()};
    // Leaves the last byte for the check value.
    for (std::size_t i = 0; i + 1 < kCryptHeaderSize; ++i) out[i] = static_cast<std::uint8_t>(random() & 0xFF);
    out[kCryptHeaderSize - 1] = check;
    // Moves the keys past the header, so the entry's data must be encrypted next with this same
    // cipher.
    cipher.encrypt(out, kCryptHeaderSize);
}

std::uint8_t cryptCheckByte(std::uint16_t flags, std::uint32_t crc, std::uint16_t dosTime) {
    // With a data descriptor the CRC is not yet known when the header is written, so the time
    // stands in. CRC 0x12345678 gives 0x12; with the flag set, time 0x6B21 gives 0x6B.
    return (flags & kFlagDescriptor) ? static_cast<std::uint8_t>(dosTime >> 8) : static_cast<std::uint8_t>(crc >> 24);
}

}  // namespace qx::zip
