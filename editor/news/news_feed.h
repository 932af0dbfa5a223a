// The news feed as a tree: the RSS document is read with a streaming XML reader into nodes (one per element,
// its text the tag name with attributes and content), then restructured so that the channel, its headlines
// and their descriptions carry readable texts and the headlines' links.
//
// The reader is safe for documents from the network: no DTD is processed (a document type that declares
// entities is refused), no entity beyond the five predefined ones is expanded, and the document's size, the
// tree's depth and its node count are capped. A document past a cap, or one the reader cannot read, is a bad
// feed.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace zord {

// What a node shows as its image.
enum class FeedNodeKind { Plain, Channel, Headline, Description };

struct FeedNode {
    QString text;
    // The address of the headline a description belongs to, exactly as the feed gave it; empty when none.
    QString link;
    FeedNodeKind kind = FeedNodeKind::Plain;
    FeedNode* parent = nullptr;
    std::vector<std::unique_ptr<FeedNode>> children;

    FeedNode* addChild(QString childText);
    int row() const;
};

// The caps of one parse.
struct FeedLimits {
    qint64 maxBytes = 4 * 1024 * 1024;
    int maxDepth = 32;
    int maxNodes = 20000;
};

// A feed file shorter than this is not parsed at all.
inline constexpr qint64 kMinimumFeedSize = 310;

// A feed is good when more than this many end tags named rss, channel, title, link, description or language
// were read.
inline constexpr int kGoodTagThreshold = 5;

// Content longer than this is cut (to one character less, trimmed, followed by "...").
inline constexpr int kContentLimit = 250;

struct FeedParse {
    // The invisible root: its children are the tree's top-level nodes.
    std::unique_ptr<FeedNode> root = std::make_unique<FeedNode>();
    int goodTags = 0;
    bool good() const { return goodTags > kGoodTagThreshold; }
};

// Reads a document into the raw tree (one node per element). A refused prolog or document type, a root
// element other than rss, a reader error or a cap reached gives a good-tag count of 0.
FeedParse parseFeed(const QByteArray& document, const FeedLimits& limits = {});

// Turns the raw tree of a good parse into the news tree: title children become their parent's text, link
// children give the descriptions beside them their link, and both are removed.
void restructureFeed(FeedNode& root);

// Parse and, when good, restructure; a bad feed gives an empty tree.
FeedParse readFeed(const QByteArray& document, const FeedLimits& limits = {});

// The expansion that folding sets: each entry a node and whether it is expanded, in the order to apply them.
struct FoldStep {
    const FeedNode* node;
    bool expanded;
};
std::vector<FoldStep> foldingPlan(const FeedNode& root, bool unfolded);

}  // namespace zord
