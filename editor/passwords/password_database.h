// The password database: the passwords of the packages the user stored, keyed by the package Id (the info
// block's "Id"), kept in "<user data folder>/<base name>passwordDatabase.xml" with the root "PasswordsDataBase".
//
// File layout: the list "Packages" (Count, Item0...) holds the Ids in list order; each entry is a folder
// element named after its Id (by the element-name rule, so "{...}" becomes "_..._") with the values
// Project, Package, Version, Date, Path and Password. Password is a protected value; the older codec form
// is still read and is replaced by the protected form when the entry is stored again. The file is loaded
// once, saved after every change (through a temporary file, owner-only) and once more when the database
// is destroyed.
#pragma once

#include "editor/config/xml_store.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zord {

inline constexpr const char* kPassDBRoot = "PasswordsDataBase";
inline constexpr const char* kPassDBList = "Packages";
// Project, Package, Version and Date are cut to this many characters when taken into an entry.
inline constexpr std::size_t kIdentityFieldLimit = 255;

// One entry of the database.
class StoredPackage {
public:
    StoredPackage() = default;
    ~StoredPackage();
    StoredPackage(const StoredPackage&) = delete;
    StoredPackage& operator=(const StoredPackage&) = delete;

    std::string project;
    std::string package;
    std::string version;
    std::string date;
    std::string path;  // where the package file was when the entry was last stored ("Last location")

    // False when the stored password could not be opened (a file brought from another user account): the
    // entry then has no usable password until it is stored again.
    bool usable() const { return usable_; }

private:
    friend class PasswordDatabase;
    std::string password_;
    bool usable_ = true;
};

class PasswordDatabase {
public:
    // Opens the database on its file; a file that is not a readable XML document is moved to damagedCopy and
    // the database starts empty, and onDamagedFile hears about it. `protector` opens and seals the passwords
    // (shared, not owned; without one no password can be read or written).
    PasswordDatabase(const std::filesystem::path& file, const std::filesystem::path& damagedCopy,
                     PasswordProtector* protector,
                     const std::function<void(const DamagedFileReport&)>& onDamagedFile = {});
    ~PasswordDatabase();
    PasswordDatabase(const PasswordDatabase&) = delete;
    PasswordDatabase& operator=(const PasswordDatabase&) = delete;

    // Stores or refreshes the entry of an Id: a new entry is appended; an entry found by Id (letter case
    // ignored, first match) gets all six fields overwritten. Returns its position, or -1 for an empty Id or
    // one that cannot name an entry element.
    int storePackage(std::string_view id, std::string_view password, std::string_view project, std::string_view package,
                     std::string_view version, std::string_view date, std::string_view path);
    // Removes the first entry with the Id and its element, and writes the list again. Nothing for an unknown Id.
    void deletePackage(std::string_view id);
    // The first entry with the Id (letter case ignored), or null.
    StoredPackage* findPackage(std::string_view id);
    const StoredPackage* findPackage(std::string_view id) const;
    bool hasPackage(std::string_view id) const { return findPackage(id) != nullptr; }
    // Position of the first entry with the Id, or -1.
    int indexOf(std::string_view id) const;

    static const std::string& plainPassword(const StoredPackage& entry) { return entry.password_; }
    // Gives an entry a new password in memory (the file changes with the entry's next store).
    static void assignPassword(StoredPackage& entry, std::string_view password);

    int count() const { return static_cast<int>(items_.size()); }
    const std::string& id(int index) const { return items_.at(static_cast<std::size_t>(index)).id; }
    StoredPackage& entry(int index) { return *items_.at(static_cast<std::size_t>(index)).entry; }
    const StoredPackage& entry(int index) const { return *items_.at(static_cast<std::size_t>(index)).entry; }

    // The file behind the database and whether the last write reached it.
    const std::filesystem::path& file() const { return store_.file(); }
    XmlStore& store() { return store_; }

private:
    struct Item {
        std::string id;
        std::unique_ptr<StoredPackage> entry;
    };
    void load();
    void writeList();
    void writeEntry(const Item& item);

    XmlStore store_;
    std::vector<Item> items_;
};

// The element name of an entry's folder: the Id by the element-name rule, a single name.
std::string entryElementName(std::string_view id);
// The first `limit` characters of a UTF-8 text.
std::string cutCharacters(std::string_view text, std::size_t limit);

// The one database of the program, created and loaded on first use from the location set up before.
struct PasswordDatabaseSetup {
    std::filesystem::path file;
    std::filesystem::path damagedCopy;
    PasswordProtector* protector = nullptr;
    std::function<void(const DamagedFileReport&)> onDamagedFile;
    std::function<void(const StoreWriteError&)> onWriteError;  // given to the database's store
};
void setupPasswordDatabase(PasswordDatabaseSetup setup);
PasswordDatabase& passwordDatabase();
// Whether the database has been created.
bool passDBCreated();
// Destroys the database (saving it once more); the next passwordDatabase() loads it again. Called at program end.
void releasePasswordDatabase();

}  // namespace zord
