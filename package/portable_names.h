// File names that mean one file on every system a package reaches.
#pragma once

#include <string_view>

namespace qx {

// Whether a flat name can be a file of its own in a folder on every system the packages reach, so that a file
// extracted under it lands where its name says on Linux and on Windows alike. Refused: "." and "..", control
// characters, the characters Windows keeps out of names (< > : " | ? * and the separators; a colon makes a
// drive-relative path or a data stream of another file), a name ending in a dot or a blank (Windows drops
// them), and Windows' device names (CON, PRN, AUX, NUL, COM0-9, LPT0-9) with or without an extension, in
// any case. The empty name is left to the caller.
bool isPortableFileName(std::string_view name);

}  // namespace qx
