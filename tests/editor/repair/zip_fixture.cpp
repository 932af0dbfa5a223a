/*
 * Builds encrypted ZIP archives byte by byte in memory and reads them back through minizip.
 * makePackage compresses and encrypts the contents, lets localEntry lay out the local headers, and
 * derives the central directory from those same bytes; layoutOf walks that directory again to
 * recover the offsets. readArchive goes the other way: minizip supplies the directory and the raw
 * entry bytes, and decode decrypts and inflates them here. Both directions derive the key from the
 * password by the same two calls and share the Cipher class.
 */
#include "zip_fixture.h"

#include "package/scramble.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace repairtest {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zord-repair-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and pattern holds the real folder name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // This overload reports a file system failure through the code instead of throwing, which must
    // not happen in a destructor.
    std::filesystem::remove_all(dir_, ignored);
}

Bytes readFile(const std::string& path) {
    // A file that cannot be opened gives an empty vector, the same result as an empty file.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

namespace {

// Traditional PKWARE decryption (the reader's side of the cipher every package entry uses).
class Cipher {
public:
    explicit Cipher(const std::string& password) {
        for (char c : password) update(static_cast<std::uint8_t>(c));
    }
    std::uint8_t decrypt(std::uint8_t c) {
        const std::uint8_t plain = c ^ stream();
        // The keys advance with the plain byte on both sides, in decrypt and in encrypt, which
        // keeps them in step. Bytes therefore have to pass in order from the start of the entry.
        update(plain);
        return plain;
    }
    std::uint8_t encrypt(std::uint8_t plain) {
        const std::uint8_t c = plain ^ stream();
        update(plain);
        return c;
    }

private:
    static std::uint32_t crcByte(std::uint32_t crc, std::uint8_t b) {
        return get_crc_table()[(crc ^ b) & 0xFF] ^ (crc >> 8);
    }
    std::uint8_t stream() const {
        // Example: a low half of 0x1234 gives t = 0x1236; 0x1236 * 0x1237 shifted right by 8
        // leaves 0xB5 as the low byte, the mask for the next byte.
        const std::uint32_t t = (keys_[2] & 0xFFFF) | 2;
        return static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
    }
    void update(std::uint8_t c) {
        // The order matters: the second key takes in the low byte of the new first key, and the
        // third the high byte of the new second key.
        keys_[0] = crcByte(keys_[0], c);
        keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813 + 1;
        keys_[2] = crcByte(keys_[2], static_cast<std::uint8_t>(keys_[1] >> 24));
    }
    std::uint32_t keys_[3] = {0x12345678, 0x23456789, 0x34567890};
};

std::string deflateRaw(const std::string& data) {
    z_stream z{};
    // Negative window bits select a raw deflate stream without zlib's header and checksum, which
    // is what ZIP method 8 holds.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // The buffer has the size deflateBound asked for, so one call with Z_FINISH can take the whole
    // input; total_out then gives the real length.
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Decrypts and inflates raw entry data; ok tells whether that worked (the CRC is checked by the caller).
std::string decode(std::string raw, int method, bool encrypted, const std::string& key, bool& ok) {
    ok = false;
    if (encrypted) {
        if (raw.size() < 12) return {};
        Cipher cipher(key);
        // The twelve header bytes are decrypted along with the data because the keys must pass
        // over them first; they are dropped afterwards without comparing the check bytes.
        for (char& c : raw) c = static_cast<char>(cipher.decrypt(static_cast<std::uint8_t>(c)));
        raw.erase(0, 12);
    }
    if (method == 0) {
        // Stored data cannot fail here, so a wrong key shows only in the caller's CRC check.
        ok = true;
        return raw;
    }
    if (method != Z_DEFLATED) return {};
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return {};
    std::string out;
    char buffer[16384];
    z.next_in = reinterpret_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    // A stream that is cut short ends the loop with an error status; the part inflated so far is
    // returned, but ok stays false.
    ok = status == Z_STREAM_END;
    return out;
}

}  // namespace

Bytes makePackage(const std::vector<FileSpec>& files, const std::string& password, const std::string& comment) {
    const std::string key = qx::cipherKey(qx::scramble(password));
    Bytes local;
    Bytes central;
    // The fixed seed makes the same input give the same archive bytes. It runs on from file to
    // file, so the headers still differ between entries.
    std::uint32_t seed = 12345;
    for (const FileSpec& f : files) {
        const auto* plain = reinterpret_cast<const Bytef*>(f.data.data());
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, plain, static_cast<uInt>(f.data.size())));
        std::string data = f.stored ? f.data : deflateRaw(f.data);
        // Encryption header: ten random bytes, then the CRC's two high bytes as the password check.
        std::string header(12, '\0');
        for (int i = 0; i < 10; ++i) header[i] = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
        header[10] = static_cast<char>(crc >> 16);
        header[11] = static_cast<char>(crc >> 24);
        data = header + data;
        // The keys start afresh from the password for each entry, so an entry can be decrypted
        // without reading those before it.
        Cipher cipher(key);
        for (char& c : data) c = static_cast<char>(cipher.encrypt(static_cast<std::uint8_t>(c)));

        const std::uint32_t offset = static_cast<std::uint32_t>(local.size());
        // The compressed size is left to localEntry, which counts the encryption header: five
        // stored bytes give 17 compressed and 5 uncompressed.
        LocalEntry entry{.name = f.name,
                         .data = bytesOf(data),
                         .flags = 1,
                         .method = std::uint16_t(f.stored ? 0 : 8),
                         .uncompressedSize = static_cast<std::uint32_t>(f.data.size()),
                         .crc = crc};
        local = local + localEntry(entry);
        Bytes c(46);
        put32(c, 0, 0x02014B50);
        put16(c, 4, 0x031E);  // a writer's usual version made by (Unix, 3.0); the rebuilt directory has 0
        // Local header bytes 4 to 29, from the version needed to the extra field length, have the
        // same order in the directory record, where they start at 6. Copying them keeps both
        // records in agreement.
        for (int i = 0; i < 26; ++i) c[6 + i] = local[offset + 4 + i];
        put16(c, 36, 1);
        put32(c, 38, 0x81A40000);  // and attributes, which the rebuilt directory has not
        put32(c, 42, offset);
        central = central + c + bytesOf(f.name);
    }
    Bytes end(22);
    put32(end, 0, 0x06054B50);
    put16(end, 8, static_cast<std::uint16_t>(files.size()));
    put16(end, 10, static_cast<std::uint16_t>(files.size()));
    put32(end, 12, static_cast<std::uint32_t>(central.size()));
    // The directory follows the local entries directly, so their total size is its offset.
    put32(end, 16, static_cast<std::uint32_t>(local.size()));
    put16(end, 20, static_cast<std::uint16_t>(comment.size()));
    return local + central + end + bytesOf(comment);
}

