/*
 * Runs XmlStore against real files in a temporary folder; the store keeps values in an XML
 * document and addresses them by backslash-separated paths. The fixture tests share one store
 * attached to a file that does not exist yet, so the first successful write creates the folders
 * and the file. They then check either the raw bytes on disk or the values read back. Under
 * EveryAccess a store picks up changes made on disk between calls, so tests can edit, damage or
 * delete the file behind it, while LoadOnce keeps what attach loaded. The last group goes through
 * openWithRecovery, which attaches a store and moves a damaged file aside so that the store can
 * start empty.
 */
#include "editor/config/xml_store.h"

#include "package/info_codec.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using zord::ReloadPolicy;
using zord::XmlStore;
using zord::test::readAll;
using zord::test::writeAll;

class XmlStoreTest : public ::testing::Test {
protected:
    // attach returns something that tests true on an error, so expecting false here states that a
    // missing file is not an error.
    XmlStoreTest() : file(temp.path() / "Varnok" / "ZORD" / "zord.xml") { EXPECT_FALSE(store.attach(file)); }
    // Reads the disk and not the store's document, so it shows what was really saved.
    std::string fileText() { return readAll(file); }

    // Must stay declared before file: members are initialised in declaration order and file is
    // built from temp.path(). It is also destroyed last, after the store.
    zord::test::TempFolder temp;
    fs::path file;
    XmlStore store{"Configuration", ReloadPolicy::EveryAccess};
};

