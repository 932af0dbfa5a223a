// The sentences of shell registration's errors, in English and in the built catalogs' languages.
#include "editor/shell/shell_messages.h"

#include "editor/ui/localization.h"
#include "editor/ui/translate.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace zord {
namespace {

// Fills the subject, the system error and the second path for each kind alike, so a sentence can
// use whichever it needs. The paths are the same for every kind and need not suit it.
ShellError errorOf(ShellErrorKind kind) {
    ShellError error = shellError(kind, "/home/u/.local/share/applications/zord.desktop",
                                  std::make_error_code(std::errc::permission_denied));
    error.other = "/home/u/.local/share/mime";
    return error;
}

// Both tests walk this list, and the translation test pairs its sentences by index. A kind missing
// here is checked by neither loop, so a new one has to be added by hand.
const ShellErrorKind kEveryError[] = {
    ShellErrorKind::RegistryWrite,     ShellErrorKind::ApprovalWrite,     ShellErrorKind::ForeignFile,
    ShellErrorKind::FolderNotWritable, ShellErrorKind::FileWrite,         ShellErrorKind::FileRemove,
    ShellErrorKind::DatabaseUpdate,    ShellErrorKind::NoTemplatesFolder, ShellErrorKind::ServerLoad,
};

TEST(ShellMessagesTest, EveryErrorHasItsSentence) {
    // An error left at its defaults means success and has no sentence.
    EXPECT_TRUE(shellErrorText({}).isEmpty());
    struct Case {
        ShellErrorKind kind;
        const char* expected;
    };
    // The expected texts show which parts a sentence takes: none for the registry, the subject for
    // a foreign file, the subject and the system's message for a folder, and both paths for the
    // database update.
    const Case cases[] = {
        {ShellErrorKind::RegistryWrite, "Error creating system registry entry"},
        {ShellErrorKind::ForeignFile,
         "The file \"/home/u/.local/share/applications/zord.desktop\" belongs to another program; it was left as it "
         "is."},
        {ShellErrorKind::FolderNotWritable,
         "The folder \"/home/u/.local/share/applications/zord.desktop\" cannot be written: Permission denied"},
        {ShellErrorKind::DatabaseUpdate,
         "\"/home/u/.local/share/applications/zord.desktop\" failed to update the file types in "
         "\"/home/u/.local/share/mime\"."},
    };
    for (const Case& c : cases) EXPECT_EQ(shellErrorText(errorOf(c.kind)), c.expected);
    // Prints the kind as a number on failure, since the loop gives no other hint of which one was
    // empty.
    for (auto kind : kEveryError) EXPECT_FALSE(shellErrorText(errorOf(kind)).isEmpty()) << static_cast<int>(kind);
    // A control character in a path does not start a line of its own.
    EXPECT_FALSE(shellErrorText(shellError(ShellErrorKind::ForeignFile, "a\nb")).contains('\n'));
}

TEST(ShellMessagesTest, CatalogsTranslateEverySentence) {
    const char* bin = std::getenv("QX_TEST_BIN");
    const fs::path built = fs::path(bin ? bin : "") / "locale";
    // Without QX_TEST_BIN the path is just "locale" below the working directory. Stopping here
    // gives a clear failure instead of an exception from the copy.
    ASSERT_TRUE(fs::exists(built / "de/LC_MESSAGES/default.mo"));
    test::TempFolder tmp{test::TempFolder::KeepUser};
    // The manager works on a copy, so the built catalogs stay as they are.
    fs::copy(built, tmp.path() / "locale", fs::copy_options::recursive);
    LocalizeManager manager(QString::fromStdString((tmp.path() / "locale").string()));
    for (const char* language : {"de", "ru"}) {
        // Back to English at the start of each round. Otherwise the Russian round would compare
        // its sentences with the German ones.
        manager.setLanguage("en");
        std::vector<QString> english;
        for (auto kind : kEveryError) english.push_back(shellErrorText(errorOf(kind)));
        manager.setLanguage(language);
        for (std::size_t i = 0; i < english.size(); ++i)
            EXPECT_NE(shellErrorText(errorOf(kEveryError[i])), english[i])
                << language << ": " << english[i].toStdString();
    }
    // shellErrorText takes no manager, so the language is state shared beyond this one. It is put
    // back for the tests that follow.
    manager.setLanguage("en");
}

}  // namespace
}  // namespace zord
