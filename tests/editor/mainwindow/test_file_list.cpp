/*
 * Checks the model behind the list of packed files: the texts of its columns, how they are
 * compared and sorted, the grouping by type, the check of a new name and the colour of even rows.
 * A FileList gets functions for the type and date texts, is filled with entries and then sorted.
 * Its rows stay in the order of filling, while order() and groupedOrder() give indexes into them.
 * The sort state is the column number counted from 1, negative for descending order.
 */
#include "editor/mainwindow/file_list.h"

#include "editor/addfiles/masks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace zord {
namespace {

TEST(RatioText, BankersRoundingAndEdges) {
    struct Case {
        std::uint64_t compressed, original;
        const char* expected;
    };
    // An original size of 0 gives "0%" instead of a division by zero. Exact halves go to the even
    // neighbour, so 12.5 goes down to 12 and 37.5 up to 38. In the last case multiplying the size
    // by 100 in 64 bits would overflow, yet the result must still be 100%.
    const Case cases[] = {
        {0, 0, "0%"},       {5, 0, "0%"},
        {120, 100, "120%"}, {1, 3, "33%"},
        {2, 3, "67%"},      {1, 8, "12%"},  // 12.5 rounds to the even 12
        {3, 8, "38%"},                      // 37.5 rounds to the even 38
        {1, 200, "0%"},                     // 0.5 rounds to 0
        {3, 200, "2%"},                     // 1.5 rounds to 2
        {100, 100, "100%"}, {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, "100%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ratioText(c.compressed, c.original), c.expected) << c.compressed << '/' << c.original;
}

TEST(CompareTexts, EachKind) {
    struct Case {
        CompareKind kind;
        const char* a;
        const char* b;
        int expected;
    };
    // Blank texts come before everything else and equal each other, so "" stands before "0" even
    // as a number. Where no leading number can be read, the characters decide: "x9" follows "10%"
    // because x comes after 1, and "1,5" follows "1,25" because 5 comes after 2.
    const Case cases[] = {
        {CompareKind::Text, "b.txt", "A.txt", 1},
        {CompareKind::Text, "abc", "ABC", 0},
        {CompareKind::Text, "", "a", -1},
        {CompareKind::Text, "  ", "", 0},
        {CompareKind::Text, "a", " ", 1},
        {CompareKind::Number, "900", "10000", -1},  // numeric, not text order
        {CompareKind::Number, "10000", "900", 1},
        {CompareKind::Number, "1.5", "1.25", 1},
        {CompareKind::Number, "12", "12", 0},
        {CompareKind::Number, "abc", "5", -1},  // failed conversion counts as 0
        {CompareKind::Number, "", "0", -1},
        {CompareKind::LeadingNumber, "9%", "35%", -1},
        {CompareKind::LeadingNumber, "35%", "100%", -1},
        {CompareKind::LeadingNumber, "100%", "9%", 1},
        {CompareKind::LeadingNumber, "1.5x", "1.25x", 1},
        {CompareKind::LeadingNumber, "x9", "10%", 1},    // no leading number: character codes
        {CompareKind::LeadingNumber, "1,5", "1,25", 1},  // "," is not the decimal separator: whole texts
        {CompareKind::LeadingNumber, "", "0%", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compareTexts(c.kind, c.a, c.b), c.expected)
            << static_cast<int>(c.kind) << " '" << c.a << "' '" << c.b << "'";
    // With the comma as decimal separator these are 1.5 and 1.25. Had both failed to convert, they
    // would count as 0 and compare equal, so the 1 shows that the separator is used.
    EXPECT_EQ(compareTexts(CompareKind::Number, "1,5", "1,25", ','), 1);
}

// Sorted by name, compressed size, ratio and date these four entries come out in four different
// orders, so a sort by the wrong column is noticed.
std::vector<ArchiveEntry> sampleEntries() {
    auto entry = [](const char* name, std::uint64_t c, std::uint64_t u, std::uint16_t date, std::uint16_t time) {
        ArchiveEntry e;
        e.name = name;
        e.compressedSize = c;
        e.uncompressedSize = u;
        e.dosDate = date;
        e.dosTime = time;
        return e;
    };
    // The DOS date holds the years since 1980 from bit 9 up, the month from bit 5 and the day
    // below. 17 May 2020 is 40 * 512 + 5 * 32 + 17 = 20657, and later dates are always larger
    // numbers.
    const std::uint16_t d2020 = ((2020 - 1980) << 9) | (5 << 5) | 17;
    const std::uint16_t d2019 = ((2019 - 1980) << 9) | (12 << 5) | 31;
    // In the times the hour starts at bit 11 and the minutes at bit 5, so the first entry is from
    // 10:30.
    return {
        entry("b.dds", 10000, 30000, d2020, (10 << 11) | (30 << 5)),
        entry("a.wmb", 900, 10000, d2019, (23 << 11) | (59 << 5)),
        entry("c.dds", 35, 100, d2020, (9 << 11)),
        entry("D.txt", 0, 0, d2019, (8 << 11)),
    };
}

// The type text is the extension with " file" added. Without a dot rfind() gives npos, and npos +
// 1 is 0, so the whole name would be used.
FileList makeList() {
    return FileList(
        [](const std::string& name) { return name.substr(name.rfind('.') + 1) + " file"; },
        [](std::uint16_t date, std::uint16_t time) { return std::to_string(date) + "  " + std::to_string(time); });
}

// Turns row indexes into names, so that a failed comparison can be read without looking up the
// rows.
std::vector<std::string> namesInOrder(const FileList& list, const std::vector<int>& order) {
    std::vector<std::string> names;
    for (int row : order) names.push_back(list.rows()[row].entry->name);
    return names;
}

TEST(FileList, FillTextsAndTotals) {
    FileList list = makeList();
    list.fill(sampleEntries(), false);
    ASSERT_EQ(list.rows().size(), 4u);
    const FileRow& first = list.rows()[0];
    EXPECT_EQ(list.text(first, ColType), "dds file");
    EXPECT_EQ(list.text(first, ColCompressed), "10000");
    EXPECT_EQ(list.text(first, ColOriginal), "30000");
    // 10000 of 30000 bytes is 33.3 percent; the entry D.txt below has 0 of 0 and takes the path
    // for an empty original.
    EXPECT_EQ(list.text(first, ColRatio), "33%");
    EXPECT_EQ(list.text(list.rows()[3], ColRatio), "0%");
    // 10000 + 900 + 35 + 0 compressed and 30000 + 10000 + 100 + 0 original.
    EXPECT_EQ(list.totalCompressed(), 10935u);
    EXPECT_EQ(list.totalOriginal(), 40100u);
    // Groups are collected only when the second argument of fill() asks for them.
    EXPECT_TRUE(list.typeGroups().empty());
}

TEST(FileList, SortOrdersAndHeaderClicks) {
    using V = std::vector<std::string>;
    FileList list = makeList();
    list.fill(sampleEntries(), false);

    list.sortByColumn(ColName);
    EXPECT_EQ(list.sortState(), 1);
    EXPECT_EQ(namesInOrder(list, list.order()), (V{"a.wmb", "b.dds", "c.dds", "D.txt"}));
    // A second click on the same column turns the direction; a click on another one, as with Type
    // below, starts ascending again.
    list.sortByColumn(ColName);
    EXPECT_EQ(list.sortState(), -1);
    EXPECT_EQ(namesInOrder(list, list.order()), (V{"D.txt", "c.dds", "b.dds", "a.wmb"}));
    list.sortByColumn(ColType);
    EXPECT_EQ(list.sortState(), 2);

    list.sortByColumn(ColCompressed);
    EXPECT_EQ(namesInOrder(list, list.order()), (V{"D.txt", "c.dds", "a.wmb", "b.dds"}));
    // The percentages are compared as numbers. In text order 9% would come after 33% and 35%.
    list.sortByColumn(ColRatio);  // 0%, 9%, 33%, 35%
    EXPECT_EQ(namesInOrder(list, list.order()), (V{"D.txt", "a.wmb", "b.dds", "c.dds"}));
    // The two entries of 2019 come first although one is from 23:59, so the date counts before the
    // time.
    list.sortByColumn(ColModified);
    EXPECT_EQ(namesInOrder(list, list.order()), (V{"D.txt", "a.wmb", "c.dds", "b.dds"}));
}

TEST(FileList, ResortAppliesSavedStateAfterRefill) {
    using V = std::vector<std::string>;
    FileList list = makeList();
    // The state may be set while the list is still empty; resort() then applies it to the entries
    // filled in afterwards.
    list.setSortState(-4);  // descending by Original
    list.fill(sampleEntries(), false);
    list.resort();
    EXPECT_EQ(namesInOrder(list, list.order()), (V{"b.dds", "a.wmb", "c.dds", "D.txt"}));

    // 0 names no column, so resort() falls back to the first one in ascending order and stores
    // that as the new state.
    list.setSortState(0);
    list.resort();
    EXPECT_EQ(list.sortState(), 1);
    EXPECT_EQ(namesInOrder(list, list.order()), (V{"a.wmb", "b.dds", "c.dds", "D.txt"}));

    // A number beyond the last column is limited to 6, and the minus sign for descending order is
    // kept.
    list.setSortState(-99);
    EXPECT_EQ(list.sortState(), -6);
}

TEST(FileList, GroupsListTheTypeMetLastFirst) {
    FileList list = makeList();
    list.fill(sampleEntries(), true);
    // The types stand in the order in which the entries first show them: dds, wmb, then txt.
    EXPECT_EQ(list.typeGroups(), (std::vector<std::string>{"dds file", "wmb file", "txt file"}));
    list.sortByColumn(ColName);
    // The groups are listed in reverse, so txt leads and dds closes. Inside a group the sort by
    // name applies, which puts b.dds before c.dds.
    EXPECT_EQ(namesInOrder(list, list.groupedOrder()), (std::vector<std::string>{"D.txt", "a.wmb", "b.dds", "c.dds"}));
}

TEST(FileList, HundredThousandEntriesSortCorrectly) {
    std::vector<ArchiveEntry> entries(100000);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // 7919 and 100000 have no common factor, so the products run through all remainders: each
        // name occurs once, in scattered order.
        entries[i].name = "file" + std::to_string((i * 7919) % entries.size()) + ".dat";
        entries[i].compressedSize = (i * 104729) % 1000003;
        entries[i].uncompressedSize = entries[i].compressedSize * 2 + 1;
    }
    FileList list = makeList();
    list.fill(entries, true);
    list.sortByColumn(ColCompressed);
    const auto& order = list.order();
    // Comparing neighbours is enough to prove the whole order. The test stops at the first wrong
    // pair, so a broken sort does not print thousands of failures.
    for (std::size_t i = 1; i < order.size(); ++i)
        ASSERT_LE(list.rows()[order[i - 1]].entry->compressedSize, list.rows()[order[i]].entry->compressedSize) << i;
    EXPECT_EQ(list.typeGroups().size(), 1u);
}

// Sorting by Name or Type orders by the upper-cased texts, blank ones first, ties in their previous order:
// generated names that share long beginnings (past the part compared at once), differ only in case, hold
// other UTF-8 characters or stray bytes, or are blank, checked against a plain stable sort, both directions.
TEST(FileList, TextColumnsSortAsTheirUpperCasedTexts) {
    // The name is copied into a string because the next setlocale() call may overwrite the text
    // the pointer refers to.
    const std::string savedLocale = std::setlocale(LC_CTYPE, nullptr);
    // The names hold letters outside ASCII, and the locale decides how the C library treats those.
    // Without this one the expected order would not be reliable, so the test stops.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    // The last piece, 0xFF, never occurs in valid UTF-8, so the sort also meets bytes that form no
    // character.
    const char* pieces[] = {"texture_", "TEXTURE_", "a", "B", "0", " ",
                            "\x01", "\xc3\xa4", "\xc3\x84", "\xd1\x8f", "\xff"};
    const char* extensions[] = {".dds", ".DDS", ".wav", "", ".\xd1\x8f"};
    // The fixed seed gives the same names on each run, so a failure can be repeated.
    std::mt19937 random(3);
    std::vector<ArchiveEntry> entries(3000);
    for (ArchiveEntry& entry : entries) {
        // Between 0 and 5 pieces are joined. With none of them and the empty extension the name
        // itself is empty, which supplies blank names.
        const int length = static_cast<int>(random() % 6);
        for (int j = 0; j < length; ++j) entry.name += pieces[random() % std::size(pieces)];
        entry.name += extensions[random() % std::size(extensions)];
        entry.compressedSize = random() % 5;  // ties for the previous order
    }
    // There is no function for the date text, so this test must not ask for the Modified column.
    FileList list(
        [](const std::string& name) {
            const std::size_t dot = name.rfind('.');
            return dot == std::string::npos ? std::string("File") : name.substr(dot + 1) + " file";
        },
        nullptr);
    list.fill(entries, false);
    const auto blank = [](std::string_view text) { return trimBlanks(text).empty(); };
    for (const int column : {ColName, ColType}) {
        for (const bool ascending : {true, false}) {
            // Sorting by size first gives a known starting order with many ties. The expected
            // order is copied from it, so both sorts begin from the same rows.
            list.sort(ColCompressed, true);
            std::vector<int> expected = list.order();
            std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                const std::string x = list.text(list.rows()[a], column);
                const std::string y = list.text(list.rows()[b], column);
                // If either text is blank, the difference decides: -1 when only x is blank, 1 when
                // only y is, and 0 when both are, which leaves them in their previous order.
                const int order = blank(x) || blank(y) ? int(!blank(x)) - int(!blank(y))
                                                       : upperName(x).compare(upperName(y));
                // For descending order the comparison is turned round, not the finished list.
                // Reversing the list would also reverse the ties, which have to keep their order
                // in both directions.
                return ascending ? order < 0 : order > 0;
            });
            list.sort(column, ascending);
            ASSERT_EQ(list.order(), expected) << "column " << column << (ascending ? " ascending" : " descending");
        }
    }
    std::setlocale(LC_CTYPE, savedLocale.c_str());
}

// The list keeps the entries it shows: the archive component reads its directory again into new entries
// while the list still shows the old ones until it is filled again.
TEST(FileList, KeepsTheEntriesItShows) {
    auto entries = std::make_shared<const std::vector<ArchiveEntry>>(sampleEntries());
    FileList list = makeList();
    list.fill(entries, false);
    // Gives up the test's own share, so from here on only the list keeps the entries alive. The
    // sort and the texts below read them through the rows.
    entries.reset();
    list.sortByColumn(ColName);
    EXPECT_EQ(namesInOrder(list, list.order()), (std::vector<std::string>{"a.wmb", "b.dds", "c.dds", "D.txt"}));
    // Row 0 is still b.dds after the sort by name, since sorting changes order() and not the rows.
    EXPECT_EQ(list.text(list.rows()[0], ColOriginal), "30000");
}

TEST(CheckRename, RefusalsAndUnchanged) {
    struct Case {
        const char* typed;
        RenameVerdict expected;
    };
    // Spaces around the name are ignored before it is judged, so "  a.txt " is unchanged and "
    // lpt1.txt " is still a device name. Device names count in either case and with an extension,
    // but "console.txt" only begins like one. A bare extension is refused, while a name without
    // any is accepted.
    const Case cases[] = {
        {"a.txt", RenameVerdict::Unchanged},    {"  a.txt ", RenameVerdict::Unchanged},
        {"b.txt", RenameVerdict::Proceed},      {"", RenameVerdict::Refused},
        {"   ", RenameVerdict::Refused},        {".txt", RenameVerdict::Refused},
        {"a<b.txt", RenameVerdict::Refused},    {"a>b.txt", RenameVerdict::Refused},
        {"dir\\b.txt", RenameVerdict::Refused}, {"dir/b.txt", RenameVerdict::Refused},
        {"c:b", RenameVerdict::Refused},        {"b?.txt", RenameVerdict::Refused},
        {"b*.txt", RenameVerdict::Refused},     {"\"b\".txt", RenameVerdict::Refused},
        {"b|c", RenameVerdict::Refused},        {"README", RenameVerdict::Proceed},
        // Names the engine plug-in would not extract are refused with a message.
        {"b.", RenameVerdict::NotPortable},     {"CON", RenameVerdict::NotPortable},
        {"aux.png", RenameVerdict::NotPortable}, {" lpt1.txt ", RenameVerdict::NotPortable},
        {"console.txt", RenameVerdict::Proceed},
    };
    for (const Case& c : cases) EXPECT_EQ(checkRename("a.txt", c.typed), c.expected) << '"' << c.typed << '"';
}

TEST(EvenRowColour, ClearsLowFiveBitsOrUsesDarkRedOnBlack) {
    // 16118514 is 0xF5F2F2. Clearing the low five bits of each byte turns F5 and F2 alike into E0,
    // and FF below as well.
    EXPECT_EQ(evenRowColour(16118514u, 16118514u), 0xE0E0E0u);
    EXPECT_EQ(evenRowColour(0x00FFFFFFu, 0x00FFFFFFu), 0xE0E0E0u);
    // Black has no bits to clear and would stay the same as the other rows, so a fixed 0x40 is
    // used instead.
    EXPECT_EQ(evenRowColour(0x000000u, 0), 0x40u);
}

}  // namespace
}  // namespace zord
