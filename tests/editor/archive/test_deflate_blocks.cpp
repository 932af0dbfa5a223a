// Re-choosing a deflate stream's blocks: the rewritten stream inflates (with zlib and with libdeflate) to
// exactly the data, is smaller than the deflater's own, and is the same every time; a stream that does not
// stand for the data, or an entry past the size limit, is left alone.
#include "editor/archive/deflate_blocks.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

using zord::archive::kLargestReblockedEntry;
using zord::archive::reblockDeflateStream;

namespace {

// Produces a raw deflate stream without header or checksum. The buffer is sized for the worst
// case, so compression cannot run out of room, and is then trimmed to the size the compressor
// returns.
std::string deflated(const std::string& data, int level) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    std::string out(libdeflate_deflate_compress_bound(compressor, data.size()), '\0');
    out.resize(libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size()));
    libdeflate_free_compressor(compressor);
    return out;
}

// Returns the inflated bytes, or a short error text that cannot equal the expected data, so
// callers need just one comparison.
std::string inflatedByZlib(const std::string& stream, std::size_t size) {
    z_stream z{};
    // Negative window bits select raw deflate with a 32 KiB window; a positive value would make
    // zlib expect its own header.
    if (inflateInit2(&z, -15) != Z_OK) return "init failed";
    // The spare byte lets a stream that yields too much show up as a longer result instead of
    // stopping exactly at the expected size.
    std::string out(size + 1, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    // Unread input counts as failure too: bytes left after the final block would mean that the
    // stream is longer than it should be.
    return rc == Z_STREAM_END && z.avail_in == 0 ? out : "zlib: " + std::to_string(rc);
}

// A stricter second opinion from another decoder. The buffer has exactly the expected size, so a
// longer result fails for lack of space, while a shorter one is caught by outUsed and leftover
// input by inUsed.
std::string inflatedByLibdeflate(const std::string& stream, std::size_t size) {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    std::string out(size, '\0');
    std::size_t inUsed = 0, outUsed = 0;
    const auto rc =
        libdeflate_deflate_decompress_ex(d, stream.data(), stream.size(), out.data(), out.size(), &inUsed, &outUsed);
    libdeflate_free_decompressor(d);
    return rc == LIBDEFLATE_SUCCESS && inUsed == stream.size() && outUsed == size ? out : "libdeflate failed";
}

// Game data of changing kinds: text, records of floats, small counters, random bytes and runs, in sections
// of varied length, so that the best blocks differ from one section to the next.
std::string sections(std::uint32_t seed, std::size_t size) {
    // The output of mt19937 for a given seed is fixed by the C++ standard, so equal seeds give
    // equal data on every run.
    std::mt19937 random(seed);
    static const char* const words[] = {"door ", "light ", "spawn ", "model ", "trigger ", "sound ", "\n", "{ ", "} "};
    std::string out;
    while (out.size() < size) {
        // Counts steps, not bytes: a step of the float kind adds 4 bytes and a run adds up to 40.
        // The last section may therefore go well past size, and the resize at the end cuts it.
        const std::size_t length = 500 + random() % 20000;
        const int kind = static_cast<int>(random() % 5);
        for (std::size_t i = 0; i < length; ++i) {
            if (kind == 0) {
                out += words[random() % 9];
            } else if (kind == 1) {
                // Multiples of 1/16 from 0 to 124.9375. They are exact in a float, so the lowest
                // byte of each record is zero and the four byte positions differ in how well they
                // compress.
                float f = static_cast<float>(random() % 2000) / 16.0f;
                char b[4];
                std::memcpy(b, &f, 4);
                out.append(b, 4);
            } else if (kind == 2) {
                // A ramp of 0 to 6 with 0 to 2 added, which gives small values from 0 to 8.
                out += static_cast<char>(i % 7 + random() % 3);
            } else if (kind == 3) {
                out += static_cast<char>(random());
            } else {
                out.append(1 + random() % 40, static_cast<char>('A' + random() % 4));
            }
        }
    }
    out.resize(size);
    return out;
}

TEST(DeflateBlocks, RewrittenStreamsInflateToTheDataAndAreSmaller) {
    struct Case {
        const char* what;
        std::string data;
        int level;
        bool mustShrink;
    };
    std::mt19937 random(33);
    std::string uniform(300000, '\0');
    // Sixteen letters drawn evenly over the whole length: the statistics do not change along the
    // way, so new block borders have little to gain.
    for (char& c : uniform) c = static_cast<char>('a' + random() % 16);
    const Case cases[] = {
        {"sections, level 12", sections(1, 400000), 12, true},
        {"sections, level 4", sections(2, 250000), 4, true},
        {"sections, level 1", sections(3, 120000), 1, true},
        {"small sections", sections(4, 6000), 12, false},
        {"one kind throughout", uniform, 12, false},
        {"one byte repeated", std::string(200000, 'x'), 12, false},
        {"a few bytes", "abcabcabcabd", 12, false},
    };
    // Only the mixed sections of 120000 bytes and more have to shrink. The other cases may go
    // either way, and whichever way they go is checked: an untouched output, or a smaller stream
    // that both decoders accept.
    for (const Case& c : cases) {
        const std::string original = deflated(c.data, c.level);
        ASSERT_FALSE(original.empty()) << c.what;
        // A marker text, so that any write to the output in the case without a gain is noticed.
        std::string rewritten = "unchanged";
        const bool smaller = reblockDeflateStream(c.data, original, rewritten);
        if (c.mustShrink) {
            EXPECT_TRUE(smaller) << c.what;
        }
        if (!smaller) {
            EXPECT_EQ(rewritten, "unchanged") << c.what;
            continue;
        }
        EXPECT_LT(rewritten.size(), original.size()) << c.what;
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both strings, hundreds of
        // kilobytes of binary data, when they differ.
        EXPECT_TRUE(inflatedByZlib(rewritten, c.data.size()) == c.data) << c.what;
        EXPECT_TRUE(inflatedByLibdeflate(rewritten, c.data.size()) == c.data) << c.what;
        // Starts empty while rewritten started with the marker text, so the repeat also shows that
        // earlier contents of the output do not leak into the result.
        std::string again;
        ASSERT_TRUE(reblockDeflateStream(c.data, original, again)) << c.what;
        EXPECT_TRUE(again == rewritten) << c.what << ": not the same bytes the second time";
    }
}

// Each rewrite is checked against the data it stands for: a stream of other data, a damaged or cut stream
// is refused and the output left as it was.
TEST(DeflateBlocks, StreamsThatDoNotStandForTheDataAreRefused) {
    const std::string data = sections(7, 150000);
    const std::string stream = deflated(data, 9);
    std::string changedData = data;
    // Changes the value of one byte but not the length, so a check of sizes alone would let it
    // through.
    changedData[77777] ^= 0x20;
    std::string flippedBit = stream;
    // Raw deflate carries no checksum. A flipped bit may break the stream or may still decode, to
    // other data, and then only a comparison with the data reveals it.
    flippedBit[stream.size() / 2] ^= 0x10;
    // The cases cover both directions of a length mismatch as well as wrong contents. In the last
    // one the first three bits select the reserved block type, so decoding fails at once.
    const struct {
        const char* what;
        std::string data, stream;
    } cases[] = {
        {"one byte of the data changed", changedData, stream},
        {"data one byte longer", data + "x", stream},
        {"data one byte shorter", data.substr(0, data.size() - 1), stream},
        {"stream cut short", data, stream.substr(0, stream.size() - 1)},
        {"stream cut to half", data, stream.substr(0, stream.size() / 2)},
        {"a bit of the stream flipped", data, flippedBit},
        {"stream of other data", data, deflated(sections(8, 150000), 9)},
        {"empty stream", data, ""},
        {"not deflate at all", data, std::string(5000, '\xff')},
    };
    for (const auto& c : cases) {
        std::string out = "unchanged";
        EXPECT_FALSE(reblockDeflateStream(c.data, c.stream, out)) << c.what;
        EXPECT_EQ(out, "unchanged") << c.what;
    }
}

TEST(DeflateBlocks, EntriesPastTheSizeLimitKeepTheirBlocks) {
    // The limit is inclusive: an entry of exactly that size is rewritten, one byte more is
    // refused. Mixed sections at the fast level 1 leave room for a gain, so the entry at the limit
    // has something to shrink.
    for (const std::size_t size : {kLargestReblockedEntry, kLargestReblockedEntry + 1}) {
        const std::string data = sections(9, size);
        const std::string stream = deflated(data, 1);
        std::string out;
        const bool rewritten = reblockDeflateStream(data, stream, out);
        EXPECT_EQ(rewritten, size <= kLargestReblockedEntry) << size;
        if (rewritten) {
            EXPECT_TRUE(inflatedByLibdeflate(out, size) == data) << size;
        }
    }
}

}  // namespace
