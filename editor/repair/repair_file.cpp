/*
 * Turns a damaged package into a rebuilt one in three stages: load the input, let the scanner
 * rebuild it into a sink, then commit the output. repairFile returns as soon as a stage fails, so
 * the output is not opened until the input is completely in memory and its descriptor closed.
 * While the scanner runs, its callback is wrapped to count accepted entries. The sink's write
 * cannot return an error, so the sink remembers the first one and the final flush delivers it.
 */
#include "editor/repair/repair_file.h"

#include "package/safe_file.h"

#include <cerrno>
#include <unistd.h>

namespace zord {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunk = 1 << 20;

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// Output failures are built here too. The MissingStream value only fills the rebuild field, which
// has meaning for RebuildRefused alone.
RepairFileError inputError(RepairFileError::Kind kind, std::error_code detail = {}) {
    return {kind, detail, RepairError::Kind::MissingStream};
}

// Reads until size bytes are in or the file ends early; false on a read error.
bool readUpTo(int descriptor, std::vector<std::uint8_t>& bytes, std::uint64_t size, const ChunkHook& afterChunk) {
    // Each pass asks for what is still missing, at most kChunk: 2.5 MiB takes requests of 1, 1 and
    // 0.5 MiB, and a short read just adds a pass.
    while (bytes.size() < size) {
        const std::size_t at = bytes.size();
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - at));
        bytes.resize(at + want);
        const ssize_t got = ::read(descriptor, bytes.data() + at, want);
        if (got < 0 && errno == EINTR) {
            bytes.resize(at);
            continue;
        }
        bytes.resize(at + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got < 0) return false;
        // An early end still returns true; the caller finds it by comparing bytes.size() with the
        // expected size.
        if (got == 0) break;
        if (afterChunk) afterChunk(bytes.size());
    }
    return true;
}

// Streams the rebuilt archive into the safe file through a buffer of its own.
class SafeFileSink final : public ByteSink {
public:
    explicit SafeFileSink(qx::SafeFile& file) : file_(file) { buffer_.reserve(kChunk); }
    void write(const std::uint8_t* data, std::size_t size) override {
        // Flushing first keeps the bytes in order: a block of kChunk or more, written directly
        // below, always finds the buffer empty.
        if (buffer_.size() + size > kChunk) flush();
        if (size >= kChunk) {
            if (!error_) error_ = file_.write(data, size);
            return;
        }
        buffer_.insert(buffer_.end(), data, data + size);
    }
    // After the first error nothing more is written, but the buffer is still emptied and every
    // later call returns that same error.
    std::error_code flush() {
        if (!error_ && !buffer_.empty()) error_ = file_.write(buffer_.data(), buffer_.size());
        buffer_.clear();
        return error_;
    }

private:
    qx::SafeFile& file_;
    std::vector<std::uint8_t> buffer_;
    std::error_code error_;
};

}  // namespace

std::optional<RepairFileError> readDamagedFile(const fs::path& path, std::vector<std::uint8_t>& bytes,
                                               const ChunkHook& afterChunk) {
    bytes.clear();
    int descriptor = -1;
    qx::FileIdentity before;
    if (const std::error_code opened = qx::openRegularFile(path, descriptor, &before)) {
        if (opened == std::errc::not_supported) return inputError(RepairFileError::Kind::InputNotAFile);
        return inputError(RepairFileError::Kind::InputUnreadable, opened);
    }
    bytes.reserve(static_cast<std::size_t>(before.size));
    const bool read = readUpTo(descriptor, bytes, before.size, afterChunk);
    // Taken before close, which may overwrite errno.
    const std::error_code readError = read ? std::error_code() : lastError();
    std::uint8_t probe = 0;
    // readUpTo stops at the size seen on opening, so one extra byte here means the file has grown.
    const bool grew = read && ::read(descriptor, &probe, 1) > 0;
    ::close(descriptor);
    if (!read) return inputError(RepairFileError::Kind::InputUnreadable, readError);
    const std::optional<qx::FileIdentity> after = qx::fileIdentity(path);
    // An empty `after` also differs from `before`, so a path whose identity can no longer be read
    // counts as changed.
    if (grew || bytes.size() != before.size || after != before) {
        bytes.clear();
        return inputError(RepairFileError::Kind::InputChanged);
    }
    return std::nullopt;
}

RepairFileResult repairFile(const fs::path& damaged, const fs::path& output, RepairScanner& scanner,
                            const ChunkHook& afterChunk) {
    RepairFileResult result;
    std::vector<std::uint8_t> input;
    if ((result.error = readDamagedFile(damaged, input, afterChunk))) return result;
    // The folder must exist already (the safe file would make it).
    const fs::path folder = output.parent_path();
    std::error_code folderError;
    // A bare file name has an empty parent path and skips this check.
    if (!folder.empty() && !fs::is_directory(folder, folderError)) {
        result.error =
            inputError(RepairFileError::Kind::OutputUnwritable,
                       folderError ? folderError : std::make_error_code(std::errc::no_such_file_or_directory));
        return result;
    }
    qx::SafeFile file;
    if (const std::error_code opened = file.open(output, qx::FileAccess::KeepOrShared)) {
        result.error = inputError(RepairFileError::Kind::OutputUnwritable, opened);
        return result;
    }
    // A copy, because the next statement replaces the handler. The replacement refers to local
    // variables and must be taken out again before returning.
    const auto counting = scanner.onFileFound;
    scanner.onFileFound = [&](RepairScanner* sender, const std::string& name, bool ok) {
        if (ok) ++result.accepted;
        if (counting) counting(sender, name, ok);
    };
    SafeFileSink sink(file);
    const ByteView view(input);
    try {
        scanner.rebuild(&view, &sink);
    } catch (const RepairError& refused) {
        // Entries may already be counted when the rebuild is refused, so accepted can be above
        // zero beside an error.
        result.error = RepairFileError{RepairFileError::Kind::RebuildRefused, {}, refused.kind()};
    }
    scanner.onFileFound = counting;
    if (result.error || result.accepted == 0) return result;  // the temporary file goes with `file`
    // The tail of the archive may still be in the buffer, and earlier write errors surface only
    // here, so this must come before commit.
    std::error_code written = sink.flush();
    if (!written) written = file.commit();
    if (written) result.error = inputError(RepairFileError::Kind::OutputUnwritable, written);
    return result;
}

}  // namespace zord
