/*
 * Builds the candidate help file paths, the language's own before the general one, and leaves the
 * disk check to the caller's function.
 */
#include "help_file_choice.h"

namespace zord {

std::string chooseHelpFile(const std::string& programFolder, const std::string& programBaseName,
                           const std::string& language, const std::function<bool(const std::string&)>& exists) {
    std::string folder = programFolder;
    // An empty folder gets no slash, so the path stays relative ("HELP/") instead of starting at
    // the root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    folder += "HELP/";
    if (!language.empty()) {
        const std::string forLanguage = folder + programBaseName + "_" + language + ".chm";
        if (exists(forLanguage)) return forLanguage;
    }
    const std::string general = folder + programBaseName + ".chm";
    if (exists(general)) return general;
    return {};
}

}  // namespace zord
