// The language list, the language in force behind tx() and txn(), and Qt's own texts, on the catalogs the
// build compiles (copied into a temporary program folder) and on broken ones.
#include "editor/ui/localization.h"
#include "editor/ui/translate.h"

#include "tests/support/temp_folder.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QMimeDatabase>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace zord {
namespace {

// Path of the compiled catalogs below the folder that QX_TEST_BIN names. With the variable unset
// this is the relative path "locale", so the check in SetUp then depends on the working directory.
fs::path builtCatalogs() {
    const char* bin = std::getenv("QX_TEST_BIN");
    return fs::path(bin ? bin : "") / "locale";
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // A null value removes the variable for the scope, which is not the same as setting it to an
    // empty string.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before the variable changes, because the pointer from getenv may
        // no longer be valid after setenv or unsetenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts back what the constructor found. Scopes for the same variable may nest: they end in
    // reverse order, so the outermost one restores the first value.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* name_;
    // Empty when the variable was not set before, which makes the destructor unset it again.
    std::optional<std::string> old_;
};

class LocalizationTest : public ::testing::Test {
protected:
    test::TempFolder tmp{test::TempFolder::KeepUser};
    // Must stay declared after tmp, since members are initialized in order and this one reads
    // tmp.path().
    fs::path locale = tmp.path() / "locale";

