/*
 * Builds two oversized packages, runs three scripts on them through the 64-bit and the 32-bit host
 * and compares what they print. checkAddressSpace drives it: writeBigPackage composes each entry's
 * compressed and encrypted bytes without holding the plain data, runScript feeds a script to a
 * host, and compareWithin32Bits decides whether the 32-bit output leaves the other one at a
 * permitted place. The pattern of patternChunk ties the two sides together, since both the
 * entries' bytes and the digest expected from a dump are made from it.
 */
#include "address_space.h"

#include "package/zip_bytes.h"
#include "plugin/host/engine.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <map>
#include <sstream>
#include <stdexcept>

namespace qxdiff {
namespace {

constexpr std::uint64_t kMiB = 1u << 20;
constexpr std::uint64_t kChunk = kMiB;

// An entry of the data pattern.
struct BigEntry {
    std::string name;
    std::uint64_t size;
};

// A mebibyte of the pattern: a 1 KiB period, so that deflate shrinks it about a thousandfold.
std::string patternChunk() {
    // The period divides a mebibyte, so 1024 of them fill the chunk to exactly kChunk bytes.
    // deflatedPattern counts on that length when it divides a size by kChunk.
    std::string period(1024, '\0');
    for (std::size_t i = 0; i < period.size(); ++i) period[i] = static_cast<char>((i * 7 + i / 3) & 0xFF);
    std::string chunk;
    while (chunk.size() < kChunk) chunk += period;
    return chunk;
}

// The deflate stream of size bytes of the pattern without deflating them all: a chunk deflated with a full
// flush (byte-aligned, no history) gives the same bytes every time, so the stream is that output repeated,
// then the rest and the last block. Also gives the data's CRC.
std::string deflatedPattern(std::uint64_t size, std::uint32_t& crc) {
    const std::string chunk = patternChunk();
    const std::string repeated = qxtest::rawDeflate(chunk, true);
    const uLong chunkCrc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
    std::string stream;
    uLong total = crc32(0, nullptr, 0);
    // For 4352 MiB + 12345 bytes the loop appends 4352 copies and leaves a rest of 12345; for 1000
    // bytes it does not run at all. crc32_combine64 extends the checksum from the chunk's CRC and
    // length, without reading the data again.
    for (std::uint64_t i = 0; i < size / kChunk; ++i) {
        stream += repeated;
        total = crc32_combine64(total, chunkCrc, static_cast<z_off64_t>(kChunk));
    }
    const std::string rest = chunk.substr(0, size % kChunk);
    // A size that is an exact multiple of kChunk leaves an empty rest, which must be deflated all
    // the same: the flushed copies hold no final block, so without it the stream would have no
    // end.
    stream += qxtest::rawDeflate(rest);
    crc = static_cast<std::uint32_t>(
        crc32(total, reinterpret_cast<const Bytef*>(rest.data()), static_cast<uInt>(rest.size())));
    return stream;
}

// The package's entries, encrypted under the default password, deflated, with ZIP64 fields where needed.
void writeBigPackage(const fs::path& path, const std::vector<BigEntry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) throw std::runtime_error("cannot create " + path.string());
    const std::string key = qxtest::cipherKeyOf(qxtest::kDefaultPassword);
    for (const BigEntry& entry : entries) {
        std::uint32_t crc = 0;
        const std::string stream = deflatedPattern(entry.size, crc);
        std::string body(qx::zip::kCryptHeaderSize + stream.size(), '\0');
        auto* bytes = reinterpret_cast<std::uint8_t*>(body.data());
        // The keys start over from the password with each entry, hence a new cipher here. The
        // header must be made before the stream is encrypted, because its 12 bytes advance the
        // keys that the stream continues with.
        qx::zip::ZipCrypto cipher(key);
        qx::zip::makeCryptHeader(cipher, static_cast<std::uint8_t>(crc >> 24), bytes);
        std::copy(stream.begin(), stream.end(), body.begin() + qx::zip::kCryptHeaderSize);
        cipher.encrypt(bytes + qx::zip::kCryptHeaderSize, stream.size());
        zip_fileinfo info{};
        info.dosDate = qxtest::kSampleDosTime;
        // Raw mode (the 1 after the level) makes minizip store body as it is, so the encryption
        // flag (the 1 before the ZIP64 choice) is given by hand and the plain size and CRC follow
        // at the close. ZIP64 is chosen for 4563415097 bytes (wide4.bin) but not for 2415919104
        // (wide2.bin).
        if (zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1,
                                    -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 1,
                                    entry.size >= 0xFFFFFFFFu ? 1 : 0) != ZIP_OK ||
            zipWriteInFileInZip(zip, body.data(), static_cast<unsigned>(body.size())) != ZIP_OK ||
            zipCloseFileInZipRaw64(zip, entry.size, crc) != ZIP_OK) {
            zipClose(zip, nullptr);
            throw std::runtime_error("cannot write entry " + entry.name);
        }
    }
    if (zipClose(zip, nullptr) != ZIP_OK) throw std::runtime_error("cannot close " + path.string());
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Where the 32-bit output may leave the 64-bit one: at the line of an entry the 64-bit build loaded, the
// entry's corruption line, then the call's "= -4"; after that both go on alike from the call's code line on.
// With mustFail the 32-bit build cannot hold the entry at all and must leave there.
std::string compareWithin32Bits(const std::string& linuxOut, const std::string& windowsOut,
                                const std::string& package, bool mustFail) {
    const std::vector<std::string> linux = linesOf(linuxOut);
    const std::vector<std::string> windows = linesOf(windowsOut);
    std::size_t i = 0;
    while (i < linux.size() && i < windows.size() && linux[i] == windows[i]) ++i;
    if (i == linux.size() && i == windows.size())
        return mustFail ? "the 32-bit build loaded what it cannot hold" : std::string();
    const std::string loaded = "QX Engine: + ";
    // The Linux line at the split must report a loaded entry, and the 32-bit output must have two
    // lines left, because windows[i + 1] is read below.
    if (i >= linux.size() || i + 1 >= windows.size() || linux[i].rfind(loaded, 0) != 0)
        return "line " + std::to_string(i + 1) + " differs: \"" + (i < linux.size() ? linux[i] : "<end>") +
               "\" on Linux, \"" + (i < windows.size() ? windows[i] : "<end>") + "\" in the 32-bit build";
    const std::string entry = linux[i].substr(loaded.size());
    if (windows[i] != "QX Engine: " + entry + " is corrupted in " + package || windows[i + 1] != "= -4")
        return "at " + entry + " the 32-bit build printed \"" + windows[i] + "\", \"" + windows[i + 1] +
               "\" instead of its corruption line and = -4";
    // The 64-bit call may have loaded more entries before its code line; they are skipped. With "+
    // a", "+ b", "= 2" on Linux and "+ a", b's corruption line, "= -4" in the other output, i is 1
    // and code is 2, so both go on at index 3.
    std::size_t code = i;
    while (code < linux.size() && linux[code].rfind("= ", 0) != 0) ++code;
    // Without a code line code equals linux.size(); the min then keeps the iterator inside the
    // vector and the rest is empty.
    const std::vector<std::string> linuxRest(linux.begin() + static_cast<long>(std::min(code + 1, linux.size())),
                                             linux.end());
    const std::vector<std::string> windowsRest(windows.begin() + static_cast<long>(i + 2), windows.end());
    if (linuxRest != windowsRest) return "after the failed call at " + entry + " the outputs differ";
    return {};
}

struct AddressScript {
    std::string package;
    std::string lines;
    // When false, equal outputs pass too: the 32-bit build may run out of memory but need not.
    bool mustFail;
    std::string dumped;  // an entry whose dump line the Linux run must give with the pattern's digest
    std::uint64_t dumpedSize;
};

qxtest::ProcessResult runScript(const PluginRun& run, const std::string& lines,
                                const std::map<std::string, std::string>& environment = {}) {
    // timeout reads a bare number as seconds, so timeLimit has to count seconds. A host stopped by
    // it ends with a status other than 0, which checkAddressSpace reports.
    std::vector<std::string> argv = {"/usr/bin/timeout", std::to_string(run.timeLimit.count())};
    argv.insert(argv.end(), run.command.begin(), run.command.end());
    argv.push_back("-");
    return qxtest::runProcess(argv, run.folder, environment, lines);
}

std::string patternDigest(std::uint64_t size) {
    // Unlike the package's stream, this data is held whole, 512 MiB for part4.bin. Whole chunks
    // are added until size is reached, so 3000 bytes first become a mebibyte and are then cut.
    std::string data;
    const std::string chunk = patternChunk();
    while (data.size() < size) data += chunk;
    data.resize(size);
    return qxhost::sha256Hex(data.data(), data.size());
}

}  // namespace

