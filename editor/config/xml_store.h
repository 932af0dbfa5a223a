// The XML settings store: typed values under backslash key paths in one XML document on disk. The
// configuration store and the password database are both built on it.
//
// Key paths: names separated by "\". Every name but the last is a folder element under the root, the last
// the element whose text is the value. Names become element names by elementNameOf(); empty names are
// skipped, and a first name equal to the root's name is skipped too. Missing folders are created on writing.
//
// File: the document is written in the form of package/xml_text.h. Values are UTF-8 text at this interface
// and stored as UTF-8 bytes (the platform's own code page); a stored value whose bytes are not UTF-8 (a file
// from a Windows-1252 system) is read as Windows-1252. Every save goes through a temporary file in the same
// folder that is renamed into place; the file is readable by its owner only.
//
// Reload policy: ReloadPolicy::EveryAccess (the configuration store) reloads the file before every read and
// write and saves after every write, so the store holds nothing between calls and a deleted file reads as
// empty; ReloadPolicy::LoadOnce (the password database) loads when attached and saves after every write.
//
// Failures: a file that cannot be read or parsed reads as empty (every key gives its default), and writes are
// then refused rather than replace a file the store could not read. A write that cannot be saved returns
// false and reports through onWriteError; the file on disk keeps its previous content. Failures are values
// (StoreReadError, StoreWriteError): the window layer words them (config_notices.h).
#pragma once

#include "protect.h"
#include "package/xml_text.h"

#include <pugixml.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zord {

// Why a store's file could not be read.
struct StoreReadError {
    enum class Kind {
        CannotOpen,  // the file cannot be opened (detail: the system's error)
        TooLarge,    // larger than any file the editor writes
        CannotRead,  // reading failed (detail: the system's error)
        NotXml,      // not a readable XML document (xml: what the XML layer found)
    };
    Kind kind = Kind::CannotOpen;
    std::filesystem::path file;
    std::error_code detail;
    qx::xml::LoadError xml;
};

// Why a write was not saved.
struct StoreWriteError {
    enum class Kind {
        NotAttached,         // the store has no file
        FileUnreadable,      // subject: the file that could not be read, left unchanged
        CannotCreateFolder,  // subject: the folder that could not be made; detail: the system's error
        CannotWrite,         // subject: the file; detail: the system's error
        NoKeyForPassword,    // no key to protect a password: it was not stored
        NoKeyForPasswords,   // the same for a list of passwords
    };
    Kind kind = Kind::NotAttached;
    std::filesystem::path subject;
    std::error_code detail;
};

enum class ReloadPolicy { EveryAccess, LoadOnce };

// The element name of a key name: white space and every character other than A-Z, a-z, 0-9, ":", "-", "."
// and "_" become "_" (one "_" per character). A leading digit stays.
std::string elementNameOf(std::string_view keyName);

// The item name of list index i: "Item" + i.
std::string listItemName(std::size_t index);

class XmlStore {
public:
    XmlStore(std::string rootName, ReloadPolicy policy);
    virtual ~XmlStore();
    XmlStore(const XmlStore&) = delete;
    XmlStore& operator=(const XmlStore&) = delete;

    // Attaches the store to a file and loads it when it exists. Returns why when the file is not a readable
    // XML document (the document is then empty). Attaching the file already attached changes nothing and
    // reports nothing.
    std::optional<StoreReadError> attach(const std::filesystem::path& file);
    void detach();
    bool attached() const { return !file_.empty(); }
    const std::filesystem::path& file() const { return file_; }
    const std::string& rootName() const { return rootName_; }

    // While read-only, writes are ignored (and return false).
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool readOnly() const { return readOnly_; }

    // Protected values need a protector (shared, not owned).
    void setProtector(PasswordProtector* protector) { protector_ = protector; }
    PasswordProtector* protector() const { return protector_; }

    // Reads: the default when the file, a folder or the element is missing or the text does not convert.
    std::string readString(std::string_view path, std::string_view defaultValue = {});
    int readInteger(std::string_view path, int defaultValue);
    // "TRUE"/"YES"/"Y" and "FALSE"/"NO"/"N" in any case; else an integer text, non-zero meaning true.
    bool readBoolean(std::string_view path, bool defaultValue);
    double readFloat(std::string_view path, double defaultValue);
    bool exists(std::string_view path);

    bool writeString(std::string_view path, std::string_view value);
    bool writeInteger(std::string_view path, int value);
    bool writeBoolean(std::string_view path, bool value);
    // The shortest decimal text that reads back as the same number; whole numbers as plain digits.
    bool writeFloat(std::string_view path, double value);

