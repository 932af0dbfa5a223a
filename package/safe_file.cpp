// What the safe file replacement does the same way on every system: the temporary file's name, the file a
// link stands for, and replacing a small file in one call.
#include "package/safe_file.h"
#include "package/safe_file_names.h"

#include <random>

namespace qx {
namespace fs = std::filesystem;

std::string temporaryName(const std::string& prefix) {
    // One generator per thread, so concurrent callers need no lock.
    thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = prefix + ".";
    std::uint64_t bits = random();
    // Each digit takes the lowest four bits, so 12 digits use 48 of the 64. A clash is still
    // possible: the POSIX open() creates exclusively and tries another name.
    for (std::size_t i = 0; i < kTemporaryRandomLength; ++i, bits >>= 4) name.push_back(kHex[bits & 15]);
    return name + std::string(kTemporaryEnd);
}

bool isTemporaryName(const std::string& name, const std::string& prefix) {
    // For the prefix ".a.txt" this is 6 + 1 + 12 + 4 = 23. The exact length keeps the indexes
    // below in range.
    const std::size_t length = prefix.size() + 1 + kTemporaryRandomLength + kTemporaryEnd.size();
    if (name.size() != length || name.compare(0, prefix.size(), prefix) != 0 || !name.ends_with(kTemporaryEnd))
        return false;
    if (name[prefix.size()] != '.') return false;
    for (std::size_t i = prefix.size() + 1; i < prefix.size() + 1 + kTemporaryRandomLength; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

SafeFile::~SafeFile() {
    // Does nothing after a successful commit(), which leaves no descriptor and no temporary path.
    discard();
}

fs::path linkedFile(const fs::path& target) {
    std::error_code error;
    if (!fs::is_symlink(target, error)) return target;
    const fs::path resolved = fs::weakly_canonical(target, error);
    return error ? target : resolved;
}

std::string temporaryNamePrefix(const fs::path& target, std::size_t nameLimit) {
    // The 2 counts the leading dot and the dot before the random part: 18 bytes in all, so a limit
    // of 255 leaves 237 for the name.
    const std::size_t reserved = 2 + kTemporaryRandomLength + kTemporaryEnd.size();
    const std::size_t room = nameLimit > reserved ? nameLimit - reserved : 0;
    std::string name = target.filename().string();
    if (name.size() > room) {
        // name[cut] is the first byte to go. With two 2-byte characters and room for 3, cut moves
        // back to 2 and the second character goes whole.
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // inside a character
        name.resize(cut);
    }
    return "." + name;
}

std::error_code replaceFile(const fs::path& target, std::string_view contents, FileAccess access) {
    SafeFile file;
    // On an early return the destructor of file removes the temporary.
    if (std::error_code error = file.open(target, access)) return error;
    if (std::error_code error = file.write(contents)) return error;
    return file.commit();
}

}  // namespace qx
