// The stream is decoded into its literals and matches (each checked against the data it stands for), cut
// into blocks from the whole down where an estimate of the parts' bits says and their exact cost agrees, and
// the blocks are written again, each as the cheapest of a dynamic, a fixed and a stored block.
#include "editor/archive/deflate_blocks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zord::archive {

namespace {

constexpr int kLiteralLengthSymbols = 288;
constexpr int kDistanceSymbols = 32;
constexpr int kEndOfBlock = 256;
constexpr int kMaxCodeLength = 15;
constexpr int kCodeLengthSymbols = 19;
constexpr int kMaxCodeLengthCodeLength = 7;
constexpr std::size_t kMaxStoredBlock = 65535;
constexpr std::array<std::uint8_t, kCodeLengthSymbols> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};
constexpr std::array<int, kCodeLengthSymbols> kCodeLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                  0, 0, 0, 0, 0, 0, 2, 3, 7};
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                         33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// A literal (distance 0, the byte in length) or a match, with the symbols that code it.
struct Token {
    std::uint16_t length;
    std::uint16_t distance;
    std::uint16_t symbol;         // literal/length symbol
    std::uint8_t distanceSymbol;  // for matches
};

int lengthExtraBits(int symbol) {
    return symbol > kEndOfBlock ? kLengthExtra[static_cast<std::size_t>(symbol - 257)] : 0;
}
int distanceExtraBits(int symbol) {
    return symbol < 30 ? kDistanceExtra[static_cast<std::size_t>(symbol)] : 0;
}

std::uint32_t reversedBits(std::uint32_t code, int length) {
    std::uint32_t r = 0;
    for (int i = 0; i < length; ++i, code >>= 1) r = (r << 1) | (code & 1);
    return r;
}

// Canonical codes of code lengths, bit-reversed for writing least significant bit first.
template <std::size_t N>
std::array<std::uint32_t, N> canonicalCodes(const std::array<std::uint8_t, N>& lengths) {
    std::array<std::uint32_t, kMaxCodeLength + 2> count{}, next{};
    for (std::uint8_t l : lengths) ++count[l];
    count[0] = 0;
    for (int l = 1; l <= kMaxCodeLength; ++l) next[l + 1] = (next[l] + count[l]) << 1;
    std::array<std::uint32_t, N> codes{};
    for (std::size_t s = 0; s < N; ++s)
        if (lengths[s]) codes[s] = reversedBits(next[lengths[s]]++, lengths[s]);
    return codes;
}

// Huffman code lengths of at most maxBits bits for the counts; symbols without count get none. Ties are
// broken by symbol, so the same counts always give the same lengths.
template <std::size_t N>
std::array<std::uint8_t, N> huffmanLengths(const std::array<std::uint32_t, N>& counts, int maxBits) {
    std::array<std::uint8_t, N> lengths{};
    std::array<std::pair<std::uint32_t, std::uint16_t>, N> used;
    std::size_t m = 0;
    for (std::size_t s = 0; s < N; ++s)
        if (counts[s]) used[m++] = {counts[s], static_cast<std::uint16_t>(s)};
    if (m == 0) return lengths;
    if (m == 1) {
        lengths[used[0].second] = 1;
        return lengths;
    }
    std::sort(used.begin(), used.begin() + static_cast<std::ptrdiff_t>(m));
    // Two queues: the sorted leaves and the inner nodes, which are made in order of weight.
    std::array<std::uint64_t, 2 * N> weight;
    std::array<std::uint16_t, 2 * N> parent;
    for (std::size_t i = 0; i < m; ++i) weight[i] = used[i].first;
    std::size_t leaf = 0, inner = m;
    const auto smallest = [&](std::size_t made) {
        if (leaf < m && (inner >= made || weight[leaf] <= weight[inner])) return leaf++;
        return inner++;
    };
    for (std::size_t made = m; made < 2 * m - 1; ++made) {
        const std::size_t a = smallest(made), b = smallest(made);
        weight[made] = weight[a] + weight[b];
        parent[a] = parent[b] = static_cast<std::uint16_t>(made);
    }
    std::array<std::uint8_t, 2 * N> depth;
    depth[2 * m - 2] = 0;
    std::array<std::uint32_t, 64> perLength{};
    for (std::size_t i = 2 * m - 2; i-- > 0;) {
        depth[i] = static_cast<std::uint8_t>(depth[parent[i]] + 1);
        if (i < m) ++perLength[std::min<int>(depth[i], maxBits)];
    }
    // Codes longer than maxBits were cut to it; lengthen shorter ones until the code is complete again.
    std::uint64_t kraft = 0;
    for (int l = 1; l <= maxBits; ++l) kraft += std::uint64_t{perLength[l]} << (maxBits - l);
    for (; kraft > (std::uint64_t{1} << maxBits); --kraft) {
        --perLength[maxBits];
        for (int l = maxBits - 1; l > 0; --l)
            if (perLength[l]) {
                --perLength[l];
                perLength[l + 1] += 2;
                break;
            }
    }
    // The least frequent symbols take the longest codes.
    std::size_t next = 0;
    for (int l = maxBits; l > 0; --l)
        for (std::uint32_t k = 0; k < perLength[l]; ++k) lengths[used[next++].second] = static_cast<std::uint8_t>(l);
    return lengths;
}

