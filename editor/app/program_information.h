// "--version" and "--help": the GNU-style options of the editor, answered on standard output before any
// window, display or configuration is touched. They stand beside the command words and switches of the
// editor's own command line ("zord -?" still opens the command-line help topic).
#pragma once

#include <string>

namespace zord {

enum class InformationRequest { None, Version, Help };

// The first parameter that is exactly "--version" or "--help" decides; any other command line asks nothing.
InformationRequest informationRequest(int argc, const char* const* argv);

// The text printed for a request ("zord 1.3.0" and its notice; the usage with commands and switches).
std::string informationText(InformationRequest request);

}  // namespace zord
