// How far the plug-in reads and decodes ahead of the entry it hands to the engine, and how much of a package
// it holds in memory for later calls. The shipped plug-in takes the full sizes; the test build of the same
// sources (QXPACK_SMALL_LIMITS, target qxpack_small_limits) takes each byte size 64 times smaller and fewer
// entries, so that packages of a few hundred KiB cross every limit. Tests and benchmarks read the sizes of
// the build they run from here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qxpack {

struct ReadAheadLimits {
    // Entry data up to this size is read whole ahead of its step and may be decoded on a worker; a larger
    // entry streams through its own step.
    std::uint64_t wholeEntry;

    // The all-entries walk prepares entries ahead of the one it steps up to these amounts of raw data held,
    // of buffers decoded ahead and of entries, and prepares again once the window has drained to half.
    std::uint64_t aheadData;
    std::uint64_t aheadBuffers;
    std::size_t aheadEntries;
    // Its entries decoded ahead go to the workers in batches of up to these amounts.
    std::size_t batchEntries;
    std::uint64_t batchData;

    // The n-th entry walk decodes ahead of calls in index order up to these amounts (entries, bytes decoded,
    // raw bytes read), in batches of windowBatchEntries.
    std::size_t windowEntries;
    std::uint64_t windowBuffers;
    std::uint64_t windowData;
    std::size_t windowBatchEntries;

    // A central directory up to this size is held in memory with the end of the file between calls.
    std::uint64_t heldDirectory;
};

constexpr ReadAheadLimits readAheadLimits(bool small) {
    constexpr unsigned kShift = 6;
    const unsigned shift = small ? kShift : 0;
    return {
        .wholeEntry = (8u << 20) >> shift,
        .aheadData = (4u << 20) >> shift,
        .aheadBuffers = (32u << 20) >> shift,
        .aheadEntries = small ? 16u : 256u,
        .batchEntries = small ? 4u : 16u,
        .batchData = (512u << 10) >> shift,
        .windowEntries = small ? 16u : 256u,
        .windowBuffers = (8u << 20) >> shift,
        .windowData = (8u << 20) >> shift,
        .windowBatchEntries = small ? 2u : 4u,
        .heldDirectory = (4u << 20) >> shift,
    };
}

#ifdef QXPACK_SMALL_LIMITS
inline constexpr ReadAheadLimits kReadAheadLimits = readAheadLimits(true);
#else
inline constexpr ReadAheadLimits kReadAheadLimits = readAheadLimits(false);
#endif

}  // namespace qxpack
