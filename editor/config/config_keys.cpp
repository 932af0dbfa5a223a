/*
 * Builds the parts of the key table that need run-time work: the store-files keys, whose paths are
 * joined from a prefix and a name, and the rows describing every key. Both tables are made on
 * first use and then kept, so the returned references stay valid.
 */
#include "config_keys.h"

#include "package/conventions.h"

#include <deque>

namespace zord {

const BoolKey& storeFilesKey(int kind) {
    static const std::vector<BoolKey> table = [] {
        // A BoolKey holds a bare pointer into its path. A deque does not move its strings when it
        // grows at the end; a vector could, leaving earlier keys dangling.
        static std::deque<std::string> paths;  // stable storage for the key paths
        std::vector<BoolKey> keys;
        for (const auto& suffixKind : qx::kStoredSuffixKinds) {
            paths.push_back(std::string("Compression\\Add\\StoreFiles\\") + suffixKind.keyName);
            keys.push_back({paths.back().c_str(), true});
        }
        return keys;
    }();
    // A kind outside the table throws std::out_of_range; a negative one becomes a huge index and
    // throws too.
    return table.at(static_cast<std::size_t>(kind));
}

std::string placementKey(std::string_view path, int screenWidth, int screenHeight) {
    return std::string(path) + "(" + std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + ")";
}

namespace {

// The key's type picks the overload, so a new key type needs its own or keyTable will not compile.
KeyInfo info(const BoolKey& key) {
    return {key.path, KeyType::Boolean, key.defaultValue ? "TRUE" : "FALSE"};
}
KeyInfo info(const IntKey& key) {
    return {key.path, KeyType::Integer, std::to_string(key.defaultValue), key.ranged, key.low, key.high};
}
KeyInfo info(const NumberKey& key) {
    return {key.path, KeyType::Number, std::to_string(key.defaultValue), true, key.low, key.high};
}
KeyInfo info(const StringKey& key) {
    return {key.path, KeyType::String, key.defaultValue};
}
KeyInfo info(const ListKey& key) {
    return {key.path, KeyType::List, ""};
}
KeyInfo info(const NumberedListKey& key) {
    return {key.path, KeyType::NumberedList, ""};
}
KeyInfo info(const ProtectedKey& key) {
    return {key.path, KeyType::Protected, ""};
}
KeyInfo info(const ProtectedListKey& key) {
    return {key.path, KeyType::ProtectedList, ""};
}

}  // namespace

const std::vector<KeyInfo>& keyTable() {
    static const std::vector<KeyInfo> table = [] {
        std::vector<KeyInfo> rows;
        forEachKey([&rows](const auto& key) { rows.push_back(info(key)); });
        return rows;
    }();
    return table;
}

}  // namespace zord
