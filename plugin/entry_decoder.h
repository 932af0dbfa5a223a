// Turning an entry's raw data into its bytes: deciphering, then inflating (or copying a stored entry) into
// the buffer the entry is loaded to, and checking the result against the entry's CRC. A decoder holds the
// decompressors of one thread; the data read whole ahead of an entry's step (held data) needs nothing else,
// so held entries can be decoded on any thread.
#pragma once

#include "result_codes.h"

#include "package/zip_bytes.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct libdeflate_decompressor;

namespace qxpack {

// An allocator that leaves new bytes uninitialised: held data is read into at once, so zeroing it first
// would only cost time.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using HeldData = std::vector<unsigned char, UninitializedAllocator<unsigned char>>;

// One entry as a walk meets it: its header and, for loading or extracting, its data opened (and read
// whole when it is not too large) ahead of the entry's step. Failures are kept and reported by the step.
struct EntryRecord {
    int headerCode = 0;  // the header could not be read
    std::string storedName;
    std::uint64_t size = 0;  // uncompressed, as declared
    std::uint64_t compressedSize = 0;
    std::uint32_t dosDate = 0;
    std::uint32_t crc = 0;
    int method = 0;
    std::uint16_t flags = 0;
    std::size_t nameLength = 0;  // as recorded, before the name is cut at a zero byte

    bool opened = false;  // the reader opened the entry's data
    int dataCode = 0;     // opening or reading the data failed
    bool encrypted = false;
    std::uint64_t dataStart = 0;  // file offset of the data after the encryption header
    std::uint64_t remaining = 0;  // bytes of data after the encryption header
    std::uint64_t capacity = 0;   // the most bytes the data can yield: size, or less when the data cannot hold it
    qx::zip::ZipCrypto decryptor;
    bool held = false;               // data holds all of them
    std::size_t decryptedBytes = 0;  // how much of data is decrypted already
    HeldData data;

    // Held data still to decrypt.
    std::size_t toDecrypt() const {
        return headerCode == 0 && dataCode == 0 && held && encrypted ? data.size() - decryptedBytes : 0;
    }
};

class EntryDecoder {
public:
    EntryDecoder();
    ~EntryDecoder();
    EntryDecoder(const EntryDecoder&) = delete;
    EntryDecoder& operator=(const EntryDecoder&) = delete;

    // Decodes the entry into target, which holds entry.capacity bytes. Held data is decoded in place; data
    // that is not held is read from stream, which stands at the entry's data. Returns the count the data
    // yielded, or a negative reader or decompressor code.
    std::int64_t decode(EntryRecord& entry, unsigned char* target, std::FILE* stream = nullptr);

    // Decodes the entry and checks it: 0 when exactly its size was yielded and matches the entry's CRC; a
    // short count, a reader or decompressor code, or the checksum error otherwise. A wrong password leaves
    // a stored entry readable byte for byte, so without the CRC a script would get garbage with a success.
    std::int64_t decodeVerified(EntryRecord& entry, unsigned char* target, std::FILE* stream = nullptr);

private:
    struct Inflater;
    std::int64_t inflateWithZlib(EntryRecord& entry, unsigned char* target, std::FILE* stream);

    std::unique_ptr<Inflater> inflater_;
    struct libdeflate_decompressor* fastInflater_ = nullptr;
    std::vector<unsigned char> scratch_;
};

}  // namespace qxpack
