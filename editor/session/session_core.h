// The package session's logic without widgets: the open package's current password, the checks that
// decide whether an opened package is marked and may be edited, and the texts and file specifications of
// the entry commands. The Qt side (package_session.h) shows what these decide.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {
class InfoBlock;
}

namespace zord {

class PackageArchive;

// The open package's password. It is kept scrambled, as the archive component receives it.
class CurrentPassword {
public:
    // defaultPackagePassword: the installation's default package password (stands in for an empty one).
    explicit CurrentPassword(std::string defaultPackagePassword);

    // setCurrentPassword: the trimmed text, or the default package password when that is empty, in the
    // package's 8-bit form and scrambled. A text with characters the package format cannot carry is
    // refused (false) and the current password stays as it was, rather than being weakened to '?'.
    bool set(std::string_view text);
    // userPassword: the plain current password, or the empty text while it is the default package password.
    std::string user() const;
    // What the archive component's requests receive as their password.
    const std::string& scrambled() const { return scrambled_; }

private:
    std::string defaultPassword_;
    std::string scrambled_;
};

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hexadecimal of either case) into its 16 bytes.
std::optional<std::vector<std::uint8_t>> parseGuid(std::string_view text);
// Whether a package's "ZORDId" names this installation: both parse as GUIDs and are the same GUID.
bool isOwnPackage(std::string_view zordIdField, std::string_view creatorId);

// What opening found out about the package's info block.
struct PackageMarkCheck {
    bool readable = true;    // the package could be read (or does not exist yet)
    bool recreated = false;  // the block was missing or damaged and was made anew and written back
    bool editable = false;   // the block names this installation as its creator
};

// Reads the archive comment of the component's current package into the block. A package without a valid
// block gets a recreated one (new Id, this installation as creator), written back as the comment at once
// for an existing package, with the first add for a new one; `beforeRecreate` runs first (the notice).
// A package that cannot be read is left alone: nothing is written and it is not editable.
PackageMarkCheck checkPackageMark(PackageArchive& archive, qx::InfoBlock& block, const std::string& creatorId,
                                  const std::function<void()>& beforeRecreate = {});

// The name New gives a chosen file: its extension replaced by (or extended with) ".gsr".
std::string packageFileName(std::string_view chosen);

// The outcome of a test: all n entries (file and folder entries) passed or not. A value: the window layer
// words it (its caption and message).
struct TestResult {
    bool ok = false;
    int total = 0;
    int bad = 0;
};
TestResult testResult(int fileEntries, int folderEntries, int successes);

// The entry list (ExtractRequest::entries) of an extract of the selection: empty (every entry) when every entry or none
// is selected, else the selected names from the last to the first.
std::vector<std::string> selectionSpec(const std::vector<std::string>& selectedInListOrder, int entryCount);

// The plan of extractNamedEntries for a list of target paths (target folder + entry name each).
struct NamedExtractPlan {
    std::string destination;        // folder part of the first path
    std::vector<std::string> spec;  // file-name parts, last to first; empty for every entry
};
std::optional<NamedExtractPlan> planNamedExtract(const std::vector<std::string>& targets, int entryCount);

}  // namespace zord
