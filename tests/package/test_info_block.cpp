/*
 * Tests the info block from its packed bits up to its fields. Field values go into an XML
 * document, whose text is scrambled, packed into six-bit characters and put behind a mark to form
 * a package comment; reading takes the same path backwards and ends in valid(). The codec, block,
 * code-page and XML layers are tested separately, and the block tests also run the whole path on
 * damaged input. In the XML layer, load returns an error value, so a false result means success.
 */
#include "package/codepage.h"
#include "package/info_block.h"
#include "package/info_codec.h"
#include "package/scramble.h"
#include "package/xml_text.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

const std::string kCreator = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";

// Builds a comment around arbitrary text, so that the tests can give fromComment documents that
// InfoBlock itself would not write.
std::string packedComment(std::string_view documentText) {
    return std::string(qx::kInfoBlockMark) + qx::encodeInfoText(documentText);
}

TEST(InfoCodec, PackingSizesFollowSixBitGroups) {
    const struct {
        std::size_t bytes;
        // The count is the number of bits divided by six, rounded up: 4 bytes are 32 bits, which
        // need 6 characters, the last one partly filled.
        std::size_t chars;
    } cases[] = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 6}, {5, 7}, {6, 8}, {100, 134}};
    for (const auto& c : cases) {
        const std::string packed = qx::packText(std::string(c.bytes, '\xA5'));
        EXPECT_EQ(packed.size(), c.chars) << c.bytes << " bytes";
        EXPECT_EQ(packed.find_first_not_of(qx::kPackingAlphabet), std::string::npos);
    }
}

TEST(InfoCodec, PacksBitsMostSignificantFirst) {
    // 0xFF 0x00 = 11111111 00000000 -> 111111 110000 0000(00): indexes 63, 48, 0.
    const std::string expected{qx::kPackingAlphabet[63], qx::kPackingAlphabet[48], qx::kPackingAlphabet[0]};
    EXPECT_EQ(qx::packText(std::string("\xFF\x00", 2)), expected);
}

TEST(InfoCodec, EveryByteValueRoundTripsAtEveryLength) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    for (std::size_t length : {1u, 2u, 3u, 4u, 255u, 256u}) {
        // Takes the tail of the table, so length 1 tests 0xFF and length 2 tests 0xFE 0xFF. The
        // lengths leave remainders of 0, 1 and 2 after division by three, which covers each way a
        // last group can be filled.
        const std::string bytes = all.substr(all.size() - length);
        EXPECT_EQ(qx::unpackText(qx::packText(bytes)), bytes) << length;
        EXPECT_EQ(qx::decodeInfoText(qx::encodeInfoText(bytes)), bytes) << length;
    }
}

TEST(InfoCodec, EncodingScramblesBeforePacking) {
    EXPECT_EQ(qx::encodeInfoText("secret"), qx::packText(qx::scramble("secret")));
    EXPECT_NE(qx::encodeInfoText("secret"), qx::packText("secret"));
}

TEST(InfoCodec, ForeignCharacterEndsUnpacking) {
    const std::string packed = qx::encodeInfoText("password");
    // The last suffix shows that unpacking stops for good at the foreign character: the letters
    // after it are not picked up again.
    for (const std::string suffix : {" ", " trailing", "\r\n", "=", "*AAAA"}) {
        EXPECT_EQ(qx::decodeInfoText(packed + suffix), "password") << suffix;
    }
    // The two characters before the blank give 12 zero bits: one whole byte, and four bits left
    // over that are dropped. Skipping the blank instead would give three bytes.
    EXPECT_EQ(qx::unpackText("AA AA"), std::string(1, '\0'));
    EXPECT_EQ(qx::unpackText(""), "");
}

TEST(InfoBlock, TemplateHoldsTheInstallationFieldsAndEmptyRest) {
    qx::InfoBlock block(kCreator, "1.3", "notice");
    EXPECT_TRUE(block.valid());
    EXPECT_EQ(block.field(qx::kFieldZord), "Custom resource file. Created by ZORD tool, notice");
    EXPECT_EQ(block.field(qx::kFieldZordVersion), "1.3");
    EXPECT_EQ(block.field(qx::kFieldZordId), kCreator);
    for (int i = qx::kFieldId; i < qx::kInfoFieldCount; ++i) EXPECT_EQ(block.field(i), "") << i;
    // The twelve fields have indexes 0 to 11. An index outside that range reads as empty text and
    // does not fail.
    EXPECT_EQ(block.field(12), "");
    EXPECT_EQ(block.field(-1), "");
    EXPECT_EQ(qx::InfoBlock(kCreator, "").editorVersion(), "0.0");
}

