/*
 * Converts text between UTF-8, single-byte Windows code pages and UTF-16. UTF-8 input is read
 * through nextCodePoint, which moves forward by at least one byte per call, so the loops around it
 * end on malformed input too. The two conversions to bytes share the encode template and differ
 * only in the function that picks a byte for a code point; the conversions to UTF-8 both write
 * through appendUtf8. No state is kept between calls.
 */
#include "codepage.h"

#include <array>
#include <cstdint>

namespace qx {
namespace {

// Code points of Windows-1252 bytes 0x80..0x9F (undefined bytes map to the C1 control of the same value).
constexpr std::array<char32_t, 32> kCp1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Windows-1251 letters outside 0xC0..0xFF (which hold U+0410..U+044F in order).
struct Cp1251Letter {
    unsigned char byte;
    char32_t code;
};
// Searched from front to back by code point, so the order of the rows doesn't affect results. Only
// letters are listed: the numero sign U+2116, byte 0xB9 in Windows-1251, is not found here.
constexpr std::array<Cp1251Letter, 30> kCp1251Letters = {
    {{0x80, 0x0402}, {0x81, 0x0403}, {0x83, 0x0453}, {0x8A, 0x0409}, {0x8C, 0x040A}, {0x8D, 0x040C},
     {0x8E, 0x040B}, {0x8F, 0x040F}, {0x90, 0x0452}, {0x9A, 0x0459}, {0x9C, 0x045A}, {0x9D, 0x045C},
     {0x9E, 0x045B}, {0x9F, 0x045F}, {0xA1, 0x040E}, {0xA2, 0x045E}, {0xA3, 0x0408}, {0xA5, 0x0490},
     {0xA8, 0x0401}, {0xAA, 0x0404}, {0xAF, 0x0407}, {0xB2, 0x0406}, {0xB3, 0x0456}, {0xB4, 0x0491},
     {0xB8, 0x0451}, {0xBA, 0x0454}, {0xBC, 0x0458}, {0xBD, 0x0405}, {0xBE, 0x0455}, {0xBF, 0x0457}}};

}  // namespace

// The lead byte gives the number of continuation bytes, its own payload bits and the smallest code
// point that needs this length; each continuation byte then adds six bits. For E2 82 AC: 0x2, then
// 0x82, then 0x20AC.
char32_t nextCodePoint(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int extra = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return kInvalidCodePoint;
    }
    // pos + extra is the index of the sequence's last byte, so this test keeps the reads below
    // inside the text. A three-byte lead at position 0 of a two-byte text stops here, as 0 + 2 >=
    // 2.
    if (pos + static_cast<std::size_t>(extra) >= text.size()) {
        ++pos;
        return kInvalidCodePoint;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char next = byte(pos + i);
        // Only the lead byte is skipped, since the byte that broke the sequence may start a valid
        // character: C3 41 gives one invalid result and then 'A'.
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return kInvalidCodePoint;
        }
        code = (code << 6) | (next & 0x3F);
    }
    // The minimum rejects overlong forms, such as C0 80, which decodes to 0 although two bytes
    // start at 0x80. Surrogate halves and values above U+10FFFF, such as F4 90 80 80 (0x110000),
    // are malformed as well.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++pos;
        return kInvalidCodePoint;
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return code;
}

namespace {

// Returns -1 when there is no such byte. U+0080 to U+009F miss the first test and go through the
// table, so U+0081 gives 0x81 but U+0080 gives -1.
int cp1252Byte(char32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
    for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
        if (kCp1252High[i] == code) return static_cast<int>(0x80 + i);
    }
    return -1;
}

// The main alphabet is found by offset: U+0416 gives 0xC0 + 6 = 0xC6. ASCII gives -1 here, so this
// works only as a fallback after cp1252Byte.
int cp1251Letter(char32_t code) {
    if (code >= 0x0410 && code <= 0x044F) return static_cast<int>(0xC0 + (code - 0x0410));
    for (const auto& letter : kCp1251Letters) {
        if (letter.code == code) return letter.byte;
    }
    return -1;
}

// toByte returns 0 to 255, or a negative number for a character it can't hold. Each code point
// takes at least one input byte and gives exactly one output byte, so the reserved size is enough.
// A '?' already in the input doesn't count as a loss.
template <typename ToByte>
std::string encode(std::string_view utf8, bool* lossless, ToByte toByte) {
    std::string out;
    out.reserve(utf8.size());
    bool exact = true;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t code = nextCodePoint(utf8, pos);
        const int byte = code == kInvalidCodePoint ? -1 : toByte(code);
        if (byte < 0) {
            exact = false;
            out.push_back('?');
        } else {
            out.push_back(static_cast<char>(byte));
        }
    }
    if (lossless) *lossless = exact;
    return out;
}

}  // namespace

// The argument isn't checked: a surrogate half would be written as three bytes that nextCodePoint
// rejects, so callers must replace it first.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string toCodePage(std::string_view utf8, bool* lossless) {
    return encode(utf8, lossless, cp1252Byte);
}

// Windows-1252 is asked first, character by character, so one password may mix both pages.
// Different characters can share a byte: U+00E9 and U+0439 both give 0xE9, and neither clears
// lossless.
std::string passwordBytes(std::string_view utf8, bool* lossless) {
    return encode(utf8, lossless, [](char32_t code) {
        const int byte = cp1252Byte(code);
        return byte >= 0 ? byte : cp1251Letter(code);
    });
}

std::string fromCodePage(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        appendUtf8(out, byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte);
    }
    return out;
}

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        if (nextCodePoint(bytes, pos) == kInvalidCodePoint) return false;
    }
    return true;
}

std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t code = nextCodePoint(utf8, pos);
        if (code == kInvalidCodePoint) code = 0xFFFD;
        // Above U+FFFF a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, whose upper
        // bits 0x3D give D83D and lower ten bits 0x200 give DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t code = utf16[i];
        // A pair is joined only if a low half follows, and the extra step of i then skips that
        // half. An unpaired half becomes U+FFFD, which keeps the output well-formed.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        appendUtf8(out, code);
    }
    return out;
}

}  // namespace qx
