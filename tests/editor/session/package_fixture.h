// Packages made for the session tests: a scratch folder, source files, and packages written by the archive
// component under a chosen (scrambled) password and comment.
#pragma once

#include "tests/support/temp_config.h"

#include "editor/archive/package_archive.h"
#include "editor/config/config_store.h"
#include "package/info_block.h"
#include "package/scramble.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace session_test {

namespace fs = std::filesystem;

inline constexpr const char* kDefaultPassword = "0123456789ABCDEF0123456789ABCDEF";
inline constexpr const char* kCreatorId = "{1B4E28BA-2FA1-41D2-883F-0016D3CCA427}";
inline constexpr const char* kForeignId = "{9F1C0E55-7D2B-4C3A-9E11-2B7A5C0D6E42}";

using zord::test::readAll;
using zord::test::writeAll;

// A fresh folder below the system's temporary folder, removed with the object (the user's folders stay).
class ScratchFolder : public zord::test::TempFolder {
public:
    ScratchFolder() : TempFolder(KeepUser) {}
};

// The comment of an info block made by the installation `creatorId`.
inline std::string markComment(const std::string& creatorId, std::string* id = nullptr) {
    qx::InfoBlock block(creatorId, "1.0");
    block.recreate();
    if (id) *id = block.field(qx::kFieldId);
    return block.toComment();
}

// Writes a package of the given files (name -> contents) under a plain password with a comment.
inline void makePackage(const fs::path& package, const std::vector<std::pair<std::string, std::string>>& files,
                        const std::string& plainPassword, const std::string& comment) {
    const fs::path src = package.parent_path() / (package.stem().string() + "_src");
    for (const auto& [name, data] : files) writeAll(src / name, data);
    zord::PackageArchive zm;
    zm.setZipFileName(package.string());
    if (!comment.empty()) zm.setComment(comment);
    zord::AddRequest request;
    request.password = qx::scramble(plainPassword);
    request.options = zord::AddEncrypt;
    request.rootFolder = src.string();
    request.files = {"*.*"};
    ASSERT_EQ(zm.add(request), zord::ZipError::Ok);
    fs::remove_all(src);
}

}  // namespace session_test