TEST(InfoBlock, WritesTheDocumentLineByLineWithCrLf) {
    qx::InfoBlock block(kCreator, "1.3", "n");
    block.setField(qx::kFieldAuthor, "Ann & <Bob>");
    // The whole text is compared because the line ends, the indent and the short form of empty
    // elements are part of what gets packed. The notice "n" ends the first field, and fields
    // without a value are still written.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
        "<QXINFO>\r\n"
        "  <ZORD>Custom resource file. Created by ZORD tool, n</ZORD>\r\n"
        "  <ZORDVersion>1.3</ZORDVersion>\r\n"
        "  <ZORDId>" +
        kCreator +
        "</ZORDId>\r\n"
        "  <Id/>\r\n"
        "  <Author>Ann &amp; &lt;Bob&gt;</Author>\r\n"
        "  <Copyrights/>\r\n  <Project/>\r\n  <Package/>\r\n  <Version/>\r\n  <Date/>\r\n  <Description/>\r\n  "
        "<Comments/>\r\n"
        "</QXINFO>\r\n";
    EXPECT_EQ(block.documentText(), expected);
    EXPECT_EQ(block.toComment(), packedComment(expected));
}

TEST(InfoBlock, CommentRoundTripKeepsEveryFieldIncludingReservedCharacters) {
    qx::InfoBlock writer(kCreator, "1.3");
    // This must come before the fields are set, since recreate clears them.
    writer.recreate();
    const std::string values[] = {"Ann & Bob",
                                  "(c) <2026>",
                                  "a>b<c&d;",
                                  "Pack \"one\" 'x'",
                                  "   ",
                                  "15.12.2026",
                                  "line one\r\nline two\ttab",
                                  "Caf\xC3\xA9 \xE2\x82\xAC"};
    // The eight values fill Author to Comments in field order. The one made of blanks checks that
    // white space alone is not lost as layout, and the one with CR LF and a tab checks that line
    // ends are not normalised.
    for (int i = 0; i < 8; ++i) writer.setField(qx::kFieldAuthor + i, values[i]);
    const std::string comment = writer.toComment();
    ASSERT_TRUE(comment.starts_with("QXBL9712"));
    // The search starts at 8 to step over the mark; everything after it must be a packing
    // character.
    EXPECT_EQ(comment.find_first_not_of(qx::kPackingAlphabet, 8), std::string::npos);

    // The reader gets another creator and version, so a value left over from its own template
    // would show up as a difference.
    qx::InfoBlock reader("{00000000-0000-0000-0000-000000000000}", "9.9");
    reader.fromComment(comment);
    ASSERT_TRUE(reader.valid());
    for (int i = 0; i < qx::kInfoFieldCount; ++i) EXPECT_EQ(reader.field(i), writer.field(i)) << i;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(reader.field(qx::kFieldAuthor + i), values[i]) << i;
    EXPECT_EQ(reader.field(qx::kFieldZordId), kCreator);  // the creator's, not the reader's
}

TEST(InfoBlock, InvalidCommentsLeaveValidFalse) {
    const struct {
        const char* name;
        // A block needs the exact mark, well-formed XML and a QXINFO root with an element inside
        // it. The truncated case keeps 52 packed characters, or 39 bytes, fewer than the 43 of the
        // XML declaration alone.
        std::string comment;
    } cases[] = {
        {"empty", ""},
        {"mark only", "QXBL9712"},
        {"mark in wrong case", "qxbl9712" + qx::encodeInfoText("<QXINFO><Id/></QXINFO>")},
        {"no mark", qx::encodeInfoText("<QXINFO><Id/></QXINFO>")},
        {"not encoded", "QXBL9712<QXINFO><Id/></QXINFO>"},
        {"not xml", packedComment("just some text")},
        {"unbalanced", packedComment("<QXINFO><Id></QXINFO>")},
        {"wrong root", packedComment("<QXINFOX><Id/></QXINFOX>")},
        {"root with text only", packedComment("<QXINFO>text only</QXINFO>")},
        {"empty root", packedComment("<QXINFO/>")},
        {"truncated", qx::InfoBlock(kCreator, "1.0").toComment().substr(0, 60)},
    };
    for (const auto& c : cases) {
        qx::InfoBlock block(kCreator, "1.0");
        block.fromComment(c.comment);
        EXPECT_FALSE(block.valid()) << c.name;
    }
}

