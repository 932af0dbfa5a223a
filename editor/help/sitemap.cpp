/*
 * Reads the loose HTML of help files without building a document tree. forEachTag() cuts the
 * markup into tags, each with the text before it, and parseSitemap(), htmlText() and htmlTitle()
 * each pass it a callback that keeps its own small state between calls. Attribute values and page
 * text go through decodeEntities(), which turns entities into UTF-8. foldCase() stands apart from
 * the markup: it decodes, folds and encodes one character at a time. Broken input is not reported
 * anywhere; the scan carries on with what it can read.
 */
#include "sitemap.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace zord {
namespace {

// Changes A to Z only, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// unaltered.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

// Picks one to four bytes by the size of c: 0xE9 takes two, 0xC0 | 3 = 0xC3 and 0x80 | 0x29 =
// 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 character at pos and advances pos; a broken sequence gives the byte itself.
char32_t nextCodePoint(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    // The leading bits give the length: 110 is two bytes, 1110 three, 11110 four. A stray
    // continuation byte gives 0 and is handled as broken, like a sequence cut off by the end of
    // the text.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length <= 1 || pos + static_cast<std::size_t>(length) > text.size()) {
        ++pos;
        return lead;
    }
    // The mask keeps the payload bits of the lead byte. For D0 96 the length is 2, so 0xD0 & 0x1F
    // = 0x10, and adding the six bits of 0x96 gives 0x416.
    char32_t c = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((byte(pos + static_cast<std::size_t>(i)) & 0xC0) != 0x80) {
            // Moves on by one byte only, so that a good character right after the broken one is
            // still found.
            ++pos;
            return lead;
        }
        c = (c << 6) | (byte(pos + static_cast<std::size_t>(i)) & 0x3F);
    }
    pos += static_cast<std::size_t>(length);
    return c;
}

// Maps one character to one character by fixed distances. 0xD7 is the multiplication sign in the
// middle of the Latin-1 capitals and has no lower case. The Cyrillic letters from 0x400 to 0x40F
// have their small forms 0x50 further on, so 0x401 becomes 0x451. Anything else stays as it is.
char32_t foldCodePoint(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

// Goes over the text once and never looks at its own output again, so "&amp;lt;" becomes "&lt;"
// and not "<".
std::string decodeEntities(std::string_view text) {
    static const std::pair<std::string_view, char32_t> named[] = {
        {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
        {"nbsp", 0xA0},    {"middot", 0xB7},  {"copy", 0xA9},    {"laquo", 0xAB},   {"raquo", 0xBB},
        {"ndash", 0x2013}, {"mdash", 0x2014}, {"bdquo", 0x201E}, {"ldquo", 0x201C}, {"rdquo", 0x201D}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t end = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
        // A '&' without a ';' at most 10 characters further on is plain text.
        if (end == std::string_view::npos || end - i > 10) {
            out += text[i];
            continue;
        }
        const std::string_view name = text.substr(i + 1, end - i - 1);
        char32_t c = 0;
        // Numeric form: "&#x2014;" gives the digits "2014" read in base 16, "&#8212;" the same
        // character in base 10.
        if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits(name.substr(hex ? 2 : 1));
            c = static_cast<char32_t>(std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10));
        } else {
            for (const auto& [entity, value] : named)
                if (entity == name) c = value;
        }
        // An unknown name or a number without digits: the '&' is kept, and the characters after it
        // follow as ordinary text.
        if (c == 0) {
            out += text[i];
            continue;
        }
        appendUtf8(out, c);
        i = end;
    }
    return out;
}

// One tag of the markup: its lower-case name ("ul", "/ul", "param") and its raw attribute text.
struct Tag {
    // Empty when there is only text to report, before a comment or at the end of the document.
    std::string name;
    // Points into the scanned document, so it is valid only as long as that text is.
    std::string_view attributes;
};

// The value of an attribute in a tag's attribute text, quoted or not; empty when missing.
std::string attribute(std::string_view attributes, std::string_view wanted) {
    // The wanted name must be given in lower case, because the names found are lowered before
    // comparing. The first attribute with that name wins.
    std::size_t i = 0;
    while (i < attributes.size()) {
        while (i < attributes.size() && (attributes[i] == ' ' || attributes[i] == '\t' || attributes[i] == '\n' ||
                                         attributes[i] == '\r' || attributes[i] == '/'))
            ++i;
        const std::size_t nameStart = i;
        while (i < attributes.size() && attributes[i] != '=' && attributes[i] != ' ' && attributes[i] != '>') ++i;
        const std::string name = lowerAscii(attributes.substr(nameStart, i - nameStart));
        if (i >= attributes.size() || attributes[i] != '=') {
            // An attribute without a value is passed over. If not even one character was taken as
            // a name, this step moves on; otherwise the loop would stay in place for good.
            if (i == nameStart) ++i;
            continue;
        }
        ++i;
        std::string_view value;
        if (i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'')) {
            const char quote = attributes[i++];
            const std::size_t end = attributes.find(quote, i);
            // A quote that is never closed takes the rest of the attribute text as the value.
            value = attributes.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
            i = end == std::string_view::npos ? attributes.size() : end + 1;
        } else {
            const std::size_t start = i;
            while (i < attributes.size() && attributes[i] != ' ' && attributes[i] != '>') ++i;
            value = attributes.substr(start, i - start);
        }
        if (name == wanted) return decodeEntities(value);
    }
    return {};
}

