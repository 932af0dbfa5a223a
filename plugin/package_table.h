// The table of open packages and, per package, the files now loaded into engine memory.
// Keys of both maps are names with ASCII letters folded to lower case.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qxpack {

// Returns a file buffer to the platform's allocator, which needs its size.
struct BufferDeleter {
    std::size_t size = 0;
    void operator()(unsigned char* p) const;
};
using Buffer = std::unique_ptr<unsigned char[], BufferDeleter>;

// A buffer for a file's bytes (never null for size 0), or null when memory runs out.
Buffer allocateBuffer(std::size_t size);

// A loaded file: its base name and the buffer the engine reads it from. capacity is the size the buffer
// was allocated with; a later entry of the same base name that fits is read into it again.
struct Item {
    std::string baseName;
    Buffer buffer;
    std::size_t capacity = 0;
};

struct Package {
    std::string name;      // as given to QX_open_ (or chosen by the auto-load); also the file's path
    std::string password;  // scrambled; the bytes up to the first zero byte are the cipher key
    std::map<std::string, Item> items;
};

class PackageTable {
public:
    // The record of that name, or null.
    Package* find(const std::string& name);
    // Adds a record unless one of that name exists (which then stays unchanged). Returns the record.
    Package& add(const std::string& name, std::string scrambledPassword);
    // Removes the record. Buffers of files still loaded are kept alive until clear(): the engine may
    // still read them, since unloading them failed.
    void remove(const std::string& name);
    // Frees every record, item and buffer without telling the engine.
    void clear();

private:
    std::map<std::string, Package> packages_;
    std::vector<Buffer> retained_;
};

PackageTable& packageTable();

}  // namespace qxpack
