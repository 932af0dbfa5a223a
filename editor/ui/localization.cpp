/*
 * Chooses the language of the editor and lists those that have a catalog. LocaleTable maps codes
 * to display names by binary search over a sorted list. LocalizeManager::setLanguage() first
 * replaces the text lookup and the default locale, then Qt's translators, whose installation
 * announces the change to the application; whatever reacts to it already finds the new texts.
 * environmentLanguage() reads the user's language from the environment, and fillLanguageMenu()
 * offers the manager's codes as a menu.
 */
#include "localization.h"

#include "message_catalog.h"

#include "translate.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QTranslator>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace zord {
namespace {

constexpr const char* kDefaultDomain = "default";
constexpr const char* kQtDomain = "qt";
constexpr const char* kLanguagesDomain = "languages";

// A catalog answers null for a text it lacks; building a std::string from null is undefined, so it
// becomes an empty one.
std::string translated(const char* text) {
    return text ? std::string(text) : std::string();
}

// Qt's own texts that Qt's catalog for the language lacks, from the editor's "qt" catalog, whose contexts are
// Qt's. Installed after Qt's catalog, it is asked first; a text it does not have goes on to Qt's.
class QtTextTranslator final : public QTranslator {
public:
    explicit QtTextTranslator(MessageCatalog catalog) : catalog_(std::move(catalog)) {}
    QString translate(const char* context, const char* sourceText, const char*, int) const override {
        const char* text = catalog_.textIn(context, sourceText);
        // A null QString, unlike a translated text, makes Qt go on to the next translator.
        return text ? QString::fromUtf8(text) : QString();
    }
    // No file is loaded into the base class, which would therefore call itself empty, and Qt sends
    // no LanguageChange event when an empty translator is installed.
    bool isEmpty() const override { return false; }

private:
    MessageCatalog catalog_;
};

}  // namespace

// --- LocaleTable --------------------------------------------------------------------------------------------

LocaleTable::LocaleTable() {
    std::map<QString, Entry> byCode;  // lower-case code; the first locale giving a code keeps it
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    for (const QLocale& locale : locales) {
        if (locale.language() == QLocale::C) continue;
        const QString language = QLocale::languageToCode(locale.language());
        if (language.isEmpty()) continue;
        const QString languageName = QLocale::languageToString(locale.language());
        // Each locale also offers its bare language, so de_AT yields both "de" and "de_AT". An
        // entry with an empty territory is how the other methods know a bare language.
        byCode.try_emplace(language.toLower(), Entry{language, languageName, QString()});
        if (locale.territory() == QLocale::AnyTerritory) continue;
        const QString territory = QLocale::territoryToCode(locale.territory());
        if (territory.isEmpty()) continue;
        const QString combined = language + QLatin1Char('_') + territory;
        byCode.try_emplace(combined.toLower(),
                           Entry{combined, languageName, QLocale::territoryToString(locale.territory())});
    }
    entries_.reserve(byCode.size());
    // The map hands the entries over sorted by lower-case code. localeFromCode() searches by
    // halves and relies on this order.
    for (auto& [code, entry] : byCode) entries_.push_back(std::move(entry));
}

// Gives the entry's index, whatever the case of the code: "DE_at" finds "de_AT". The comparison
// must stay the one the map sorted by.
int LocaleTable::localeFromCode(const QString& code) const {
    const QString key = code.toLower();
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), key,
                                        [](const Entry& entry, const QString& k) { return entry.code.toLower() < k; });
    if (found == entries_.end() || found->code.toLower() != key) return kNoLocale;
    return static_cast<int>(found - entries_.begin());
}

// Accepts bare languages only: "de" gives its index, "de_AT" gives kNoLocale although the table
// has it.
int LocaleTable::localeFromLanguage(const QString& code) const {
    const int locale = localeFromCode(code);
    return locale != kNoLocale && entries_[locale].territory.isEmpty() ? locale : kNoLocale;
}

QString LocaleTable::languageFromLocale(int locale) const {
    if (locale < 0 || locale >= static_cast<int>(entries_.size())) return QString();
    return entries_[locale].code;
}

// Qt's English names, such as "German (Austria)". buildLanguageList() uses the result as the key
// into the "languages" catalog, so a changed format would miss the translations.
QString LocaleTable::localeDisplayName(int locale) const {
    if (locale < 0 || locale >= static_cast<int>(entries_.size())) return QStringLiteral("<unknown>");
    const Entry& entry = entries_[locale];
    return entry.territory.isEmpty() ? entry.language : QStringLiteral("%1 (%2)").arg(entry.language, entry.territory);
}

const LocaleTable& localeTable() {
    static const LocaleTable table;
    return table;
}

// --- LocalizeManager ----------------------------------------------------------------------------------------

LocalizeManager::LocalizeManager(QString localeFolder) : localeFolder_(std::move(localeFolder)) {}

// The lookup holds the current catalog and is cleared even without an application. The translators
// are taken out while they still exist, since the application keeps only plain pointers to them.
LocalizeManager::~LocalizeManager() {
    setCatalogLookup({});
    if (!QCoreApplication::instance()) return;
    for (const auto& translator : {qtTranslator_.get(), qtTextTranslator_.get()})
        if (translator) QCoreApplication::removeTranslator(translator);
}

