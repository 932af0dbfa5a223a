// Which compiled help file the editor uses for an interface language.
#pragma once

#include <functional>
#include <string>

namespace zord {

// The folder "HELP" beside the program holds "<program>_<language>.chm" per language and "<program>.chm" for
// every other language. Gives the first of them that exists (as the exists function says), or empty.
std::string chooseHelpFile(const std::string& programFolder, const std::string& programBaseName,
                           const std::string& language, const std::function<bool(const std::string&)>& exists);

}  // namespace zord
