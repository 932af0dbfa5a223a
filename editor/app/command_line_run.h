// The command the main window runs on its first show when the program was started with one: open (1),
// add (2), extract into the package's folder (3), new package (4), extract into a chosen folder (6), test
// (8) and list (9).
// Codes 5 and 7 never reach the main window (program start handles them).
//
// Decisions where the command line's rules leave room: a password given with P wins over the one the open
// selects (default or stored); "/N" as the first parameter followed by a path creates that package (4); in
// a batch run a package named for "A" that does not exist yet is created, as no open dialog can be answered
// there, every named file must be there and storable before anything is added, and an unknown switch is an
// error.
#pragma once

#include <optional>

namespace zord {

class CommandLineParser;
class ConfigStore;
class MainWindow;
class PackageArchive;
class PackageSession;

struct CommandLineRun {
    CommandLineParser& parser;
    MainWindow& window;
    PackageSession& session;
    PackageArchive& archive;
    ConfigStore& config;
    bool batch = false;  // a run without a window: messages and progress go to standard error as lines
};

// Runs the command. Returns the program's exit status when the command ends the program (0: it did all it
// was asked; 1: a file could not be added or extracted, the package could not be opened or the command was
// cancelled, with a line on standard error saying why), or nothing when the editor stays open.
std::optional<int> runCommandLine(const CommandLineRun& run);

}  // namespace zord
