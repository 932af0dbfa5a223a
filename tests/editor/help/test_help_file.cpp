/*
 * Checks how help files are chosen, opened and read, and how the HTML lists and pages inside them
 * are parsed. The CompiledHelp tests open real files from the HELP folder under QX_TEST_BIN. Where
 * they loop over the general file and the language files, each file must pass the same checks with
 * the same topic names. Damaged files are cut or altered at run time from a good one and written
 * to a temporary folder. The choice and sitemap tests need no file: one gets a function that says
 * which paths exist, the others pass markup straight to the parsers.
 */
#include "editor/help/help_file.h"
#include "editor/help/help_file_choice.h"
#include "editor/help/sitemap.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace zord {
namespace {

// An unset variable gives an empty string, because a null pointer must not reach std::string. The
// paths built from it then begin with "/HELP/", and the isOpen() assertions report the missing
// setup.
std::string binFolder() {
    const char* bin = std::getenv("QX_TEST_BIN");
    return bin ? bin : "";
}

// Binary mode keeps the bytes as stored, which the size and byte checks below depend on. A file
// that cannot be opened gives an empty string, so callers check the size or open the file as help
// as well.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The help contexts of the editor's windows and the topic each opens.
const std::pair<int, const char*> kContextTopics[] = {
    {1010, "/main_window.html"},
    {1020, "/faq.html"},
    {1030, "/add_files.html"},
    {1040, "/default_password.html"},
    {1050, "/favorites.html"},
    {1060, "/masks.html"},
    {1070, "/news.html"},
    {1080, "/options.html"},
    {1090, "/password_generator.html"},
    {1100, "/password_manager.html"},
    {1110, "/repair.html"},
    {1120, "/wait_window.html"},
    {1130, "/command_line.html"},
    {1150, "/tutorials.html"},
};

// The general file comes first, then one per language. A language added here must carry the whole
// context table and the same page names, since the loops below hold each file against both.
const char* const kHelpFiles[] = {"zord.chm", "zord_en.chm", "zord_de.chm", "zord_ru.chm"};

// The sets play the part of the disk. With both files present "de" gets zord_de.chm, while "fr"
// and the empty language fall back to zord.chm; with no file the answer is an empty string.
TEST(HelpFileChoice, LanguageFileFirstThenTheGeneralOneThenNone) {
    const std::set<std::string> both = {"/opt/zord/HELP/zord_de.chm", "/opt/zord/HELP/zord.chm"};
    const std::set<std::string> generalOnly = {"/opt/zord/HELP/zord.chm"};
    const std::set<std::string> none;
    struct Case {
        const std::set<std::string>* files;
        const char* language;
        const char* chosen;
    } cases[] = {
        {&both, "de", "/opt/zord/HELP/zord_de.chm"},
        {&both, "fr", "/opt/zord/HELP/zord.chm"},
        {&both, "", "/opt/zord/HELP/zord.chm"},
        {&generalOnly, "de", "/opt/zord/HELP/zord.chm"},
        {&none, "de", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The lookup is by exact path, so a result with a doubled slash or another spelling of
        // HELP would not be found in the set.
        const auto exists = [&](const std::string& path) { return c.files->count(path) > 0; };
        EXPECT_EQ(chooseHelpFile("/opt/zord", "zord", c.language, exists), c.chosen);
        // The same folder with a slash at its end must give the same path, without a second slash
        // before HELP.
        EXPECT_EQ(chooseHelpFile("/opt/zord/", "zord", c.language, exists), c.chosen);
    }
}

// Ties the numbers the editor's windows send to the pages in each help file. The numbers that must
// have no topic include 1140, the gap in the table between 1130 and 1150, and values just outside
// its two ends.
TEST(CompiledHelp, EveryContextOpensItsTopicInEveryHelpFile) {
    for (const char* name : kHelpFiles) {
        SCOPED_TRACE(name);
        const HelpFile help(binFolder() + "/HELP/" + name);
        ASSERT_TRUE(help.isOpen());
        EXPECT_EQ(help.defaultTopic(), "/contents.html");
        EXPECT_FALSE(help.title().empty());
        for (const auto& [context, topic] : kContextTopics) {
            SCOPED_TRACE(context);
            // A missing topic becomes an empty string here, so a failure prints the expected page
            // instead of reading an empty optional.
            EXPECT_EQ(help.topicForContext(context).value_or(""), topic);
            const std::optional<std::string> page = help.read(topic);
            // This has to stop the test on failure, because the next line dereferences the page.
            ASSERT_TRUE(page);
            EXPECT_NE(page->find("<h1>"), std::string::npos);
            // A title equal to the topic's path would mean that the path had been handed out in
            // place of a real title.
            EXPECT_NE(help.pageTitle(topic), topic);
        }
        // Numbers that name no topic.
        for (int context : {0, -1, 1000, 1140, 1160, 99999}) EXPECT_FALSE(help.topicForContext(context)) << context;
    }
}

// Every topic the contents and the index name is in the file.
void expectTopicsExist(const HelpFile& help, const std::vector<HelpItem>& items, int& count) {
    // Goes through the tree depth first. The count is passed by reference, so it adds up over all
    // levels and the caller has to start it at zero. A missing topic is reported without ending
    // the walk, so one run names them all.
    for (const HelpItem& item : items) {
        EXPECT_TRUE(help.hasTopic(item.topic)) << item.name << " " << item.topic;
        ++count;
        expectTopicsExist(help, item.children, count);
    }
}

TEST(CompiledHelp, ContentsIndexAndPagesAreComplete) {
    for (const char* name : kHelpFiles) {
        SCOPED_TRACE(name);
        const HelpFile help(binFolder() + "/HELP/" + name);
        ASSERT_TRUE(help.isOpen());
        int contents = 0;
        int index = 0;
        expectTopicsExist(help, help.contents(), contents);
        expectTopicsExist(help, help.index(), index);
        // The 14 topics of the context table and the start page make 15. An entry counts each time
        // it is listed, so this is a lower bound and not an exact number.
        EXPECT_GE(contents, 15);
        EXPECT_GE(index, 15);
        // The contents lead with the start page; every topic of the map is in the contents.
        ASSERT_FALSE(help.contents().empty());
        EXPECT_EQ(help.contents().front().topic, "/contents.html");
        // Here the number is exact: 14 context topics plus the start page. A page added to the
        // help files without a line in kContextTopics makes this fail.
        EXPECT_EQ(help.pages().size(), std::size(kContextTopics) + 1);
        EXPECT_TRUE(help.read("/zord.css"));
    }
}

TEST(CompiledHelp, FilesHoldNoPathOfTheBuildMachine) {
    const char* source = std::getenv("QX_TEST_SOURCE");
    // The variable is turned into a std::string further down, which must not happen with a null
    // pointer, so the test stops here if it is unset.
    ASSERT_NE(source, nullptr);
    const std::string bin = binFolder();
    // Takes the parent of the bin folder: "/work/build/bin" gives "/work/build".
    const std::string build = bin.substr(0, bin.rfind('/'));
    for (const char* name : kHelpFiles) {
        SCOPED_TRACE(name);
        const std::string path = bin + "/HELP/" + name;
        // The stored bytes, and what the compressed section holds once unpacked.
        std::string everything = readFile(path);
        // Searching the raw bytes is not enough, since a path inside compressed data would not
        // show there as plain text. The file is therefore also read through HelpFile, and what it
        // gives is added to the same string.
        const HelpFile help(path);
        ASSERT_TRUE(help.isOpen());
        for (const char* object : {"/#STRINGS", "/#SYSTEM", "/#TOPICS", "/#URLSTR", "/#IDXHDR", "/$OBJINST"})
            everything += help.read(object).value_or("");
        // The pages are joined to the rest so that a single search for each path covers the stored
        // bytes, the internal objects and the unpacked text.
        for (const std::string& page : help.pages()) everything += help.read(page).value_or("");
        for (const std::string& machinePath : {std::string(source), build, std::string("/tmp/"), std::string("/home/")})
            EXPECT_EQ(everything.find(machinePath), std::string::npos) << machinePath;
        // The context map names topics as they are stored.
        const std::string strings = help.read("/#STRINGS").value_or("");
        // The zero byte belongs to the pattern, so the name has to end right there in the string
        // block. A longer name that merely begins with "/masks.html" would not match.
        EXPECT_NE(strings.find(std::string("/masks.html") + '\0'), std::string::npos);
    }
}

TEST(CompiledHelp, FullTextSearchAndKeywordsIgnoreCaseInEveryLanguage) {
    struct Case {
        const char* file;
        const char* query;
        const char* keyword;
    } cases[] = {
        {"zord_en.chm", "MASK Characters", "Wildcards"},
        {"zord_de.chm", "maske ZEICHEN", "platzhalter"},
        {"zord_ru.chm", "МАСК Символ", "ПОДСТАНОВОЧНЫЕ ЗНАКИ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const HelpFile help(binFolder() + "/HELP/" + c.file);
        ASSERT_TRUE(help.isOpen());
        // Topics are gathered in a set, so neither the order of the hits nor a page listed twice
        // affects the comparison.
        std::set<std::string> found;
        for (const HelpSearchHit& hit : help.search(c.query)) {
            found.insert(hit.topic);
            EXPECT_FALSE(hit.title.empty());
        }
        // Only the page that holds both words; each word alone is on other pages too.
        EXPECT_EQ(found, std::set<std::string>{"/masks.html"}) << c.query;
        EXPECT_EQ(help.topicForKeyword(c.keyword).value_or(""), "/masks.html");
        // An empty query has to find nothing rather than match every page, and the same goes for
        // an empty keyword below.
        EXPECT_TRUE(help.search("").empty());
        EXPECT_TRUE(help.search("xyzzy-nowhere").empty());
        EXPECT_FALSE(help.topicForKeyword(""));
        EXPECT_FALSE(help.topicForKeyword("no such keyword"));
    }
}

TEST(CompiledHelp, MissingAndDamagedFilesShowNothing) {
    test::TempFolder tmp;
    const std::string good = readFile(binFolder() + "/HELP/zord_en.chm");
    // The cases below are cut from this file. Above 4096 bytes even a fifth of it is more than 800
    // bytes and so clearly longer than the 0x60 bytes of header-only.chm.
    ASSERT_GT(good.size(), 4096u);
    std::string scrambled = good;
    // Changes every seventh byte from offset 0x60 on; XOR with a value other than zero alters the
    // byte whatever it was. The start stays intact, so the file still begins like a good one and
    // the damage is met later.
    for (std::size_t i = 0x60; i < scrambled.size(); i += 7) scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5A);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.chm", ""},
        {"text.chm", "this is not a help file\n"},
        {"header-only.chm", good.substr(0, 0x60)},
        {"half.chm", good.substr(0, good.size() / 2)},
        {"fifth.chm", good.substr(0, good.size() / 5)},
        {"scrambled.chm", scrambled},
    };
    {
        const HelpFile missing(tmp.str() + "/none.chm");
        EXPECT_EQ(missing.status(), HelpFileStatus::Missing);
        EXPECT_FALSE(missing.topicForContext(1060));
        EXPECT_FALSE(missing.read("/masks.html"));
        EXPECT_TRUE(missing.search("mask").empty());
        EXPECT_EQ(HelpFile(tmp.str()).status(), HelpFileStatus::Missing);  // a folder
    }
    // Each file stays in the folder after its pass, because the checks behind the loop open some
    // of them again by name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HelpFile damaged(tmp.write(c.name, c.bytes));
        // A file that exists but is broken must be told apart from one that is absent, as the
        // status decides what the user is told.
        EXPECT_NE(damaged.status(), HelpFileStatus::Missing);
        // Whatever survives, nothing crashes and every answer is either right or absent.
        const auto topic = damaged.topicForContext(1060);
        if (topic) {
            EXPECT_EQ(*topic, "/masks.html");
        }
        // The results are dropped on purpose: these calls are here to send the reader through the
        // damaged structures.
        for (const std::string& page : damaged.pages()) damaged.read(page);
        damaged.search("mask");
        damaged.topicForKeyword("masks");
    }
    EXPECT_EQ(HelpFile(tmp.str() + "/text.chm").status(), HelpFileStatus::Damaged);
    // Cut short behind its system block: the pages are gone, so it is no help file to show.
    EXPECT_EQ(HelpFile(tmp.str() + "/fifth.chm").status(), HelpFileStatus::Damaged);
    EXPECT_EQ(HelpFile(tmp.str() + "/empty.chm").status(), HelpFileStatus::Damaged);
}

