// The info-block codec: bytes are scrambled with the password scramble and packed six bits at a time into
// printable characters of the packing alphabet. The archive comment of a package holds the info block in
// this form, and older configuration files hold stored passwords in it.
#pragma once

#include <string>
#include <string_view>

namespace qx {

// The 64 characters of the packed text, in index order. A constant of the package format.
inline constexpr std::string_view kPackingAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes to characters: n bytes give ceil(8n / 6) characters, no fill character.
std::string packText(std::string_view bytes);

// Characters to bytes. A character outside the alphabet ends the unpacking; the bytes produced up to it are
// the result. Bits left over at the end are dropped.
std::string unpackText(std::string_view packed);

// scramble, then pack.
std::string encodeInfoText(std::string_view bytes);
// unpack, then undo the scramble (L = the number of unpacked bytes).
std::string decodeInfoText(std::string_view packed);

}  // namespace qx
