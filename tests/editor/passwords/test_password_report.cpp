/*
 * Checks the report text and the column comparison behind the password list as plain functions,
 * with no window involved. Quoting is tested alone first and then inside whole reports built from
 * row pointers. The sort tests turn rows into a string of ids through sortedIds, so one short text
 * shows the whole order. The click test keeps one SortState through a series of clicks, since each
 * result depends on the state left by the click before.
 */
#include "editor/passwords/password_report.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zp = zord::passwords;

namespace {

// Captions stand in column order; the full report picks from them in its own order, with the last
// location first, the password last and the id left out.
const std::vector<std::string> kCaptions = {"Id", "Password", "Project", "Package", "Version", "Date", "Last location"};

// The order matters: escaping quotes first would add a backslash that the doubling step then
// doubles again, so a\"b would end with four backslashes before the quote instead of three.
TEST(PassManReport, QuotingDoublesBackslashesThenEscapesQuotes) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "\"plain\""}, {"a\\\"b", "\"a\\\\\\\"b\""},  // a\"b -> "a\\\"b"
        {"\\", "\"\\\\\""},     {"\"", "\"\\\"\""},           {"", "\"\""},
    };
    for (auto [in, out] : cases) EXPECT_EQ(zp::quotePassword(in), out) << in;
}

TEST(PassManReport, ShortAndFullForms) {
    const zp::PasswordManagerRow a{"{A}", "pa\\\"ss", "Proj", "Pack", "1.0", "01/02/2024", "/games/a.gsr"};
    const zp::PasswordManagerRow b{"{B}", "x", "P2", "K2", "2.5", "", "/games/b.gsr"};
    EXPECT_EQ(zp::buildReport({&a, &b}, false, kCaptions), "/games/a.gsr\t\"pa\\\\\\\"ss\"\r\n/games/b.gsr\t\"x\"\r\n");
    EXPECT_EQ(zp::buildReport({&b}, true, kCaptions),
              "Last location\tProject\tPackage\tVersion\tDate\tPassword\r\n"
              "/games/b.gsr\tP2\tK2\t2.5\t\t\"x\"\r\n");
}

// Sorts rows by a column with the comparison the list uses, returning the ids in order.
std::string sortedIds(std::vector<zp::PasswordManagerRow> rows, int column, bool descending = false) {
    const zp::DateParser parse = [](std::string_view text) -> std::optional<long long> {
        // dd/mm/yyyy
        if (text.size() != 10 || text[2] != '/' || text[5] != '/') return std::nullopt;
        const int d = std::stoi(std::string(text.substr(0, 2))), m = std::stoi(std::string(text.substr(3, 2))),
                  y = std::stoi(std::string(text.substr(6, 4)));
        // Not a day count, but it keeps the order: 02/01/2023 gives 752589 and 15/06/2021 gives
        // 752013.
        return (y * 12LL + m) * 31 + d;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& x, const auto& y) {
        const int c = zp::compareColumn(column, x, y, parse);
        // Descending swaps the test instead of reversing the result, so equal rows keep their
        // input order both ways.
        return descending ? c > 0 : c < 0;
    });
    std::string ids;
    for (const auto& r : rows) ids += r.id;
    return ids;
}

zp::PasswordManagerRow row(const char* id, const char* version, const char* date = "", const char* project = "") {
    return {id, "", project, "", version, date, ""};
}

TEST(PassManSort, VersionsCompareAsNumbersAndEmptyFirst) {
    // The blank version counts as empty and leads, then 9, 9.5 and 10.
    EXPECT_EQ(sortedIds({row("a", "10"), row("b", "9"), row("c", " "), row("d", "9.5")}, zp::ColVersion), "cbda");
    EXPECT_EQ(sortedIds({row("a", "10"), row("b", "9"), row("c", "9.5")}, zp::ColVersion, true), "acb");
    // A text that is no number counts as 0 (both are then read as whole numbers).
    EXPECT_EQ(sortedIds({row("a", "3"), row("b", "beta"), row("c", "1")}, zp::ColVersion), "bca");
}

TEST(PassManSort, DatesCompareAsValuesNotText) {
    // As text "02/01/2023" < "15/06/2021"; as dates it is later.
    EXPECT_EQ(sortedIds({row("a", "", "02/01/2023"), row("b", "", "15/06/2021"), row("c", "", "")}, zp::ColDate),
              "cba");
    // An invalid date sorts after the empty text and before every valid date.
    EXPECT_EQ(sortedIds({row("a", "", "01/01/2000"), row("b", "", "someday"), row("c", "", "")}, zp::ColDate), "cba");
}

TEST(PassManSort, TextsAreCaseSensitiveByCharacterCode) {
    EXPECT_EQ(
        sortedIds({row("a", "", "", "beta"), row("b", "", "", "Zulu"), row("c", "", "", "alpha")}, zp::ColProject),
        "bca");
    EXPECT_EQ(sortedIds({row("{2}", ""), row("{1}", "")}, zp::ColId), "{1}{2}");
}

TEST(PassManSort, HeaderClicksToggleOnlyOnTheSameColumn) {
    zp::SortState s;
    const struct {
        int click;
        int column;
        bool descending;
    } steps[] = {{3, 3, false}, {3, 3, true}, {3, 3, false}, {5, 5, false}, {3, 3, false}, {3, 3, true}, {5, 5, false}};
    // The last step leaves column 3 while descending, and column 5 still starts ascending.
    for (const auto& step : steps) {
        s.click(step.click);
        EXPECT_EQ(s.column, step.column);
        EXPECT_EQ(s.descending, step.descending) << "click on " << step.click;
    }
}

}  // namespace
