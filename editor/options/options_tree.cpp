/*
 * Holds the options tree as one flat table in which each row names its parent by index, and
 * answers path and child queries by reading those links.
 */
#include "options_tree.h"

#include "editor/ui/translatable.h"

namespace zord::options {

const std::array<OptionsNode, kOptionsNodeCount>& optionsNodes() {
    // Row order must match OptionsPage, since a row's position is its index. A missing row would
    // still compile, leaving a last entry with a null caption and parent 0.
    static const std::array<OptionsNode, kOptionsNodeCount> nodes = {{
        {txNoop("General"), kNoParent},
        {txNoop("Visual"), kNoParent},
        {txNoop("Skin"), PageVisual},
        {txNoop("File List"), PageVisual},
        {txNoop("Toolbar"), PageVisual},
        {txNoop("Confirmation"), kNoParent},
        {txNoop("Shell Integration"), kNoParent},
        {txNoop("Drag and Drop"), PageShellIntegration},
        {txNoop("Tooltips"), PageShellIntegration},
        {txNoop("Additional columns"), PageShellIntegration},
        {txNoop("Property dialog"), PageShellIntegration},
        {txNoop("Context menu"), PageShellIntegration},
        {txNoop("Managers"), kNoParent},
        {txNoop("Favorites"), PageManagers},
        {txNoop("Recent Packages"), PageManagers},
        {txNoop("Passwords"), PageManagers},
        {txNoop("News"), PageManagers},
        {txNoop("Tools"), kNoParent},
        {txNoop("Password Generator"), PageTools},
        {txNoop("Compression"), kNoParent},
        {txNoop("Add"), PageCompression},
        {txNoop("Extract"), PageCompression},
    }};
    return nodes;
}

std::vector<int> optionsNodePath(int page) {
    std::vector<int> path;
    // Climbs from the page to its top-level node, inserting at the front so the root comes first:
    // PageExtract (21) gives {19, 21}. kNoParent gives an empty path; other values must be valid
    // indices, as operator[] does not check them.
    for (int node = page; node != kNoParent; node = optionsNodes()[node].parent) path.insert(path.begin(), node);
    return path;
}

bool hasChildren(int page) {
    // Scans the parent links, so kNoParent yields true because top-level rows match it.
    for (const OptionsNode& node : optionsNodes())
        if (node.parent == page) return true;
    return false;
}

}  // namespace zord::options
