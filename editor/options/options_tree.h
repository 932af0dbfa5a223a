// The tree of the options dialog: its nodes in tree order, which is also the order of the pages they show
// (the n-th node shows the n-th page). Without Qt; the window layer translates the captions when it shows them.
#pragma once

#include <array>
#include <vector>

namespace zord::options {

struct OptionsNode {
    const char* caption;  // English; marked for the catalog, translated where shown
    int parent;           // index of the parent node, or kNoParent for a top-level node
};

inline constexpr int kNoParent = -1;
inline constexpr int kOptionsNodeCount = 22;

// Indices of the nodes (and pages), in tree order.
enum OptionsPage {
    PageGeneral,
    PageVisual,
    PageSkin,
    PageFileList,
    PageToolbar,
    PageConfirmation,
    PageShellIntegration,
    PageDragAndDrop,
    PageTooltips,
    PageAdditionalColumns,
    PagePropertyDialog,
    PageContextMenu,
    PageManagers,
    PageFavorites,
    PageRecentPackages,
    PagePasswords,
    PageNews,
    PageTools,
    PagePasswordGenerator,
    PageCompression,
    PageAdd,
    PageExtract,
};

const std::array<OptionsNode, kOptionsNodeCount>& optionsNodes();

// The nodes from the top level down to `page` (the page itself last).
std::vector<int> optionsNodePath(int page);

bool hasChildren(int page);

}  // namespace zord::options