std::vector<Finding> checkAddressSpace(const PluginRun& linux, const PluginRun& windows,
                                       const fs::path& linuxSettings) {
    const std::uint64_t wide2 = 2304 * kMiB;          // 2.25 GiB
    const std::uint64_t wide4 = 4352 * kMiB + 12345;  // past 4 GiB
    writeBigPackage(linux.folder / "wide.gsr",
                    {{"before.txt", 1000}, {"wide2.bin", wide2}, {"wide4.bin", wide4}, {"after.txt", 3000}});
    // No part is large by itself; it is the five together, 2.5 GiB, that QX_addall_ has to find
    // too much in a 32-bit process.
    std::vector<BigEntry> parts;
    for (int i = 0; i < 5; ++i) parts.push_back({"part" + std::to_string(i) + ".bin", 512 * kMiB});
    writeBigPackage(linux.folder / "deep.gsr", parts);

    const std::string openWide = "QX_open_ \"wide.gsr\" \"\"\n";
    const std::string openDeep = "QX_open_ \"deep.gsr\" \"\"\n";
    // Indices count from 0, so index 3 of wide.gsr is after.txt, 2 is wide4.bin, and 4 of deep.gsr
    // is part4.bin. Each script loads one entry after the call that may fail and dumps it, which
    // shows that loading works again.
    const std::vector<AddressScript> scripts = {
        {"wide.gsr", openWide + "QX_addall_ \"wide.gsr\"\nQX_delall_ \"wide.gsr\"\nQX_addn_ \"wide.gsr\" 3\n"
                                "dump \"after.txt\"\n", false, "after.txt", 3000},
        {"wide.gsr", openWide + "QX_addn_ \"wide.gsr\" 2\nQX_addn_ \"wide.gsr\" 0\ndump \"before.txt\"\n", true,
         "before.txt", 1000},
        {"deep.gsr", openDeep + "QX_addall_ \"deep.gsr\"\nQX_delall_ \"deep.gsr\"\nQX_addn_ \"deep.gsr\" 4\n"
                                "dump \"part4.bin\"\n", true, "part4.bin", 512 * kMiB},
    };
    std::vector<Finding> findings;
    int number = 0;
    for (const AddressScript& script : scripts) {
        // The number is raised here and reused for the files below, so this line has to stay ahead
        // of them. The names become wide.gsr.1, wide.gsr.2 and deep.gsr.3 with their suffixes.
        const std::string mode = "address space [" + script.package + "." + std::to_string(++number) + ".qxs]";
        qxtest::writeFile(linux.folder / (script.package + "." + std::to_string(number) + ".qxs"), script.lines);
        const qxtest::ProcessResult onLinux =
            runScript(linux, script.lines, {{"QX_INSTALL_SETTINGS", linuxSettings.string()}});
        // The packages are written to linux.folder only, so windows.folder must be the same
        // folder.
        const qxtest::ProcessResult onWindows = runScript(windows, script.lines);
        qxtest::writeFile(linux.folder / (script.package + "." + std::to_string(number) + ".linux"), onLinux.out);
        qxtest::writeFile(linux.folder / (script.package + "." + std::to_string(number) + ".windows"), onWindows.out);
        // After a bad status either output may stop short, so neither comparison is made and the
        // next script runs.
        if (onLinux.exitCode != 0 || onWindows.exitCode != 0) {
            findings.push_back({mode, "qxhost ended with status " + std::to_string(onLinux.exitCode) + " on Linux, " +
                                          std::to_string(onWindows.exitCode) + " in the 32-bit build"});
            continue;
        }
        const std::string dumpLine =
            script.dumped + " " + std::to_string(script.dumpedSize) + " " + patternDigest(script.dumpedSize);
        // The newlines on both sides make this match a whole line, not a part of a longer one.
        if (onLinux.out.find("\n" + dumpLine + "\n") == std::string::npos)
            findings.push_back({mode, "the Linux build does not give " + script.dumped + "'s bytes"});
        if (std::string difference = compareWithin32Bits(onLinux.out, onWindows.out, script.package, script.mustFail);
            !difference.empty())
            findings.push_back({mode, difference});
    }
    return findings;
}

}  // namespace qxdiff
