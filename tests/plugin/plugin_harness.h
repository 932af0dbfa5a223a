// In-process harness: a fresh copy of the plug-in per test (its process-wide state starts at zero), bound
// to qxhost's engine, with every diag text collected.
#pragma once

#include "fixtures.h"

#include "plugin/host/engine.h"
#include "plugin/host/plugin_module.h"
#include "plugin/qxpack.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace qxtest {

#define QX_EXPORT(fn) reinterpret_cast<decltype(&fn)>(module.symbol(#fn))

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = writeInstallSettings(dir.path());
        setenv("QX_INSTALL_SETTINGS", settings.c_str(), 1);
        engine.reset();
        out.clear();
        engine = std::make_unique<qxhost::Engine>([this](const char* text) {
            out += text;
            if (onDiag) onDiag(text);
        });
        static int copies = 0;
        const fs::path copy = dir / ("libqxpack-" + std::to_string(++copies) + ".so");
        fs::copy_file(binDir() / "libqxpack.so", copy);
        std::string error;
        ASSERT_TRUE(module.load(copy.string(), error)) << error;
    }

    void TearDown() override { module.stop(); }

    // Loader notifications up to the binding; the start-up output is dropped.
    void start() {
        ASSERT_EQ(module.start(engine->block()), 630);
        out.clear();
    }

    // The package most tests work on: a text, a deflated file in a folder, a stored file behind a backslash
    // and an empty file, all under the password "s3cret".
    fs::path writeGamePackage() {
        const fs::path game = dir / "game.gsr";
        writePackage(game,
                     {{"readme.txt", sampleData(500, 1)},
                      {"models/ship.mdl", sampleData(20000, 2)},
                      {"tex\\wall.png", sampleData(3000, 3), false},
                      {"empty.dat", ""}},
                     "s3cret");
        return game;
    }

    A6String* S(const std::string& text) { return engine->newString(text); }
    A6Text* T(const std::vector<A6String*>& strings) { return engine->newText(strings); }
    static int code(var value) { return value >> 10; }
    // The output since the last call of take(), and cleared.
    std::string take() {
        std::string text;
        text.swap(out);
        return text;
    }

    int open(const fs::path& package, const char* password) {
        return code(QX_EXPORT(QX_open_)(S(package.string()), password ? S(password) : nullptr));
    }
    int addall(const fs::path& package) { return code(QX_EXPORT(QX_addall_)(S(package.string()))); }
    int addone(const fs::path& package, const std::string& item) {
        return code(QX_EXPORT(QX_addone_)(S(package.string()), S(item)));
    }
    int delone(const fs::path& package, const std::string& item) {
        return code(QX_EXPORT(QX_delone_)(S(package.string()), S(item)));
    }
    std::string registered(const std::string& name) const {
        const auto file = engine->file(name);
        if (!file) return "<not registered>";
        return std::string(static_cast<const char*>(file->buffer), static_cast<std::size_t>(file->size));
    }

    TempDir dir;
    fs::path settings;
    std::string out;
    std::function<void(const std::string&)> onDiag;
    std::unique_ptr<qxhost::Engine> engine;
    qxhost::PluginModule module;
};

}  // namespace qxtest
