/*
 * Turns bytes into a pugixml tree and a tree back into bytes, around a parser that refuses some
 * element names. Loading puts a mark byte before such names, parses, and then refuses trees that
 * are empty or too deep. Writing walks the elements recursively, drops the mark and escapes the
 * values. Code that looks up or adds elements between the two has to use the marked form of a
 * name, or the two sides no longer agree.
 */
#include "xml_text.h"

#include <cstdio>

namespace qx::xml {
namespace {

// Names the parser refuses as they are, and names that already begin with the mark byte (so that dropping
// one mark on writing always gives the name back).
bool needsMark(char first) {
    return (first >= '0' && first <= '9') || first == '-' || first == '.' || first == kNameMark;
}

// Inserts the name mark before every element name (in start and end tags) that begins with a character the
// parser refuses as a first name character. Comments, CDATA sections, processing instructions and
// declarations are copied unchanged.
std::string markNames(std::string_view in) {
    // Each round copies the text before the next '<' and then the construct that starts there. The
    // start tag of 7Zp gets the mark between '<' and '7', its end tag between '/' and '7'.
    std::string out;
    out.reserve(in.size() + 16);
    std::size_t pos = 0;
    const auto copyThrough = [&](std::string_view terminator) {
        const std::size_t end = in.find(terminator, pos);
        // An unterminated construct is copied to the end of the input and left for the parser to
        // judge.
        const std::size_t stop = end == std::string_view::npos ? in.size() : end + terminator.size();
        out.append(in.substr(pos, stop - pos));
        pos = stop;
    };
    while (pos < in.size()) {
        const std::size_t lt = in.find('<', pos);
        if (lt == std::string_view::npos) {
            out.append(in.substr(pos));
            break;
        }
        out.append(in.substr(pos, lt - pos));
        pos = lt;
        const std::string_view rest = in.substr(pos);
        // The order of the tests matters: comments and CDATA sections also begin with "<!", and
        // testing that first would end them at the first '>' inside.
        if (rest.starts_with("<!--")) {
            copyThrough("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            copyThrough("]]>");
        } else if (rest.starts_with("<?")) {
            copyThrough("?>");
        } else if (rest.starts_with("<!")) {
            copyThrough(">");
        } else {
            const std::size_t nameAt = rest.size() > 1 && rest[1] == '/' ? 2 : 1;
            out.append(rest.substr(0, nameAt));
            pos += nameAt;
            // A '<' or "</" that ends the input leaves no name to look at, hence the bounds check
            // before in[pos].
            if (pos < in.size() && needsMark(in[pos])) out.push_back(kNameMark);
        }
    }
    return out;
}

// Documents nested deeper than this are refused: none of ours comes near it, and the writer recurses.
constexpr int kMaxDepth = 200;

struct DepthCheck : pugi::xml_tree_walker {
    bool tooDeep = false;
    bool for_each(pugi::xml_node&) override {
        // Top-level nodes have depth 0, so depths 0 to 199 pass and the first node at 200 ends the
        // walk. Text nodes count as well as elements.
        if (depth() < kMaxDepth) return true;
        tooDeep = true;
        return false;
    }
};

// Element text. A value of white space alone would be dropped by the parser as layout, so its characters
// are written as character references.
std::string escapeValue(std::string_view text) {
    // One character other than white space is enough for the plain escape. A tab and a space alone
    // become "&#9;&#32;".
    if (text.empty() || text.find_first_not_of(" \t\n\r") != std::string_view::npos) return escape(text);
    std::string out;
    for (char c : text) out += "&#" + std::to_string(static_cast<int>(c)) + ";";
    return out;
}

bool hasChildElements(pugi::xml_node node) {
    for (auto child : node.children()) {
        if (child.type() == pugi::node_element) return true;
    }
    return false;
}

void writeStartTag(std::string& out, pugi::xml_node node, bool empty) {
    out += '<';
    out += writtenName(node.name());
    // Attribute names go out as they are; the mark belongs to element names.
    for (auto attribute : node.attributes()) {
        out += ' ';
        out += attribute.name();
        out += "=\"";
        out += escape(attribute.value());
        out += '"';
    }
    out += empty ? "/>" : ">";
}

void writeEndTag(std::string& out, pugi::xml_node node) {
    out += "</";
    out += writtenName(node.name());
    out += '>';
}

// Everything on one line, text and elements in their order (used for elements mixing value and children).
void writeCompact(std::string& out, pugi::xml_node node) {
    const bool empty = !node.first_child();
    writeStartTag(out, node, empty);
    if (empty) return;
    for (auto child : node.children()) {
        if (child.type() == pugi::node_element) {
            writeCompact(out, child);
        } else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            // Each piece is escaped alone, so white space standing between two child elements
            // becomes references and survives the next load.
            out += escapeValue(child.value());
        }
    }
    writeEndTag(out, node);
}

