/*
 * Keeps the stored package entries in memory and mirrors each stored or deleted one into an XML
 * store. Loading turns the stored list of Ids into a vector of entries; lookups search that
 * vector, and storing or deleting changes it first and then rewrites the list and the element
 * concerned. The vector is thus the source the list is written from, and its order is the order in
 * the file. One program-wide instance is built lazily from a setup record, so
 * setupPasswordDatabase() has to run before the first passwordDatabase().
 */
#include "password_database.h"

#include "package/conventions.h"

#include <sodium.h>

#include <stdexcept>

namespace zord {

namespace {

// Zeroes the characters before clear(), because clear() resets the size and the zeroing would then
// cover nothing. sodium_memzero is used since a plain memset of a dying buffer may be optimised
// away.
void wipe(std::string& text) {
    if (!text.empty()) sodium_memzero(text.data(), text.size());
    text.clear();
}

std::string valuePath(const std::string& element, const char* name) {
    return element + "\\" + name;
}

}  // namespace

StoredPackage::~StoredPackage() {
    wipe(password_);
}

std::string entryElementName(std::string_view id) {
    return elementNameOf(id);
}

// Cuts only in front of a byte that starts a character, so no multi-byte sequence is split. With
// limit 2, the bytes 61 C3 A9 62 ("aéb") count 1 at 61 and 2 at C3, skip A9, and stop at 62,
// returning the first three bytes.
std::string cutCharacters(std::string_view text, std::size_t limit) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A character starts at every byte that is not a UTF-8 continuation byte.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (count == limit) return std::string(text.substr(0, i));
            ++count;
        }
    }
    return std::string(text);
}

PasswordDatabase::PasswordDatabase(const std::filesystem::path& file, const std::filesystem::path& damagedCopy,
                                   PasswordProtector* protector,
                                   const std::function<void(const DamagedFileReport&)>& onDamagedFile)
    : store_(kPassDBRoot, ReloadPolicy::LoadOnce) {
    // The protector has to be in place before load(), which already reads protected values.
    store_.setProtector(protector);
    if (auto report = openWithRecovery(store_, file, damagedCopy); report && onDamagedFile) onDamagedFile(*report);
    load();
}

PasswordDatabase::~PasswordDatabase() {
    if (store_.attached()) store_.save();
}

// Fills items_ in list order, so an entry's position equals its place in the file's list. Ids that
// repeat are kept as separate items, and lookups then settle on the first.
void PasswordDatabase::load() {
    std::vector<std::string> ids;
    store_.readStringList(kPassDBList, ids);
    items_.reserve(ids.size());
    for (auto& id : ids) {
        auto entry = std::make_unique<StoredPackage>();
        const std::string element = entryElementName(id);
        entry->project = cutCharacters(store_.readString(valuePath(element, "Project")), kIdentityFieldLimit);
        entry->package = cutCharacters(store_.readString(valuePath(element, "Package")), kIdentityFieldLimit);
        entry->version = cutCharacters(store_.readString(valuePath(element, "Version")), kIdentityFieldLimit);
        entry->date = cutCharacters(store_.readString(valuePath(element, "Date")), kIdentityFieldLimit);
        entry->path = store_.readString(valuePath(element, "Path"));
        ProtectedText password = store_.readProtected(valuePath(element, "Password"));
        entry->password_ = std::move(password.password);
        entry->usable_ = password.usable;
        wipe(password.password);
        // The Id is moved out of the list only here, after the element name has been derived from
        // it.
        items_.push_back({std::move(id), std::move(entry)});
    }
}

int PasswordDatabase::indexOf(std::string_view id) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (qx::equalsIgnoreCase(items_[i].id, id)) return static_cast<int>(i);
    return -1;
}

// The entry lives on the heap behind a unique_ptr, so the returned pointer stays valid while
// items_ grows. It ends when the entry is deleted or the database is destroyed.
StoredPackage* PasswordDatabase::findPackage(std::string_view id) {
    const int index = indexOf(id);
    return index < 0 ? nullptr : items_[static_cast<std::size_t>(index)].entry.get();
}

const StoredPackage* PasswordDatabase::findPackage(std::string_view id) const {
    const int index = indexOf(id);
    return index < 0 ? nullptr : items_[static_cast<std::size_t>(index)].entry.get();
}