    // A fatal failure here keeps the test body from running, so absent catalogs show up as one
    // clear failure.
    void SetUp() override { ASSERT_TRUE(fs::exists(builtCatalogs() / "de/LC_MESSAGES/default.mo")); }
    // Copies the whole folder of one language, with every catalog in it. The parent is created
    // first because fs::copy makes only the last folder of the target path; for a second language
    // the call finds it there and does nothing.
    void copyLanguage(const std::string& code) {
        fs::create_directories(locale);
        fs::copy(builtCatalogs() / code, locale / code, fs::copy_options::recursive);
    }
    QString folder() const { return QString::fromStdString(locale.string()); }
};

TEST_F(LocalizationTest, LanguagesWithADefaultCatalogAreListedWithNamesInTheEnvironmentsLanguage) {
    copyLanguage("de");
    copyLanguage("en");
    // A folder with only the language names is no translation of the editor.
    fs::create_directories(locale / "ru/LC_MESSAGES");
    fs::copy(builtCatalogs() / "ru/LC_MESSAGES/languages.mo", locale / "ru/LC_MESSAGES/languages.mo");
    fs::create_directories(locale / "fr");

    // LC_ALL takes precedence over LC_MESSAGES and LANG, so the names expected below don't depend
    // on the machine's settings.
    const ScopedEnv english("LC_ALL", "C");
    LocalizeManager manager(folder());
    manager.buildLanguageList();
    QStringList listed;
    // Codes and names are parallel lists: the same index must give the name that belongs to the
    // code.
    for (qsizetype i = 0; i < manager.codes().size(); ++i)
        listed << manager.codes()[i] + QLatin1Char('=') + manager.displayNames()[i];
    // Sorted so that the check doesn't depend on the order in which the manager lists the
    // languages.
    listed.sort();
    EXPECT_EQ(listed, QStringList({"de=German", "en=English"}));
    // Building the list puts no language in force; that takes setLanguage.
    EXPECT_TRUE(manager.currentLanguage().isEmpty());

    // The names follow the language the environment asks for, through its "languages" catalog.
    const ScopedEnv german("LC_ALL", "de_AT.UTF-8");
    // A second build must replace the list, otherwise four entries would come out. No folder
    // exists for de_AT, so German names also show that the territory falls back to plain "de".
    manager.buildLanguageList();
    listed.clear();
    for (qsizetype i = 0; i < manager.codes().size(); ++i)
        listed << manager.codes()[i] + QLatin1Char('=') + manager.displayNames()[i];
    listed.sort();
    EXPECT_EQ(listed, QStringList({"de=Deutsch", "en=Englisch"}));
}

TEST_F(LocalizationTest, TheLanguageInForceTranslatesTextsPluralsAndQtsOwnTexts) {
    copyLanguage("de");
    copyLanguage("ru");
    LocalizeManager manager(folder());
    manager.setLanguage("de");
    EXPECT_EQ(manager.currentLanguage(), "de");
    EXPECT_EQ(tx("&File"), "&Datei");
    EXPECT_EQ(tx("A text no catalog has"), "A text no catalog has");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");

    // The same text serves as singular and plural key, so an untranslated result reads alike for 1
    // and 7. The %1 stays in what txn returns.
    const char* const one = "All %1 file(s) tested OK";
    struct Case {
        const char* language;
        // Needs 64 bits: 10000000003 cut to 32 bits would be 1410065411, which ends in 11 and
        // would pick "файлов" instead of "файла".
        unsigned long long n;
        const char* expected;
    };
    // German uses the singular for 1 alone, so 0 takes the plural. Russian goes by the last
    // digits: 21 ends in 1 and takes the first form, 22 the second, but 11, 12 and 111 take the
    // third because their last two digits are 11 or 12.
    const Case cases[] = {
        {"de", 1, "%1 Datei fehlerfrei getestet"},
        {"de", 0, "Alle %1 Dateien fehlerfrei getestet"},
        {"de", 2, "Alle %1 Dateien fehlerfrei getestet"},
        {"ru", 1, "%1 файл проверен без ошибок"},
        {"ru", 21, "%1 файл проверен без ошибок"},
        {"ru", 3, "Все %1 файла проверены без ошибок"},
        {"ru", 22, "Все %1 файла проверены без ошибок"},
        {"ru", 5, "Все %1 файлов проверены без ошибок"},
        {"ru", 11, "Все %1 файлов проверены без ошибок"},
        {"ru", 12, "Все %1 файлов проверены без ошибок"},
        {"ru", 111, "Все %1 файлов проверены без ошибок"},
        // Beyond the range of the catalog's rule the last digits still decide.
        {"ru", 10000000001ull, "%1 файл проверен без ошибок"},
        {"ru", 10000000011ull, "Все %1 файлов проверены без ошибок"},
        {"ru", 10000000003ull, "Все %1 файла проверены без ошибок"},
        {"en", 1, "All %1 file(s) tested OK"},
        {"en", 7, "All %1 file(s) tested OK"},
    };
    for (const Case& c : cases) {
        // One manager switches through the languages, so each switch must drop the former catalog.
        // No "en" folder was copied here, and the texts must then come back as they were passed
        // in.
        manager.setLanguage(c.language);
        EXPECT_EQ(txn(one, one, c.n), QString::fromUtf8(c.expected)) << c.language << " " << c.n;
    }
    // Qt's texts that Qt's Russian catalog lacks come from the editor's own.
    manager.setLanguage("ru");
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), QString::fromUtf8("Папка"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Отмена"));
    // Coming straight after Russian, this fails if the Russian texts for Qt stay installed.
    manager.setLanguage("en");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

// Dates, numbers and the names of file types follow the chosen language, not the system's locale.
TEST_F(LocalizationTest, DatesNumbersAndTypeNamesFollowTheLanguage) {
    copyLanguage("de");
    copyLanguage("ru");
    LocalizeManager manager(folder());
    const QDate day(2026, 12, 17);
    // Fetched once, before any switch: the type's comment is looked up when asked for, so the same
    // object answers in each language.
    const QMimeType text = QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain"));
    const struct {
        const char* language;
        const char* number;
        const char* month;
        const char* type;
    } cases[] = {
        {"de", "1.040", "Dezember", "Einfaches Textdokument"},
        {"ru", "1\u00a0040", "декабря", "Текстовый документ"},
        {"en", "1,040", "December", "plain text document"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        manager.setLanguage(c.language);
        // A default-constructed QLocale takes the application's default locale, so setLanguage has
        // to change that default as well as the catalogs.
        EXPECT_EQ(QLocale().toString(1040), QString::fromUtf8(c.number));
        // Only the month name is compared, which leaves the rest of the long format free. Russian
        // expects the genitive, as used within a date.
        EXPECT_TRUE(QLocale().toString(day, QLocale::LongFormat).contains(QString::fromUtf8(c.month)))
            << QLocale().toString(day, QLocale::LongFormat).toStdString();
        EXPECT_EQ(text.comment(), QString::fromUtf8(c.type));
    }
}

TEST_F(LocalizationTest, MissingEmptyOrDamagedCatalogsLeaveTheTextsInEnglish) {
    copyLanguage("de");
    fs::create_directories(locale / "ru/LC_MESSAGES");
    test::writeAll(locale / "ru/LC_MESSAGES/default.mo", "");
    fs::create_directories(locale / "uk/LC_MESSAGES");
    std::string damaged = test::readAll(builtCatalogs() / "de/LC_MESSAGES/default.mo");
    damaged.resize(damaged.size() / 3);  // the header promises texts beyond the end
    test::writeAll(locale / "uk/LC_MESSAGES/default.mo", damaged);
    fs::create_directories(locale / "be/LC_MESSAGES");
    // Long enough for a header, but the repeated byte can't form the magic number a .mo file
    // starts with.
    test::writeAll(locale / "be/LC_MESSAGES/default.mo", std::string(4096, '\x5a'));

    LocalizeManager manager(folder());
    manager.buildLanguageList();
    EXPECT_EQ(manager.codes().size(), 4);  // listed: the catalog is there, whether it can be read or not
    // The first three have an unusable catalog, while "fr" has no folder at all.
    for (const char* code : {"ru", "uk", "be", "fr"}) {
        // German is put in force before each bad language, so a failed load that kept the former
        // catalog would show as "&Datei".
        manager.setLanguage("de");
        ASSERT_EQ(tx("&File"), "&Datei");
        manager.setLanguage(code);
        // The chosen code is reported even when its catalog could not be loaded.
        EXPECT_EQ(manager.currentLanguage(), code);
        EXPECT_EQ(tx("&File"), "&File") << code;
        EXPECT_EQ(txn("%1 file(s) tested as bad, or skipped!", "%1 file(s) tested as bad, or skipped!", 3),
                  "%1 file(s) tested as bad, or skipped!")
            << code;
    }

    LocalizeManager withoutFolder(QString::fromStdString((tmp.path() / "no such folder").string()));
    withoutFolder.buildLanguageList();
    EXPECT_TRUE(withoutFolder.codes().isEmpty());
    withoutFolder.setLanguage("de");
    EXPECT_EQ(tx("&File"), "&File");
}

TEST(LocaleTableTest, CodesOfQtsLocaleTables) {
    const LocaleTable& table = localeTable();
    struct Case {
        const char* code;
        bool known;
        bool bareLanguage;
        const char* canonical;
        const char* displayName;
    };
    const Case cases[] = {
        {"de", true, true, "de", "German"},
        {"DE", true, true, "de", "German"},
        {"ru", true, true, "ru", "Russian"},
        {"pt_BR", true, false, "pt_BR", "Portuguese (Brazil)"},
        {"pt_br", true, false, "pt_BR", "Portuguese (Brazil)"},
        {"de_AT", true, false, "de_AT", "German (Austria)"},
        {"zz", false, false, "", "<unknown>"},
        {"", false, false, "", "<unknown>"},
    };
    for (const Case& c : cases) {
        // For an unknown code this is kNoLocale, and the two lookups below must accept it, giving
        // an empty code and "<unknown>".
        const int locale = table.localeFromCode(c.code);
        EXPECT_EQ(locale != LocaleTable::kNoLocale, c.known) << c.code;
        // Accepts a language without a territory only: "de" is found, "de_AT" is not, although
        // localeFromCode knows both.
        EXPECT_EQ(table.localeFromLanguage(c.code) != LocaleTable::kNoLocale, c.bareLanguage) << c.code;
        // The way back gives the canonical spelling, so "pt_br" returns as "pt_BR" and "DE" as
        // "de".
        EXPECT_EQ(table.languageFromLocale(locale), c.canonical) << c.code;
        EXPECT_EQ(table.localeDisplayName(locale), c.displayName) << c.code;
    }
}

TEST(EnvironmentLanguageTest, TheFirstSetVariableDecides) {
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    };
    // LC_ALL goes before LC_MESSAGES, and that before LANG. Encoding and modifier are cut off, so
    // "pt_BR.UTF-8@latin" gives "pt_BR". "C" in LC_ALL ends the search with "en" even though LANG
    // asks for German.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "en"},
        {nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
        {nullptr, "ru_RU.UTF-8", "de_DE", "ru_RU"},
        {"pt_BR.UTF-8@latin", "ru_RU", "de_DE", "pt_BR"},
        {"C", nullptr, "de_DE", "en"},
        {"", nullptr, "POSIX", "en"},
        {nullptr, nullptr, "C.UTF-8", "en"},
    };
    for (const Case& c : cases) {
        // All three variables are set or removed in every round, so nothing from the machine's
        // environment or the previous case leaks in.
        const ScopedEnv all("LC_ALL", c.all);
        const ScopedEnv messages("LC_MESSAGES", c.messages);
        const ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(environmentLanguage(), c.expected);
    }
}

}  // namespace
}  // namespace zord