TEST_F(XmlStoreTest, WritesTheDocumentLayoutAsSpecifiedByteForByte) {
    // Elements appear in the order of their first write, so reordering these calls changes the
    // expected text below. The three Visual paths share one Visual element.
    ASSERT_TRUE(store.writeBoolean("Visual\\Skinned", true));
    ASSERT_TRUE(store.writeString("Visual\\Skin\\Name", "Blue & <Gauze>"));
    ASSERT_TRUE(store.writeString("Visual\\Skin\\Empty", ""));
    ASSERT_TRUE(store.writeInteger("Compression\\Add\\Level", -7));
    // Pins two spaces of indentation per level, CRLF line ends, upper-case TRUE, escaped markup
    // characters and a self-closed element for an empty string.
    EXPECT_EQ(fileText(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<Configuration>\r\n"
              "  <Visual>\r\n"
              "    <Skinned>TRUE</Skinned>\r\n"
              "    <Skin>\r\n"
              "      <Name>Blue &amp; &lt;Gauze&gt;</Name>\r\n"
              "      <Empty/>\r\n"
              "    </Skin>\r\n"
              "  </Visual>\r\n"
              "  <Compression>\r\n"
              "    <Add>\r\n"
              "      <Level>-7</Level>\r\n"
              "    </Add>\r\n"
              "  </Compression>\r\n"
              "</Configuration>\r\n");
}

TEST_F(XmlStoreTest, FileIsOwnerOnlyAndNoTemporaryIsLeftBehind) {
    ASSERT_TRUE(store.writeString("A\\B", "x"));
    // The second write replaces an existing file, where the first one created it, so the checks
    // below cover both ways of saving.
    ASSERT_TRUE(store.writeString("A\\C", "y"));
    // Masking with perms::all leaves just the permission bits, and the expected value is 0600.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        ++entries;
        EXPECT_EQ(entry.path().filename(), "zord.xml");
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(XmlStoreTest, SymbolicLinkToTheFileSurvivesASave) {
    const fs::path real = temp.path() / "dotfiles" / "zord.xml";
    fs::create_directories(real.parent_path());
    fs::create_directories(file.parent_path());
    // The old value sits in the link's target, so reading A at the end also proves that the store
    // followed the link when loading.
    writeAll(real, "<Configuration><A>old</A></Configuration>");
    fs::create_symlink(real, file);
    ASSERT_TRUE(store.writeString("B", "new"));
    // Renaming a new file onto the link itself would leave a regular file here and the old text in
    // the target. The save therefore has to work on the path the link resolves to.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_NE(readAll(real).find("<B>new</B>"), std::string::npos);
    EXPECT_EQ(store.readString("A"), "old");
}

TEST_F(XmlStoreTest, BooleanReadingRules) {
    // Each text is read with both defaults. Equal columns mean the text decided the result, and
    // false/true means it was not recognised and the default came back, as for "maybe" or "1.5".
    // Surrounding spaces and letter case do not matter, and a whole number counts as true unless
    // it is zero, so "-3" is true.
    const struct {
        const char* text;
        bool whenDefaultFalse;
        bool whenDefaultTrue;
    } cases[] = {
        {"TRUE", true, true}, {"true", true, true}, {"YES", true, true},   {"y", true, true},
        {"1", true, true},    {"-3", true, true},   {" Yes ", true, true}, {"FALSE", false, false},
        {"no", false, false}, {"N", false, false},  {"0", false, false},   {"maybe", false, true},
        {"", false, true},    {"1.5", false, true}, {"yess", false, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(store.writeString("Flags\\Value", c.text));
        EXPECT_EQ(store.readBoolean("Flags\\Value", false), c.whenDefaultFalse) << '"' << c.text << '"';
        EXPECT_EQ(store.readBoolean("Flags\\Value", true), c.whenDefaultTrue) << '"' << c.text << '"';
    }
    EXPECT_TRUE(store.readBoolean("Flags\\Missing", true));
    ASSERT_TRUE(store.writeBoolean("Flags\\Written", false));
    EXPECT_EQ(store.readString("Flags\\Written"), "FALSE");
}

TEST_F(XmlStoreTest, IntegerAndFloatConversions) {
    // A text must convert as a whole or the default is returned. "12.5" read as an integer gives
    // 42 and not 12, and 2147483648 is one above the largest 32-bit int, so it also gives 42 while
    // the float read accepts it. Hexadecimal and a decimal comma are refused by both.
    const struct {
        const char* text;
        int integer;    // read with default 42
        double number;  // read with default 0.25
    } cases[] = {
        {"17", 17, 17},
        {"-5", -5, -5},
        {" 8 ", 8, 8},
        {"+3", 3, 3},
        {"2147483647", 2147483647, 2147483647.0},
        {"2147483648", 42, 2147483648.0},
        {"99999999999999999999999", 42, 1e23},
        {"12.5", 42, 12.5},
        {"1e3", 42, 1000},
        {"abc", 42, 0.25},
        {"", 42, 0.25},
        {"0x10", 42, 0.25},
        {"12,5", 42, 0.25},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(store.writeString("N\\V", c.text));
        EXPECT_EQ(store.readInteger("N\\V", 42), c.integer) << c.text;
        EXPECT_DOUBLE_EQ(store.readFloat("N\\V", 0.25), c.number) << c.text;
    }
    // Whole numbers are written without a decimal point, and fractions with enough digits to get
    // the same double back: 0.1 stays "0.1", while a third needs sixteen digits.
    const struct {
        double value;
        const char* text;
    } written[] = {{12, "12"},   {-3, "-3"},      {0.1, "0.1"},
                   {2.5, "2.5"}, {1e20, "1e+20"}, {1.0 / 3, "0.3333333333333333"}};
    for (const auto& w : written) {
        ASSERT_TRUE(store.writeFloat("N\\F", w.value));
        EXPECT_EQ(store.readString("N\\F"), w.text);
        // Exact comparison is intended here. EXPECT_DOUBLE_EQ would let a difference in the last
        // bits pass and hide a lossy text form.
        EXPECT_EQ(store.readFloat("N\\F", 0), w.value);
    }
}

TEST_F(XmlStoreTest, NamesAreTranslatedTheSameWayOnWritingAndLookingUp) {
    // Letters, digits, colon, hyphen, dot and underscore are kept, also in first place, and other
    // characters become an underscore. The replacement goes by character and not by byte: in
    // "Caf\xC3\xA9!" the two bytes of the accented letter give one underscore and the exclamation
    // mark the second, hence "Caf__".
    const struct {
        const char* key;
        const char* element;
    } cases[] = {
        {"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}", "_0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0_"},
        {"with space\ttab", "with_space_tab"},
        {"NormPos(1024x768)", "NormPos_1024x768_"},
        {"7Zp", "7Zp"},
        {"a:b-c.d_e", "a:b-c.d_e"},
        {"Caf\xC3\xA9!", "Caf__"},
        {"-lead", "-lead"},
        {".dot", ".dot"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zord::elementNameOf(c.key), c.element) << c.key;
        const std::string path = std::string("Names\\") + c.key;
        ASSERT_TRUE(store.writeString(path, c.key));
        EXPECT_EQ(store.readString(path), c.key) << c.key;
        // Looks for the element in the saved text, because a round trip alone would also pass if
        // writing and reading shared a wrong translation.
        EXPECT_NE(fileText().find(std::string("<") + c.element + ">"), std::string::npos) << c.element;
    }
    // A different key that translates to the same element name finds the same value.
    EXPECT_EQ(store.readString("Names\\with_space tab"), "with space\ttab");
}

TEST_F(XmlStoreTest, LeadingRootNameAndEmptyNamesAreSkipped) {
    ASSERT_TRUE(store.writeString("Configuration\\General\\Language", "de"));
    EXPECT_EQ(store.readString("General\\Language"), "de");
    // Splitting this path gives an empty part, General, an empty part, Language and an empty part;
    // dropping the empty ones leaves General\Language.
    EXPECT_EQ(store.readString("\\General\\\\Language\\"), "de");
    EXPECT_EQ(fileText().find("<Configuration>\r\n  <Configuration>"), std::string::npos);
    // Once empty parts and the leading root name are dropped, neither path names an element, so
    // there is nowhere to put a value and the write is refused.
    EXPECT_FALSE(store.writeString("", "nothing"));
    EXPECT_FALSE(store.writeString("Configuration", "nothing"));
}

TEST_F(XmlStoreTest, ValuesWithReservedAndNonAsciiCharactersReadBackUnchanged) {
    // Includes values that XML parsing easily alters: blank-only text, which pugixml drops by
    // default, leading and trailing spaces, and a carriage return, which line-end normalisation
    // would turn into a plain newline. The last value must not be unescaped twice.
    const std::string values[] = {"/home/me/R&D <old>/pack.gsr",
                                  "quote \" and ' apostrophe",
                                  "  padded  ",
                                  " ",
                                  "\t",
                                  "line1\r\nline2\n",
                                  "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE2\x82\xAC",
                                  "]]> not CDATA",
                                  "&amp; literally"};
    for (const auto& value : values) {
        ASSERT_TRUE(store.writeString("History\\Add\\DefaultFolder", value));
        EXPECT_EQ(store.readString("History\\Add\\DefaultFolder"), value);
    }
    // One value of 1048576 characters, so a long text must be neither cut off nor refused.
    ASSERT_TRUE(store.writeString("Big\\Value", std::string(1 << 20, 'x')));
    EXPECT_EQ(store.readString("Big\\Value").size(), 1u << 20);
}

TEST_F(XmlStoreTest, ReadsOlderWindows1252Bytes) {
    fs::create_directories(file.parent_path());
    // The bytes E9 and 80 are not valid UTF-8 here and are read as Windows-1252, giving an
    // accented e and the euro sign. Under strict ISO-8859-1, as declared, 80 would be a control
    // character, so the declaration is not taken literally.
    writeAll(file,
             "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Configuration><History><P>C:\\R\xE9sum\xE9 "
             "\x80</P></History></Configuration>");
    EXPECT_EQ(store.readString("History\\P"), "C:\\R\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC");
}

TEST_F(XmlStoreTest, TheDeclarationMatchesTheBytesSoAnyReaderSeesTheCharacters) {
    const std::string text = "R\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC \xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB";  // Résumé € Файл
    ASSERT_TRUE(store.writeString("History\\P", text));
    // A standard reader that follows the declaration gets the same characters back.
    pugi::xml_document document;
    const std::string bytes = fileText();
    // encoding_auto leaves the choice of encoding to pugixml, so a declaration that contradicted
    // the bytes would show up as different characters in the comparison below.
    ASSERT_TRUE(document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_declaration,
                                     pugi::encoding_auto));
    EXPECT_STREQ(document.child("Configuration").child("History").child("P").text().get(), text.c_str());
    // Read back by the store as well.
    XmlStore again{"Configuration", ReloadPolicy::EveryAccess};
    again.attach(file);
    EXPECT_EQ(again.readString("History\\P"), text);
}

TEST_F(XmlStoreTest, ValueAndFolderElementsShareAParent) {
    ASSERT_TRUE(store.writeBoolean("Visual\\Skinned", true));
    ASSERT_TRUE(store.writeString("Visual\\Skin\\Name", "S"));
    // Skin already has a Name child at this point. Setting its own text must leave the children in
    // place, which the reads below confirm.
    ASSERT_TRUE(store.writeString("Visual\\Skin", "value too"));  // an element holding a value and a folder
    EXPECT_TRUE(store.readBoolean("Visual\\Skinned", false));
    EXPECT_EQ(store.readString("Visual\\Skin\\Name"), "S");
    EXPECT_EQ(store.readString("Visual\\Skin"), "value too");
}

TEST_F(XmlStoreTest, ListRewrittenShorterLeavesNoStaleItems) {
    std::vector<std::string> list = {"a", "b&c", "", "d", "e"};
    // Stores Count and Item0 to Item4. The next write has two items, so Item2 to Item4 have to be
    // removed and not merely left uncounted.
    ASSERT_TRUE(store.writeStringList("History\\Author", list));
    ASSERT_TRUE(store.writeStringList("History\\Author", {"x", "y"}));
    // Starts out non-empty to show that a successful read replaces the caller's list and does not
    // append to it.
    std::vector<std::string> read = {"kept?"};
    ASSERT_TRUE(store.readStringList("History\\Author", read));
    EXPECT_EQ(read, (std::vector<std::string>{"x", "y"}));
    // The text runs from the opening to the closing tag, so a leftover item between them would
    // break the match.
    EXPECT_NE(fileText().find("    <Author>\r\n      <Count>2</Count>\r\n      <Item0>x</Item0>\r\n      "
                              "<Item1>y</Item1>\r\n    </Author>\r\n"),
              std::string::npos)
        << fileText();
    // An empty list is not the same as a missing one: reading it succeeds and clears the caller's
    // vector.
    ASSERT_TRUE(store.writeStringList("History\\Author", {}));
    ASSERT_TRUE(store.readStringList("History\\Author", read));
    EXPECT_TRUE(read.empty());
}

TEST_F(XmlStoreTest, ListReadingFollowsCountNotTheElements) {
    std::vector<std::string> builtIn = {"*.bmp", "*.tga"};
    // A missing list returns false and leaves the vector untouched, so a caller can fill in its
    // defaults beforehand and ignore the result.
    EXPECT_FALSE(store.readStringList("History\\FileMask", builtIn));
    EXPECT_EQ(builtIn, (std::vector<std::string>{"*.bmp", "*.tga"}));

    fs::create_directories(file.parent_path());
    // In L the count is 4, so Item1 and Item3 come back as empty strings and Item7 lies beyond the
    // end, giving a, "", c, "".
    writeAll(file,
             "<Configuration><L><Count>4</Count><Item0>a</Item0><Item2>c</Item2><Item7>stale</Item7></L>"
             "<NoCount><Item0>a</Item0></NoCount><BadCount><Count>lots</Count><Item0>a</Item0></BadCount>"
             "<Huge><Count>2147483647</Count><Item0>a</Item0></Huge><Neg><Count>-4</Count></Neg></Configuration>");
    std::vector<std::string> list = {"old"};
    ASSERT_TRUE(store.readStringList("L", list));
    EXPECT_EQ(list, (std::vector<std::string>{"a", "", "c", ""}));
    list = {"old"};
    // Without a Count element there is no list, even though an item is present, and the old
    // content stays.
    EXPECT_FALSE(store.readStringList("NoCount", list));
    EXPECT_EQ(list, std::vector<std::string>{"old"});
    // A Count that is present but is no number, or is negative, acts as zero: the read succeeds
    // with an empty list.
    ASSERT_TRUE(store.readStringList("BadCount", list));
    EXPECT_TRUE(list.empty());
    ASSERT_TRUE(store.readStringList("Neg", list));
    EXPECT_TRUE(list.empty());
    ASSERT_TRUE(store.readStringList("Huge", list));  // bounded, not two billion strings
    // The file claims 2147483647 items but holds one. The length has to be limited before memory
    // is reserved or filled from a count the file supplies.
    EXPECT_LE(list.size(), 10000u);
    EXPECT_EQ(list.front(), "a");
    // Rewriting removes every stale item, also ones beyond the old count.
    ASSERT_TRUE(store.writeStringList("L", {"z"}));
    EXPECT_EQ(fileText().find("Item7"), std::string::npos);
    EXPECT_EQ(fileText().find("Item2"), std::string::npos);
}

TEST_F(XmlStoreTest, NumberedItemsWithoutCount) {
    // This form names its items Item_0, Item_1 and so on and stores no count, unlike
    // writeStringList.
    ASSERT_TRUE(store.writeNumberedItems("MainWnd\\TMF.MRUManager", {"/p/a.gsr", "/p/b & c.gsr", "/p/c.gsr"}));
    // With no count to mark the end, a leftover Item_1 or Item_2 from the first write would come
    // back as a live entry, so the rewrite has to remove them.
    ASSERT_TRUE(store.writeNumberedItems("MainWnd\\TMF.MRUManager", {"/p/b & c.gsr"}));
    EXPECT_EQ(store.readNumberedItems("MainWnd\\TMF.MRUManager"), std::vector<std::string>{"/p/b & c.gsr"});
    const std::string text = fileText();
    EXPECT_NE(text.find("<TMF.MRUManager>\r\n      <Item_0>/p/b &amp; c.gsr</Item_0>\r\n    </TMF.MRUManager>"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Count"), std::string::npos);
    EXPECT_TRUE(store.readNumberedItems("MainWnd\\TMF.FavManager").empty());
}

TEST_F(XmlStoreTest, DeleteSubTreeRemovesTheElementAndEverythingBelow) {
    ASSERT_TRUE(store.writeString("P\\_A_\\Project", "x"));
    ASSERT_TRUE(store.writeString("P\\_A_\\Password", "y"));
    ASSERT_TRUE(store.writeString("P\\_B_\\Project", "z"));
    // The name {A} translates to _A_, so the path reaches the element that was written under the
    // translated name.
    ASSERT_TRUE(store.deleteSubTree("P\\{A}"));
    EXPECT_FALSE(store.exists("P\\_A_"));
    EXPECT_EQ(store.readString("P\\_A_\\Project", "gone"), "gone");
    EXPECT_EQ(store.readString("P\\_B_\\Project"), "z");
    // Deleting something that is not there counts as success, also when the parent is missing.
    EXPECT_TRUE(store.deleteSubTree("P\\Missing\\Deeper"));
    EXPECT_EQ(fileText().find("_A_"), std::string::npos);
}

TEST_F(XmlStoreTest, EveryAccessSeesOtherWritersAndADeletedFile) {
    XmlStore other("Configuration", ReloadPolicy::EveryAccess);
    ASSERT_FALSE(other.attach(file));
    ASSERT_TRUE(store.writeInteger("A\\One", 1));
    EXPECT_EQ(other.readInteger("A\\One", 0), 1);
    ASSERT_TRUE(other.writeInteger("A\\Two", 2));
    ASSERT_TRUE(store.writeInteger("A\\Three", 3));  // reloads first: Two survives
    EXPECT_EQ(store.readInteger("A\\Two", 0), 2);

    // A file that disappears is treated as an empty document; the store does not fall back on what
    // it had in memory.
    fs::remove(file);
    EXPECT_EQ(store.readInteger("A\\One", -1), -1);
    ASSERT_TRUE(store.writeInteger("B\\New", 5));
    const std::string text = fileText();
    EXPECT_NE(text.find("<New>5</New>"), std::string::npos);
    // The new file starts from that empty document, so the values from before the removal must not
    // return.
    EXPECT_EQ(text.find("<One>"), std::string::npos);
}

TEST_F(XmlStoreTest, BatchReloadsOnceAndSavesOnceAtItsEnd) {
    ASSERT_TRUE(store.writeString("A\\Old", "1"));
    XmlStore other("Configuration", ReloadPolicy::EveryAccess);
    ASSERT_FALSE(other.attach(file));
    {
        // While a batch is open the store works on one document in memory: it neither reloads
        // before an access nor saves after a write.
        XmlStore::Batch batch(store);
        ASSERT_TRUE(store.writeString("A\\One", "1"));
        ASSERT_TRUE(other.writeString("A\\Outside", "lost"));  // falls between the batch's reload and save
        {
            // Batches nest. The end of the inner one must not save, which the check for One right
            // after this block relies on; the save belongs to the outermost batch.
            XmlStore::Batch inner(store);
            ASSERT_TRUE(store.writeStringList("A\\L", {"x", "y"}));
        }
        EXPECT_EQ(fileText().find("<One>"), std::string::npos) << "saved before the batch ended";
        EXPECT_EQ(store.readString("A\\One"), "1");  // the batch's own document
        EXPECT_EQ(store.readString("A\\Outside", "unseen"), "unseen");
    }
    // Read after the outer batch has gone out of scope, since its destructor does the saving here.
    // Old must still be there because the batch began from the file's content.
    const std::string text = fileText();
    EXPECT_NE(text.find("<One>1</One>"), std::string::npos);
    EXPECT_NE(text.find("<Item1>y</Item1>"), std::string::npos);
    EXPECT_NE(text.find("<Old>1</Old>"), std::string::npos);
    // After the batch every access reloads again.
    ASSERT_TRUE(other.writeString("A\\Later", "seen"));
    EXPECT_EQ(store.readString("A\\Later"), "seen");
}

TEST_F(XmlStoreTest, BatchReportsASaveThatFailedWhenItEnds) {
    XmlStore::Batch batch(store);
    EXPECT_TRUE(store.writeString("A", "x"));  // deferred
    // Puts a folder where the file should go, so the save fails only when the batch ends, after
    // the write has already reported success.
    fs::create_directories(file / "in the way");
    EXPECT_FALSE(batch.finish());
    // Asking again repeats the failure, so a second call cannot make a lost save look successful.
    EXPECT_FALSE(batch.finish());
    ASSERT_TRUE(store.lastError());
    EXPECT_EQ(store.lastError()->kind, zord::StoreWriteError::Kind::CannotWrite);
}

TEST_F(XmlStoreTest, BatchWithoutWritesLeavesNoFile) {
    {
        // A batch that only reads has nothing to save when it ends, so it must not create the
        // file.
        XmlStore::Batch batch(store);
        EXPECT_EQ(store.readString("A", "d"), "d");
    }
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(XmlStoreTest, AFileSavedBeforeAnythingIsStoredReadsBackAsAGoodDocument) {
    XmlStore database{"PasswordsDataBase", ReloadPolicy::LoadOnce};
    const fs::path dbFile = temp.path() / "zordPassDB.xml";
    EXPECT_FALSE(database.attach(dbFile));
    ASSERT_TRUE(database.save());
    // The closing bracket is left out of the search so that both an empty self-closed root and an
    // opened one match.
    EXPECT_NE(readAll(dbFile).find("<PasswordsDataBase"), std::string::npos);
    XmlStore again{"PasswordsDataBase", ReloadPolicy::LoadOnce};
    EXPECT_FALSE(again.attach(dbFile)) << "no error on loading";
}

TEST_F(XmlStoreTest, NothingIsWrittenUntilTheFirstWrite) {
    EXPECT_EQ(store.readString("A\\B", "d"), "d");
    EXPECT_FALSE(store.exists("A"));
    EXPECT_FALSE(fs::exists(file));
    // Reading must not even create the parent folder; that is left to the first write.
    EXPECT_FALSE(fs::exists(file.parent_path()));
}

TEST_F(XmlStoreTest, ReadOnlyStateIgnoresWrites) {
    store.setReadOnly(true);
    EXPECT_FALSE(store.writeString("A\\B", "x"));
    EXPECT_FALSE(store.writeStringList("A\\L", {"x"}));
    EXPECT_FALSE(store.deleteSubTree("A"));
    EXPECT_FALSE(fs::exists(file));
    // Being read-only is a state that can be switched off again, and the refused writes leave
    // nothing behind that blocks later ones.
    store.setReadOnly(false);
    EXPECT_TRUE(store.writeString("A\\B", "x"));
}

TEST_F(XmlStoreTest, FileDamagedWhileRunningReadsDefaultsAndIsNotOverwritten) {
    ASSERT_TRUE(store.writeString("A\\B", "x"));
    // The last closing tags are cut off, so the text no longer parses.
    const std::string damaged = "<Configuration><A><B>x</B></A";
    writeAll(file, damaged);
    std::optional<zord::StoreWriteError> reported;
    // The callback refers to a local variable while the store belongs to the fixture and outlives
    // the test body, so nothing may trigger a write error after the body returns.
    store.onWriteError = [&](const zord::StoreWriteError& error) { reported = error; };
    EXPECT_EQ(store.readString("A\\B", "default"), "default");
    // The write reloads first and that fails. Going on would replace the damaged text with a
    // document holding just the new value, so the write is refused and reported as FileUnreadable.
    EXPECT_FALSE(store.writeString("A\\C", "y"));
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->kind, zord::StoreWriteError::Kind::FileUnreadable);
    EXPECT_EQ(reported->subject, file);
    EXPECT_EQ(fileText(), damaged);
}

TEST_F(XmlStoreTest, UnwritableFolderFailsTheWriteAndKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    ASSERT_TRUE(store.writeString("A\\B", "x"));
    const std::string before = fileText();
    // Read and execute still allow listing the folder and opening the file, but no new file can be
    // created in it, so the save fails before the old file is touched.
    fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    std::optional<zord::StoreWriteError> reported;
    store.onWriteError = [&](const zord::StoreWriteError& error) { reported = error; };
    EXPECT_FALSE(store.writeString("A\\B", "changed"));
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->kind, zord::StoreWriteError::Kind::CannotWrite);
    EXPECT_EQ(reported->detail, std::errc::permission_denied);
    // Entries of a folder can be removed only with write permission on it, so the rights have to
    // be back before the temporary folder is cleaned up.
    fs::permissions(file.parent_path(), fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_EQ(fileText(), before);
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        EXPECT_EQ(entry.path(), file) << "a temporary was left";
}

TEST_F(XmlStoreTest, UncreatableFolderFailsTheWrite) {
    fs::create_directories(temp.path() / "Varnok");
    // A regular file takes the place of the last folder in the path. The reported subject is
    // therefore that folder's path and not zord.xml.
    writeAll(temp.path() / "Varnok" / "ZORD", "a file where the folder should be");
    std::optional<zord::StoreWriteError> reported;
    store.onWriteError = [&](const zord::StoreWriteError& error) { reported = error; };
    EXPECT_FALSE(store.writeString("A\\B", "x"));
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->kind, zord::StoreWriteError::Kind::CannotCreateFolder);
    EXPECT_EQ(reported->subject, temp.path() / "Varnok" / "ZORD");
    EXPECT_EQ(reported->detail, std::errc::not_a_directory);
    EXPECT_EQ(store.readString("A\\B", "d"), "d");
}

TEST_F(XmlStoreTest, SaveThatCannotReplaceTheFileLeavesNoTemporary) {
    fs::create_directories(file / "in the way");  // a folder where the file should be: rename fails
    std::optional<zord::StoreWriteError> reported;
    store.onWriteError = [&](const zord::StoreWriteError& error) { reported = error; };
    EXPECT_FALSE(store.writeString("A\\B", "x"));
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->subject, file);
    // The blocking folder itself is the one permitted entry, so a temporary left by the failed
    // save would show up here.
    for (const auto& entry : fs::directory_iterator(file.parent_path())) EXPECT_EQ(entry.path(), file);
}

TEST(XmlStoreLoadOnce, LoadsAtAttachAndSavesEveryWrite) {
    zord::test::TempFolder temp;
    const fs::path file = temp.path() / "zordPassDB.xml";
    zord::test::writeAll(file, "<PasswordsDataBase><Packages><Count>0</Count></Packages></PasswordsDataBase>");
    XmlStore store("PasswordsDataBase", ReloadPolicy::LoadOnce);
    ASSERT_FALSE(store.attach(file));
    // Removing the file tells the policies apart: a store that reloads would now return -1 in
    // place of the loaded 0.
    fs::remove(file);
    EXPECT_EQ(store.readInteger("Packages\\Count", -1), 0);  // not reloaded
    // A write saves the whole document from memory, so the recreated file holds the Count loaded
    // at attach next to the new value.
    ASSERT_TRUE(store.writeString("_X_\\Project", "p"));
    const std::string text = zord::test::readAll(file);
    EXPECT_NE(text.find("<Count>0</Count>"), std::string::npos);
    EXPECT_NE(text.find("<Project>p</Project>"), std::string::npos);
}

TEST(XmlStoreRecovery, DamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
    // The third text starts with a zero byte, so its length has to be given: three control bytes
    // and seven letters make 10. Built from the bare literal, the string would be empty.
    const std::string inputs[] = {"not xml at all", "<Configuration><A>", std::string("\x00\x01\x02garbage", 10),
                                  "<a/><", std::string(5, '\xFF')};
    for (const auto& damaged : inputs) {
        zord::test::TempFolder temp;
        const fs::path file = temp.path() / "zord.xml";
        const fs::path copy = temp.path() / "zordOld.xml";
        // An earlier copy is already in place, so the recovery has to replace it and not fail or
        // keep it.
        zord::test::writeAll(copy, "an older damaged copy");
        zord::test::writeAll(file, damaged);
        XmlStore store("Configuration", ReloadPolicy::EveryAccess);
        const auto report = zord::openWithRecovery(store, file, copy);
        ASSERT_TRUE(report.has_value()) << damaged;
        EXPECT_EQ(report->error.kind, zord::StoreReadError::Kind::NotXml);
        EXPECT_EQ(report->error.file, file);
        EXPECT_TRUE(report->moved);
        EXPECT_EQ(zord::test::readAll(copy), damaged);
        EXPECT_FALSE(fs::exists(file));
        // Recovery leaves a usable store: the writes below create a fresh file in the place of the
        // one moved away.
        EXPECT_FALSE(store.readOnly());
        EXPECT_EQ(store.readString("A", "default"), "default");
        EXPECT_TRUE(store.writeString("A", "new"));
        EXPECT_EQ(store.readString("A"), "new");
    }
}

TEST(XmlStoreRecovery, HostileFilesAreTreatedAsDamaged) {
    // The tags are balanced and the text is about 700 KB, less than the 1 MiB value stored in
    // another test, so it is the nesting of 100000 levels that gets the file refused.
    std::string deep = "<Configuration>";
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    for (int i = 0; i < 100000; ++i) deep += "</a>";
    deep += "</Configuration>";
    zord::test::TempFolder temp;
    const fs::path file = temp.path() / "zord.xml";
    zord::test::writeAll(file, deep);
    XmlStore store("Configuration", ReloadPolicy::EveryAccess);
    const auto report = zord::openWithRecovery(store, file, temp.path() / "zordOld.xml");
    ASSERT_TRUE(report);
    EXPECT_TRUE(store.writeString("A", "x"));
    EXPECT_EQ(store.readString("A"), "x");
}

TEST(XmlStoreRecovery, FolderInPlaceOfTheFileIsNeitherReadNorReplaced) {
    zord::test::TempFolder temp;
    const fs::path file = temp.path() / "zord.xml";
    fs::create_directories(file / "inside");
    zord::test::writeAll(temp.path() / "zordOld.xml", "older copy");
    XmlStore store("Configuration", ReloadPolicy::EveryAccess);
    const auto report = zord::openWithRecovery(store, file, temp.path() / "zordOld.xml");
    ASSERT_TRUE(report);
    // Unlike a damaged file, a folder is not moved aside, so the existing copy must survive and
    // later writes fail while the folder stays in the way.
    EXPECT_FALSE(report->moved);
    EXPECT_EQ(store.readString("A", "d"), "d");
    EXPECT_FALSE(store.writeString("A", "x"));
    EXPECT_TRUE(fs::is_directory(file / "inside"));
    EXPECT_EQ(zord::test::readAll(temp.path() / "zordOld.xml"), "older copy");
}

// A FIFO in place of the settings or the password database is never waited on: it is set aside as a damaged
// file is, and the store starts empty.
TEST(XmlStoreRecovery, AFifoInPlaceOfTheFileIsSetAsideWithoutWaiting) {
    for (const auto& [name, root] : {std::pair<const char*, const char*>{"zord.xml", "Configuration"},
                                     std::pair<const char*, const char*>{"zordPassDB.xml", "PasswordsDataBase"}}) {
        zord::test::TempFolder temp;
        const fs::path file = temp.path() / name;
        // Opening a FIFO for reading normally blocks until some process opens it for writing. None
        // does here, so a plain open would hang the test.
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        XmlStore store(root, ReloadPolicy::EveryAccess);
        const auto report = zord::openWithRecovery(store, file, temp.path() / "old.xml");
        ASSERT_TRUE(report) << name;
        EXPECT_EQ(report->error.kind, zord::StoreReadError::Kind::CannotOpen);
        EXPECT_TRUE(report->moved);
        // The FIFO itself is renamed; nothing is read from it or copied.
        EXPECT_TRUE(fs::is_fifo(temp.path() / "old.xml"));
        EXPECT_TRUE(store.writeString("A", "x"));
        EXPECT_EQ(store.readString("A"), "x");
        EXPECT_TRUE(fs::is_regular_file(file));
    }
}

TEST(XmlStoreRecovery, ElementNamesOfEveryShapeLoad) {
    zord::test::TempFolder temp;
    const fs::path file = temp.path() / "zord.xml";
    // Mixes a document type, a comment containing a tag-like text, an attribute, a processing
    // instruction, CDATA and names starting with a digit, hyphen or dot, none of which may make
    // the file count as damaged.
    zord::test::writeAll(
        file,
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<!DOCTYPE Configuration>\r\n<!-- <7 comment -->\r\n"
        "<Configuration version=\"2\"><7Zp>1</7Zp><-x>2</-x><.y>3</.y><a:b>4</a:b><_9>5</_9>"
        "<N\xC3\xA9>6</N\xC3\xA9><Mixed>t<Inner>7</Inner></Mixed><?pi data?><C><![CDATA[<8>]]></C></Configuration>");
    XmlStore store("Configuration", ReloadPolicy::EveryAccess);
    ASSERT_FALSE(zord::openWithRecovery(store, file, temp.path() / "zordOld.xml"));
    // The element with the accented name is missing from this table because a path would translate
    // the letter to an underscore; it is checked in the file's bytes at the end.
    const struct {
        const char* path;
        const char* value;
    } cases[] = {{"7Zp", "1"}, {"-x", "2"},           {".y", "3"}, {"a:b", "4"},
                 {"_9", "5"},  {"Mixed\\Inner", "7"}, {"C", "<8>"}};
    for (const auto& c : cases) EXPECT_EQ(store.readString(c.path), c.value) << c.path;
    // A write keeps every element, whatever its name.
    ASSERT_TRUE(store.writeString("New", "9"));
    for (const auto& c : cases) EXPECT_EQ(store.readString(c.path), c.value) << c.path;
    // An element's own text is kept apart from its children, so Mixed gives "t" and not the 7 of
    // Inner.
    EXPECT_EQ(store.readString("Mixed"), "t");
    // The declaration names ISO-8859-1, but these bytes are valid UTF-8 and are taken as such.
    // Read one byte at a time they would become two characters and be saved as four bytes, and
    // this search would fail.
    EXPECT_NE(zord::test::readAll(file).find("<N\xC3\xA9>6</N\xC3\xA9>"), std::string::npos);
}

TEST(XmlStoreRecovery, SoundOrMissingFilesAreLeftAlone) {
    zord::test::TempFolder temp;
    const fs::path file = temp.path() / "zord.xml";
    const fs::path copy = temp.path() / "zordOld.xml";
    XmlStore store("Configuration", ReloadPolicy::EveryAccess);
    // No report means there was nothing to recover, and opening a missing file must not create it.
    EXPECT_FALSE(zord::openWithRecovery(store, file, copy));
    EXPECT_FALSE(fs::exists(file));
    zord::test::writeAll(file, "");  // an empty file is an empty document
    XmlStore second("Configuration", ReloadPolicy::EveryAccess);
    EXPECT_FALSE(zord::openWithRecovery(second, file, copy));
    EXPECT_FALSE(fs::exists(copy));
}

}  // namespace