// ----- reading the stream -----

class BitReader {
public:
    explicit BitReader(std::string_view bytes)
        : p_(reinterpret_cast<const std::uint8_t*>(bytes.data())), size_(bytes.size()) {}

    std::uint32_t peek(int n) {
        if (count_ < n) refill();
        return static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << n) - 1));
    }
    void skip(int n) {
        buffer_ >>= n;
        count_ -= n;
    }
    std::uint32_t bits(int n) {
        const std::uint32_t v = peek(n);
        skip(n);
        return v;
    }
    void skipToByte() { skip(count_ % 8); }
    // Fills the buffer to at least 56 bits: eight bytes at a time inside the stream, zeros past its end.
    void refill() {
        if (next_ + 8 <= size_) {
            std::uint64_t word = 0;
            for (int i = 7; i >= 0; --i) word = word << 8 | p_[next_ + static_cast<std::size_t>(i)];
            // Bytes past those counted are loaded again, to the same place, by the next refill.
            buffer_ |= word << count_;
            next_ += static_cast<std::size_t>((63 - count_) / 8);
            count_ |= 56;
            return;
        }
        for (; count_ <= 56; count_ += 8, ++next_)
            buffer_ |= static_cast<std::uint64_t>(next_ < size_ ? p_[next_] : 0) << count_;
    }
    // Whether every bit taken so far was in the stream.
    bool inside() const { return next_ * 8 - static_cast<std::size_t>(count_) <= size_ * 8; }

private:
    const std::uint8_t* p_;
    std::size_t size_;
    std::size_t next_ = 0;
    std::uint64_t buffer_ = 0;
    int count_ = 0;
};

// A Huffman decoding table indexed by the next maxLength bits; an entry is symbol << 4 | code length, 0 for
// bits that start no code.
class DecodeTable {
public:
    // False for lengths that give more codes than bits can tell apart.
    bool build(const std::uint8_t* lengths, int n) {
        std::array<int, kMaxCodeLength + 2> count{};
        maxLength_ = 0;
        for (int s = 0; s < n; ++s) {
            ++count[lengths[s]];
            maxLength_ = std::max<int>(maxLength_, lengths[s]);
        }
        int left = 1;
        for (int l = 1; l <= kMaxCodeLength; ++l) {
            left = (left << 1) - count[l];
            if (left < 0) return false;
        }
        entries_.assign(std::size_t{1} << maxLength_, 0);
        std::array<std::uint32_t, kMaxCodeLength + 2> next{};
        count[0] = 0;
        for (int l = 1; l <= kMaxCodeLength; ++l) next[l + 1] = (next[l] + static_cast<std::uint32_t>(count[l])) << 1;
        for (int s = 0; s < n; ++s) {
            const int l = lengths[s];
            if (!l) continue;
            for (std::size_t i = reversedBits(next[l]++, l); i < entries_.size(); i += std::size_t{1} << l)
                entries_[i] = static_cast<std::uint16_t>(s << 4 | l);
        }
        return true;
    }
    // The next symbol, or -1 where the bits start no code (or the code has none).
    int decode(BitReader& in) const {
        if (!maxLength_) return -1;
        const std::uint16_t e = entries_[in.peek(maxLength_)];
        if (!(e & 15)) return -1;
        in.skip(e & 15);
        return e >> 4;
    }

private:
    std::vector<std::uint16_t> entries_;
    int maxLength_ = 0;
};

