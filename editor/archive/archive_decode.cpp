// The archive component's shared helpers: paths, times and name flags, and decoding an entry (decryption
// and inflation, checked against its CRC), in memory with libdeflate or streamed with zlib.
#include "editor/archive/archive_internal.h"

#include "editor/archive/archive_names.h"
#include "package/scramble.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>

#ifndef _WIN32
#include <sys/mman.h>
#include <sys/stat.h>
#endif

namespace zord::archive {

// Turns a path text into a path, accepting backslashes as separators. A backslash is a legal
// character in a POSIX file name, so a file that exists under the literal text wins; only
// otherwise does "data\a.txt" become "data/a.txt". The non-throwing exists() is used, so a failed
// lookup just leads to the slashed form.
fs::path toPath(const std::string& text) {
    fs::path literal(text);
    if (text.find('\\') == std::string::npos) return literal;
    std::error_code ec;
    if (fs::exists(literal, ec)) return literal;
    std::string slashed = text;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    return fs::path(slashed);
}

// The file clock may count from another epoch than the system clock, hence the conversion through
// to_sys. A failure returns 0, which is also a valid time, so callers have to look at ec.
std::time_t fileTime(const fs::path& p, std::error_code& ec) {
    const auto ft = fs::last_write_time(p, ec);
    if (ec) return 0;
    return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(ft));
}

#ifndef _WIN32
// One stat call fills all the fields, so they describe the same moment. It follows symbolic links,
// so type, size and identity are those of the target. On failure ec is set and the file keeps its
// default values.
SourceFile lookAt(const fs::path& p, std::error_code& ec) {
    SourceFile file;
    struct stat info {};
    if (::stat(p.c_str(), &info) != 0) {
        ec = std::error_code(errno, std::generic_category());
        return file;
    }
    ec.clear();
    file.type = S_ISREG(info.st_mode)   ? fs::file_type::regular
                : S_ISDIR(info.st_mode) ? fs::file_type::directory
                                        : fs::file_type::unknown;
    file.size = static_cast<std::uint64_t>(info.st_size);
    file.modified = info.st_mtime;
    file.device = static_cast<std::uint64_t>(info.st_dev);
    file.inode = static_cast<std::uint64_t>(info.st_ino);
    return file;
}
#else
SourceFile lookAt(const fs::path& p, std::error_code& ec) {
    SourceFile file;
    file.type = fs::status(p, ec).type();
    if (ec) return file;
    if (file.type == fs::file_type::regular) file.size = fs::file_size(p, ec);
    if (!ec) file.modified = fileTime(p, ec);
    // The hash of the canonical path stands in for an inode number here, so different spellings of
    // one path give the same value; device keeps its default.
    file.inode = std::hash<std::string>{}(fs::weakly_canonical(p, ec).string());
    return file;
}
#endif

// Setting the time is best effort: an error ends in the local ec and is dropped, and the file then
// keeps the time it had.
void setFileTime(const fs::path& p, std::uint16_t date, std::uint16_t time) {
    const std::time_t t = zip::fromDosTime(date, time);
    std::error_code ec;
    fs::last_write_time(p, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(t)), ec);
}

namespace {

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Tests the bit patterns of lead and continuation bytes. The lead byte gives the number of bytes
// to follow: for C3 A9, C3 >> 5 is 6, so one byte must follow, and A9 >> 6 is 2, which marks a
// continuation. A sequence cut off by the end of the text fails; an empty text passes.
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

// A libdeflate decompressor must not be used by two threads at once, so each thread allocates its
// own on first use and frees it when the thread ends.
libdeflate_decompressor* decompressor() {
    struct Holder {
        libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        ~Holder() { libdeflate_free_decompressor(d); }
    };
    thread_local Holder holder;
    return holder.d;
}

// Inflates one chunk of raw data into sink, with the running CRC and size.
struct Inflater {
    z_stream z{};
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(kChunk);
    // Set when zlib meets the end of the deflate stream. decodeStream presets it for stored
    // entries, so that one test at its end serves both methods.
    bool streamEnd = false;

