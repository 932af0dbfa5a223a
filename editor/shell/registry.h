// The registry layer: an abstract hive of keys and named string values under the classic roots. The
// editor's registry rules (file association, shell handlers, the engine-folder search) are written against
// RegistryHive only. FileRegistryHive keeps a hive in one file in the user data folder, so every rule runs
// and can be tested on any platform; a Windows build can put the system registry behind the same interface.
//
// Key paths are names separated by "\" under a root; names compare without regard to ASCII case, as in
// the system registry. The empty value name stands for a key's default value.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zord {

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine };

const char* registryRootName(RegistryRoot root);

class RegistryHive {
public:
    virtual ~RegistryHive() = default;

    virtual bool keyExists(RegistryRoot root, std::string_view path) = 0;
    // The named value of a key; nothing when the key or the value is missing.
    virtual std::optional<std::string> readValue(RegistryRoot root, std::string_view path, std::string_view name) = 0;
    // Creates the key with every missing parent.
    virtual bool createKey(RegistryRoot root, std::string_view path) = 0;
    // Creates the key when needed and sets the named value. False when the hive cannot be written.
    virtual bool writeValue(RegistryRoot root, std::string_view path, std::string_view name,
                            std::string_view value) = 0;
    virtual bool deleteValue(RegistryRoot root, std::string_view path, std::string_view name) = 0;
    // Deletes one key; refused (false) while it still has subkeys, or when it does not exist.
    virtual bool deleteKey(RegistryRoot root, std::string_view path) = 0;
    // Deletes the key with everything beneath it; false when it does not exist.
    virtual bool deleteTree(RegistryRoot root, std::string_view path) = 0;
    // Names of the direct subkeys, in the hive's order.
    virtual std::vector<std::string> subkeys(RegistryRoot root, std::string_view path) = 0;

    bool hasSubkeys(RegistryRoot root, std::string_view path) { return !subkeys(root, path).empty(); }
    std::optional<std::string> readDefault(RegistryRoot root, std::string_view path) {
        return readValue(root, path, "");
    }
};

// A hive kept in a text file in the layout of a registry export:
//
//   [HKEY_CLASSES_ROOT\.gsr]
//   @="zord.3DGSQxPack"
//   "Command"="\"/usr/bin/zord\"  /N \"%1\""
//
// Every access reads the file afresh and every change saves it at once through a temporary file renamed
// into place, so two running editors see each other's changes. A missing file is an empty hive; lines
// that cannot be read are skipped. The file is opened as a regular file only, without waiting on a FIFO.
class FileRegistryHive final : public RegistryHive {
public:
    explicit FileRegistryHive(std::string filePath);

    // Why a hive file could not be read; the file is then set aside (renamed to "<name>Old<.ext>").
    enum class HiveProblem { NotAFile, CannotRead, TooLarge, TooDeep };
    struct SetAsideReport {
        HiveProblem problem;
        std::error_code detail;  // the system's error, when there is one
        std::string file;
        std::string setAsideAs;
        bool moved;  // false: the file could not be renamed
    };
    // Called when a hive file could not be read and was set aside, once per file (the next read finds none).
    std::function<void(const SetAsideReport&)> onSetAside;

    // The largest hive file read, and the deepest key (root included) read or written.
    static constexpr std::uint64_t kMaxHiveSize = 16u << 20;
    static constexpr std::size_t kMaxKeyDepth = 64;

    const std::string& filePath() const { return filePath_; }

    bool keyExists(RegistryRoot root, std::string_view path) override;
    std::optional<std::string> readValue(RegistryRoot root, std::string_view path, std::string_view name) override;
    bool createKey(RegistryRoot root, std::string_view path) override;
    bool writeValue(RegistryRoot root, std::string_view path, std::string_view name, std::string_view value) override;
    bool deleteValue(RegistryRoot root, std::string_view path, std::string_view name) override;
    bool deleteKey(RegistryRoot root, std::string_view path) override;
    bool deleteTree(RegistryRoot root, std::string_view path) override;
    std::vector<std::string> subkeys(RegistryRoot root, std::string_view path) override;

    struct Key;

private:
    std::unique_ptr<Key> load() const;
    bool save(const Key& top) const;
    void setAside(HiveProblem problem, std::error_code detail) const;
    static bool parseHive(std::string_view text, Key& top);

    std::string filePath_;
};

// The file name of the file-backed hive inside the user data folder.
inline constexpr const char* kRegistryFileName = "registry.reg";

// The hive the editor uses: the file-backed hive in the given user data folder.
std::unique_ptr<RegistryHive> openUserRegistry(
    const std::string& userDataFolder, std::function<void(const FileRegistryHive::SetAsideReport&)> onSetAside = {});

}  // namespace zord