class StreamDecoder {
public:
    StreamDecoder(std::string_view data, std::string_view stream, std::vector<Token>& tokens)
        : data_(data), in_(stream), tokens_(tokens) {}

    // Decodes every block into tokens; false unless the stream is valid and stands for exactly the data.
    bool run() {
        for (bool last = false; !last;) {
            last = in_.bits(1);
            const std::uint32_t type = in_.bits(2);
            const bool ok = type == 0   ? storedBlock()
                            : type == 1 ? fixedCodes() && codedBlock()
                            : type == 2 ? dynamicCodes() && codedBlock()
                                        : false;
            if (!ok || !in_.inside()) return false;
        }
        return position_ == data_.size();
    }

private:
    bool literal(int byte) {
        if (position_ >= data_.size() || static_cast<std::uint8_t>(data_[position_]) != byte) return false;
        tokens_.push_back({static_cast<std::uint16_t>(byte), 0, static_cast<std::uint16_t>(byte), 0});
        ++position_;
        return true;
    }
    // A match of a length symbol's length (with its extra bits read) whose distance symbol comes next.
    bool match(std::size_t lengthSymbol, int length) {
        const int distanceSymbol = distances_.decode(in_);
        if (distanceSymbol < 0 || distanceSymbol >= 30) return false;
        const auto d = static_cast<std::size_t>(distanceSymbol);
        const int distance = kDistanceBase[d] + static_cast<int>(in_.bits(kDistanceExtra[d]));
        if (static_cast<std::size_t>(distance) > position_ || length > static_cast<int>(data_.size() - position_))
            return false;
        const char* at = data_.data() + position_;
        if (std::memcmp(at, at - distance, static_cast<std::size_t>(length)) != 0) return false;
        tokens_.push_back({static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(distance),
                           static_cast<std::uint16_t>(257 + lengthSymbol), static_cast<std::uint8_t>(distanceSymbol)});
        position_ += static_cast<std::size_t>(length);
        return true;
    }
    bool storedBlock() {
        in_.skipToByte();
        const std::uint32_t length = in_.bits(16);
        if ((in_.bits(16) ^ 0xFFFF) != length) return false;
        for (std::uint32_t i = 0; i < length; ++i)
            if (!literal(static_cast<int>(in_.bits(8))) || !in_.inside()) return false;
        return true;
    }
    bool fixedCodes() {
        std::array<std::uint8_t, kLiteralLengthSymbols> lengths{};
        std::fill(lengths.begin(), lengths.begin() + 144, 8);
        std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
        std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
        std::fill(lengths.begin() + 280, lengths.end(), 8);
        std::array<std::uint8_t, kDistanceSymbols> distances;
        distances.fill(5);
        return literalLengths_.build(lengths.data(), kLiteralLengthSymbols) &&
               distances_.build(distances.data(), kDistanceSymbols);
    }
    bool dynamicCodes() {
        const int literalCount = static_cast<int>(in_.bits(5)) + 257;
        const int distanceCount = static_cast<int>(in_.bits(5)) + 1;
        const int codeLengthCount = static_cast<int>(in_.bits(4)) + 4;
        if (literalCount > 286 || distanceCount > 30) return false;
        std::array<std::uint8_t, kCodeLengthSymbols> codeLengthLengths{};
        for (int i = 0; i < codeLengthCount; ++i)
            codeLengthLengths[kCodeLengthOrder[static_cast<std::size_t>(i)]] = static_cast<std::uint8_t>(in_.bits(3));
        DecodeTable codeLengths;
        if (!codeLengths.build(codeLengthLengths.data(), kCodeLengthSymbols)) return false;
        std::vector<std::uint8_t> lengths;
        while (static_cast<int>(lengths.size()) < literalCount + distanceCount) {
            const int symbol = codeLengths.decode(in_);
            if (symbol < 0 || !in_.inside() || (symbol == 16 && lengths.empty())) return false;
            if (symbol < 16) {
                lengths.push_back(static_cast<std::uint8_t>(symbol));
                continue;
            }
            const std::uint8_t value = symbol == 16 ? lengths.back() : 0;
            const int repeat = symbol == 16   ? 3 + static_cast<int>(in_.bits(2))
                               : symbol == 17 ? 3 + static_cast<int>(in_.bits(3))
                                              : 11 + static_cast<int>(in_.bits(7));
            lengths.insert(lengths.end(), static_cast<std::size_t>(repeat), value);
        }
        if (static_cast<int>(lengths.size()) != literalCount + distanceCount || !lengths[kEndOfBlock]) return false;
        return literalLengths_.build(lengths.data(), literalCount) &&
               distances_.build(lengths.data() + literalCount, distanceCount);
    }
    bool codedBlock() {
        for (;;) {
            const int symbol = literalLengths_.decode(in_);
            if (symbol < 0 || !in_.inside()) return false;
            if (symbol == kEndOfBlock) return true;
            if (symbol < kEndOfBlock) {
                if (!literal(symbol)) return false;
                continue;
            }
            if (symbol > 285) return false;
            const auto lengthSymbol = static_cast<std::size_t>(symbol - 257);
            if (!match(lengthSymbol,
                       kLengthBase[lengthSymbol] + static_cast<int>(in_.bits(kLengthExtra[lengthSymbol]))))
                return false;
        }
    }