// The old text is wiped first because assign() may move to a larger buffer and leave the former
// characters in freed memory. The new password must therefore not be a view of this entry's own
// password, which is gone before the copy.
void PasswordDatabase::assignPassword(StoredPackage& entry, std::string_view password) {
    wipe(entry.password_);
    entry.password_.assign(password);
    entry.usable_ = true;
}

int PasswordDatabase::storePackage(std::string_view id, std::string_view password, std::string_view project,
                                   std::string_view package, std::string_view version, std::string_view date,
                                   std::string_view path) {
    if (id.empty()) return -1;
    // An Id whose element would be the list's own element cannot name an entry.
    if (entryElementName(id) == kPassDBList) return -1;
    // A known Id keeps its first spelling: only the fields are refreshed, and the element name is
    // derived from the stored Id, not from the one passed in.
    int index = indexOf(id);
    if (index < 0) {
        items_.push_back({std::string(id), std::make_unique<StoredPackage>()});
        index = static_cast<int>(items_.size()) - 1;
    }
    // These references are taken after the possible push_back, which may relocate the items.
    Item& item = items_[static_cast<std::size_t>(index)];
    StoredPackage& entry = *item.entry;
    assignPassword(entry, password);
    entry.project = cutCharacters(project, kIdentityFieldLimit);
    entry.package = cutCharacters(package, kIdentityFieldLimit);
    entry.version = cutCharacters(version, kIdentityFieldLimit);
    entry.date = cutCharacters(date, kIdentityFieldLimit);
    entry.path.assign(path);
    writeEntry(item);
    return index;
}

void PasswordDatabase::deletePackage(std::string_view id) {
    const int index = indexOf(id);
    if (index < 0) return;
    // The element name is taken before the erase, while the item holding the Id still exists.
    const std::string element = entryElementName(items_[static_cast<std::size_t>(index)].id);
    items_.erase(items_.begin() + index);
    XmlStore::Batch batch(store_);
    store_.deleteSubTree(element);
    writeList();
}

// Writes the whole list from items_, so callers change the vector before calling this.
void PasswordDatabase::writeList() {
    std::vector<std::string> ids;
    ids.reserve(items_.size());
    for (const auto& item : items_) ids.push_back(item.id);
    store_.writeStringList(kPassDBList, ids);
}

void PasswordDatabase::writeEntry(const Item& item) {
    // The list and the six values reach the file in one save.
    XmlStore::Batch batch(store_);
    writeList();
    const std::string element = entryElementName(item.id);
    const StoredPackage& entry = *item.entry;
    store_.writeString(valuePath(element, "Project"), entry.project);
    store_.writeString(valuePath(element, "Package"), entry.package);
    store_.writeString(valuePath(element, "Version"), entry.version);
    store_.writeString(valuePath(element, "Date"), entry.date);
    store_.writeString(valuePath(element, "Path"), entry.path);
    // A password that cannot be sealed is not written at all (never in clear), and no older value stays behind.
    if (!store_.writeProtected(valuePath(element, "Password"), entry.password_))
        store_.deleteSubTree(valuePath(element, "Password"));
}

namespace {

struct Global {
    PasswordDatabaseSetup setup;
    std::unique_ptr<PasswordDatabase> db;
};

// A function-local static is constructed on the first call, so it does not depend on the
// initialisation order of other globals.
Global& global() {
    static Global g;
    return g;
}

}  // namespace

// A database that already exists keeps its old location and handlers; a new setup takes effect
// when the database is next created. The protector is held as a plain pointer and must outlive the
// database.
void setupPasswordDatabase(PasswordDatabaseSetup setup) {
    global().setup = std::move(setup);
}

PasswordDatabase& passwordDatabase() {
    Global& g = global();
    if (!g.db) {
        if (g.setup.file.empty()) throw std::logic_error("the password database has no location");
        g.db = std::make_unique<PasswordDatabase>(g.setup.file, g.setup.damagedCopy, g.setup.protector,
                                                  g.setup.onDamagedFile);
        g.db->store().onWriteError = g.setup.onWriteError;
    }
    return *g.db;
}

bool passDBCreated() {
    return global().db != nullptr;
}

// The destructor saves an attached store. References from passwordDatabase() and pointers to
// entries are invalid afterwards.
void releasePasswordDatabase() {
    global().db.reset();
}

}  // namespace zord