    // Lists: "Count" and "Item0".."ItemN-1" under the list's path. Reading a list that was never written (no
    // "Count") leaves `list` unchanged and returns false; otherwise fills it (missing items read as empty).
    bool readStringList(std::string_view path, std::vector<std::string>& list);
    // Writes Count and the items, and removes the items of a longer old list.
    bool writeStringList(std::string_view path, const std::vector<std::string>& list);

    // Lists of one element per item named prefix + index ("Item_0", "Item_1"...) with no "Count" element, as
    // the recent and favorites lists keep them. Reading stops at the first missing index; writing replaces
    // every child of the path.
    std::vector<std::string> readNumberedItems(std::string_view path, std::string_view prefix = "Item_");
    bool writeNumberedItems(std::string_view path, const std::vector<std::string>& items,
                            std::string_view prefix = "Item_");

    // Removes the element at the path with everything beneath it. Returns false only when a save failed.
    bool deleteSubTree(std::string_view path);

    // Protected values (see protect.h). Without a protector every read is unusable and every write refused.
    ProtectedText readProtected(std::string_view path);
    bool writeProtected(std::string_view path, std::string_view password);
    // A list of protected values; `unusable` (when given) counts the items that could not be opened; those
    // items are left out of the list.
    bool readProtectedList(std::string_view path, std::vector<std::string>& list, int* unusable = nullptr);
    bool writeProtectedList(std::string_view path, const std::vector<std::string>& list);

    // Saves the current document now (whatever the policy). False when it could not be saved.
    bool save();

    // A group of reads and writes that the store treats as one access: the file is reloaded once at the
    // first access inside the batch and saved once when the batch ends (when anything was written). Writes
    // inside a batch report save failures when it ends; what another running copy writes during the batch is
    // lost, as for any write between a reload and a save. Batches nest; the outermost one counts.
    class Batch {
    public:
        explicit Batch(XmlStore& store) : store_(store) { ++store_.batchDepth_; }
        ~Batch() { finish(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Ends the batch now; false when its save failed (or an outer batch failed to read the file).
        bool finish() {
            if (finished_) return result_;
            finished_ = true;
            result_ = store_.endBatch();
            return result_;
        }

    private:
        XmlStore& store_;
        bool finished_ = false;
        bool result_ = true;
    };

    // Called with the key path whenever a stored protected value cannot be opened (sealed under another
    // user's key, or damaged). The value reads as no usable password; the Qt side tells the user once
    // (watchUnusablePasswords in config_notices.h).
    std::function<void(const std::string& path)> onUnusableProtectedValue;

    // Called whenever a write could not be saved.
    std::function<void(const StoreWriteError& error)> onWriteError;
    // The last write that could not be saved (nothing while every write was).
    const std::optional<StoreWriteError>& lastError() const { return lastError_; }

    // The document text as it would be saved (reloaded first under EveryAccess).
    std::string documentText();

private:
    bool reload();                               // under EveryAccess; false when the file is unreadable
    bool prepareWrite();                         // reload for a write; false when the write must not go on
    bool commit();                               // save after a write
    pugi::xml_node find(std::string_view path);  // the element at the path, or null
    pugi::xml_node make(std::string_view path);  // the element at the path, created when missing
    pugi::xml_node root(bool create);
    std::vector<std::string> names(std::string_view path) const;
    std::optional<std::string> text(std::string_view path);
    void setText(std::string_view path, std::string_view value);
    void writeListInto(std::string_view path, const std::vector<std::string>& list);
    void fail(StoreWriteError::Kind kind, std::filesystem::path subject = {}, std::error_code detail = {});
    bool endBatch();

    std::string rootName_;
    ReloadPolicy policy_;
    std::filesystem::path file_;
    pugi::xml_document document_;
    bool readOnly_ = false;
    bool loadFailed_ = false;
    PasswordProtector* protector_ = nullptr;
    std::optional<StoreWriteError> lastError_;
    int batchDepth_ = 0;
    bool batchLoaded_ = false;
    bool batchDirty_ = false;
};

// What opening a store with recovery found: a damaged file and where it went.
struct DamagedFileReport {
    StoreReadError error;               // why the file could not be read
    std::filesystem::path file;         // the file that could not be read
    std::filesystem::path damagedCopy;  // where it was moved
    bool moved = false;                 // false: it could neither be renamed nor copied there
};

// Opens a store on its file: puts it into its read-only state, attaches it, and when the file is not a
// readable XML document detaches it, moves the file to `damagedCopy` (replacing an older copy; copy and
// delete when renaming is refused) and attaches again to an empty document; then leaves the read-only state.
// Returns the report of a damaged file, nothing when the file was fine or missing.
std::optional<DamagedFileReport> openWithRecovery(XmlStore& store, const std::filesystem::path& file,
                                                  const std::filesystem::path& damagedCopy);

}  // namespace zord