    std::string_view data_;
    BitReader in_;
    std::vector<Token>& tokens_;
    std::size_t position_ = 0;
    DecodeTable literalLengths_, distances_;
};

// ----- the cost of a block -----

struct Histogram {
    std::array<std::uint32_t, kLiteralLengthSymbols> literals{};
    std::array<std::uint32_t, kDistanceSymbols> distances{};
    std::uint64_t extraBits = 0;
    std::uint64_t bytes = 0;

    void add(const Token& t) { count(t, 1); }
    void remove(const Token& t) { count(t, ~std::uint32_t{0}); }
    // Adds a token's symbols once (by 1) or takes them away (by minus 1, as unsigned).
    void count(const Token& t, std::uint32_t by) {
        literals[t.symbol] += by;
        std::uint64_t tokenBytes = 1;
        if (t.distance) {
            distances[t.distanceSymbol] += by;
            const auto extra =
                static_cast<std::uint64_t>(lengthExtraBits(t.symbol) + distanceExtraBits(t.distanceSymbol));
            extraBits += by == 1 ? extra : -extra;
            tokenBytes = t.length;
        }
        bytes += by == 1 ? tokenBytes : -tokenBytes;
    }
    void remove(const Histogram& h) {
        for (std::size_t s = 0; s < literals.size(); ++s) literals[s] -= h.literals[s];
        for (std::size_t s = 0; s < distances.size(); ++s) distances[s] -= h.distances[s];
        extraBits -= h.extraBits;
        bytes -= h.bytes;
    }
};

// The run-length coding of a block's code lengths: emit(symbol, extra) for each length 0..15 and each repeat
// code 16..18 with its extra bits. The variant's bits 0, 1 and 2 allow the codes 16, 17 and 18.
template <class Emit>
void forEachCodeLengthSymbol(const std::uint8_t* lengths, std::size_t count, int variant, Emit&& emit) {
    const bool use16 = variant & 1, use17 = variant & 2, use18 = variant & 4;
    for (std::size_t i = 0; i < count;) {
        const std::uint8_t value = lengths[i];
        std::size_t run = 1;
        while (i + run < count && lengths[i + run] == value) ++run;
        i += run;
        if (value == 0) {
            for (; use18 && run >= 11; run -= std::min<std::size_t>(run, 138))
                emit(18, std::min<std::size_t>(run, 138) - 11);
            for (; use17 && run >= 3; run -= std::min<std::size_t>(run, 10))
                emit(17, std::min<std::size_t>(run, 10) - 3);
        } else if (use16 && run >= 4) {
            emit(value, 0);
            for (--run; run >= 3; run -= std::min<std::size_t>(run, 6)) emit(16, std::min<std::size_t>(run, 6) - 3);
        }
        for (; run > 0; --run) emit(value, 0);
    }
}