    // crc and produced carry over from call to call, so chunks must come in file order. Input left
    // after the end of the stream is ignored.
    Decoded feed(std::uint8_t* data, std::size_t n, std::uint64_t limit, std::uint32_t& crc, std::uint64_t& produced,
                 const std::function<bool(const std::uint8_t*, std::size_t)>& sink) {
        z.next_in = data;
        z.avail_in = static_cast<uInt>(n);
        while (z.avail_in > 0 && !streamEnd) {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            // Z_BUF_ERROR is not treated as damage below: zlib returns it when it could make no
            // progress with the buffers it was given.
            const int rc = inflate(&z, Z_NO_FLUSH);
            const std::size_t got = out.size() - z.avail_out;
            crc = zip::crc32(crc, out.data(), got);
            produced += got;
            if (got && !sink(out.data(), got)) return Decoded::WriteError;
            if (rc == Z_STREAM_END)
                streamEnd = true;
            else if (rc != Z_OK && rc != Z_BUF_ERROR)
                return Decoded::BadData;
            // Tested after the sink call, so the sink may already have received up to one output
            // buffer beyond the limit.
            if (produced > limit) return Decoded::BadData;  // more data than declared
        }
        return Decoded::Ok;
    }
};

}  // namespace

// An ASCII name reads the same either way and needs no flag. Of the others only well-formed UTF-8
// is flagged: C3 A9 is, a lone E9 is not.
std::uint16_t nameFlags(std::string_view name) {
    return (!isAscii(name) && isUtf8(name)) ? zip::kFlagUtf8 : 0;
}

// With exactNames the comparison is byte for byte, so wildcard characters in a name count as
// themselves. Otherwise a spec matches as a wildcard or as the same name in another case, and
// empty specs are skipped. An empty list matches nothing.
bool matchesAnySpec(const std::vector<std::string>& specs, const std::string& name, bool exactNames) {
    if (exactNames) return std::find(specs.begin(), specs.end(), name) != specs.end();
    return std::any_of(specs.begin(), specs.end(), [&](const std::string& spec) {
        return !spec.empty() && (matchesWildcard(spec, name) || qx::equalsIgnoreCase(spec, name));
    });
}

// Decodes one entry piece by piece, so memory use does not depend on its size. The sink receives
// data before the CRC can be checked, so a caller has to be ready to discard what it wrote when
// the result is not Ok. onChunk may be empty; it gets the number of raw bytes just handled and
// cancels by returning false.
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
        // Deciphering the header also advances the cipher's keys, so it has to happen before the
        // first data byte is deciphered.
        cipher->decrypt(header, sizeof header);
        // A mismatch does not stop the decoding; it only changes the final status, so the sink
        // still gets whatever can be decoded. As a single byte is compared, a wrong password can
        // pass here by chance, and the CRC has to catch it.
        checkOk = header[zip::kCryptHeaderSize - 1] == zip::cryptCheckByte(job.rec.flags, e.crc, e.dosTime);
        left -= zip::kCryptHeaderSize;
    }
    const bool deflated = e.method == 8;
    Inflater inflater;
    // Negative window bits select raw deflate, the form ZIP entries use, without zlib's own header
    // and trailer.
    if (deflated && inflateInit2(&inflater.z, -MAX_WBITS) != Z_OK) return Decoded::BadData;
    inflater.streamEnd = !deflated;
    std::vector<std::uint8_t> raw(kChunk);
    std::uint32_t crc = 0;
    std::uint64_t produced = 0;
    Decoded status = Decoded::Ok;
    while (left > 0 && status == Decoded::Ok) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, raw.size()));
        if (!in.readExact(raw.data(), n)) {
            status = Decoded::ReadError;
            break;
        }
        left -= n;
        // The cipher's state runs on from chunk to chunk, so every chunk must be deciphered
        // exactly once and in order.
        if (cipher) cipher->decrypt(raw.data(), n);
        if (!deflated) {
            crc = zip::crc32(crc, raw.data(), n);
            produced += n;
            if (!sink(raw.data(), n)) status = Decoded::WriteError;
        } else {
            status = inflater.feed(raw.data(), n, e.uncompressedSize, crc, produced, sink);
        }
        if (status == Decoded::Ok && onChunk && !onChunk(n)) status = Decoded::Cancelled;
    }
    // The loop ends through status and not by returning, so that zlib's state is released here
    // after failures too.
    if (deflated) inflateEnd(&inflater.z);
    if (status != Decoded::Ok) return status;
    // When the check byte was wrong, the password is the likelier cause, so garbled data is
    // reported as CrcMismatch instead of BadData. An empty stored entry never enters the loop and
    // passes with size 0 and CRC 0.
    if (!inflater.streamEnd || produced != e.uncompressedSize) return checkOk ? Decoded::BadData : Decoded::CrcMismatch;
    return (crc == e.crc && checkOk) ? Decoded::Ok : Decoded::CrcMismatch;
}

