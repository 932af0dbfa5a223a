// The editor's 8-bit character set and how text reaches the package format as bytes.
//
// Decision: the editor's own character set is Windows-1252. Everything inside the editor is UTF-8; the
// conversions below are the one place where text becomes 8-bit bytes and back.
//   - Info-block field values are Windows-1252 bytes (toCodePage / fromCodePage). A character that
//     Windows-1252 cannot hold becomes '?', and the caller is told so.
//   - A package password reaches the scramble and the ZIP cipher as passwordBytes(): every character that
//     Windows-1252 holds becomes its Windows-1252 byte, every other character that Windows-1251 holds (the
//     Cyrillic letters of the password generator's extended set) its Windows-1251 byte. A game script that
//     gives the same password in the engine's 8-bit text (a Western script in 1252, a Cyrillic one in 1251)
//     therefore hands the plug-in the same bytes. Bytes read back (an old stored password, an unscrambled
//     current password) become text with fromCodePage(), and passwordBytes(fromCodePage(b)) == b for every
//     byte string b, so a password never changes on its way through the editor.
#pragma once

#include <string>
#include <string_view>

namespace qx {

// UTF-8 text to Windows-1252 bytes. Characters outside Windows-1252 (and malformed UTF-8 bytes) become
// '?'; *lossless, when given, tells whether that happened.
std::string toCodePage(std::string_view utf8, bool* lossless = nullptr);

// Windows-1252 bytes to UTF-8. Total: the five bytes Windows-1252 leaves undefined map to U+0081, U+008D,
// U+008F, U+0090 and U+009D, so every byte string converts back exactly.
std::string fromCodePage(std::string_view bytes);

// The bytes of a package password (see above). Characters neither code page holds become '?' and make
// *lossless false; callers refuse such a password rather than weaken it.
std::string passwordBytes(std::string_view utf8, bool* lossless = nullptr);

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t code);

// What nextCodePoint gives for a malformed sequence.
inline constexpr char32_t kInvalidCodePoint = 0xFFFFFFFF;
// Decodes the UTF-8 sequence at text[pos] and moves pos past it; a malformed sequence gives
// kInvalidCodePoint and moves pos by one byte. pos must lie within text.
char32_t nextCodePoint(std::string_view text, std::size_t& pos);

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// UTF-16 forms of the same conversions (the Qt side's QString holds UTF-16).
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

}  // namespace qx
