/*
 * Recognises the two information options on a command line and supplies the text that answers
 * them. The work is split in two: informationRequest turns the arguments into a request, and
 * informationText turns the request into a string. Neither prints or keeps state, so the caller
 * decides where the text goes and whether the program ends.
 */
#include "program_information.h"

#include "program_version.h"

#include <cstring>

namespace zord {
namespace {

// One string joined from adjacent literals, so each line needs its own "\n". It is text only: a
// command or switch changed here changes nothing in how the command line is read, and of the
// options listed only --help, -h and --version are looked for in this code.
constexpr const char* kHelp =
    "Usage: zord [PACKAGE.gsr]\n"
    "  or:  zord COMMAND PACKAGE.gsr [FILE|NAME]... [SWITCH]...\n"
    "  or:  zord --help | --version\n"
    "Create, edit, test and repair password-protected game resource packages (.gsr).\n"
    "Without a command the editor's window opens, with the named package if there is one.\n"
    "\n"
    "Commands (the first parameter, upper or lower case):\n"
    "  O PACKAGE            open the package (the same as naming it alone)\n"
    "  N PACKAGE            create the package through the save and properties dialogs\n"
    "  A PACKAGE FILE...    add files and folders to the package, then end\n"
    "  E PACKAGE [NAME]...  extract entries (all without names) beside the package, then end\n"
    "  X PACKAGE [NAME]...  extract entries into a folder chosen in a dialog, then end\n"
    "  T PACKAGE [NAME]...  test entries (all without names): a line per damaged entry, then end\n"
    "  L PACKAGE            list the entries on standard output, one a line: name, size, packed size and\n"
    "                       time, separated by tabs, then end\n"
    "  S                    show the options dialog, then end\n"
    "  ?                    show the command line's help topic, then end\n"
    "\n"
    "Switches (beginning with '-', '/' or '\\'):\n"
    "  -PPASSWORD     the package password (empty: the installation's default package password)\n"
    "  -PROJTEXT      the info block's Project\n"
    "  -PACKTEXT      the info block's Package\n"
    "  -@LIST         add the files named in LIST, one path a line\n"
    "  -?             show the command line's help topic\n"
    "\n"
    "Options:\n"
    "  -h, --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "      --thumbnail PACKAGE PNG [SIZE]\n"
    "                 draw the package's icon with its number of entries into PNG, SIZE pixels square\n"
    "                 (128 unless given), without a window: the file managers' thumbnailer\n"
    "\n"
    "T and L never open a window; A and E open none where no display can be opened. Such a batch run writes\n"
    "one line per file and per problem on standard error, creates a package that does not exist yet, adds\n"
    "nothing unless every named file can be added, and takes an unknown switch for an error; a question or a\n"
    "window that would wait for an answer fails the run. SIGINT, SIGTERM and SIGHUP cancel it, leaving the\n"
    "package as it was. Other commands need a display.\n"
    "Exit status: 0 when the command did all it was asked; 1 when a file could not be added, extracted or\n"
    "tested, or the command failed; 2 when the command needs a display and none can be opened; 128 plus the\n"
    "signal's number when a signal stopped a batch run.\n"
    "The manual page zord(1) tells more; the help menu opens the full help.\n";

}  // namespace

InformationRequest informationRequest(int argc, const char* const* argv) {
    // Starts after the program's name and looks at every position, so "zord A p.gsr --help" asks
    // for help too. The earliest match wins: "-h --version" gives Help. The comparison is exact
    // and heeds case, so "--HELP" gives None.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) return InformationRequest::Version;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return InformationRequest::Help;
    }
    return InformationRequest::None;
}

std::string informationText(InformationRequest request) {
    switch (request) {
        case InformationRequest::Version:
            // The first piece is made a std::string because two plain character pointers can't be
            // added.
            return std::string("zord ") + version::kText +
                   "\nThe ZORD package editor. The engine plug-in qxpack and its stand-in qxhost come with it.\n";
        case InformationRequest::Help:
            return kHelp;
        // None leaves the switch for the empty string below. Without a default label, compilers
        // can warn when a new request has no case here.
        case InformationRequest::None:
            break;
    }
    return {};
}

}  // namespace zord
