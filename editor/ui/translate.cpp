/*
 * Looks texts up through one installed pair of functions and falls back to the English text when a
 * function is unset or returns an empty string.
 */
#include "translate.h"

#include <utility>

namespace zord {
namespace {

CatalogLookup& catalogLookup() {
    static CatalogLookup lookup;
    return lookup;
}

}  // namespace

QString tx(const char* text) {
    if (const auto& lookup = catalogLookup().text) {
        const std::string translated = lookup(text);
        if (!translated.empty()) return QString::fromStdString(translated);
    }
    return QString::fromUtf8(text);
}

QString txn(const char* singular, const char* plural, unsigned long long n) {
    if (const auto& lookup = catalogLookup().plural) {
        const std::string translated = lookup(singular, n);
        if (!translated.empty()) return QString::fromStdString(translated);
    }
    return QString::fromUtf8(n == 1 ? singular : plural);
}

// Replaces both functions at once; a default-constructed lookup brings English back. Texts already
// fetched stay as they are.
void setCatalogLookup(CatalogLookup lookup) {
    catalogLookup() = std::move(lookup);
}

}  // namespace zord
