// Small ZIP fixtures for the repair tests: packages written the way a package writer lays them out
// (traditional encryption, stored and deflated entries, no data descriptors), hand-made local headers for the cases a
// writer never produces, and a reader that checks a rebuilt archive the way the engine plug-in reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace repairtest {

using Bytes = std::vector<std::uint8_t>;

struct FileSpec {
    std::string name;
    std::string data;
    bool stored = false;  // method 0 instead of deflate
};

// A package: every entry encrypted under the cipher key of the given password (scrambled as packages are),
// the archive comment as given. Version made by and attributes are set on purpose.
// (Debian's minizip 1.1 writer cannot serve here: its traditional encryption uses a CRC table of the wrong
// element type on 64-bit systems and writes data no reader decrypts.)
Bytes makePackage(const std::vector<FileSpec>& files, const std::string& password, const std::string& comment);

// Offsets of the local headers of a package, from its central directory, and where the directory starts.
struct Layout {
    std::vector<std::uint64_t> localHeaders;
    std::uint64_t directoryStart = 0;
};
Layout layoutOf(const Bytes& archive);

// One hand-made local header with its name, extra field and data; sizes default to the data's length.
struct LocalEntry {
    std::string name;
    Bytes data;
    std::uint16_t flags = 1;
    std::uint16_t method = 0;
    std::optional<std::uint32_t> compressedSize;
    std::optional<std::uint32_t> uncompressedSize;
    std::uint32_t crc = 0x12345678;
    Bytes extra;
    std::optional<std::uint16_t> nameLength;  // overrides the real length of name
};
Bytes localEntry(const LocalEntry& entry);
// A data descriptor with its signature.
Bytes descriptor(std::uint32_t crc, std::uint32_t compressed, std::uint32_t uncompressed);

Bytes operator+(Bytes a, const Bytes& b);
Bytes bytesOf(const std::string& text);

std::uint16_t get16(const Bytes& b, std::uint64_t at);
std::uint32_t get32(const Bytes& b, std::uint64_t at);
void put16(Bytes& b, std::uint64_t at, std::uint16_t v);
void put32(Bytes& b, std::uint64_t at, std::uint32_t v);

// An entry as a reader sees it in the central directory, with its data decrypted and inflated.
struct ReadEntry {
    std::string name;
    std::string data;
    bool crcGood = false;
};
struct ReadArchive {
    bool opened = false;
    std::string comment;
    std::uint64_t count = 0;
    std::vector<ReadEntry> entries;
};
// Reads an archive with minizip's reader (the directory walk and raw entry data), decrypting every entry with
// the cipher key of the password, inflating it and checking its CRC.
ReadArchive readArchive(const Bytes& archive, const std::string& password);

// A temporary folder removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& data);

}  // namespace repairtest
