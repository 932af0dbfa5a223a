// Inside the archive component: what its operation files (package_archive.cpp, archive_add.cpp,
// archive_extract.cpp, archive_rewrite.cpp) share. Not for use outside editor/archive.
//   - the component's private state and the rules of the checks every operation starts with;
//   - paths, times and name flags;
//   - decoding an entry (in memory on worker threads, or streamed) — archive_decode.cpp;
//   - SafeOutput, a file written anew through qx::SafeFile, and PackageWriter, which writes a package
//     anew from the entries of the old one and new ones — archive_writer.cpp.
#pragma once

#include "editor/archive/package_archive.h"
#include "editor/archive/zip_format.h"
#include "package/safe_file.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zord {

struct PackageArchive::State {
    zip::Directory dir;
    std::vector<std::size_t> fileRecord;       // entries_[i] is dir.records[fileRecord[i]]
    std::optional<qx::FileIdentity> identity;  // the package file as last read; nothing when there was none
    qx::RewriteLock rewriteLock;               // held by a rewrite from its first check to its end
};

// What an operation requires before it starts. In order: not busy (Busy, no message); a package name
// (NoPackage, with the `unnamed` message when given); for a rewrite, the package's rewrite lock (WriteError,
// PackageLocked, when another program holds it past the wait); then, busy and with the directory read again,
// an existing package when `mustExist` (NoPackage, `missing` message) and a readable one (NotArchive,
// `unreadable` message); for a rewrite at last a package the user may write (WriteError, PackageReadOnly).
struct PackageArchive::OperationRules {
    BusyState state = Changing;
    bool rewrites = false;
    bool resetSuccessCount = true;
    std::optional<ArchiveStep> unnamed;
    bool mustExist = true;
    ArchiveStep missing = ArchiveStep::PackageMissing;
    ArchiveStep unreadable = ArchiveStep::ReadDirectory;
};

// Marks the component busy while it lives (once engaged) and clears a cancel left from before.
class PackageArchive::BusyGuard {
public:
    explicit BusyGuard(PackageArchive& archive) : archive_(archive) {}
    ~BusyGuard() {
        if (!engaged_) return;
        archive_.state_->rewriteLock.release();
        archive_.busy_ = Idle;
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
    void engage(BusyState state) {
        archive_.busy_ = state;
        archive_.cancel_.store(archive_.stop_ && archive_.stop_->load());
        engaged_ = true;
    }

private:
    PackageArchive& archive_;
    bool engaged_ = false;
};

namespace archive {

namespace fs = std::filesystem;

// Entries up to this size are compressed or decoded in memory on worker threads; larger ones are streamed
// by the calling thread in chunks.
inline constexpr std::uint64_t kInMemoryLimit = 32ull << 20;
inline constexpr std::size_t kChunk = 1 << 20;

inline std::string pathText(const fs::path& p) {
    return p.string();
}
// Specifications written with backslashes name the same folders as with slashes, unless such a file
// really exists under its literal name.
fs::path toPath(const std::string& text);
std::time_t fileTime(const fs::path& p, std::error_code& ec);
// What adding needs to know of a file, from one look at it (symbolic links followed).
struct SourceFile {
    fs::file_type type = fs::file_type::not_found;
    std::uint64_t size = 0;
    std::time_t modified = 0;
    std::uint64_t device = 0;  // with inode: the file's identity
    std::uint64_t inode = 0;
    bool sameFile(const SourceFile& other) const { return device == other.device && inode == other.inode; }
};
SourceFile lookAt(const fs::path& p, std::error_code& ec);
void setFileTime(const fs::path& p, std::uint16_t date, std::uint16_t time);
// The UTF-8 flag of an entry name: set for names that are valid UTF-8 and not plain ASCII.
std::uint16_t nameFlags(std::string_view name);
// Whether an entry name matches one of the specifications: a wildcard or the name in any letter case, or,
// with exactNames, one of the names exactly (an entry named "b*.txt" is not "bxx.txt").
bool matchesAnySpec(const std::vector<std::string>& specs, const std::string& name, bool exactNames = false);

// ------------------------------------------------------------------------------------------ decoding

enum class Decoded { Ok, CrcMismatch, BadData, Unsupported, ReadError, WriteError, Cancelled };

struct DecodeJob {
    zip::CentralRecord rec;
    std::uint64_t dataOffset = 0;
};

struct DecodeResult {
    Decoded status = Decoded::Ok;
    std::string data;  // decoded bytes (extract only)
};

// Streams an entry through decryption and inflation into sink; onChunk (may be empty) hears of every chunk
// read and stops the decoding by answering false. Used for large entries and to recover what can be
// recovered of a damaged one.
Decoded decodeStream(zip::File& in, const DecodeJob& job, const std::string& key,
                     const std::function<bool(const std::uint8_t*, std::size_t)>& sink,
                     const std::function<bool(std::size_t)>& onChunk);
// Decodes entries in memory (worker threads), one result per job in order. The entries of one call are
// deciphered together, several streams interleaved. keepData false: test only.
std::vector<DecodeResult> decodeInMemory(const std::string& package, const std::vector<const DecodeJob*>& jobs,
                                         const std::string& key, bool keepData);

// ------------------------------------------------------------------------------------------- writing

// A file written anew: qx::SafeFile (exclusive temporary beside the target; the target's permissions
// kept, 0666 less the umask for a new file) written through a stdio stream on a copy of its descriptor.
class SafeOutput {
public:
    bool open(const fs::path& target, ErrorDetail& why);
    // Flushes and closes the stream, then renames the temporary file into place, synced as `durability` says.
    bool commit(ErrorDetail& why, qx::Durability durability = qx::Durability::Now);
    zip::File file;

private:
    qx::SafeFile safe_;
};

// Copying the entries that stay is reported in steps of at least a thousandth of the whole (and at its
// end), so packages of very many small entries do not flood the interface with reports.
struct CopyReport {
    std::uint64_t total;
    std::uint64_t last = 0;
    bool due(std::uint64_t done);
};

// Writes a new archive through SafeOutput: entries copied raw from the old one, new entries, then the
// central directory and the end record; finish() puts it in the package's place. begin() first removes the
// temporary files a killed writer left beside the package; it runs under the package's rewrite lock.
class PackageWriter {
public:
    PackageWriter(const std::string& package, const zip::Directory& old) : package_(package), old_(old) {}

    bool begin(ErrorDetail& why);
    zip::File& out() { return output_.file; }
    // Copies an entry of the old archive unchanged but for its name (and time, when given).
    bool copy(const zip::CentralRecord& oldRec, const std::string& name, std::uint16_t date, std::uint16_t time,
              ErrorDetail& why);
    // Appends a new entry whose data is ready.
    bool add(zip::CentralRecord rec, const std::string& data, ErrorDetail& why);
    // Records an entry the caller wrote to out() itself.
    void addStreamed(zip::CentralRecord rec) { records_.push_back(std::move(rec)); }
    bool finish(const std::string& comment, ErrorDetail& why);
    const std::vector<zip::CentralRecord>& records() const { return records_; }

private:
    bool copyDescriptor(const zip::CentralRecord& oldRec, const zip::LocalInfo& info, ErrorDetail& why);
    bool copyBytes(std::uint64_t from, std::uint64_t length, ErrorDetail& why);

    std::vector<char> buffer_;
    std::string package_;
    const zip::Directory& old_;
    SafeOutput output_;
    zip::File in_;
    std::vector<zip::CentralRecord> records_;
};

}  // namespace archive
}  // namespace zord
