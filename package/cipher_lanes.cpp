#include "package/cipher_lanes.h"

#include "package/crc_byte_table.h"

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QX_WIDE_LANES 1
#include <immintrin.h>
#else
#define QX_WIDE_LANES 0
#endif

namespace qx::zip::lanes {

#if QX_WIDE_LANES

namespace {

constexpr std::size_t kLanes = 32;
// Bytes of each lane per round: a round copies them into step order and back.
constexpr std::size_t kSteps = 32;
constexpr std::uint32_t kKey1Factor = 134775813u;
// A round costs about the same however many lanes are busy; below this many, four interleaved chains of
// single keys do the bytes faster.
constexpr std::size_t kFewestLanes = kWideLanesFrom;

// Where a lane's k1 lies among the four vectors of eight 32-bit keys: the order in which unpacking a vector
// of 32 bytes to 32-bit values leaves them (each 128-bit half by itself, four lanes to a vector per half).
constexpr std::size_t key1Vector(std::size_t lane) {
    return (lane & 15) >> 2;
}
constexpr std::size_t key1Slot(std::size_t lane) {
    return (lane >> 4) * 4 + (lane & 3);
}

// The keys of all lanes between rounds: k0 and k2 as byte planes (plane j holds byte j of every lane's
// key, so shifting a key right by 8 bits is taking the next plane), k1 as 32-bit values.
struct alignas(32) LaneKeys {
    std::uint8_t k0[4][kLanes];
    std::uint8_t k2[4][kLanes];
    std::uint32_t k1[4][8];

    static std::uint32_t join(const std::uint8_t (&planes)[4][kLanes], std::size_t lane) {
        return planes[0][lane] | planes[1][lane] << 8 | planes[2][lane] << 16 |
               static_cast<std::uint32_t>(planes[3][lane]) << 24;
    }
    static void split(std::uint8_t (&planes)[4][kLanes], std::size_t lane, std::uint32_t key) {
        for (std::size_t j = 0; j < 4; ++j) planes[j][lane] = static_cast<std::uint8_t>(key >> (8 * j));
    }
    void set(std::size_t lane, const LaneStream& s) {
        split(k0, lane, s.k0);
        k1[key1Vector(lane)][key1Slot(lane)] = s.k1;
        split(k2, lane, s.k2);
    }
    void get(std::size_t lane, LaneStream& s) const {
        s.k0 = join(k0, lane);
        s.k1 = k1[key1Vector(lane)][key1Slot(lane)];
        s.k2 = join(k2, lane);
    }
};

// The CRC table in nibbles, for byte shuffles: T[x] = T[x & 15] ^ T[x & 240] (the table is linear). Row j
// holds byte j of T[n] (low) and of T[n << 4] (high) for n < 16, once for each 128-bit half.
struct alignas(32) NibbleTables {
    std::uint8_t low[4][32];
    std::uint8_t high[4][32];
};

constexpr NibbleTables makeNibbleTables() {
    NibbleTables t{};
    for (std::size_t j = 0; j < 4; ++j) {
        for (std::size_t n = 0; n < 32; ++n) {
            t.low[j][n] = static_cast<std::uint8_t>(kCrcByteTable[n & 15] >> (8 * j));
            t.high[j][n] = static_cast<std::uint8_t>(kCrcByteTable[(n & 15) << 4] >> (8 * j));
        }
    }
    return t;
}

constexpr NibbleTables kNibbles = makeNibbleTables();

#define QX_AVX2 __attribute__((target("avx2")))
#define QX_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// key = T[index] ^ (key >> 8) for 32 keys held as byte planes; index holds the low bytes to look up.
QX_AVX2_INLINE void crcStep(__m256i (&key)[4], __m256i index, const __m256i (&low)[4], const __m256i (&high)[4]) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i lo = _mm256_and_si256(index, nibble);
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(index, 4), nibble);
#pragma GCC unroll 4
    for (std::size_t j = 0; j < 4; ++j) {
        const __m256i looked = _mm256_xor_si256(_mm256_shuffle_epi8(low[j], lo), _mm256_shuffle_epi8(high[j], hi));
        key[j] = j < 3 ? _mm256_xor_si256(looked, key[j + 1]) : looked;
    }
}