TEST(InfoBlock, HostileCommentsAreRefusedWithoutHarm) {
    std::string deep;
    // The tags are balanced, so the text is well-formed and depth is the only reason to refuse it.
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    for (int i = 0; i < 100000; ++i) deep += "</a>";
    const std::string nested = "<QXINFO><Id>" + deep + "</Id></QXINFO>";
    std::string huge = "<QXINFO><Comments>" + std::string(4 << 20, 'x') + "</Comments></QXINFO>";
    qx::InfoBlock block(kCreator, "1.0");
    block.fromComment(packedComment(nested));
    EXPECT_FALSE(block.valid());
    EXPECT_FALSE(block.toComment().empty());  // writing what is left does not recurse without end
    // The same object is used again on purpose: a refused comment must not keep a later good one
    // from being accepted, and a long value alone is no reason for refusal.
    block.fromComment(packedComment(huge));
    ASSERT_TRUE(block.valid());
    EXPECT_EQ(block.field(qx::kFieldComments).size(), 4u << 20);
}

// Package comments come from outside. Whatever a damaged or hostile comment holds, fromComment must not fail
// in any other way than valid() == false, and a block it accepts must survive its own round trip.
TEST(InfoBlock, MutatedCommentsAreEitherRefusedOrRoundTrip) {
    qx::InfoBlock source(kCreator, "1.3");
    source.recreate();
    source.setField(qx::kFieldProject, "Game & <Co>");
    const std::string documentText = source.documentText();
    // The fixed seed gives the same random sequence on each run, so a failing round can be
    // repeated.
    std::mt19937 random(20261215);
    int accepted = 0;
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = documentText;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the size, which means the end of the text. Inserting and
            // erasing accept that, but replacing a character does not, hence the check in case 0.
            const std::size_t at = random() % (text.size() + 1);
            switch (random() % 4) {
                case 0:
                    if (at < text.size()) text[at] = static_cast<char>(random());
                    break;
                case 1:
                    // The literal has nine visible characters, and index 9 picks its terminating
                    // NUL, so NUL bytes are inserted as well.
                    text.insert(at, 1, "<>&/\"!?x0"[random() % 10]);
                    break;
                case 2:
                    text.erase(at, random() % 8);
                    break;
                default:
                    // Copies a short piece of the text to another place, which can double tags or
                    // parts of them. The remainder by text.size() cannot divide by zero: four
                    // edits erase at most 28 characters, far fewer than the document has.
                    text.insert(at, text.substr(random() % text.size(), random() % 16));
                    break;
            }
        }
        std::string comment = packedComment(text);
        // Every fifth round also damages the packed text behind the mark, where a foreign
        // character cuts the document short. The size check keeps the divisor above zero.
        if (round % 5 == 0 && comment.size() > 8)
            comment[8 + random() % (comment.size() - 8)] = static_cast<char>(random());
        qx::InfoBlock block(kCreator, "1.0");
        block.fromComment(comment);
        if (!block.valid()) {
            ++refused;
            continue;
        }
        ++accepted;
        qx::InfoBlock again(kCreator, "1.0");
        again.fromComment(block.toComment());
        ASSERT_TRUE(again.valid()) << text;
        for (int i = 0; i < qx::kInfoFieldCount; ++i) ASSERT_EQ(again.field(i), block.field(i)) << text;
    }
    // Both outcomes must occur, otherwise the loop would have tested only one half of the rule.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

TEST(InfoBlock, ForeignLayoutsAndPartialBlocksAreRead) {
    qx::InfoBlock block(kCreator, "1.0");
    block.fromComment(packedComment("<?xml version=\"1.0\"?><QXINFO>\n\t<Project>Game &amp; Co</Project></QXINFO>"));
    ASSERT_TRUE(block.valid());
    EXPECT_EQ(block.field(qx::kFieldProject), "Game & Co");
    EXPECT_EQ(block.field(qx::kFieldId), "");
    // Loading replaces the template as a whole. A field missing from the comment reads as empty
    // and does not fall back to the reader's own creator.
    EXPECT_EQ(block.field(qx::kFieldZordId), "");
    // A missing element is appended at the end of the root.
    block.setField(qx::kFieldComments, "added");
    // Writing to an index past the last field changes nothing, as the document text checked below
    // confirms.
    block.setField(12, "ignored");
    EXPECT_EQ(block.field(qx::kFieldComments), "added");
    EXPECT_NE(block.documentText().find("</Project>\r\n  <Comments>added</Comments>\r\n</QXINFO>"), std::string::npos);
    // A trailing blank after the packed text changes nothing.
    qx::InfoBlock again(kCreator, "1.0");
    again.fromComment(block.toComment() + " ");
    EXPECT_TRUE(again.valid());
    EXPECT_EQ(again.field(qx::kFieldComments), "added");
}

