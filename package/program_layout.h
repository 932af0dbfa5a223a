// Where the programs find their data and the engine plug-in. In a build tree everything lies in the
// programs' own folder; an installation puts the programs in <prefix>/bin, the data (locale/, HELP/, Skins/)
// in <prefix>/share/zord and the plug-in with its installation settings in <prefix>/lib/zord. The installed
// form is taken when its data folder exists beside the programs' folder.
#pragma once

#include <string>

namespace qx {

struct ProgramLayout {
    std::string dataFolder;    // holds locale/, HELP/ and Skins/
    std::string pluginFolder;  // holds libqxpack.so and qxinstall.ini
};

ProgramLayout programLayout(const std::string& programFolder);

}  // namespace qx
