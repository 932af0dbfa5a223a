/*
 * Maps backslash-separated key paths to nested elements of one XML document and keeps that
 * document in step with its file. A read reloads the document if the policy asks for it, finds the
 * element and converts its text. A write first passes prepareWrite, then changes the document,
 * then ends in commit, which saves at once or leaves the save to endBatch. Passwords take the same
 * route after being sealed by the protector. A reload resets the document and with it every node
 * handle, so nodes are looked up after reload, not before.
 */
#include "xml_store.h"

#include "package/codepage.h"
#include "package/info_codec.h"
#include "package/safe_file.h"
#include "package/xml_text.h"
#include "user_data.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <system_error>

namespace zord {

namespace fs = std::filesystem;

namespace {

// A settings file larger than this is not read at all: it cannot be one the editor wrote.
constexpr std::uintmax_t kMaxFileSize = 64u << 20;
// Items a list may claim beyond the elements it really holds ("Count" is only a number in the file).
constexpr long long kListSlack = 10000;

bool isNameChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ':' || c == '-' ||
           c == '.' || c == '_';
}

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Accepts blanks around the number and one leading plus sign, which std::from_chars itself
// refuses. " +12 " gives 12; "12a", the empty text and the out-of-range "2147483648" give nothing.
std::optional<int> parseInteger(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Only the first argument is folded to upper case, and only its ASCII letters; the second must
// already be in upper case.
bool equalsUpper(std::string_view text, std::string_view upper) {
    return text.size() == upper.size() && std::equal(text.begin(), text.end(), upper.begin(), [](char a, char b) {
               return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 32) : a) == b;
           });
}

// Text that is not valid UTF-8 is taken as code page text and converted, so callers receive UTF-8
// either way.
std::string asValueText(std::string raw) {
    return qx::isValidUtf8(raw) ? raw : qx::fromCodePage(raw);
}