TEST(InfoBlock, CommentWithoutMarkKeepsTheDocument) {
    qx::InfoBlock block(kCreator, "1.0");
    block.setField(qx::kFieldProject, "kept");
    // valid() turns false although the fields stay, so a caller has to ask valid() to learn
    // whether they came from the comment.
    block.fromComment("PK no block here");
    EXPECT_FALSE(block.valid());
    EXPECT_EQ(block.field(qx::kFieldProject), "kept");
}

TEST(InfoBlock, RecreateGivesAFreshGuidAndClearsFields) {
    qx::InfoBlock block(kCreator, "1.0");
    block.setField(qx::kFieldAuthor, "someone");
    std::set<std::string> ids;
    for (int i = 0; i < 20; ++i) {
        block.recreate();
        const std::string id = block.field(qx::kFieldId);
        EXPECT_TRUE(qx::isGuidText(id)) << id;
        // Index 15 is the first digit of the third group, after the brace, eight digits, a dash,
        // four digits and a dash. It holds the GUID version, and 4 stands for random.
        EXPECT_EQ(id[15], '4') << id;  // random GUIDs
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 20u);
    EXPECT_EQ(block.field(qx::kFieldAuthor), "");
    EXPECT_EQ(block.field(qx::kFieldZordId), kCreator);
    EXPECT_TRUE(block.valid());
}

TEST(InfoBlock, GuidTextForm) {
    EXPECT_TRUE(qx::isGuidText(kCreator));
    // In order: nothing at all, no braces, lower-case digits, one digit short, a blank in place of
    // a dash, and a letter that is not hexadecimal.
    for (const char* bad : {"", "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", "{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}",
                            "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F}", "{0F1E2D3C 4B5A-6978-8796-A5B4C3D2E1F0}",
                            "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1FG}"}) {
        EXPECT_FALSE(qx::isGuidText(bad)) << bad;
    }
}

TEST(CodePage, FieldValuesAreWindows1252Bytes) {
    bool lossless = false;
    EXPECT_EQ(qx::toCodePage("Caf\xC3\xA9 \xE2\x82\xAC", &lossless), "Caf\xE9 \x80");
    EXPECT_TRUE(lossless);
    // Each character without a place in the code page becomes one question mark, however many
    // UTF-8 bytes it takes: two for the first and four for the second.
    EXPECT_EQ(qx::toCodePage("\xD0\xB0\xF0\x9F\x98\x80x", &lossless), "??x");  // Cyrillic a, an emoji
    EXPECT_FALSE(lossless);
    EXPECT_EQ(qx::toCodePage("bad \xC3", &lossless), "bad ?");
    EXPECT_FALSE(lossless);
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_TRUE(qx::isValidUtf8(qx::fromCodePage(all)));
    // All 256 bytes must survive, including the five to which Windows-1252 assigns no character,
    // such as 0x81.
    EXPECT_EQ(qx::toCodePage(qx::fromCodePage(all), &lossless), all);
    EXPECT_TRUE(lossless);
}

TEST(CodePage, PasswordBytesTakeCyrillicFromWindows1251) {
    bool lossless = false;
    // "пароль" in Windows-1251.
    EXPECT_EQ(qx::passwordBytes("\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C", &lossless),
              "\xEF\xE0\xF0\xEE\xEB\xFC");
    EXPECT_TRUE(lossless);
    // Ё ё Ї ї Є є І і from the generator's extended set.
    EXPECT_EQ(qx::passwordBytes("\xD0\x81\xD1\x91\xD0\x87\xD1\x97\xD0\x84\xD1\x94\xD0\x86\xD1\x96", &lossless),
              "\xA8\xB8\xAF\xBF\xAA\xBA\xB2\xB3");
    EXPECT_TRUE(lossless);
    // Windows-1251 has no accented e, so this character takes its Windows-1252 byte.
    EXPECT_EQ(qx::passwordBytes("Caf\xC3\xA9", &lossless), "Caf\xE9");
    EXPECT_EQ(qx::passwordBytes("\xE4\xB8\xAD", &lossless), "?");  // a CJK character fits neither
    EXPECT_FALSE(lossless);
    // Bytes read back as text give the same bytes again.
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    // This holds because fromCodePage gives no Cyrillic letters: 0xEF becomes an i with diaeresis,
    // which goes back to 0xEF.
    EXPECT_EQ(qx::passwordBytes(qx::fromCodePage(all)), all);
}

