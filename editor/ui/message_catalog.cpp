/*
 * Finds gettext catalogs on disk and answers lookups from one loaded catalog through
 * Boost.Locale's message facet. Loading builds a private locale for one language and keeps it
 * together with a pointer to its facet and the number of the domain. The lookups pass that number
 * back to the facet and differ in whether they add a context or a count. A catalog without that
 * state answers null to every lookup, so callers need no separate check for a failed load.
 */
#include "message_catalog.h"

#include <boost/locale/generator.hpp>
#include <boost/locale/message.hpp>

#include <algorithm>
#include <cctype>
#include <limits>
#include <locale>
#include <system_error>

namespace zord {

namespace fs = std::filesystem;

std::vector<std::string> catalogLanguages(const fs::path& base, std::string_view domain) {
    std::vector<std::string> codes;
    std::error_code error;
    fs::directory_iterator folder(base, error);
    if (error) return codes;
    const std::string catalogName = std::string(domain) + ".mo";
    for (; folder != fs::directory_iterator(); folder.increment(error)) {
        if (error) break;
        // A separate error code for the entry tests: an entry that cannot be examined counts as no
        // match and is skipped, while `error` stays reserved for the iteration itself.
        std::error_code ignored;
        if (!folder->is_directory(ignored)) continue;
        if (!fs::is_regular_file(folder->path() / "LC_MESSAGES" / catalogName, ignored)) continue;
        std::string code = folder->path().filename().string();
        std::transform(code.begin(), code.end(), code.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Lower-casing can make two names equal, such as "pt_BR" and "pt_br" on a file system that
        // tells case apart; only the first is kept.
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(std::move(code));
    }
    return codes;
}

struct MessageCatalog::Impl {
    // Keeps the facet that `messages` points to alive, so it has to live as long as that pointer
    // is used.
    std::locale locale;
    const boost::locale::message_format<char>* messages = nullptr;
    int domainId = 0;
};

MessageCatalog MessageCatalog::load(const fs::path& base, const std::string& domain, const std::string& code,
                                    std::string* problem) {
    if (problem) problem->clear();
    MessageCatalog catalog;
    if (code.empty()) return catalog;
    try {
        boost::locale::generator generator;
        // Only the messages are wanted: the name "<code>.UTF-8" then needs no locale of the system.
        generator.categories(boost::locale::message_facet | boost::locale::information_facet);
        generator.add_messages_path(base.string());
        generator.add_messages_domain(domain);
        auto impl = std::make_shared<Impl>();
        impl->locale = generator(code + ".UTF-8");
        if (!std::has_facet<boost::locale::message_format<char>>(impl->locale)) return catalog;
        impl->messages = &std::use_facet<boost::locale::message_format<char>>(impl->locale);
        impl->domainId = impl->messages->domain(domain);
        // Assigned last, so an exception at an earlier step leaves the catalog empty, never half
        // filled.
        catalog.impl_ = std::move(impl);
    } catch (const std::exception& error) {
        if (problem) *problem = error.what();
    }
    return catalog;
}

const char* MessageCatalog::text(const char* id) const {
    if (!impl_ || !id) return nullptr;
    return impl_->messages->get(impl_->domainId, nullptr, id);
}

const char* MessageCatalog::textIn(const char* context, const char* id) const {
    if (!impl_ || !id) return nullptr;
    return impl_->messages->get(impl_->domainId, context, id);
}

const char* MessageCatalog::plural(const char* singularId, unsigned long long n) const {
    if (!impl_ || !singularId) return nullptr;
    // The catalog's rule takes an int: a larger number keeps its last six digits above a million, which
    // keeps every remainder a plural rule looks at and keeps it apart from 0 and 1.
    constexpr unsigned long long kIntLimit = std::numeric_limits<int>::max();
    // For example 5000000001 becomes 1000000 + 1 = 1000001: it still ends in 01 but is not taken
    // for 1.
    const int count = n <= kIntLimit ? static_cast<int>(n) : static_cast<int>(1000000 + n % 1000000);
    return impl_->messages->get(impl_->domainId, nullptr, singularId, count);
}

}  // namespace zord