// A block's codes and, for a dynamic block, how its header writes them.
struct BlockCodes {
    std::array<std::uint8_t, kLiteralLengthSymbols> literalLengths{};
    std::array<std::uint8_t, kDistanceSymbols> distanceLengths{};
    int literalCount = 0, distanceCount = 0, codeLengthCount = 0;
    std::array<std::uint8_t, kLiteralLengthSymbols + kDistanceSymbols> lengths{};  // both counts' lengths in a row
    int variant = 0;
    std::array<std::uint8_t, kCodeLengthSymbols> codeLengthLengths{};
    std::uint64_t headerBits = 0;
};

// Chooses the header's run-length coding that takes the fewest bits.
void chooseHeader(BlockCodes& c) {
    c.literalCount = 286;
    c.distanceCount = 30;
    while (c.literalCount > 257 && !c.literalLengths[static_cast<std::size_t>(c.literalCount - 1)]) --c.literalCount;
    while (c.distanceCount > 1 && !c.distanceLengths[static_cast<std::size_t>(c.distanceCount - 1)]) --c.distanceCount;
    const auto lengths = std::copy_n(c.literalLengths.begin(), c.literalCount, c.lengths.begin());
    std::copy_n(c.distanceLengths.begin(), c.distanceCount, lengths);
    const auto count = static_cast<std::size_t>(c.literalCount + c.distanceCount);
    c.headerBits = ~std::uint64_t{0};
    for (int variant = 0; variant < 8; ++variant) {
        std::array<std::uint32_t, kCodeLengthSymbols> counts{};
        forEachCodeLengthSymbol(c.lengths.data(), count, variant,
                                [&](std::size_t symbol, std::size_t) { ++counts[symbol]; });
        const auto codeLengthLengths = huffmanLengths(counts, kMaxCodeLengthCodeLength);
        int codeLengthCount = kCodeLengthSymbols;
        while (codeLengthCount > 4 &&
               !codeLengthLengths[kCodeLengthOrder[static_cast<std::size_t>(codeLengthCount - 1)]])
            --codeLengthCount;
        std::uint64_t bits = 14 + 3 * static_cast<std::uint64_t>(codeLengthCount);
        for (std::size_t s = 0; s < kCodeLengthSymbols; ++s)
            bits += std::uint64_t{counts[s]} * (codeLengthLengths[s] + static_cast<unsigned>(kCodeLengthExtra[s]));
        if (bits < c.headerBits) {
            c.headerBits = bits;
            c.variant = variant;
            c.codeLengthLengths = codeLengthLengths;
            c.codeLengthCount = codeLengthCount;
        }
    }
}

BlockCodes dynamicCodes(const Histogram& h) {
    BlockCodes c;
    std::array<std::uint32_t, kLiteralLengthSymbols> literals = h.literals;
    literals[kEndOfBlock] = 1;
    c.literalLengths = huffmanLengths(literals, kMaxCodeLength);
    c.distanceLengths = huffmanLengths(h.distances, kMaxCodeLength);
    // At least two distance codes: some inflaters reject a code of one or none. A single code has length 1,
    // so one more of length 1 completes it.
    const auto used =
        std::count_if(c.distanceLengths.begin(), c.distanceLengths.end(), [](std::uint8_t l) { return l; });
    if (used == 0) c.distanceLengths[0] = c.distanceLengths[1] = 1;
    if (used == 1) c.distanceLengths[c.distanceLengths[0] ? 1 : 0] = 1;
    chooseHeader(c);
    return c;
}