TEST(Sitemap, NestedListsEntitiesAndSloppyMarkup) {
    // The input mixes upper and lower case tags, double, single and no quotes, a list inside a
    // comment, an object of another type and tags left open at the end.
    const std::vector<HelpItem> items = parseSitemap(
        "<HTML><BODY><!-- <ul><li>not this --><UL>\n"
        "<LI><OBJECT type=\"text/sitemap\"><PARAM name=\"Name\" value=\"Start &amp; more\">"
        "<param NAME=Local VALUE=start.html></OBJECT>\n"
        "<UL><LI><object type='text/sitemap'><param name='Name' value='A &lt;b&gt; &#1052;'>"
        "<param name='Local' value='sub\\a.html#part'></object>\n"
        "<LI><object type=\"text/sitemap\"><param name=\"Name\" value=\"Heading\"></object>\n"
        "<UL><LI><object type=\"text/sitemap\"><param name=\"Name\" value=\"Deep\">"
        "<param name=\"Local\" value=\"ms-its:zord.chm::/deep.htm\"></object></UL></UL>\n"
        "<LI><OBJECT type=\"text/site properties\"><param name=\"Name\" value=\"skip\"></OBJECT>\n"
        "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Last\"><param name=\"Local\" "
        "value=\"last.html\"></OBJECT>\n"
        "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Unclosed\">");
    // Two entries remain at the top, "Start & more" and "Last". The list in the comment and the
    // "text/site properties" object add none.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "Start & more");
    EXPECT_EQ(items[0].topic, "/start.html");
    // A list that follows an entry holds that entry's children, although in the markup it comes
    // after the closing OBJECT tag.
    ASSERT_EQ(items[0].children.size(), 2u);
    // &#1052; is U+041C, which is D0 9C in UTF-8. The decoded "<b>" stays in the name as text and
    // is not taken for a tag.
    EXPECT_EQ(items[0].children[0].name, "A <b> \xD0\x9C");
    // From "sub\a.html#part" the backslash becomes a slash, the part after "#" is dropped and a
    // leading slash is added, which gives the form the topics have in the file.
    EXPECT_EQ(items[0].children[0].topic, "/sub/a.html");
    // "Heading" has no Local parameter, so its topic is empty, yet it is kept because it carries
    // the entry "Deep".
    EXPECT_EQ(items[0].children[1].topic, "");
    ASSERT_EQ(items[0].children[1].children.size(), 1u);
    // Of "ms-its:zord.chm::/deep.htm" the part behind the double colon is the topic.
    EXPECT_EQ(items[0].children[1].children[0].topic, "/deep.htm");
    EXPECT_EQ(items[1].name, "Last");
    EXPECT_TRUE(items[1].children.empty());  // the open object at the end never closed
    EXPECT_TRUE(parseSitemap("").empty());
    // More lists are closed here than were opened, and the last tag never ends; the parser must
    // get through both and return nothing.
    EXPECT_TRUE(parseSitemap("<ul><ul></ul></ul></ul></ul><li><object").empty());
}