// Walks the tags of a document; the callback gets each tag and the text before it.
template <typename OnTag>
void forEachTag(std::string_view html, OnTag onTag) {
    std::size_t pos = 0;
    while (pos < html.size()) {
        const std::size_t open = html.find('<', pos);
        const std::string_view text = html.substr(pos, open == std::string_view::npos ? open : open - pos);
        if (open == std::string_view::npos) {
            onTag(Tag{}, text);
            return;
        }
        // A comment is reported as text without a tag, so the text before it is not lost. One that
        // is never closed swallows the rest of the document.
        if (html.compare(open, 4, "<!--") == 0) {
            const std::size_t end = html.find("-->", open + 4);
            onTag(Tag{}, text);
            pos = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        const std::size_t close = html.find('>', open);
        // A tag without '>' runs to the end of the document, and the loop stops after it.
        const std::size_t end = close == std::string_view::npos ? html.size() : close;
        std::size_t nameEnd = open + 1;
        while (nameEnd < end && html[nameEnd] != ' ' && html[nameEnd] != '\t' && html[nameEnd] != '\n' &&
               html[nameEnd] != '\r')
            ++nameEnd;
        Tag tag{lowerAscii(html.substr(open + 1, nameEnd - open - 1)), html.substr(nameEnd, end - nameEnd)};
        // Makes "<br/>" the same tag as "<br>".
        if (!tag.name.empty() && tag.name.back() == '/') tag.name.pop_back();
        onTag(tag, text);
        pos = end + 1;
    }
}

}  // namespace

// Bytes that are not valid UTF-8 are taken as code points of their own value and written as two
// bytes, so the result can be longer than the input.
std::string foldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) appendUtf8(out, foldCodePoint(nextCodePoint(text, pos)));
    return out;
}

std::vector<HelpItem> parseSitemap(std::string_view html) {
    std::vector<HelpItem> root;
    // The stack of open lists, the innermost last. The pointers stay valid because entries are
    // added to the innermost list alone, so the vectors holding its parents do not grow meanwhile.
    std::vector<std::vector<HelpItem>*> levels{&root};
    std::optional<HelpItem> item;
    forEachTag(html, [&](const Tag& tag, std::string_view) {
        if (tag.name == "ul") {
            std::vector<HelpItem>& current = *levels.back();
            // A list belongs to the entry before it. The outermost list has none, so it pushes the
            // root again and gives its "</ul>" something to pop. For A, a nested list with B, then
            // C, the result is A with the child B, followed by C.
            levels.push_back(current.empty() ? &current : &current.back().children);
        } else if (tag.name == "/ul") {
            // The root stays on the stack even with too many "</ul>", so levels.back() is always
            // there.
            if (levels.size() > 1) levels.pop_back();
        } else if (tag.name == "object") {
            // Parameters count only once a sitemap object has begun; those of other objects before
            // it are ignored.
            if (lowerAscii(attribute(tag.attributes, "type")) == "text/sitemap") item.emplace();
        } else if (tag.name == "param" && item) {
            const std::string name = lowerAscii(attribute(tag.attributes, "name"));
            const std::string value = attribute(tag.attributes, "value");
            // The first name and the first topic are kept when an object repeats the parameter.
            if (name == "name" && item->name.empty()) item->name = value;
            if (name == "local" && item->topic.empty()) item->topic = normalizeTopic(value);
        } else if (tag.name == "/object" && item) {
            // The entry joins its list only at "</object>", and one without a name is dropped.
            if (!item->name.empty()) levels.back()->push_back(std::move(*item));
            item.reset();
        }
    });
    return root;
}

std::string htmlText(std::string_view html) {
    std::string raw;
    bool skipping = false;
    forEachTag(html, [&](const Tag& tag, std::string_view text) {
        if (!skipping) {
            raw += text;
            // Keeps words on both sides of a tag apart: "one<br>two" becomes "one two". The text
            // comes before its tag, so it is added or dropped before the tag changes skipping.
            raw += ' ';
        }
        if (tag.name == "script" || tag.name == "style") skipping = true;
        if (tag.name == "/script" || tag.name == "/style") skipping = false;
    });
    // Decoded only after the tags are gone, or "&lt;b&gt;" in the text would be taken for a tag.
    const std::string decoded = decodeEntities(raw);
    std::string out;
    for (const char c : decoded) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        // Drops blanks at the start and after another blank; one may be left at the end, which the
        // loop below removes.
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string htmlTitle(std::string_view html) {
    std::string title;
    bool inTitle = false;
    bool done = false;
    forEachTag(html, [&](const Tag& tag, std::string_view text) {
        // Only the first title counts; the walk itself cannot stop early, so later tags are
        // ignored here.
        if (done) return;
        if (inTitle) title += text;
        if (tag.name == "title") inTitle = true;
        if (tag.name == "/title" && inTitle) done = true;
    });
    // Decodes the entities and tidies the white space of the collected title.
    return htmlText(title);
}

}  // namespace zord
