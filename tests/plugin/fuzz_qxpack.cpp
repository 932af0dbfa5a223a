// libFuzzer target of the plug-in: every input is taken as a package and run through the query, load,
// extract, unload and close calls. A call that reports success must have handled every entry the package
// counts, and the files it loads cannot hold more than the input can yield (entries that share bytes are a
// damaged package). No diagnostic text carries a control character of a name: each piece is the line's
// start, or text without control characters but a final line feed. Built with -DZORD_FUZZ=ON and clang;
// see run-fuzz.
#include "package/zip_bytes.h"
#include "plugin/host/engine.h"
#include "plugin/qxpack.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

void check(bool sound, const char* what, const std::string& output);

// A piece of diagnostic text: the start of a line, or text whose only control character is a final line feed.
bool soundPiece(const char* text) {
    std::string_view piece(text);
    if (piece == "\nQX Engine: ") return true;
    if (!piece.empty() && piece.back() == '\n') piece.remove_suffix(1);
    for (const char c : piece) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    return true;
}

struct Session {
    std::string output;
    bool checkPieces = false;
    std::unique_ptr<qxhost::Engine> engine;
    fs::path folder;
    fs::path package;

    Session() {
        folder = fs::temp_directory_path() / ("qxpack-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(folder / "out");
        package = folder / "input.gsr";
        const fs::path settings = folder / "qxinstall.ini";
        std::ofstream(settings) << "DefaultPackagePassword=00112233445566778899AABBCCDDEEFF\n";
        setenv("QX_INSTALL_SETTINGS", settings.c_str(), 1);
        engine = std::make_unique<qxhost::Engine>([this](const char* text) {
            if (checkPieces) check(soundPiece(text), "a control character in a diagnostic piece", output + text);
            output += text;
        });
        qxpack_notify(A6_PROCESS_ATTACH);
        A6_DLLAPI(engine->block());
        qxpack_notify(A6_THREAD_ATTACH);
        qxpack_notify(A6_THREAD_ATTACH);
        checkPieces = true;
    }
};

// The bytes the engine was given in buffers since the log held `from` registrations.
std::uint64_t loadedBytes(const qxhost::Engine& engine, std::size_t from) {
    std::uint64_t total = 0;
    const auto& log = engine.addBufferLog();
    for (std::size_t i = from; i < log.size(); ++i) {
        if (log[i].buffer != nullptr) total += static_cast<std::uint64_t>(log[i].size);
    }
    return total;
}

std::size_t countLines(const std::string& text, const std::string& mark) {
    std::size_t count = 0;
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) ++count;
    return count;
}

void check(bool sound, const char* what, const std::string& output) {
    if (sound) return;
    std::fprintf(stderr, "unsound result: %s\n%s\n", what, output.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Session session;
    {
        std::ofstream out(session.package, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    qxhost::Engine& engine = *session.engine;
    A6String* name = engine.newString(session.package.string());
    session.output.clear();
    if ((QX_open_(name, engine.newString("fuzz")) >> 10) != 0) return 0;
    const int count = QX_getfcount_(name) >> 10;
    std::vector<A6String*> strings;
    for (int i = 0; i < 8; ++i) strings.push_back(i == 3 ? nullptr : engine.newString(""));
    QX_getflist_(name, engine.newText(strings));
    QX_itemexists_(name, engine.newString("a/b.txt"));
    for (int i = 0; i < 4; ++i) QX_addn_(name, i << 10);  // in order: each moves on from the entry before

    session.output.clear();
    const std::size_t logged = engine.addBufferLog().size();
    if ((QX_addall_(name) >> 10) == 0)
        check(countLines(session.output, "\nQX Engine: + ") == static_cast<std::size_t>(count), "addall",
              session.output);
    check(loadedBytes(engine, logged) <= std::uint64_t{size} * qx::zip::kDeflateMaxRatio,
          "more bytes loaded than the input can yield", session.output);
    session.output.clear();
    if ((QX_extractall_(name, engine.newString((session.folder / "out").string())) >> 10) == 0)
        check(countLines(session.output, "\nQX Engine: x ") == static_cast<std::size_t>(count), "extractall",
              session.output);
    QX_close_(name);
    return 0;
}