TEST(Sitemap, PageTextAndTitle) {
    const std::string page =
        "<html><head><title>Das  &lt;Haupt&gt;fenster</title><style>p { color: red }</style></head>"
        "<body><h1>Gro&szlig;</h1>\n<p>Eins&nbsp;<b>zwei</b>\n\ndrei</p><script>var x = 1;</script></body></html>";
    // The two spaces after "Das" shrink to one, and the entities become plain angle brackets
    // without being read as a tag.
    EXPECT_EQ(htmlTitle(page), "Das <Haupt>fenster");
    const std::string text = htmlText(page);
    EXPECT_EQ(text.find("color"), std::string::npos);
    EXPECT_EQ(text.find("var x"), std::string::npos);
    // The closing tag vanishes and the two line breaks count as one space, so a search can find
    // words across lines.
    EXPECT_NE(text.find("zwei drei"), std::string::npos) << text;
    // Ё is the special case among the Cyrillic letters: it lies 0x50 below its small form, while Ж
    // and the others here lie 0x20 below theirs.
    EXPECT_EQ(foldCase("ÄÖÜ ЖЁЛТЫЙ Masks"), "äöü жёлтый masks");
    EXPECT_EQ(htmlTitle("<p>no title</p>"), "");
}

}  // namespace
}  // namespace zord
