// Cutting a package written in a test into its central records and putting it together with other records:
// the way tests make packages whose directory lies about their entries.
#pragma once

#include "package/zip_bytes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zord::test {

// The central records of a package without comments, in order.
inline std::vector<std::string> centralRecords(const std::string& bytes) {
    std::vector<std::string> records;
    const std::size_t end = bytes.rfind("PK\x05\x06");
    for (std::size_t at = bytes.find("PK\x01\x02"); at < end;) {
        const std::size_t next = std::min(bytes.find("PK\x01\x02", at + 4), end);
        records.push_back(bytes.substr(at, next - at));
        at = next;
    }
    return records;
}

// The package with its central directory replaced by the records given (the end record follows them, without
// a comment).
inline std::string withDirectory(const std::string& bytes, const std::vector<std::string>& records) {
    const std::size_t centralOffset = bytes.find("PK\x01\x02");
    std::string out = bytes.substr(0, centralOffset);
    for (const std::string& record : records) out += record;
    qx::zip::appendEnd(out, records.size(), centralOffset, out.size() - centralOffset, out.size(), "");
    return out;
}

}  // namespace zord::test
