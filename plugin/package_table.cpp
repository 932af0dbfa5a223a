/*
 * Keeps the open packages in one shared table under case-folded names and ties each file buffer to
 * its allocation size.
 */
#include "package_table.h"

#include "platform.h"

#include "package/conventions.h"

namespace qxpack {

void BufferDeleter::operator()(unsigned char* p) const {
    // The size picks the release path: a 300 KiB buffer freed as 100 KiB would reach std::free
    // instead of being unmapped.
    platform::freeBuffer(p, size);
}

Buffer allocateBuffer(std::size_t size) {
    return Buffer(static_cast<unsigned char*>(platform::allocateBuffer(size)), BufferDeleter{size});
}

// The pointer survives additions of other packages, as map nodes don't move, but not remove() or
// clear().
Package* PackageTable::find(const std::string& name) {
    const auto it = packages_.find(qx::asciiLower(name));
    return it == packages_.end() ? nullptr : &it->second;
}

Package& PackageTable::add(const std::string& name, std::string scrambledPassword) {
    // Adding "DATA" after "data" finds the same key, so the first name and password stay.
    auto [it, inserted] = packages_.try_emplace(qx::asciiLower(name));
    if (inserted) {
        it->second.name = name;
        it->second.password = std::move(scrambledPassword);
    }
    return it->second;
}

void PackageTable::remove(const std::string& name) {
    const auto it = packages_.find(qx::asciiLower(name));
    if (it == packages_.end()) return;
    // Must precede the erase, which destroys the items and would free their buffers.
    for (auto& [key, item] : it->second.items) retained_.push_back(std::move(item.buffer));
    packages_.erase(it);
}

void PackageTable::clear() {
    packages_.clear();
    retained_.clear();
}

PackageTable& packageTable() {
    static PackageTable table;
    return table;
}

}  // namespace qxpack
