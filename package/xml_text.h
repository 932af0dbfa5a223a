// The XML text layer shared by the info block, the configuration store and the password database.
//
// Written form: the declaration (<?xml version="1.0" encoding="iso-8859-1"?> for the info block, the UTF-8
// one for the settings files), then one element per line, each nesting level indented by two more spaces,
// every line ending in CR LF. An element holding a value is one line (start tag, escaped value, end tag); an
// element with neither value nor children is an empty-element tag. Bytes are taken as they are: the text
// layer never converts characters.
//
// Element names may begin with a digit, a hyphen or a dot (the configuration file has "7Zp"). The parser
// underneath does not accept such names, so the loader marks them with a leading kNameMark byte before
// parsing and the writer drops the mark again; inside a loaded document, look elements up through
// internalName().
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qx::xml {

inline constexpr char kNameMark = '\xFF';
inline constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>";
// The declaration of files whose text is UTF-8 (the settings files), so that any XML reader sees the
// characters they hold.
inline constexpr std::string_view kUtf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Escapes a value for element text or attribute values: & < > " ' as entity references, and CR and the
// other control characters XML would otherwise lose or refuse as character references.
std::string escape(std::string_view text);

// The name under which an element of the given (written) name lives in a loaded document.
std::string internalName(std::string_view name);
// The written name of an element of a loaded document.
std::string writtenName(const char* internal);

// Why a text could not be loaded (an error value: the window layer words it).
struct LoadError {
    enum class Kind {
        Syntax,             // the XML parser refused the text; parserDetail holds its own description
        NoDocumentElement,  // the text holds no element at all
        NestedTooDeeply,    // elements nested more than 200 deep
    };
    Kind kind = Kind::Syntax;
    std::string parserDetail;   // the parser's description (Syntax only), as the parser library gives it
    std::ptrdiff_t offset = 0;  // where the parser stopped (Syntax only)
};

// Parses the bytes into the document (replacing its content). Returns why it failed, with the document left
// empty.
std::optional<LoadError> load(pugi::xml_document& document, std::string_view bytes);

// The document in its written form, after the given declaration.
std::string write(const pugi::xml_document& document, std::string_view declaration = kDeclaration);

// The value of an element: all its text and CDATA children joined, in order.
std::string elementText(pugi::xml_node element);
// Replaces the value of an element (its text children; child elements stay).
void setElementText(pugi::xml_node element, std::string_view text);

}  // namespace qx::xml
