// The words of shell registration's errors: the sentence of a ShellError, translated through tx(). The
// registrators themselves word nothing (shell_error.h).
#pragma once

#include "editor/shell/shell_error.h"

#include <QString>

namespace zord {

// The sentence for an error; empty for no error.
QString shellErrorText(const ShellError& error);

}  // namespace zord
