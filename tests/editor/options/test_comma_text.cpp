/*
 * Checks the conversion between comma text and item lists in both directions: a table of texts
 * with the items each must yield, then lists that are joined and split again.
 */
#include "editor/addfiles/add_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Items = std::vector<std::string>;

// Comma text as the options dialog's list edits hold it: commas and blanks outside quotes separate items.
TEST(CommaText, SplitsOnCommasAndBlanksOutsideQuotes) {
    const struct {
        const char* text;
        Items items;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"DAT,TAR,ACE", {"DAT", "TAR", "ACE"}},
        {" *.BAK , *.TMP ", {"*.BAK", "*.TMP"}},
        {"a b,c", {"a", "b", "c"}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"say \"\"hi\"\", then\",x", {"say \"hi\", then", "x"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a"}},
        {"\"\",x", {"", "x"}},
    };
    for (const auto& c : cases) EXPECT_EQ(zord::splitCommaText(c.text), c.items) << c.text;
}

// Joining has to quote whatever splitting would lose. The empty last item needs its own pair of
// quotes, because a trailing comma alone adds nothing: "a," above yields one item.
TEST(CommaText, SplitUndoesJoin) {
    const Items lists[] = {{"*.BAK", "*.OLD"}, {"my file.tmp", "a,b", "q\"uote", ""}, {"  padded  "}};
    for (const Items& items : lists) EXPECT_EQ(zord::splitCommaText(zord::joinCommaText(items)), items);
}