// Line breaks and indentation go inside an element just when it has no text of its own: there the
// parser drops them on loading, while next to a value they would become part of it.
void writeElement(std::string& out, pugi::xml_node node, int depth) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    const std::string text = elementText(node);
    out += indent;
    if (!hasChildElements(node)) {
        writeStartTag(out, node, text.empty());
        if (!text.empty()) {
            out += escapeValue(text);
            writeEndTag(out, node);
        }
    } else if (!text.empty()) {
        writeCompact(out, node);
    } else {
        writeStartTag(out, node, false);
        out += "\r\n";
        for (auto child : node.children()) {
            if (child.type() == pugi::node_element) writeElement(out, child, depth + 1);
        }
        out += indent;
        writeEndTag(out, node);
    }
    out += "\r\n";
}

}  // namespace

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                // The cast keeps bytes from 0x80 up, negative where char is signed, out of this
                // branch. The longest reference, "&#31;", takes six bytes with its terminator, so
                // eight are enough.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
                    char reference[8];
                    std::snprintf(reference, sizeof reference, "&#%d;",
                                  static_cast<int>(static_cast<unsigned char>(c)));
                    out += reference;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

// Applies the same test as the loader, so a lookup of "7Zp" finds the marked element, while "Path"
// comes back unchanged.
std::string internalName(std::string_view name) {
    std::string out;
    if (!name.empty() && needsMark(name.front())) out.push_back(kNameMark);
    out.append(name);
    return out;
}

std::string writtenName(const char* internal) {
    return internal[0] == kNameMark ? std::string(internal + 1) : std::string(internal);
}

std::optional<LoadError> load(pugi::xml_document& document, std::string_view bytes) {
    const std::string marked = markNames(bytes);
    // Naming the encoding keeps the parser from following the declaration: read as iso-8859-1, the
    // mark byte would become two bytes and no longer be recognized. load_buffer copies the text,
    // so the marked string may go away afterwards.
    const pugi::xml_parse_result result =
        document.load_buffer(marked.data(), marked.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result && result.status != pugi::status_no_document_element) {
        // A failed parse can leave the nodes read so far in the document.
        document.reset();
        return LoadError{LoadError::Kind::Syntax, result.description(), result.offset};
    }
    if (!result || !document.document_element()) {
        document.reset();
        return LoadError{LoadError::Kind::NoDocumentElement, {}, 0};
    }
    DepthCheck check;
    document.traverse(check);
    if (check.tooDeep) {
        document.reset();
        return LoadError{LoadError::Kind::NestedTooDeeply, {}, 0};
    }
    return std::nullopt;
}

std::string write(const pugi::xml_document& document, std::string_view declaration) {
    std::string out(declaration);
    out += "\r\n";
    for (auto child : document.children()) {
        // A comment or processing instruction at the top level is left out, and a document without
        // elements gives the declaration line alone.
        if (child.type() == pugi::node_element) writeElement(out, child, 0);
    }
    return out;
}

std::string elementText(pugi::xml_node element) {
    std::string text;
    for (auto child : element.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    }
    return text;
}

void setElementText(pugi::xml_node element, std::string_view text) {
    for (auto child = element.first_child(); child;) {
        // The sibling is fetched first because remove_child destroys the node.
        auto next = child.next_sibling();
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) element.remove_child(child);
        child = next;
    }
    // The new text goes before the child elements, wherever the old pieces stood. The std::string
    // supplies the terminating zero a string_view need not have.
    if (!text.empty()) element.prepend_child(pugi::node_pcdata).set_value(std::string(text).c_str());
}

}  // namespace qx::xml
