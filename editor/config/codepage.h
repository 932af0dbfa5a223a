// The editor's code page conversions, in the editor's namespace (see package/codepage.h for the decision).
#pragma once

#include "package/codepage.h"

namespace zord {

using qx::fromCodePage;
using qx::isValidUtf8;
using qx::passwordBytes;
using qx::toCodePage;
using qx::utf16ToUtf8;
using qx::utf8ToUtf16;

}  // namespace zord
