// Choosing a deflate stream's block boundaries by their exact cost.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zord::archive {

// Entries larger than this keep the deflater's own blocks: the rewrite holds about 32 bytes for every
// literal and match of the stream.
constexpr std::size_t kLargestReblockedEntry = 4 * 1024 * 1024;

// Rewrites `stream`, a complete raw deflate stream of `data`, with the same literals and matches cut into
// blocks where the cost of every block (its header, its Huffman tables and its codes) adds up to the least,
// each block written dynamic, fixed or stored, whichever is smallest. `out` gets the rewritten stream and
// true is returned when that is smaller; otherwise, or when `stream` does not decode to exactly `data`,
// false and `out` is left as it was.
bool reblockDeflateStream(std::string_view data, std::string_view stream, std::string& out);

}  // namespace zord::archive