TEST(CodePage, Utf16ConversionsRoundTrip) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const std::u16string wide = qx::utf8ToUtf16(text);
    // The emoji is U+1F600 and needs a surrogate pair. Less 0x10000 it is 0xF600, whose upper ten
    // bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
    EXPECT_EQ(wide, (std::u16string{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
    EXPECT_EQ(qx::utf16ToUtf8(wide), text);
}

TEST(XmlText, ElementNamesBeginningWithADigitLoadAndWriteBack) {
    pugi::xml_document document;
    // The comment and the CDATA section hold text that looks like a tag with a digit name. It must
    // not be treated as one: the CDATA content comes back as plain escaped text, while the comment
    // is not written at all.
    const std::string text =
        "<?xml version=\"1.0\"?><R><7Zp>TRUE</7Zp><-a><.b/></-a><!-- <7 --><c><![CDATA[<9>]]></c></R>";
    ASSERT_FALSE(qx::xml::load(document, text));
    // Inside the document such an element has a different name, so a lookup has to go through
    // internalName; write restores the original.
    EXPECT_EQ(qx::xml::elementText(document.child("R").child(qx::xml::internalName("7Zp").c_str())), "TRUE");
    EXPECT_EQ(qx::xml::write(document),
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<R>\r\n  <7Zp>TRUE</7Zp>\r\n  <-a>\r\n    <.b/>\r\n  "
              "</-a>\r\n  <c>&lt;9&gt;</c>\r\n</R>\r\n");
}

TEST(XmlText, NameBeginningWithTheMarkByteSurvivesRepeatedSaves) {
    // The literals are split because a hex escape takes in all hex digits that follow, so "7a"
    // would otherwise become part of it.
    std::string text =
        "<R><\xFF\xFF"
        "7a>v</\xFF\xFF"
        "7a></R>";
    for (int round = 0; round < 3; ++round) {
        pugi::xml_document document;
        ASSERT_FALSE(qx::xml::load(document, text));
        text = qx::xml::write(document);
        // The searched text begins with the angle bracket, so a mark byte added or lost in a save
        // makes the search fail.
        EXPECT_NE(text.find("<\xFF\xFF"
                            "7a>v</\xFF\xFF"
                            "7a>"),
                  std::string::npos)
            << round;
    }
}

TEST(XmlText, EscapedValuesReadBackUnchanged) {
    const std::string values[] = {"a&b<c>d\"e'f\rg\nh\ti\x01j", " ",    "   ", "\t\n", "\r\n",
                                  "  lead and trail  ",         "\nx\n"};
    for (const auto& value : values) {
        pugi::xml_document document;
        qx::xml::setElementText(document.append_child("R").append_child("V"), value);
        const std::string text = qx::xml::write(document);
        // The first CR after the opening tag must be the line end right behind the closing tag,
        // which is 4 characters long. A raw CR inside the value would be read back as a line feed.
        EXPECT_EQ(text.find('\r', text.find("<V>")), text.find("</V>") + 4) << "a CR of the value is a reference";
        pugi::xml_document again;
        ASSERT_FALSE(qx::xml::load(again, text));
        EXPECT_EQ(qx::xml::elementText(again.child("R").child("V")), value) << text;
    }
}

TEST(XmlText, LoadErrorsAreReported) {
    for (const char* bad : {"", "   ", "plain text", "<a><b></a>", "<a x=1/>", "<?xml version=\"1.0\"?>"}) {
        pugi::xml_document document;
        EXPECT_TRUE(qx::xml::load(document, bad).has_value()) << bad;
    }
}

TEST(XmlText, LoadErrorsAreValuesWithTheParsersOwnDetail) {
    using Kind = qx::xml::LoadError::Kind;
    pugi::xml_document document;
    const auto syntax = qx::xml::load(document, "<a><b></a>");
    ASSERT_TRUE(syntax);
    EXPECT_EQ(syntax->kind, Kind::Syntax);
    EXPECT_FALSE(syntax->parserDetail.empty());
    EXPECT_GT(syntax->offset, 0);
    const auto empty = qx::xml::load(document, "<?xml version=\"1.0\"?>");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->kind, Kind::NoDocumentElement);
    std::string deep;
    // The tags are balanced here too, so the error comes from the depth limit and not from the
    // parser, which is why parserDetail stays empty.
    for (int i = 0; i < 250; ++i) deep += "<a>";
    for (int i = 0; i < 250; ++i) deep += "</a>";
    const auto nested = qx::xml::load(document, deep);
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->kind, Kind::NestedTooDeeply);
    EXPECT_TRUE(nested->parserDetail.empty());
}

}  // namespace