void LocalizeManager::buildLanguageList() {
    displayNames_.clear();
    codes_.clear();
    const std::filesystem::path folder = localeFolder_.toStdString();
    // The names are in the language of the environment, not in the one chosen in the editor.
    const MessageCatalog names = MessageCatalog::load(folder, kLanguagesDomain, environmentLanguage().toStdString());
    for (const std::string& code : catalogLanguages(folder, kDefaultDomain)) {
        const QString qcode = QString::fromStdString(code);
        const QString name = localeTable().localeDisplayName(localeTable().localeFromCode(qcode));
        const char* translatedName = names.text(name.toUtf8().constData());
        displayNames_ << (translatedName ? QString::fromUtf8(translatedName) : name);
        // Both lists grow together, so one index serves for a name and its code. A code of no
        // known locale stays in the list, under "<unknown>" or its translation.
        codes_ << qcode;
    }
}

void LocalizeManager::setLanguage(const QString& code) {
    currentLanguage_ = code;
    std::string problem;
    auto catalog = std::make_shared<const MessageCatalog>(
        MessageCatalog::load(localeFolder_.toStdString(), kDefaultDomain, code.toStdString(), &problem));
    if (!problem.empty())
        qWarning().noquote() << "The catalog of the language" << code
                             << "cannot be read; the texts stay in English:" << QString::fromStdString(problem);
    // Both functions share one catalog, which lives as long as either of them does.
    setCatalogLookup(
        {[catalog](const char* text) { return translated(catalog->text(text)); },
         [catalog](const char* singular, unsigned long long n) { return translated(catalog->plural(singular, n)); }});

    // Dates, numbers and the names of file types follow the language in force: the system's own conventions
    // when it speaks that language (its country's kept), else the language's.
    const QLocale system = QLocale::system();
    const QLocale chosen(code);
    // With a system in de_AT, "de" keeps the Austrian conventions, while "fr" gives plain French
    // ones.
    QLocale::setDefault(system.language() == chosen.language() ? system : chosen);

    // Without an application the editor's texts and the locale are set, but there is nothing to
    // install translators into.
    if (!QCoreApplication::instance()) return;
    // The old translator goes before the new one is tried, so a language without a Qt catalog does
    // not keep the former language's texts.
    if (qtTranslator_) QCoreApplication::removeTranslator(qtTranslator_.get());
    qtTranslator_.reset();
    auto qtTranslator = std::make_unique<QTranslator>();
    // load() shortens the name at "_" until a file fits: for "de_AT" it also tries "qtbase_de".
    if (qtTranslator->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qtTranslator.get());
        qtTranslator_ = std::move(qtTranslator);
    }
    if (qtTextTranslator_) QCoreApplication::removeTranslator(qtTextTranslator_.get());
    qtTextTranslator_ = std::make_unique<QtTextTranslator>(
        MessageCatalog::load(localeFolder_.toStdString(), kQtDomain, code.toStdString()));
    QCoreApplication::installTranslator(qtTextTranslator_.get());
}

// The first variable that is set and not empty decides, in the order in which the C library ranks
// them for messages. "C" and "POSIX" mean English and end the search.
QString environmentLanguage() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        QString name = QString::fromLocal8Bit(value);
        // "de_DE.UTF-8" and "de_DE@euro" both become "de_DE". A missing mark gives -1, for which
        // left() returns the whole name.
        name = name.left(name.indexOf(QLatin1Char('.'))).left(name.indexOf(QLatin1Char('@')));
        if (name == QLatin1String("C") || name == QLatin1String("POSIX") || name.isEmpty()) return QStringLiteral("en");
        return name;
    }
    return QStringLiteral("en");
}

void fillLanguageMenu(QMenu* menu, const LocalizeManager& manager, std::function<void(const QString& code)> choose) {
    menu->clear();
    // clear() removes the actions but not their groups, which would otherwise pile up with each
    // filling.
    qDeleteAll(menu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (qsizetype i = 0; i < manager.codes().size(); ++i) {
        const QString& code = manager.codes()[i];
        // The menu shows what follows the tab in its shortcut column, so codes and names stand in
        // two columns.
        QAction* item = menu->addAction(code.toUpper() + QLatin1Char('\t') + manager.displayNames().value(i));
        item->setCheckable(true);
        item->setChecked(code.compare(manager.currentLanguage(), Qt::CaseInsensitive) == 0);
        group->addAction(item);
        // The item carries its code itself, so a code of no known locale can be chosen too.
        QObject::connect(item, &QAction::triggered, menu, [code, choose, &manager] {
            // Compared when the item is chosen, not when the menu was filled, so picking the
            // language in force does nothing. The manager is held by reference and must outlive
            // these items; the code and the callback are copies.
            if (code.compare(manager.currentLanguage(), Qt::CaseInsensitive) != 0) choose(code);
        });
    }
}

}  // namespace zord