// The key-stream byte of each lane from the low 16 bits of its k2: t = k2 | 2, byte 1 of t * (t ^ 1).
QX_AVX2_INLINE __m256i streamBytes(const __m256i (&k2)[4]) {
    const __m256i two = _mm256_set1_epi16(2), one = _mm256_set1_epi16(1);
    __m256i lo = _mm256_or_si256(_mm256_unpacklo_epi8(k2[0], k2[1]), two);
    __m256i hi = _mm256_or_si256(_mm256_unpackhi_epi8(k2[0], k2[1]), two);
    lo = _mm256_srli_epi16(_mm256_mullo_epi16(lo, _mm256_xor_si256(lo, one)), 8);
    hi = _mm256_srli_epi16(_mm256_mullo_epi16(hi, _mm256_xor_si256(hi, one)), 8);
    return _mm256_packus_epi16(lo, hi);
}

// k1 = (k1 + (k0 & 255)) * factor + 1 for every lane; returns each lane's k1 >> 24 as a vector of bytes.
QX_AVX2_INLINE __m256i key1Step(__m256i (&k1)[4], __m256i k0Low) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i factor = _mm256_set1_epi32(static_cast<int>(kKey1Factor)), one = _mm256_set1_epi32(1);
    const __m256i words[2] = {_mm256_unpacklo_epi8(k0Low, zero), _mm256_unpackhi_epi8(k0Low, zero)};
    __m256i top[4];
#pragma GCC unroll 4
    for (std::size_t j = 0; j < 4; ++j) {
        const __m256i low =
            (j & 1) ? _mm256_unpackhi_epi16(words[j >> 1], zero) : _mm256_unpacklo_epi16(words[j >> 1], zero);
        k1[j] = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_add_epi32(k1[j], low), factor), one);
        top[j] = _mm256_srli_epi32(k1[j], 24);
    }
    return _mm256_packus_epi16(_mm256_packus_epi32(top[0], top[1]), _mm256_packus_epi32(top[2], top[3]));
}

QX_AVX2_INLINE void storeKeys(LaneKeys& keys, const __m256i (&k0)[4], const __m256i (&k1)[4], const __m256i (&k2)[4]) {
#pragma GCC unroll 4
    for (std::size_t j = 0; j < 4; ++j) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(keys.k0[j]), k0[j]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(keys.k2[j]), k2[j]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(keys.k1[j]), k1[j]);
    }
}

// Deciphers steps[0..stepCount) in place, byte l of each step being lane l's next byte. A lane whose
// stream ends at step s (bit l of endsAt[s]) gets its keys after that step in its stream (laneStreams[l]).
QX_AVX2 void runRound(LaneKeys& keys, std::uint8_t (*steps)[kLanes], std::size_t stepCount, const std::uint32_t* endsAt,
                      LaneStream* const* laneStreams) {
    __m256i k0[4], k1[4], k2[4], low[4], high[4];
#pragma GCC unroll 4
    for (std::size_t j = 0; j < 4; ++j) {
        k0[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(keys.k0[j]));
        k2[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(keys.k2[j]));
        k1[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(keys.k1[j]));
        low[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(kNibbles.low[j]));
        high[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(kNibbles.high[j]));
    }
    for (std::size_t s = 0; s < stepCount; ++s) {
        auto* at = reinterpret_cast<__m256i*>(steps[s]);
        const __m256i plain = _mm256_xor_si256(_mm256_load_si256(at), streamBytes(k2));
        _mm256_store_si256(at, plain);
        crcStep(k0, _mm256_xor_si256(k0[0], plain), low, high);
        crcStep(k2, _mm256_xor_si256(k2[0], key1Step(k1, k0[0])), low, high);
        if (endsAt[s] != 0) {
            storeKeys(keys, k0, k1, k2);
            for (std::uint32_t ending = endsAt[s]; ending != 0; ending &= ending - 1)
                keys.get(static_cast<std::size_t>(__builtin_ctz(ending)), *laneStreams[__builtin_ctz(ending)]);
        }
    }
    storeKeys(keys, k0, k1, k2);
}

// Transposes the 16x16 bytes in each 128-bit half of x. One round puts byte k of x[i] and of x[i + 8] at
// bytes 2k and 2k + 1 of x[2i] (k < 8) or x[2i + 1] (k >= 8): it rotates the 8 bits of (vector, byte) left by
// one, and four rounds swap the vector and the byte index.
QX_AVX2_INLINE void transpose16(__m256i (&x)[16]) {
#pragma GCC unroll 4
    for (int round = 0; round < 4; ++round) {
        __m256i y[16];
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            y[2 * i] = _mm256_unpacklo_epi8(x[i], x[i + 8]);
            y[2 * i + 1] = _mm256_unpackhi_epi8(x[i], x[i + 8]);
        }
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i) x[i] = y[i];
    }
}

