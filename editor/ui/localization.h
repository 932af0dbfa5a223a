// The interface language: the table of language codes on Qt's locale data (LocaleTable), and the list of
// languages that have a translation with the language in force (LocalizeManager). The manager puts a
// language's "default" catalog behind tx() and txn() and Qt's own translation of its standard texts into
// the application.
#pragma once

#include "message_catalog.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QTranslator;

namespace zord {

// Every language and language-territory code of Qt's locale data ("de", "de_AT", "pt_BR"), each with an
// identifier. Codes are compared without regard to case.
class LocaleTable {
public:
    static constexpr int kNoLocale = -1;

    LocaleTable();

    // The identifier of a language code or a combined code, or kNoLocale.
    int localeFromCode(const QString& code) const;
    // The identifier of a bare language code ("de"), or kNoLocale for any other text.
    int localeFromLanguage(const QString& code) const;
    // The code of an identifier ("de", "pt_BR"), or empty.
    QString languageFromLocale(int locale) const;
    // The English name of an identifier's language, with its territory for a combined code
    // ("German", "Portuguese (Brazil)"); "<unknown>" for an identifier that names none.
    QString localeDisplayName(int locale) const;

private:
    struct Entry {
        QString code;
        QString language;
        QString territory;  // empty for a bare language code
    };
    std::vector<Entry> entries_;  // identifier = index, sorted by code in lower case
};
// The one table, built on first use.
const LocaleTable& localeTable();

class LocalizeManager {
public:
    // `localeFolder` holds one folder per language code with the catalogs in "LC_MESSAGES".
    explicit LocalizeManager(QString localeFolder);
    ~LocalizeManager();
    LocalizeManager(const LocalizeManager&) = delete;
    LocalizeManager& operator=(const LocalizeManager&) = delete;

    // Lists the languages that have a "default" catalog, with display names from the "languages" catalog of
    // the language the environment names (LC_ALL, LC_MESSAGES, LANG), or English.
    void buildLanguageList();
    // Puts a language in force: tx() and txn() read its catalog (the English texts where it has none or
    // cannot be read) and Qt's standard texts follow it where Qt has a translation.
    // Dates, numbers and file type names follow it too (the default locale).
    void setLanguage(const QString& code);

    const QString& currentLanguage() const { return currentLanguage_; }
    const QStringList& displayNames() const { return displayNames_; }
    const QStringList& codes() const { return codes_; }
    const QString& localeFolder() const { return localeFolder_; }

private:
    QString localeFolder_;
    QString currentLanguage_;
    QStringList displayNames_;
    QStringList codes_;
    std::unique_ptr<QTranslator> qtTranslator_;
    std::unique_ptr<QTranslator> qtTextTranslator_;  // the editor's own translations of Qt's texts
};

// The language code the environment asks for (LC_ALL, LC_MESSAGES, LANG: "de_DE.UTF-8" gives "de_DE";
// "C" and "POSIX" give "en"), "en" when none is set.
QString environmentLanguage();

// Fills the language menu: one radio item per language, "DE", a tab and the display name, the current one
// checked; choosing another calls `choose` with its code.
void fillLanguageMenu(QMenu* menu, const LocalizeManager& manager, std::function<void(const QString& code)> choose);

}  // namespace zord
