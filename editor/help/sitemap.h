// The sitemap format of a help file's contents (.hhc) and index (.hhk): nested <UL> lists whose <LI> items
// carry an <OBJECT type="text/sitemap"> with the parameters "Name" and "Local".
#pragma once

#include "help_file.h"

#include <string_view>
#include <vector>

namespace zord {

// Reads a sitemap leniently: tags and parameter names without regard to case, unknown tags skipped, entities
// in values decoded, a list left open at the end closed. Topics are normalized (normalizeTopic).
std::vector<HelpItem> parseSitemap(std::string_view html);

// The text of an HTML page without its tags, scripts and styles, with entities decoded and every run of white
// space one blank.
std::string htmlText(std::string_view html);
// The content of the page's <title>, or empty.
std::string htmlTitle(std::string_view html);

// Lower-cases UTF-8 text for comparisons: ASCII, Latin-1 letters and Cyrillic.
std::string foldCase(std::string_view text);

}  // namespace zord