// rows[l] holds lane l's next 32 bytes; steps[s] gets byte s of every lane, and back. Lanes l and l + 16
// share a vector: its low half transposes with lanes 0-15, its high half with lanes 16-31.
QX_AVX2 void rowsToSteps(std::uint8_t* const* rows, std::uint8_t (*steps)[kLanes]) {
#pragma GCC unroll 2
    for (std::size_t half = 0; half < 2; ++half) {
        __m256i x[16];
#pragma GCC unroll 16
        for (std::size_t i = 0; i < 16; ++i)
            x[i] = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(rows[i + 16] + 16 * half),
                                       reinterpret_cast<const __m128i*>(rows[i] + 16 * half));
        transpose16(x);
#pragma GCC unroll 16
        for (std::size_t s = 0; s < 16; ++s) _mm256_store_si256(reinterpret_cast<__m256i*>(steps[16 * half + s]), x[s]);
    }
}

QX_AVX2 void stepsToRows(std::uint8_t (*steps)[kLanes], std::uint8_t* const* rows) {
#pragma GCC unroll 2
    for (std::size_t half = 0; half < 2; ++half) {
        __m256i x[16];
#pragma GCC unroll 16
        for (std::size_t s = 0; s < 16; ++s)
            x[s] = _mm256_load_si256(reinterpret_cast<const __m256i*>(steps[16 * half + s]));
        transpose16(x);
#pragma GCC unroll 16
        for (std::size_t i = 0; i < 16; ++i)
            _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(rows[i + 16] + 16 * half),
                                 reinterpret_cast<__m128i*>(rows[i] + 16 * half), x[i]);
    }
}

// The lanes' streams and where each stands. A round works on each lane's next 32 bytes where they are, or
// on a copy for a lane with fewer left (or none).
struct Lanes {
    std::array<LaneStream*, kLanes> stream{};
    std::array<std::uint8_t*, kLanes> next{};
    std::array<std::size_t, kLanes> left{};
    std::array<std::uint8_t*, kLanes> rows{};
    alignas(32) std::uint8_t copies[kLanes][kSteps] = {};
};

}  // namespace

bool wideLanesAvailable() {
    static const bool available = [] {
        __builtin_cpu_init();  // a plug-in may be asked before the library's own start-up code ran
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return available;
}

void decryptWide(LaneStream* streams, std::size_t count) {
    LaneKeys keys{};
    Lanes lanes;
    alignas(32) std::uint8_t steps[kSteps][kLanes];
    std::size_t taken = 0;
    for (;;) {
        // Lanes without a stream take the next one with bytes left.
        std::array<std::uint32_t, kSteps> endsAt{};
        std::size_t stepCount = 0, active = 0;
        for (std::size_t l = 0; l < kLanes; ++l) {
            while (lanes.stream[l] == nullptr && taken < count) {
                LaneStream& s = streams[taken++];
                if (s.size == 0) continue;
                lanes.stream[l] = &s;
                lanes.next[l] = s.data;
                lanes.left[l] = s.size;
                keys.set(l, s);
            }
            const std::size_t n = lanes.stream[l] == nullptr ? 0 : std::min(kSteps, lanes.left[l]);
            lanes.rows[l] = n == kSteps ? lanes.next[l] : lanes.copies[l];
            if (n == 0) continue;
            ++active;
            if (n < kSteps) std::copy_n(lanes.next[l], n, lanes.copies[l]);
            if (n == lanes.left[l]) endsAt[n - 1] |= 1u << l;
            stepCount = std::max(stepCount, n);
        }
        if (active < kFewestLanes && taken == count) {
            // Too few streams left to fill a round: each hands back its keys and what is left of its bytes.
            for (std::size_t l = 0; l < kLanes; ++l) {
                if (lanes.stream[l] == nullptr) continue;
                keys.get(l, *lanes.stream[l]);
                lanes.stream[l]->data = lanes.next[l];
                lanes.stream[l]->size = lanes.left[l];
            }
            return;
        }
        rowsToSteps(lanes.rows.data(), steps);
        runRound(keys, steps, stepCount, endsAt.data(), lanes.stream.data());
        stepsToRows(steps, lanes.rows.data());
        for (std::size_t l = 0; l < kLanes; ++l) {
            if (lanes.stream[l] == nullptr) continue;
            const std::size_t n = std::min(kSteps, lanes.left[l]);
            if (n < kSteps) std::copy_n(lanes.copies[l], n, lanes.next[l]);
            lanes.next[l] += n;
            lanes.left[l] -= n;
            if (lanes.left[l] == 0) {
                lanes.stream[l]->data = lanes.next[l];
                lanes.stream[l]->size = 0;
                lanes.stream[l] = nullptr;
            }
        }
    }
}

#else

bool wideLanesAvailable() {
    return false;
}
void decryptWide(LaneStream*, std::size_t) {}

#endif

}  // namespace qx::zip::lanes
