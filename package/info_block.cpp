/*
 * Holds the info record as an XML tree and converts it to an archive comment and back. setField()
 * converts UTF-8 to the code page and field() converts it back, so the tree holds code-page bytes.
 * toComment() writes the tree, encodes the text and puts the mark in front; fromComment() undoes
 * those steps in reverse and sets valid_ only after its last check.
 */
#include "info_block.h"

#include "codepage.h"
#include "info_codec.h"
#include "xml_text.h"

#include <cstdio>
#include <random>

namespace qx {

// Indexed by InfoField, so the order here and there must agree.
const char* const kInfoFieldNames[kInfoFieldCount] = {"ZORD",    "ZORDVersion", "ZORDId",      "Id",
                                                      "Author",  "Copyrights",  "Project",     "Package",
                                                      "Version", "Date",        "Description", "Comments"};

InfoBlock::InfoBlock(std::string creatorId, std::string editorVersion, std::string notice)
    : creatorId_(std::move(creatorId)), editorVersion_(std::move(editorVersion)), notice_(std::move(notice)) {
    // Comes before loadTemplate(), which copies the version into the document.
    if (editorVersion_.empty()) editorVersion_ = "0.0";
    loadTemplate();
}

void InfoBlock::loadTemplate() {
    document_.reset();
    auto root = document_.append_child(kInfoRootName);
    // Created up front to fix the document order; setField() would append a missing element last.
    for (const char* name : kInfoFieldNames) root.append_child(name);
    valid_ = true;
    setField(kFieldZord, "Custom resource file. Created by ZORD tool, " + notice_);
    setField(kFieldZordVersion, editorVersion_);
    setField(kFieldZordId, creatorId_);
}

std::string InfoBlock::field(int index) const {
    if (index < 0 || index >= kInfoFieldCount) return {};
    const auto element = document_.document_element().child(kInfoFieldNames[index]);
    if (!element) return {};
    return fromCodePage(xml::elementText(element));
}

void InfoBlock::setField(int index, std::string_view value) {
    if (index < 0 || index >= kInfoFieldCount) return;
    auto root = document_.document_element();
    // A load that failed can leave the document without a root.
    if (!root) root = document_.append_child(kInfoRootName);
    auto element = root.child(kInfoFieldNames[index]);
    if (!element) element = root.append_child(kInfoFieldNames[index]);
    xml::setElementText(element, toCodePage(value));
}

std::string InfoBlock::documentText() const {
    return xml::write(document_);
}

std::string InfoBlock::toComment() const {
    return std::string(kInfoBlockMark) + encodeInfoText(documentText());
}

void InfoBlock::fromComment(std::string_view comment) {
    // Cleared first, so that each early return below leaves the block invalid.
    valid_ = false;
    if (!comment.starts_with(kInfoBlockMark)) return;
    const std::string text = decodeInfoText(comment.substr(kInfoBlockMark.size()));
    // A true result means failure here.
    if (xml::load(document_, text)) return;
    const auto root = document_.document_element();
    if (std::string_view(root.name()) != kInfoRootName) return;
    // Text alone under the root is not enough: at least one child element is required.
    if (!root.find_child([](pugi::xml_node node) { return node.type() == pugi::node_element; })) return;
    valid_ = true;
}

void InfoBlock::recreate() {
    loadTemplate();
    // Must follow loadTemplate(), whose reset would discard the new Id.
    setField(kFieldId, newGuidText());
}

std::string newGuidText() {
    std::random_device device;
    unsigned char bytes[16];
    for (int i = 0; i < 16; i += 4) {
        const unsigned value = device();
        // Lowest byte first: 0x04030201 gives 01 02 03 04.
        for (int j = 0; j < 4; ++j) bytes[i + j] = static_cast<unsigned char>(value >> (8 * j));
    }
    // Only the high four bits are replaced: 0xA7 becomes 0x47.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    // 38 characters and the terminating zero.
    char text[39];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

bool isGuidText(std::string_view text) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    for (std::size_t i = 1; i < 37; ++i) {
        const char c = text[i];
        // The hyphens end groups of 8, 4, 4 and 4 digits, with the brace at index 0.
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

}  // namespace qx
