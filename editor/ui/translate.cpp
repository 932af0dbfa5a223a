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
    if (const auto& lookup = catalogLookup()) {
        const std::string translated = lookup(text);
        if (!translated.empty()) return QString::fromStdString(translated);
    }
    return QString::fromUtf8(text);
}

void setCatalogLookup(CatalogLookup lookup) {
    catalogLookup() = std::move(lookup);
}

}  // namespace zord