std::uint16_t get16(const Bytes& b, std::uint64_t at) {
    // at() throws std::out_of_range beyond the end, so a bad offset in an archive stops the caller
    // instead of reading stray memory.
    return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
std::uint32_t get32(const Bytes& b, std::uint64_t at) {
    return get16(b, at) | (static_cast<std::uint32_t>(get16(b, at + 2)) << 16);
}
void put16(Bytes& b, std::uint64_t at, std::uint16_t v) {
    // The buffer must already reach past the field: at() throws rather than growing it.
    b.at(at) = static_cast<std::uint8_t>(v);
    b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& b, std::uint64_t at, std::uint32_t v) {
    put16(b, at, static_cast<std::uint16_t>(v));
    put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

Layout layoutOf(const Bytes& archive) {
    // The end record is the last 22 bytes plus the comment; search backwards for its signature.
    for (std::uint64_t at = archive.size() - 22;; --at) {
        // With a three-byte comment the record starts 25 bytes before the end, so the fourth probe
        // finds it.
        if (get32(archive, at) == 0x06054B50) {
            Layout layout;
            layout.directoryStart = get32(archive, at + 16);
            std::uint64_t p = layout.directoryStart;
            for (unsigned i = 0; i < get16(archive, at + 10); ++i) {
                layout.localHeaders.push_back(get32(archive, p + 42));
                // A directory record is 46 fixed bytes plus name, extra field and comment; for
                // "a.txt" with neither of the others the step is 51.
                p += 46 + get16(archive, p + 28) + get16(archive, p + 30) + get16(archive, p + 32);
            }
            return layout;
        }
        if (at == 0) throw std::runtime_error("no end record");
    }
}

// Bytes is a plain std::vector, so code outside this namespace does not find this operator without
// a using declaration.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes localEntry(const LocalEntry& e) {
    Bytes b(30);
    put32(b, 0, 0x04034B50);
    put16(b, 4, 20);
    put16(b, 6, e.flags);
    put16(b, 8, e.method);
    put16(b, 10, 0x7A00);
    put16(b, 12, 0x5B8E);
    put32(b, 14, e.crc);
    // The optional values change just the header fields. The name and data below are written in
    // full, so a header can be made to contradict what follows it.
    put32(b, 18, e.compressedSize.value_or(static_cast<std::uint32_t>(e.data.size())));
    put32(b, 22, e.uncompressedSize.value_or(static_cast<std::uint32_t>(e.data.size())));
    put16(b, 26, e.nameLength.value_or(static_cast<std::uint16_t>(e.name.size())));
    put16(b, 28, static_cast<std::uint16_t>(e.extra.size()));
    return b + bytesOf(e.name) + e.extra + e.data;
}

Bytes descriptor(std::uint32_t crc, std::uint32_t compressed, std::uint32_t uncompressed) {
    Bytes b(16);
    put32(b, 0, 0x08074B50);
    put32(b, 4, crc);
    put32(b, 8, compressed);
    put32(b, 12, uncompressed);
    return b;
}

ReadArchive readArchive(const Bytes& archive, const std::string& password) {
    TempDir dir;
    const std::string path = dir.path("read.gsr");
    writeFile(path, archive);
    const std::string key = qx::cipherKey(qx::scramble(password));
    ReadArchive result;
    unzFile zip = unzOpen64(path.c_str());
    if (!zip) return result;
    result.opened = true;
    unz_global_info64 global{};
    unzGetGlobalInfo64(zip, &global);
    // This is the number the end record claims; the entries are gathered by walking the directory,
    // so a caller can compare the two.
    result.count = global.number_entry;
    char comment[1024] = {};
    if (unzGetGlobalComment(zip, comment, sizeof comment) > 0) result.comment = comment;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        char name[512] = {};
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        ReadEntry entry;
        entry.name = name;
        int method = 0;
        int level = 0;
        // The last argument asks for raw mode: minizip hands over the stored bytes, encryption
        // header included, without decrypting or inflating them.
        if (unzOpenCurrentFile2(zip, &method, &level, 1) == UNZ_OK) {
            std::string raw;
            char buffer[4096];
            int n = 0;
            while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
                raw.append(buffer, static_cast<std::size_t>(n));
            unzCloseCurrentFile(zip);
            // A negative n is a read error; the entry is still listed, with empty data and crcGood
            // false.
            if (n == 0) {
                entry.data = decode(raw, method, (info.flag & 1) != 0, key, entry.crcGood);
                entry.crcGood = entry.crcGood && crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                                                       static_cast<uInt>(entry.data.size())) == info.crc;
            }
        }
        result.entries.push_back(std::move(entry));
    }
    unzClose(zip);
    return result;
}

}  // namespace repairtest