const BlockCodes& fixedCodes() {
    static const BlockCodes codes = [] {
        BlockCodes c;
        for (std::size_t s = 0; s < kLiteralLengthSymbols; ++s)
            c.literalLengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        c.distanceLengths.fill(5);
        return c;
    }();
    return codes;
}

std::uint64_t codedBits(const Histogram& h, const BlockCodes& c) {
    std::uint64_t bits = 3 + c.headerBits + h.extraBits + c.literalLengths[kEndOfBlock];
    for (std::size_t s = 0; s < kLiteralLengthSymbols; ++s) bits += std::uint64_t{h.literals[s]} * c.literalLengths[s];
    for (std::size_t s = 0; s < kDistanceSymbols; ++s) bits += std::uint64_t{h.distances[s]} * c.distanceLengths[s];
    return bits;
}

std::uint64_t storedBits(const Histogram& h) {
    return (h.bytes / kMaxStoredBlock + 1) * (3 + 7 + 32) + 8 * h.bytes;
}

enum class BlockKind { Stored, Fixed, Dynamic };

struct BlockChoice {
    BlockKind kind = BlockKind::Dynamic;
    std::uint64_t bits = 0;
    BlockCodes codes;
};

BlockChoice cheapestBlock(const Histogram& h) {
    BlockChoice choice{BlockKind::Dynamic, 0, dynamicCodes(h)};
    choice.bits = codedBits(h, choice.codes);
    if (const std::uint64_t fixed = codedBits(h, fixedCodes()); fixed <= choice.bits) {
        choice = {BlockKind::Fixed, fixed, fixedCodes()};
    }
    if (const std::uint64_t stored = storedBits(h); stored < choice.bits) {
        choice.kind = BlockKind::Stored;
        choice.bits = stored;
    }
    return choice;
}

// ----- choosing the blocks -----

// Tokens between the places a block may end.
constexpr std::size_t kStepTokens = 32;
// What an estimate counts for every symbol a block's tables list.
constexpr double kTableBitsPerSymbol = 2.0;

double weightedLog(double x) {
    return x > 0 ? x * std::log2(x) : 0.0;
}

// f(c + 1) - f(c) for f(c) = c log2 c and the counts most symbols have, made on first use.
const std::vector<float>& weightedLogSteps() {
    static const std::vector<float> table = [] {
        std::vector<float> t(1 << 16);
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = static_cast<float>(weightedLog(static_cast<double>(i) + 1) - weightedLog(static_cast<double>(i)));
        return t;
    }();
    return table;
}

// The estimate of one side of a cut, kept while the cut moves token by token: the bits of ideal codes of
// its symbols, sum over alphabets of T log2 T - sum of c log2 c (T the alphabet's count of symbols), plus an
// allowance for every symbol its tables list. The extra bits of lengths and distances, the same wherever
// blocks end, are left out.
struct SideEstimate {
    const std::vector<float>& steps = weightedLogSteps();
    std::uint64_t literalTotal = 0, distanceTotal = 0;
    double weightedLogs = 0;
    int used = 0;

    // A symbol's count going from c to c + 1 (grow) or from c + 1 to c.
    void change(std::uint32_t c, bool grow) {
        const double step = c < steps.size() ? steps[c] : weightedLog(c + 1.0) - weightedLog(c);
        weightedLogs += grow ? step : -step;
        if (c == 0) used += grow ? 1 : -1;
    }
    double bits() const {
        return weightedLog(static_cast<double>(literalTotal)) + weightedLog(static_cast<double>(distanceTotal)) -
               weightedLogs + kTableBitsPerSymbol * used;
    }
};

// Moves the cut past a token: from the right side to the left.
void moveCut(const Token& t, const Histogram& whole, Histogram& left, SideEstimate& l, SideEstimate& r) {
    const std::uint32_t c = left.literals[t.symbol];
    l.change(c, true);
    r.change(whole.literals[t.symbol] - c - 1, false);
    ++l.literalTotal;
    --r.literalTotal;
    if (t.distance) {
        const std::uint32_t d = left.distances[t.distanceSymbol];
        l.change(d, true);
        r.change(whole.distances[t.distanceSymbol] - d - 1, false);
        ++l.distanceTotal;
        --r.distanceTotal;
    }
    left.add(t);
}

