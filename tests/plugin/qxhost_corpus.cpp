// qxhost_corpus FOLDER SOURCE_ROOT: writes the packages and qxhost scripts that scripts/test-windows runs
// through both builds of qxhost (Linux, and Windows under Wine) to compare what they print and write.
// FOLDER/run/ gets the packages and an empty destination "out"; FOLDER/cases/NAME.qxs the scripts, with
// NAME.args (qxhost options, one a line) where the script needs script objects. Every package is written
// under the password "pw"; the damaged and hostile ones of the Linux tests are among them.
#include "fixtures.h"

#include "package/zip_bytes.h"

#include <fstream>
#include <iostream>

namespace {

using qxtest::Entry;
namespace fs = std::filesystem;
namespace zip = qx::zip;

struct Package {
    std::string file;
    std::vector<Entry> entries;
};

std::string baseOf(const std::string& name) {
    const auto separator = name.find_last_of("/\\");
    return separator == std::string::npos ? name : name.substr(separator + 1);
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static const char* const kHex = "0123456789abcdef";
            out += "\\x";
            out += kHex[(c >> 4) & 15];
            out += kHex[c & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Every call on one package: listing, loading (with a hash of every loaded file), each way of extracting
// into "out", a missing destination, the current directory, unloading, every index in order and closing.
std::string fullScript(const std::string& package, const std::vector<Entry>& entries, const std::string& password) {
    const std::string p = quoted(package);
    std::string s = "QX_open_ " + p + " " + quoted(password) + "\n";
    s += "QX_getfcount_ " + p + "\n";
    s += "QX_getflist_ " + p + " list " + std::to_string(entries.size() + 1) + "\n";
    s += "QX_addall_ " + p + "\nfiles\n";
    for (const Entry& entry : entries) s += "dump " + quoted(baseOf(entry.name)) + "\n";
    s += "QX_extractall_ " + p + " \"out\"\n";
    if (!entries.empty()) {
        s += "QX_itemexists_ " + p + " " + quoted(entries.front().name) + "\n";
        s += "QX_extractone_ " + p + " \"out\" " + quoted(entries.front().name) + "\n";
        s += "QX_extract_ " + p + " \"out\" [ " + quoted(entries.back().name) + " - \"\" \"missing.txt\" ]\n";
    }
    s += "QX_extractn_ " + p + " \"out\" " + std::to_string(entries.size() > 1 ? 1 : 0) + "\n";
    s += "QX_extractn_ " + p + " \"out\" " + std::to_string(entries.size()) + "\n";
    s += "QX_extractall_ " + p + " \"no such folder\"\n";
    s += "attach\n";
    s += "QX_delall_ " + p + "\nfiles\n";
    // Index by index in order, one past the last too: loading (with the entries decoded ahead where the
    // package is old enough), unloading and extracting.
    for (std::size_t i = 0; i <= entries.size(); ++i) s += "QX_addn_ " + p + " " + std::to_string(i) + "\n";
    s += "files\n";
    for (const Entry& entry : entries) s += "dump " + quoted(baseOf(entry.name)) + "\n";
    for (std::size_t i = 0; i <= entries.size(); ++i) s += "QX_deln_ " + p + " " + std::to_string(i) + "\n";
    for (std::size_t i = 0; i <= entries.size(); ++i)
        s += "QX_extractn_ " + p + " \"out\" " + std::to_string(i) + "\n";
    s += "QX_close_ " + p + "\nQX_busy_\n";
    return s;
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A package changed byte for byte after it was written.
void changed(const fs::path& path, const std::vector<Entry>& entries, void (*change)(std::string&)) {
    qxtest::writePackage(path, entries, "pw");
    std::string bytes = qxtest::readFile(path);
    change(bytes);
    qxtest::writeFile(path, bytes);
}

void put32At(std::string& bytes, std::size_t at, std::uint32_t value) {
    std::string field;
    zip::put32(field, value);
    bytes.replace(at, 4, field);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: qxhost_corpus FOLDER SOURCE_ROOT\n";
        return 2;
    }
    const fs::path folder = argv[1];
    const fs::path run = folder / "run";
    const fs::path cases = folder / "cases";
    fs::create_directories(run / "out");
    fs::create_directories(cases);

    const std::vector<Package> packages = {
        {"game.gsr",
         {{"readme.txt", "hello\n"},
          {"gfx/logo.png", qxtest::sampleData(700, 1), false},
          {"levels/big.bin", qxtest::sampleData(400 * 1024, 2)},
          {"empty.txt", ""},
          {"a/same.txt", "first"},
          {"b/same.txt", "second"},
          {"caf\xc3\xa9-\xe5\x90\x8d\xe5\x89\x8d.txt", "wide name"}}},
        {"names.gsr",
         {{"../evil.txt", "up"},
          {"..\\evil2.txt", "up again"},
          {"C:\\Windows\\drive.txt", "drive"},
          {"/abs/root.txt", "absolute"},
          {"\\\\server\\share\\unc.txt", "unc"},
          {"sub/../../deep.txt", "deep"},
          {"..", "dots"},
          {"fine.txt", "fine"}}},
        {"drive-relative.gsr", {{"C:relative.txt", "drive relative"}, {"after.txt", "after"}}},
        {"devices.gsr",
         {{"CON", "console"},
          {"nul.txt", "null"},
          {"Com1.log", "port"},
          {"trailing. ", "dot and blank"},
          {"stream.txt:hidden", "stream"},
          {"after.txt", "after"}}},
        {"controls.gsr", {{"fine.txt", "fine"}, {"a\nQX Engine: forged\x1b.txt", "data"}}},
        {"stored.gsr", {{"plain.dat", qxtest::sampleData(3000, 3), false, false}}},
    };
    for (const Package& package : packages) {
        qxtest::writePackage(run / package.file, package.entries, "pw");
        writeText(cases / (package.file + ".qxs"), fullScript(package.file, package.entries, "pw"));
    }
    writeText(cases / "wrong-password.qxs", fullScript("game.gsr", packages[0].entries, "not the password"));
    // A package whose own name is not ASCII.
    fs::copy_file(run / "stored.gsr", run / "spi\xc3\xa9l \xe5\x90\x8d.gsr");
    writeText(cases / "wide-package-name.qxs", fullScript("spi\xc3\xa9l \xe5\x90\x8d.gsr", packages[4].entries, "pw"));

    // Damaged packages: a 4 GiB size declared for 10 bytes, a directory cut short, no ZIP at all, an empty
    // file, a folder by a package's name.
    const std::vector<Entry> small = {{"a.bin", "0123456789"}, {"b.txt", "bee"}};
    changed(run / "declared.gsr", small, [](std::string& bytes) {
        const std::size_t local = bytes.find("PK\x03\x04");
        const std::size_t central = bytes.find("PK\x01\x02");
        put32At(bytes, local + 22, 0xFFFFFF00u);
        put32At(bytes, central + 24, 0xFFFFFF00u);
    });
    changed(run / "cut.gsr", small, [](std::string& bytes) { bytes.resize(bytes.find("PK\x01\x02") + 30); });
    qxtest::writeFile(run / "text.gsr", "this is no package\n");
    qxtest::writeFile(run / "empty.gsr", "");
    fs::create_directory(run / "folder.gsr");
    for (const char* name : {"declared.gsr", "cut.gsr", "text.gsr", "empty.gsr", "folder.gsr", "absent.gsr"})
        writeText(cases / (std::string(name) + ".qxs"), fullScript(name, small, "pw"));

    // The hostile packages kept in the repository (made for the fuzz targets).
    for (const auto& item : fs::directory_iterator(fs::path(argv[2]) / "tests/support/hostile-packages")) {
        const std::string name = "hostile-" + item.path().filename().string();
        fs::copy_file(item.path(), run / name);
        writeText(cases / (name + ".qxs"), fullScript(name, {}, "pw") + "QX_open_ " + quoted(name) +
                                               " \"pw\"\nQX_addn_ " + quoted(name) + " 0\nfiles\n");
    }

    // Start-up: the auto-load (by name, and resource.gsr by default) and the password function.
    const std::string autoScript = "files\ndump readme.txt\nQX_extractall_ \"game.gsr\" -\nQX_close_ \"game.gsr\"\n";
    writeText(cases / "autoload.qxs", autoScript);
    writeText(cases / "autoload.args",
              "--var\nQX_AutoLoadPackage=1\n--str\nQX_FileName_str=game.gsr\n--str\nQX_CustomPassword_str=pw\n");
    writeText(cases / "autoload-default.qxs", "files\nattach\nattach\n");
    writeText(cases / "autoload-default.args", "--var\nQX_AutoLoadPackage=1\n");
    writeText(cases / "passfunc.qxs", fullScript("stored.gsr", packages[4].entries, "ignored"));
    writeText(cases / "passfunc.args", "--passfunc\npw\n");
    return 0;
}
