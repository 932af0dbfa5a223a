/*
 * Checks the fixed table of options nodes, in which a node's index is also its page number and its
 * parent is another index or kNoParent. The tests cover the order of the table, the caption path
 * from the top level to a page, and which nodes report children.
 */
#include "editor/options/options_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace zo = zord::options;

namespace {

// The slash is added only once text is non-empty, so PageSkin gives "Visual" and then
// "Visual/Skin", with none in front.
std::string pathText(int page) {
    std::string text;
    for (int node : zo::optionsNodePath(page))
        text += std::string(text.empty() ? "" : "/") + zo::optionsNodes()[node].caption;
    return text;
}

}  // namespace

// Tree order is page order: a child follows its parent and the siblings between them, so every parent index
// is smaller than its child's and no node's subtree is interrupted by another top-level node.
TEST(OptionsTree, ParentsPrecedeTheirChildrenWithoutInterruption) {
    const auto& nodes = zo::optionsNodes();
    for (int index = 0; index < zo::kOptionsNodeCount; ++index) {
        const int parent = nodes[index].parent;
        if (parent == zo::kNoParent) continue;
        // Fatal, because the loop below starts at parent + 1 and would compare nothing if the
        // parent came later.
        ASSERT_LT(parent, index) << nodes[index].caption;
        for (int between = parent + 1; between < index; ++between)
            EXPECT_NE(nodes[between].parent, zo::kNoParent) << nodes[index].caption << " is cut off from its parent";
    }
}

TEST(OptionsTree, PathsRunFromTheTopLevelDownToThePage) {
    const struct {
        int page;
        const char* path;
    } cases[] = {
        {zo::PageGeneral, "General"},
        {zo::PageSkin, "Visual/Skin"},
        {zo::PageToolbar, "Visual/Toolbar"},
        {zo::PageConfirmation, "Confirmation"},
        {zo::PageDragAndDrop, "Shell Integration/Drag and Drop"},
        {zo::PageContextMenu, "Shell Integration/Context menu"},
        {zo::PageNews, "Managers/News"},
        {zo::PagePasswordGenerator, "Tools/Password Generator"},
        {zo::PageCompression, "Compression"},
        {zo::PageExtract, "Compression/Extract"},
    };
    for (const auto& c : cases) EXPECT_EQ(pathText(c.page), c.path);
}

TEST(OptionsTree, OnlyTheGroupingNodesHaveChildren) {
    for (int index = 0; index < zo::kOptionsNodeCount; ++index) {
        // Checked both ways: a listed node without children fails, and so does an unlisted node
        // with one. PageCompression is listed because PageExtract sits below it.
        const bool grouping = index == zo::PageVisual || index == zo::PageShellIntegration ||
                              index == zo::PageManagers || index == zo::PageTools || index == zo::PageCompression;
        EXPECT_EQ(zo::hasChildren(index), grouping) << zo::optionsNodes()[index].caption;
    }
}
