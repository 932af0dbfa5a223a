// libFuzzer target for the feed reader: any input is read as a feed, and the tree it gives must be sound (every
// node's parent is the node that holds it, within the depth and node caps; a bad feed has no nodes). Built with
// -DZORD_FUZZ=ON and clang; see run-fuzz.
#include "editor/news/news_feed.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const zord::FeedLimits kLimits{.maxBytes = 1 << 20, .maxDepth = 32, .maxNodes = 20000};

int checkNode(const zord::FeedNode& node, int depth, int& nodes) {
    if (depth > kLimits.maxDepth) return 1;
    for (const auto& child : node.children) {
        if (child->parent != &node || child->text == QStringLiteral("*")) return 1;
        if (++nodes > kLimits.maxNodes || checkNode(*child, depth + 1, nodes)) return 1;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray document(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const zord::FeedParse feed = zord::readFeed(document, kLimits);
    int nodes = 0;
    if (checkNode(*feed.root, 0, nodes) || (!feed.good() && !feed.root->children.empty())) {
        std::fprintf(stderr, "unsound news tree\n");
        std::abort();
    }
    for (const zord::FoldStep& step : zord::foldingPlan(*feed.root, true)) {
        if (!step.node) std::abort();
    }
    return 0;
}