SideEstimate wholeEstimate(const Histogram& h) {
    SideEstimate e;
    const auto count = [&e](std::uint32_t c) {
        e.used += c ? 1 : 0;
        e.weightedLogs += weightedLog(c);
        return c;
    };
    for (std::uint32_t c : h.literals) e.literalTotal += count(c);
    for (std::uint32_t c : h.distances) e.distanceTotal += count(c);
    return e;
}

// A run of tokens, the counts of its symbols and what it costs as a block of its own.
struct Part {
    std::size_t begin, end;
    Histogram histogram;
    std::uint64_t bits;
};

// The blocks, in order, chosen from the whole down: a block is cut where the estimates of both parts add up
// to the least, if their exact costs are less than its own, and the parts are cut in turn.
std::vector<Part> chooseBlocks(const std::vector<Token>& tokens) {
    std::vector<Part> pending(1, Part{0, tokens.size(), {}, 0});
    for (const Token& t : tokens) pending[0].histogram.add(t);
    pending[0].bits = cheapestBlock(pending[0].histogram).bits;
    std::vector<Part> blocks;
    while (!pending.empty()) {
        Part whole = std::move(pending.back());
        pending.pop_back();
        std::size_t cut = 0, scanned = whole.begin;
        double least = 0;
        Histogram left;
        SideEstimate leftEstimate, rightEstimate = wholeEstimate(whole.histogram);
        while (scanned + 2 * kStepTokens <= whole.end) {
            for (const std::size_t stop = scanned + kStepTokens; scanned < stop; ++scanned)
                moveCut(tokens[scanned], whole.histogram, left, leftEstimate, rightEstimate);
            const double estimate = leftEstimate.bits() + rightEstimate.bits();
            if (!cut || estimate < least) {
                cut = scanned;
                least = estimate;
            }
        }
        if (cut) {
            // The left part's histogram from the nearer end of the scan.
            if (cut - whole.begin < scanned - cut) {
                left = Histogram();
                for (std::size_t i = whole.begin; i < cut; ++i) left.add(tokens[i]);
            } else {
                for (std::size_t i = cut; i < scanned; ++i) left.remove(tokens[i]);
            }
            Histogram right = whole.histogram;
            right.remove(left);
            const std::uint64_t leftBits = cheapestBlock(left).bits, rightBits = cheapestBlock(right).bits;
            if (leftBits + rightBits < whole.bits) {
                // The left part is taken next, so the blocks come in order.
                pending.push_back({cut, whole.end, std::move(right), rightBits});
                pending.push_back({whole.begin, cut, std::move(left), leftBits});
                continue;
            }
        }
        blocks.push_back(std::move(whole));
    }
    return blocks;
}

// ----- writing blocks -----

class BitWriter {
public:
    explicit BitWriter(std::string& out) : out_(out) {}
    void put(std::uint32_t value, int n) {
        buffer_ |= static_cast<std::uint64_t>(value) << count_;
        count_ += n;
        if (count_ >= 32) {
            const char bytes[4] = {static_cast<char>(buffer_), static_cast<char>(buffer_ >> 8),
                                   static_cast<char>(buffer_ >> 16), static_cast<char>(buffer_ >> 24)};
            out_.append(bytes, 4);
            buffer_ >>= 32;
            count_ -= 32;
        }
    }
    // Pads with zero bits to a whole byte and writes out what is buffered.
    void flushToByte() {
        for (; count_ > 0; count_ -= 8, buffer_ >>= 8) out_.push_back(static_cast<char>(buffer_));
        count_ = 0;
        buffer_ = 0;
    }

private:
    std::string& out_;
    std::uint64_t buffer_ = 0;
    int count_ = 0;
};

class BlockWriter {
public:
    BlockWriter(const std::vector<Token>& tokens, std::string_view data, std::string& out)
        : tokens_(tokens), data_(data), out_(out) {}

