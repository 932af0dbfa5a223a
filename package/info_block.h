// The info block: the small XML record every package carries, encoded, in its ZIP archive comment. It names
// the editor installation that created the package, gives the package its own identity (the key of the
// password database) and holds the descriptive fields of the properties dialog.
//
// field values are UTF-8 at this interface and Windows-1252 bytes inside the block (see codepage.h): a
// character Windows-1252 cannot hold is stored as '?'.
#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace qx {

// field indexes of the block, in document order.
enum InfoField : int {
    kFieldZord = 0,
    kFieldZordVersion = 1,
    kFieldZordId = 2,
    kFieldId = 3,
    kFieldAuthor = 4,
    kFieldCopyrights = 5,
    kFieldProject = 6,
    kFieldPackage = 7,
    kFieldVersion = 8,
    kFieldDate = 9,
    kFieldDescription = 10,
    kFieldComments = 11,
};
inline constexpr int kInfoFieldCount = 12;

inline constexpr std::string_view kInfoBlockMark = "QXBL9712";
inline constexpr const char* kInfoRootName = "QXINFO";
extern const char* const kInfoFieldNames[kInfoFieldCount];

// The notice of the editor's authorship that follows the mark text in the ZORD field.
inline constexpr const char* kInfoNoticeText = "(c) Varnok, zord/qxpack package editor";

class InfoBlock {
public:
    // creatorId: the installation's GUID text; editorVersion: "major.minor" of the editor ("0.0" when
    // unknown); notice: the authorship notice.
    InfoBlock(std::string creatorId, std::string editorVersion, std::string notice = kInfoNoticeText);

    // The document becomes the filled template; valid() becomes true.
    void loadTemplate();
    // The value of a field; empty for a missing element or an index outside 0..11.
    std::string field(int index) const;
    // Sets a field; a missing element is appended at the end of the root; an index outside 0..11 does nothing.
    void setField(int index, std::string_view value);
    // The encoded form of the document: the mark followed by the packed, scrambled text.
    std::string toComment() const;
    // Loads a comment; valid() tells whether it held a well-formed block. Without the mark the document is
    // left as it was; a damaged block leaves it empty.
    void fromComment(std::string_view comment);
    // loadTemplate, then a newly generated Id.
    void recreate();

    bool valid() const { return valid_; }
    const std::string& creatorId() const { return creatorId_; }
    const std::string& editorVersion() const { return editorVersion_; }
    const std::string& notice() const { return notice_; }

    // The document in its written form (the text the comment encodes).
    std::string documentText() const;

private:
    pugi::xml_document document_;
    bool valid_ = false;
    std::string creatorId_;
    std::string editorVersion_;
    std::string notice_;
};

// A new GUID text: 32 upper-case hexadecimal digits in groups of 8-4-4-4-12, hyphens, braces (random,
// version 4).
std::string newGuidText();
// True for text of exactly that form.
bool isGuidText(std::string_view text);

}  // namespace qx
