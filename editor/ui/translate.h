// The one translation function of the editor: every user-visible text goes through tx(), which looks it
// up in the "default" catalog and gives the English text as written when no catalog is loaded. A text that
// shows a number goes through txn(), which picks the catalog's plural form for that number.
#pragma once

#include "translatable.h"

#include <QString>

#include <functional>
#include <string>

namespace zord {

QString tx(const char* text);
// The form of a text for the number n: English uses `singular` for 1 and `plural` otherwise; a catalog has
// as many forms as its language needs. The number is not put into the text (the caller does, with arg()).
QString txn(const char* singular, const char* plural, unsigned long long n);

// The catalog lookup behind tx() and txn(): given the English text (and, for txn(), the number), the
// translated text, or an empty string when the catalog has none. The localization layer installs it;
// without one tx() returns the English text.
struct CatalogLookup {
    std::function<std::string(const char* text)> text;
    std::function<std::string(const char* singular, unsigned long long n)> plural;
};
void setCatalogLookup(CatalogLookup lookup);

}  // namespace zord