    // Writes a block; blocks come in order.
    void block(const Part& part, bool last) {
        const BlockChoice choice = cheapestBlock(part.histogram);
        if (choice.kind == BlockKind::Stored) {
            stored(part.histogram.bytes, last);
        } else {
            out_.put(last, 1);
            out_.put(choice.kind == BlockKind::Fixed ? 1 : 2, 2);
            if (choice.kind == BlockKind::Dynamic) header(choice.codes);
            codes(part.begin, part.end, choice.codes);
        }
        position_ += part.histogram.bytes;
    }
    // Pads the last block's bits to a whole byte.
    void finish() { out_.flushToByte(); }

private:
    void header(const BlockCodes& c) {
        out_.put(static_cast<std::uint32_t>(c.literalCount - 257), 5);
        out_.put(static_cast<std::uint32_t>(c.distanceCount - 1), 5);
        out_.put(static_cast<std::uint32_t>(c.codeLengthCount - 4), 4);
        for (int i = 0; i < c.codeLengthCount; ++i)
            out_.put(c.codeLengthLengths[kCodeLengthOrder[static_cast<std::size_t>(i)]], 3);
        const auto codes = canonicalCodes(c.codeLengthLengths);
        forEachCodeLengthSymbol(c.lengths.data(), static_cast<std::size_t>(c.literalCount + c.distanceCount), c.variant,
                                [&](std::size_t symbol, std::size_t extra) {
                                    out_.put(codes[symbol], c.codeLengthLengths[symbol]);
                                    out_.put(static_cast<std::uint32_t>(extra), kCodeLengthExtra[symbol]);
                                });
    }
    void codes(std::size_t begin, std::size_t end, const BlockCodes& c) {
        const auto literalCodes = canonicalCodes(c.literalLengths);
        const auto distanceCodes = canonicalCodes(c.distanceLengths);
        for (std::size_t i = begin; i < end; ++i) {
            const Token& t = tokens_[i];
            out_.put(literalCodes[t.symbol], c.literalLengths[t.symbol]);
            if (!t.distance) continue;
            out_.put(static_cast<std::uint32_t>(t.length - kLengthBase[t.symbol - 257u]), lengthExtraBits(t.symbol));
            out_.put(distanceCodes[t.distanceSymbol], c.distanceLengths[t.distanceSymbol]);
            out_.put(static_cast<std::uint32_t>(t.distance - kDistanceBase[t.distanceSymbol]),
                     distanceExtraBits(t.distanceSymbol));
        }
        out_.put(literalCodes[kEndOfBlock], c.literalLengths[kEndOfBlock]);
    }
    void stored(std::uint64_t bytes, bool last) {
        std::uint64_t done = 0;
        do {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes - done, kMaxStoredBlock));
            out_.put(last && done + n == bytes, 1);
            out_.put(0, 2);
            out_.flushToByte();
            out_.put(static_cast<std::uint32_t>(n), 16);
            out_.put(static_cast<std::uint32_t>(n ^ 0xFFFF), 16);
            for (std::size_t i = 0; i < n; ++i) out_.put(static_cast<std::uint8_t>(data_[position_ + done + i]), 8);
            done += n;
        } while (done < bytes);
    }

    const std::vector<Token>& tokens_;
    std::string_view data_;
    BitWriter out_;
    std::uint64_t position_ = 0;  // of the next block in the data
};

}  // namespace

bool reblockDeflateStream(std::string_view data, std::string_view stream, std::string& out) {
    if (data.empty() || data.size() > kLargestReblockedEntry) return false;
    std::vector<Token> tokens;
    tokens.reserve(stream.size());
    if (!StreamDecoder(data, stream, tokens).run()) return false;

    const std::vector<Part> blocks = chooseBlocks(tokens);
    std::string rewritten;
    rewritten.reserve(stream.size());
    BlockWriter writer(tokens, data, rewritten);
    for (std::size_t i = 0; i < blocks.size(); ++i) writer.block(blocks[i], i + 1 == blocks.size());
    writer.finish();
    if (rewritten.size() >= stream.size()) return false;
    out = std::move(rewritten);
    return true;
}

}  // namespace zord::archive