// Reads a whole file; nullopt with the reason when it cannot. Reads what the one opened file holds, so a save
// of another running copy (a rename into place) between looking and reading does not mix two files; a FIFO or
// a device in the file's place is refused without waiting on it.
std::optional<std::string> readFile(const fs::path& path, StoreReadError& reason) {
    reason = StoreReadError{StoreReadError::Kind::CannotOpen, path, {}, {}};
    std::string bytes;
    if (const std::error_code error = qx::readRegularFile(path, bytes, kMaxFileSize)) {
        if (error == std::errc::file_too_large) reason.kind = StoreReadError::Kind::TooLarge;
        reason.detail = error;
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

// Turns a key name into a legal element name by replacing each other character with one
// underscore. The two UTF-8 bytes C3 A9 give a single "_": the first is replaced and the
// continuation byte skipped. The mapping loses information: "a b" and "a_b" name the same element.
std::string elementNameOf(std::string_view keyName) {
    std::string out;
    out.reserve(keyName.size());
    for (std::size_t i = 0; i < keyName.size(); ++i) {
        const auto c = static_cast<unsigned char>(keyName[i]);
        if (c >= 0x80 && (c & 0xC0) == 0x80 && i > 0 && static_cast<unsigned char>(keyName[i - 1]) >= 0x80)
            continue;  // one "_" per character
        out.push_back(isNameChar(c) ? static_cast<char>(c) : '_');
    }
    return out;
}

std::string listItemName(std::size_t index) {
    return "Item" + std::to_string(index);
}

XmlStore::XmlStore(std::string rootName, ReloadPolicy policy) : rootName_(std::move(rootName)), policy_(policy) {}

XmlStore::~XmlStore() = default;

// A missing or blank file is no error: it leaves an empty document that the first write fills. A
// file that cannot be read or parsed sets loadFailed_, which later blocks writing. Attaching the
// same file again returns early and keeps the document in memory, so a forced fresh read needs
// detach first.
std::optional<StoreReadError> XmlStore::attach(const fs::path& file) {
    if (attached() && file_ == file) return std::nullopt;
    file_ = file;
    document_.reset();
    loadFailed_ = false;
    std::error_code error;
    if (!fs::exists(file_, error)) return std::nullopt;
    StoreReadError reason;
    const auto bytes = readFile(file_, reason);
    if (!bytes) {
        loadFailed_ = true;
        return reason;
    }
    if (trim(*bytes).empty()) return std::nullopt;
    if (auto parseError = qx::xml::load(document_, *bytes)) {
        loadFailed_ = true;
        return StoreReadError{StoreReadError::Kind::NotXml, file_, {}, std::move(*parseError)};
    }
    return std::nullopt;
}

void XmlStore::detach() {
    file_.clear();
    document_.reset();
    loadFailed_ = false;
}

// Returns whether the document may be relied on. Only the EveryAccess policy reads the file again;
// otherwise the result of the last load stands.
bool XmlStore::reload() {
    if (policy_ != ReloadPolicy::EveryAccess || !attached()) return !loadFailed_;
    if (batchDepth_ > 0) {
        // Within a batch only the first access reads the file. A second read would throw away
        // changes that so far exist only in memory.
        if (batchLoaded_) return !loadFailed_;
        batchLoaded_ = true;
    }
    document_.reset();
    loadFailed_ = false;
    std::error_code error;
    if (!fs::exists(file_, error)) return true;
    StoreReadError reason;
    const auto bytes = readFile(file_, reason);
    // The loader returns an error when it fails, so the negated call means success.
    if (bytes && (trim(*bytes).empty() || !qx::xml::load(document_, *bytes))) return true;
    // Drops whatever a failed parse left behind, so reads find nothing and fall back to their
    // defaults.
    document_.reset();
    loadFailed_ = true;
    return false;
}

void XmlStore::fail(StoreWriteError::Kind kind, fs::path subject, std::error_code detail) {
    lastError_ = StoreWriteError{kind, std::move(subject), detail};
    if (onWriteError) onWriteError(*lastError_);
}

// Each write goes through here before touching the document. Reloading first means that, under
// EveryAccess, the change is applied to what another running copy last saved. An unreadable file
// stops the write, since saving would replace its contents with a nearly empty document. A
// read-only store refuses without calling onWriteError.
bool XmlStore::prepareWrite() {
    if (readOnly_) return false;
    if (!attached()) {
        fail(StoreWriteError::Kind::NotAttached);
        return false;
    }
    if (!reload() || loadFailed_) {
        fail(StoreWriteError::Kind::FileUnreadable, file_);
        return false;
    }
    return true;
}

// Inside a batch, true only means that the change was noted; whether it reached the disk is the
// result of the outermost endBatch.
bool XmlStore::commit() {
    if (batchDepth_ > 0) {
        batchDirty_ = true;
        return true;
    }
    return save();
}

// Batches nest, and only the call that brings the depth back to zero saves. It also clears
// batchLoaded_, so the next batch starts with a fresh read, and skips the save when nothing was
// changed.
bool XmlStore::endBatch() {
    if (--batchDepth_ > 0) return true;
    batchLoaded_ = false;
    if (!batchDirty_) return true;
    batchDirty_ = false;
    return save();
}

bool XmlStore::save() {
    if (!attached()) return false;
    // A settings file kept as a symbolic link is updated where the link points, so the link survives.
    const fs::path target = qx::linkedFile(file_);
    std::error_code folderError;
    fs::path failedFolder;
    if (!ensureFolder(target.parent_path(), &folderError, &failedFolder)) {
        fail(StoreWriteError::Kind::CannotCreateFolder, failedFolder, folderError);
        return false;
    }
    // A written file always has its root element, even when nothing has been stored yet: a document of the
    // declaration alone would read back as damaged.
    root(true);
    // The whole document is written as a replacement of the target file, with private access
    // because it may hold passwords.
    if (const std::error_code error =
            qx::replaceFile(target, qx::xml::write(document_, qx::xml::kUtf8Declaration), qx::FileAccess::Private)) {
        fail(StoreWriteError::Kind::CannotWrite, file_, error);
        return false;
    }
    return true;
}

// Splits a path into element names, skipping empty parts and a leading root name. With the root
// "ZORD", both "ZORD\Main\Left" and "\Main\Left" give Main and Left. Only the first non-empty part
// is compared with the root, so a deeper element may carry the same name. An empty result means
// that the path names no element below the root, which the write methods refuse.
std::vector<std::string> XmlStore::names(std::string_view path) const {
    std::vector<std::string> out;
    bool first = true;
    while (true) {
        const std::size_t slash = path.find('\\');
        const std::string_view name = path.substr(0, slash);
        if (!name.empty()) {
            if (!(first && name == rootName_)) out.push_back(qx::xml::internalName(elementNameOf(name)));
            first = false;
        }
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return out;
}

pugi::xml_node XmlStore::root(bool create) {
    // An existing top element is used whatever its name, so rootName_ matters only for a new
    // document and for path prefixes.
    if (auto element = document_.document_element()) return element;
    return create ? document_.append_child(rootName_.c_str()) : pugi::xml_node();
}

// Gives a null node as soon as one level is missing, and also for a path that names only the root.
// It creates nothing, so reads leave the document as it is.
pugi::xml_node XmlStore::find(std::string_view path) {
    const auto parts = names(path);
    if (parts.empty()) return {};
    pugi::xml_node node = root(false);
    for (const auto& name : parts) {
        if (!node) return {};
        node = node.child(name.c_str());
    }
    return node;
}

// Like find, but appends each missing level. Call it only after prepareWrite, as a later reload
// would discard the new elements.
pugi::xml_node XmlStore::make(std::string_view path) {
    const auto parts = names(path);
    if (parts.empty()) return {};
    pugi::xml_node node = root(true);
    for (const auto& name : parts) {
        pugi::xml_node next = node.child(name.c_str());
        if (!next) next = node.append_child(name.c_str());
        node = next;
    }
    return node;
}

// Nothing is returned only when the element is missing. An element that exists without text is a
// stored value, so readString does not replace it with the default.
std::optional<std::string> XmlStore::text(std::string_view path) {
    reload();
    const auto node = find(path);
    if (!node) return std::nullopt;
    return asValueText(qx::xml::elementText(node));
}

void XmlStore::setText(std::string_view path, std::string_view value) {
    if (auto node = make(path)) qx::xml::setElementText(node, value);
}

std::string XmlStore::readString(std::string_view path, std::string_view defaultValue) {
    auto value = text(path);
    return value ? std::move(*value) : std::string(defaultValue);
}

int XmlStore::readInteger(std::string_view path, int defaultValue) {
    const auto value = text(path);
    if (!value) return defaultValue;
    return parseInteger(*value).value_or(defaultValue);
}

// Words are tried before numbers and in any letter case. "yes" gives true, "0" gives false and
// "-1" gives true; "2.5" is neither a word nor an integer and gives the default.
bool XmlStore::readBoolean(std::string_view path, bool defaultValue) {
    const auto value = text(path);
    if (!value) return defaultValue;
    const std::string_view word = trim(*value);
    if (equalsUpper(word, "TRUE") || equalsUpper(word, "YES") || equalsUpper(word, "Y")) return true;
    if (equalsUpper(word, "FALSE") || equalsUpper(word, "NO") || equalsUpper(word, "N")) return false;
    if (const auto number = parseInteger(word)) return *number != 0;
    return defaultValue;
}

double XmlStore::readFloat(std::string_view path, double defaultValue) {
    const auto value = text(path);
    if (!value) return defaultValue;
    std::string_view word = trim(*value);
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    double number = 0;
    // std::from_chars ignores the locale, so the decimal sign is a point everywhere; "1,5" stops
    // at the comma and gives the default.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (word.empty() || error != std::errc() || end != word.data() + word.size()) return defaultValue;
    return number;
}

bool XmlStore::exists(std::string_view path) {
    reload();
    return static_cast<bool>(find(path));
}

bool XmlStore::writeString(std::string_view path, std::string_view value) {
    // The path is checked first, so one that names no element fails without reading the file or
    // reporting an error.
    if (names(path).empty() || !prepareWrite()) return false;
    setText(path, value);
    return commit();
}

bool XmlStore::writeInteger(std::string_view path, int value) {
    return writeString(path, std::to_string(value));
}

bool XmlStore::writeBoolean(std::string_view path, bool value) {
    return writeString(path, value ? "TRUE" : "FALSE");
}

bool XmlStore::writeFloat(std::string_view path, double value) {
    char buffer[64];
    std::to_chars_result result;
    // Whole numbers below 1e15 are written with plain digits: the shortest form of 100000 would be
    // "1e+05". Other values take the shortest text that reads back as the same number.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    } else {
        result = std::to_chars(buffer, buffer + sizeof buffer, value);
    }
    return writeString(path, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

// Returns false, leaving the list untouched, unless both the element and its "Count" exist. With a
// Count of 3 and only Item0 and Item2 present, the middle entry is empty, so positions are kept.
bool XmlStore::readStringList(std::string_view path, std::vector<std::string>& list) {
    reload();
    const auto node = find(path);
    if (!node) return false;
    const auto countNode = node.child("Count");
    if (!countNode) return false;
    long long count = parseInteger(qx::xml::elementText(countNode)).value_or(0);
    const long long children = std::distance(node.children().begin(), node.children().end());
    // Limits what a wrong Count can allocate. A Count of 50000 over 4 child elements is cut to
    // 10000, and a negative one becomes 0; a list that really has more children than the slack
    // keeps them.
    count = std::clamp<long long>(count, 0, std::max(children, kListSlack));
    list.clear();
    list.reserve(static_cast<std::size_t>(count));
    for (long long i = 0; i < count; ++i) {
        const auto item = node.child(listItemName(static_cast<std::size_t>(i)).c_str());
        list.push_back(item ? asValueText(qx::xml::elementText(item)) : std::string());
    }
    return true;
}

// Updates the items in place instead of rebuilding the element, so children that are neither
// "Count" nor numbered items survive.
void XmlStore::writeListInto(std::string_view path, const std::vector<std::string>& list) {
    auto node = make(path);
    if (!node) return;
    auto countNode = node.child("Count");
    if (!countNode) countNode = node.append_child("Count");
    qx::xml::setElementText(countNode, std::to_string(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string name = listItemName(i);
        auto item = node.child(name.c_str());
        if (!item) item = node.append_child(name.c_str());
        qx::xml::setElementText(item, list[i]);
    }
    // No stale items: every "Item<k>" with k beyond the new list goes, however the old list was counted.
    for (auto child = node.first_child(); child;) {
        // Taken before the removal, which invalidates the child's handle.
        auto next = child.next_sibling();
        const std::string_view name = child.name();
        if (child.type() == pugi::node_element && name.starts_with("Item") && name.size() > 4) {
            const std::string_view digits = name.substr(4);
            std::size_t index = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
            // The digits must match the number's normal spelling: "Item007" parses as 7 but is
            // kept, because the list reader would only ask for "Item7".
            if (error == std::errc() && end == digits.data() + digits.size() && index >= list.size() &&
                digits == std::to_string(index)) {
                node.remove_child(child);
            }
        }
        child = next;
    }
}

bool XmlStore::writeStringList(std::string_view path, const std::vector<std::string>& list) {
    if (names(path).empty() || !prepareWrite()) return false;
    writeListInto(path, list);
    return commit();
}

// These lists have no Count: reading stops at the first missing number, so items behind a gap are
// not returned.
std::vector<std::string> XmlStore::readNumberedItems(std::string_view path, std::string_view prefix) {
    std::vector<std::string> items;
    reload();
    const auto node = find(path);
    if (!node) return items;
    for (std::size_t i = 0;; ++i) {
        const auto item =
            node.child(qx::xml::internalName(elementNameOf(std::string(prefix) + std::to_string(i))).c_str());
        if (!item) break;
        items.push_back(asValueText(qx::xml::elementText(item)));
    }
    return items;
}

bool XmlStore::writeNumberedItems(std::string_view path, const std::vector<std::string>& items,
                                  std::string_view prefix) {
    if (names(path).empty() || !prepareWrite()) return false;
    // All children are removed before the new ones are added, so unlike writeListInto this keeps
    // nothing else stored under the path. The node cannot be null, as the path was checked above.
    auto node = make(path);
    while (node.first_child()) node.remove_child(node.first_child());
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto item =
            node.append_child(qx::xml::internalName(elementNameOf(std::string(prefix) + std::to_string(i))).c_str());
        qx::xml::setElementText(item, items[i]);
    }
    return commit();
}

bool XmlStore::deleteSubTree(std::string_view path) {
    // A path without element names counts as nothing to delete and succeeds unless the store is
    // read-only; a failed prepareWrite gives false.
    if (names(path).empty() || !prepareWrite()) return !readOnly_ && names(path).empty();
    auto node = find(path);
    // Already absent is success, and the file is not rewritten.
    if (!node) return true;
    node.parent().remove_child(node);
    return commit();
}

namespace {

// Sorts a stored value by its form. Empty text is an empty password and the older form needs no
// key, so both open without a protector; a marked value without one is reported as unusable.
ProtectedText openStored(PasswordProtector* protector, std::string_view stored) {
    if (stored.empty()) return {};
    if (!isProtectedForm(stored)) return {qx::fromCodePage(qx::decodeInfoText(stored)), true};
    if (!protector) return {std::string(), false};
    return protector->unprotect(stored);
}

}  // namespace

ProtectedText XmlStore::readProtected(std::string_view path) {
    ProtectedText result = openStored(protector_, readString(path));
    if (!result.usable && onUnusableProtectedValue) onUnusableProtectedValue(std::string(path));
    return result;
}

bool XmlStore::writeProtected(std::string_view path, std::string_view password) {
    // Checked before the protector is called, so a read-only store does not cause a key to be
    // looked up or created.
    if (readOnly_) return false;
    // An empty password is stored as empty text, which works even when no key can be had. Any
    // other password without a key is refused, and the value already stored stays in place.
    std::optional<std::string> stored = password.empty() ? std::optional<std::string>(std::string()) : std::nullopt;
    if (!stored && protector_) stored = protector_->protect(password);
    if (!stored) {
        fail(StoreWriteError::Kind::NoKeyForPassword);
        return false;
    }
    return writeString(path, *stored);
}

// Entries that cannot be opened are left out, so the result may be shorter than the stored list
// and later entries move up. The callback runs once for each of them, with the list's path.
bool XmlStore::readProtectedList(std::string_view path, std::vector<std::string>& list, int* unusable) {
    std::vector<std::string> stored;
    if (unusable) *unusable = 0;
    if (!readStringList(path, stored)) return false;
    list.clear();
    for (const auto& value : stored) {
        ProtectedText item = openStored(protector_, value);
        if (item.usable) {
            list.push_back(std::move(item.password));
            continue;
        }
        if (unusable) ++*unusable;
        if (onUnusableProtectedValue) onUnusableProtectedValue(std::string(path));
    }
    return true;
}

bool XmlStore::writeProtectedList(std::string_view path, const std::vector<std::string>& list) {
    if (readOnly_) return false;
    std::vector<std::string> stored;
    stored.reserve(list.size());
    // All passwords are sealed before anything is written, so one failure leaves the stored list
    // unchanged.
    for (const auto& password : list) {
        std::optional<std::string> value = password.empty() ? std::optional<std::string>(std::string()) : std::nullopt;
        if (!value && protector_) value = protector_->protect(password);
        if (!value) {
            fail(StoreWriteError::Kind::NoKeyForPasswords);
            return false;
        }
        stored.push_back(std::move(*value));
    }
    return writeStringList(path, stored);
}

// Inside a batch that has already loaded the file, the text includes changes not yet saved.
std::string XmlStore::documentText() {
    reload();
    return qx::xml::write(document_, qx::xml::kUtf8Declaration);
}

// Attaches the file and, if it cannot be read, moves it to the damaged copy and starts afresh. The
// store is read-only until the old file has been dealt with, so no write can come in between.
std::optional<DamagedFileReport> openWithRecovery(XmlStore& store, const fs::path& file, const fs::path& damagedCopy) {
    store.setReadOnly(true);
    auto error = store.attach(file);
    if (!error) {
        store.setReadOnly(false);
        return std::nullopt;
    }
    DamagedFileReport report{std::move(*error), file, damagedCopy, false};
    // Needed because attach returns early for a file that is already attached.
    store.detach();
    std::error_code failure;
    if (fs::exists(file, failure)) {
        fs::rename(file, damagedCopy, failure);
        // A rename can fail, for instance across file systems. The original is then removed only
        // once its copy has been written.
        if (failure) {
            // Copied through the safe file replacement (owner only: the file may hold protected passwords), so
            // an older copy is replaced whole or not at all.
            StoreReadError unreadable;
            const auto bytes = readFile(file, unreadable);
            failure = bytes ? qx::replaceFile(damagedCopy, *bytes, qx::FileAccess::Private)
                            : std::make_error_code(std::errc::io_error);
            if (!failure) fs::remove(file, failure);
        }
        report.moved = !failure;
    }
    store.setReadOnly(false);
    // After a successful move the file is missing, so the store starts empty. If the file is still
    // in place and unreadable, this load fails too and writes stay blocked.
    store.attach(file);
    return report;
}

}  // namespace zord