namespace {

// Memory reused by each thread and never zeroed: the output of entries that are checked and dropped (testing),
// and the raw data of a batch of entries. Every new block is fresh memory the system clears and maps page by
// page, so a block grows by half again at least, in whole huge pages that the system may map at once.
class ThreadBlock {
public:
    // Growing drops the old contents, and pointers handed out earlier become invalid. From 4 MiB,
    // a request for 5 MiB gives 6 MiB (half again), and one for 7 MiB gives 8 MiB (rounded up to
    // whole 2 MiB pages).
    std::uint8_t* atLeast(std::size_t wanted) {
        if (size_ < wanted) {
            const std::size_t grown = (std::max(wanted, size_ + size_ / 2) + kHugePage - 1) / kHugePage * kHugePage;
            bytes_.reset();
            void* memory = nullptr;
            if (posix_memalign(&memory, kHugePage, grown) != 0) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
            madvise(memory, grown, MADV_HUGEPAGE);  // a hint: without huge pages the block works alike
#endif
            bytes_.reset(static_cast<std::uint8_t*>(memory));
            size_ = grown;
        }
        return bytes_.get();
    }

private:
    static constexpr std::size_t kHugePage = 2u << 20;
    // Memory from posix_memalign has to go back through free(); the default deleter would use
    // delete[].
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t[], Free> bytes_;
    std::size_t size_ = 0;
};

// A block apart from the one holding the batch's raw data, since that data is still being read
// while output is written here. The next call on the same thread reuses it.
std::uint8_t* testOutput(std::size_t size) {
    thread_local ThreadBlock block;
    return block.atLeast(size);
}

// Finishes one entry whose raw data (encryption header included) is read and deciphered.
DecodeResult decodeDeciphered(const std::string& package, const DecodeJob& job, const std::string& key,
                              std::uint8_t* bytes, std::size_t rawSize, bool keepData) {
    DecodeResult result;
    const auto& e = job.rec.entry;
    // rawSize counts the encryption header, so an encrypted entry must have at least that many
    // bytes; decodeInMemory rejects shorter ones beforehand.
    const std::size_t start = e.encrypted ? zip::kCryptHeaderSize : 0;
    const bool checkOk =
        !e.encrypted || bytes[zip::kCryptHeaderSize - 1] == zip::cryptCheckByte(job.rec.flags, e.crc, e.dosTime);
    if (e.method == 0) {
        if (rawSize - start != e.uncompressedSize)
            result.status = Decoded::BadData;
        else if (zip::crc32(0, bytes + start, rawSize - start) != e.crc || !checkOk)
            result.status = Decoded::CrcMismatch;
        // The data is handed over even with a bad status, so that the caller can still choose to
        // keep it.
        if (keepData) result.data.assign(reinterpret_cast<const char*>(bytes + start), rawSize - start);
        return result;
    }
    // Memory for the output only when the data can yield the declared size; otherwise the entry is damaged
    // and what zlib recovers below grows with what it really inflates.
    if (e.uncompressedSize <= zip::maxUncompressedSize(e.method, rawSize - start)) {
        const std::size_t size = static_cast<std::size_t>(e.uncompressedSize);
        std::string kept;
        if (keepData) kept.resize(size);
        std::uint8_t* out = keepData ? reinterpret_cast<std::uint8_t*>(kept.data()) : testOutput(size);
        std::size_t actualIn = 0, actualOut = 0;
        const auto rc = libdeflate_deflate_decompress_ex(decompressor(), bytes + start, rawSize - start, out, size,
                                                         &actualIn, &actualOut);
        // Given a place for the output length, libdeflate also reports success for a stream that
        // ends early, so the length has to be compared as well.
        if (rc == LIBDEFLATE_SUCCESS && actualOut == size) {
            if (zip::crc32(0, out, size) != e.crc || !checkOk) result.status = Decoded::CrcMismatch;
            if (keepData) result.data = std::move(kept);
            return result;
        }
    }
    // Damaged data (or the wrong password): recover what zlib can inflate, for "process anyway".
    zip::File again;
    std::string partial;
    if (again.open(package, "rb")) {
        // decodeStream reads the entry from the package again and does its own deciphering, so the
        // already deciphered bytes cannot be passed to it. Its status is not used: the failure is
        // already established, and only the recovered data matters.
        decodeStream(
            again, job, key,
            [&](const std::uint8_t* d, std::size_t n) {
                if (keepData) partial.append(reinterpret_cast<const char*>(d), n);
                return true;
            },
            nullptr);
    }
    result.status = checkOk ? Decoded::BadData : Decoded::CrcMismatch;
    if (keepData) result.data = std::move(partial);
    return result;
}

// Where a batch's raw data lies: runs of neighbouring entries read in one go (the local headers between them
// read along), each entry at its offset in the thread's block.
struct RawLayout {
    std::vector<std::size_t> at;                                // by job: where it starts in the block
    std::vector<std::size_t> runOf;                             // by job: its run
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;  // file offset and length
    std::vector<std::size_t> runAt;                             // where each run starts in the block
    std::size_t total = 0;
};

// Only the latest run can be extended, so jobs in file order give the fewest reads. For entries at
// 100 (50 bytes) and 200 (30 bytes), the gap of 50 is small enough: the run becomes 100 to 230,
// the second entry lies at 100 in the block and total is 130.
RawLayout layOut(const std::vector<const DecodeJob*>& jobs, const std::vector<bool>& wanted) {
    // Entries closer than this are read together with what lies between them.
    constexpr std::uint64_t kJoinGap = 64 * 1024;
    RawLayout layout;
    layout.at.assign(jobs.size(), 0);
    layout.runOf.assign(jobs.size(), 0);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // Skipped jobs keep zeros in at and runOf, which look like valid positions, so wanted must
        // be consulted before using them.
        if (!wanted[i]) continue;
        const std::uint64_t begin = jobs[i]->dataOffset;
        const std::uint64_t end = begin + jobs[i]->rec.entry.compressedSize;
        if (!layout.runs.empty()) {
            auto& [runBegin, runLength] = layout.runs.back();
            const std::uint64_t runEnd = runBegin + runLength;
            // An entry starting before the run's end gets a run of its own. Overlapping entries
            // thus have separate copies, and deciphering one in place leaves the other intact.
            if (begin >= runEnd && begin - runEnd <= kJoinGap) {
                layout.runOf[i] = layout.runs.size() - 1;
                layout.at[i] = layout.runAt.back() + static_cast<std::size_t>(begin - runBegin);
                layout.total += static_cast<std::size_t>(end - runEnd);
                runLength = end - runBegin;
                continue;
            }
        }
        layout.runOf[i] = layout.runs.size();
        layout.runs.emplace_back(begin, end - begin);
        layout.runAt.push_back(layout.total);
        layout.at[i] = layout.total;
        layout.total += static_cast<std::size_t>(end - begin);
    }
    return layout;
}

}  // namespace

