/*
 * Decides what an opened package allows and turns the user's choices into values the archive
 * requests can use. The password is held as scrambled bytes and turned back into plain text only
 * when asked for. Opening reads the archive comment into the info block, renews a block that is
 * not valid, and then compares its creator GUID with this installation's to settle whether editing
 * is allowed. The functions for file names, test counts and entry lists keep no state and work
 * from their arguments alone.
 */
#include "editor/session/session_core.h"

#include "editor/archive/package_archive.h"
#include "package/codepage.h"
#include "package/conventions.h"
#include "package/info_block.h"
#include "package/scramble.h"

#include <algorithm>

namespace zord {

// --- current password --------------------------------------------------------------------------------

CurrentPassword::CurrentPassword(std::string defaultPackagePassword)
    : defaultPassword_(std::move(defaultPackagePassword)) {
    set({});
}

// The default steps in after trimming, so a text that trims to nothing selects it too. scrambled_
// is assigned only once the conversion has proved lossless; moving that assignment up would lose
// the old password on a refusal.
bool CurrentPassword::set(std::string_view text) {
    std::string plain = qx::trimPassword(text);
    if (plain.empty()) plain = defaultPassword_;
    bool lossless = true;
    const std::string bytes = qx::passwordBytes(plain, &lossless);
    if (!lossless) return false;
    scrambled_ = qx::scramble(bytes);
    return true;
}

std::string CurrentPassword::user() const {
    const std::string plain = qx::fromCodePage(qx::unscramble(scrambled_));
    // A typed password equal to the default cannot be told apart from it and also comes back
    // empty.
    return plain == defaultPassword_ ? std::string() : plain;
}

// --- package mark ------------------------------------------------------------------------------------

std::optional<std::vector<std::uint8_t>> parseGuid(std::string_view text) {
    // 38 characters are two braces, 32 digits and four hyphens, so a text that passes every check
    // yields exactly 16 bytes.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
    std::vector<std::uint8_t> bytes;
    int nibbles = 0;
    std::uint8_t current = 0;
    for (std::size_t i = 1; i < 37; ++i) {
        const char c = text[i];
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (c != '-') return std::nullopt;
            continue;
        }
        int value;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            return std::nullopt;
        // The high digit comes first: "3F" gives 3, then 3 * 16 + 15 = 63. Bytes stay in text
        // order, not in the mixed byte order of a GUID structure in memory.
        current = static_cast<std::uint8_t>((current << 4) | value);
        if (++nibbles % 2 == 0) {
            bytes.push_back(current);
            current = 0;
        }
    }
    return bytes;
}

bool isOwnPackage(std::string_view zordIdField, std::string_view creatorId) {
    const auto field = parseGuid(zordIdField);
    const auto own = parseGuid(creatorId);
    // Comparing bytes makes letter case irrelevant, and a malformed field matches nothing, not
    // even the same malformed text.
    return field && own && *field == *own;
}

PackageMarkCheck checkPackageMark(PackageArchive& archive, qx::InfoBlock& block, const std::string& creatorId,
                                  const std::function<void()>& beforeRecreate) {
    PackageMarkCheck check;
    if (!archive.isValidArchive()) {
        // The component has reported why; writing a comment into an unreadable file could only harm it.
        check.readable = false;
        block.fromComment({});
        return check;
    }
    block.fromComment(archive.comment());
    if (!block.valid()) {
        // The notice comes first, while neither the block nor the archive has been changed.
        if (beforeRecreate) beforeRecreate();
        block.recreate();
        archive.setComment(block.toComment());
        check.recreated = true;
    }
    // Must follow the recreation, so that a renewed block is judged by its new creator field.
    check.editable = isOwnPackage(block.field(qx::kFieldZordId), creatorId);
    return check;
}

// --- entry commands ----------------------------------------------------------------------------------

std::string packageFileName(std::string_view chosen) {
    std::string name(chosen);
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t dot = name.rfind('.');
    // A dot that starts the file name (".gsr", a hidden file) is part of the name, not an extension.
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // "x/a.tar.gz" becomes "x/a.tar.gsr". In "C:/a.b/name" the last dot sits in the folder part,
    // before nameStart, so nothing is cut and the result is "C:/a.b/name.gsr".
    if (dot != std::string::npos && dot > nameStart) name.erase(dot);
    return name + ".gsr";
}

TestResult testResult(int fileEntries, int folderEntries, int successes) {
    TestResult result;
    result.total = fileEntries + folderEntries;
    // With 3 files, 2 folders and 4 successes, total is 5, bad is 1 and ok is false. An empty
    // package passes with 0 of 0.
    result.bad = result.total - successes;
    result.ok = successes == result.total;
    return result;
}

std::vector<std::string> selectionSpec(const std::vector<std::string>& selectedInListOrder, int entryCount) {
    // Only the counts are compared, so the selection must hold no name twice. Of five entries, the
    // selection a, b, c gives c, b, a.
    if (static_cast<int>(selectedInListOrder.size()) == entryCount) return {};
    return {selectedInListOrder.rbegin(), selectedInListOrder.rend()};
}

std::optional<NamedExtractPlan> planNamedExtract(const std::vector<std::string>& targets, int entryCount) {
    if (targets.empty()) return std::nullopt;
    NamedExtractPlan plan;
    const std::string& first = targets.front();
    const std::size_t slash = first.find_last_of('/');
    if (slash == std::string::npos) return std::nullopt;
    // For "/a.txt" the part before the slash is empty, so the root has to be named explicitly.
    plan.destination = slash == 0 ? std::string("/") : first.substr(0, slash);
    // "/tmp/x/a" and "/tmp/x/b" out of five entries give the destination "/tmp/x" and the spec b,
    // a. The folders of later paths are dropped unchecked, so all targets are expected to share
    // the first one's folder.
    if (static_cast<int>(targets.size()) != entryCount) {
        for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
            const std::size_t cut = it->find_last_of('/');
            plan.spec.push_back(cut == std::string::npos ? *it : it->substr(cut + 1));
        }
    }
    return plan;
}

}  // namespace zord
