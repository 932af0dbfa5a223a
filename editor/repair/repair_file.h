// Repairing a damaged package on disk: the damaged file is read into memory with ordinary reads and only
// when it is a regular file (a FIFO or a device is refused at once, never waited for). It is never mapped: a
// file that shrinks while it is read would make a mapped reader fault; here the reader notices that the file
// changed and reports it. The rebuilt package is written through the safe file replacement and put in
// place only when the whole rebuild succeeded, so a failure leaves no output behind.
//
// Errors are values; the command line and the window word them.
#pragma once

#include "editor/repair/repair_scanner.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <vector>

namespace zord {

struct RepairFileError {
    enum class Kind {
        InputUnreadable,   // the damaged file cannot be opened or read; detail: the system's error
        InputNotAFile,     // the damaged file is a folder, a device, a FIFO or a socket
        InputChanged,      // the damaged file changed (shrank, grew, was rewritten) while it was read
        OutputUnwritable,  // the rebuilt package cannot be written; detail: the system's error
        RebuildRefused,    // the scanner refused the rebuild: rebuild says why
    };
    Kind kind = Kind::InputUnreadable;
    std::error_code detail;
    RepairError::Kind rebuild = RepairError::Kind::MissingStream;
};

// Called after each chunk the reader took, with the bytes read so far (a test changes the file there).
using ChunkHook = std::function<void(std::uint64_t done)>;

// Reads the whole damaged file into bytes.
std::optional<RepairFileError> readDamagedFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                                               const ChunkHook& afterChunk = {});

struct RepairFileResult {
    std::size_t accepted = 0;  // entries rebuilt; 0 writes no output
    std::optional<RepairFileError> error;
};

// Rebuilds `damaged` into `output` with the scanner (its onFileFound hears every candidate). The output's
// folder must exist. Nothing is written when no entry is accepted or anything fails.
RepairFileResult repairFile(const std::filesystem::path& damaged, const std::filesystem::path& output,
                            RepairScanner& scanner, const ChunkHook& afterChunk = {});

}  // namespace zord
