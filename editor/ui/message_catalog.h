// GNU gettext message catalogs in their folder layout: <base>/<code>/LC_MESSAGES/<domain>.mo, read with
// Boost.Locale. Without Qt.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zord {

// The language codes that have a catalog of the domain: every folder below `base` whose "LC_MESSAGES" holds
// "<domain>.mo", its name in lower case, in the order the file system lists them, each once. A missing or
// unreadable base folder gives none.
std::vector<std::string> catalogLanguages(const std::filesystem::path& base, std::string_view domain);

// One domain's catalog for one language. For a combined code ("pt_BR") the bare language's catalog serves
// when the combined one is missing, as gettext does. A catalog that was not loaded translates nothing.
class MessageCatalog {
public:
    MessageCatalog() = default;

    // Loads the catalog; a missing one gives an empty catalog, an unreadable one too, with the reason in
    // `problem` (left empty when the catalog was simply not there).
    static MessageCatalog load(const std::filesystem::path& base, const std::string& domain, const std::string& code,
                               std::string* problem = nullptr);

    // The translation of a text, or null when the catalog has none.
    const char* text(const char* id) const;
    // The translation of a text in a context (the catalog's msgctxt), or null when the catalog has none.
    const char* textIn(const char* context, const char* id) const;
    // The translation of a text with a plural form, in the form the catalog's rule picks for n, or null.
    const char* plural(const char* singularId, unsigned long long n) const;

private:
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};

}  // namespace zord
