// The one translation function of the editor: every user-visible text goes through tx(), which looks it
// up in the "default" catalog and gives the English text as written when no catalog is loaded.
#pragma once

#include <QString>

#include <functional>
#include <string>

namespace zord {

QString tx(const char* text);

// The catalog lookup behind tx(): given the English text, the translated text, or an empty string when
// the catalog has none. The localization layer installs it; without one tx() returns the English text.
using CatalogLookup = std::function<std::string(const char* text)>;
void setCatalogLookup(CatalogLookup lookup);

}  // namespace zord