// Decodes a batch in passes: reject what cannot be decoded, read the raw data in runs, decipher
// all encrypted entries together, then inflate and check each. results[i] belongs to jobs[i], and
// one entry's failure leaves the others going, except that a failed read affects its whole run.
std::vector<DecodeResult> decodeInMemory(const std::string& package, const std::vector<const DecodeJob*>& jobs,
                                         const std::string& key, bool keepData) {
    std::vector<DecodeResult> results(jobs.size());
    std::vector<bool> ready(jobs.size(), false);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const auto& e = jobs[i]->rec.entry;
        if (e.method != 0 && e.method != 8)
            results[i].status = Decoded::Unsupported;
        else if (e.encrypted && e.compressedSize < zip::kCryptHeaderSize)
            results[i].status = Decoded::BadData;
        else
            ready[i] = true;
    }
    const RawLayout layout = layOut(jobs, ready);
    thread_local ThreadBlock block;
    std::uint8_t* raw = block.atLeast(layout.total);
    zip::File in;
    const bool open = in.open(package, "rb");
    std::vector<bool> runRead(layout.runs.size());
    for (std::size_t r = 0; r < layout.runs.size(); ++r)
        runRead[r] = open && in.seek(layout.runs[r].first) &&
                     in.readExact(raw + layout.runAt[r], static_cast<std::size_t>(layout.runs[r].second));
    std::vector<zip::ZipCrypto> ciphers;
    // streams holds pointers to the elements of ciphers. Without this reservation a growing vector
    // would move them and leave those pointers dangling.
    ciphers.reserve(jobs.size());
    std::vector<zip::ZipCrypto::Stream> streams;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (!ready[i]) continue;
        if (!runRead[layout.runOf[i]]) {
            results[i].status = Decoded::ReadError;
            ready[i] = false;
            continue;
        }
        if (!jobs[i]->rec.entry.encrypted) continue;
        ciphers.emplace_back(qx::cipherKey(key));
        const auto size = static_cast<std::size_t>(jobs[i]->rec.entry.compressedSize);
        streams.push_back({&ciphers.back(), raw + layout.at[i], size});
    }
    // Deciphers in place, encryption headers included, and must come before decodeDeciphered,
    // which reads the check byte from the deciphered header.
    zip::ZipCrypto::decryptStreams(streams.data(), streams.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (ready[i])
            results[i] = decodeDeciphered(package, *jobs[i], key, raw + layout.at[i],
                                          static_cast<std::size_t>(jobs[i]->rec.entry.compressedSize), keepData);
    }
    return results;
}

}  // namespace zord::archive
