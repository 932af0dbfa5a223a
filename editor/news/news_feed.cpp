/*
 * Turns RSS bytes into the news tree in two passes. FeedScanner walks the reader's tokens once and
 * adds nodes below current_, with texts such as "title: News". restructureFeed() then finds
 * titles, links and descriptions by those very prefixes, moves their contents to the nodes that
 * show them, and erases the used nodes at the end. readFeed() joins both passes and empties the
 * tree of a bad feed. foldingPlan() needs a restructured tree, since it looks for the links that
 * the second pass sets.
 */
#include "news_feed.h"

#include <QStringList>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>

namespace zord {

FeedNode* FeedNode::addChild(QString childText) {
    auto child = std::make_unique<FeedNode>();
    child->text = std::move(childText);
    child->parent = this;
    children.push_back(std::move(child));
    return children.back().get();
}

int FeedNode::row() const {
    if (!parent) return 0;
    const auto& siblings = parent->children;
    const auto at = std::find_if(siblings.begin(), siblings.end(), [this](const auto& n) { return n.get() == this; });
    return static_cast<int>(at - siblings.begin());
}

namespace {

const QStringList kGoodTags = {QStringLiteral("rss"),  QStringLiteral("channel"),     QStringLiteral("title"),
                               QStringLiteral("link"), QStringLiteral("description"), QStringLiteral("language")};

// These must match what addNode() and content() build: lower-case name, a colon, a blank. A title
// with attributes reads "title, type=x: News" and so is left alone.
const QString kTitlePrefix = QStringLiteral("title: ");
const QString kLinkPrefix = QStringLiteral("link: ");
const QString kDescriptionPrefix = QStringLiteral("description: ");
const QString kRemovedMark = QStringLiteral("*");

// An element whose start has been read; whether it is empty shows with the next token.
struct OpenedElement {
    QString name;
    QXmlStreamAttributes attributes;
    qint64 endOffset = 0;
};

// Builds the raw tree from the reader's events, in document order, as the scanner of an RSS reader would:
// a node per element, content appended to the element it belongs to.
class FeedScanner {
public:
    FeedScanner(FeedParse& parse, const FeedLimits& limits) : parse_(parse), limits_(limits) {}

    // False when the document was refused or could not be read.
    bool run(const QByteArray& document);

private:
    bool handleToken(QXmlStreamReader& reader, QXmlStreamReader::TokenType token);
    bool startTag(const OpenedElement& element);
    bool emptyTag(const OpenedElement& element);
    void endTag(QStringView name);
    void content(const QString& text);
    bool addNode(const OpenedElement& element, bool empty);

    FeedParse& parse_;
    const FeedLimits& limits_;
    FeedNode* current_ = nullptr;
    int depth_ = 0;
    int nodes_ = 0;
    bool rootSeen_ = false;
    // Held back for one token, since the node's text must say whether the element is empty.
    std::optional<OpenedElement> opened_;
    // Text may come in several pieces; it is joined here until the next start or end tag.
    QString pendingText_;
};

// The XML reader knows version 1.0 only. A version 1.1 document in the single-byte Latin encoding, which a
// feed may be, is read as 1.0: the version in its declaration is all that changes.
QByteArray readableVersion(const QByteArray& document) {
    static const QRegularExpression declaration(
        QStringLiteral(R"(^<\?xml\s+version\s*=\s*(["'])1\.1\1\s+encoding\s*=\s*(["'])iso-8859-1\2[^>]*\?>)"),
        QRegularExpression::CaseInsensitiveOption);
    const qsizetype end = document.indexOf("?>");
    if (end < 0 || !declaration.match(QString::fromLatin1(document.left(end + 2))).hasMatch()) return document;
    QByteArray readable = document;
    readable.replace(readable.indexOf("1.1"), 3, "1.0");
    return readable;
}

bool FeedScanner::run(const QByteArray& document) {
    if (document.size() > limits_.maxBytes) return false;
    current_ = parse_.root.get();
    QXmlStreamReader reader(readableVersion(document));
    // Names keep their prefix: "media:title" stays whole and is not counted or moved as a title.
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::Invalid) break;
        if (!handleToken(reader, token)) return false;
    }
    return !reader.hasError();
}

bool FeedScanner::handleToken(QXmlStreamReader& reader, QXmlStreamReader::TokenType token) {
    // An element start followed at once by its end, with no character in between, is an empty tag.
    if (opened_ && token == QXmlStreamReader::EndElement && reader.characterOffset() == opened_->endOffset) {
        // The end token is used up here: an empty element never became current_, so endTag() must
        // not step out of it, and it adds nothing to goodTags.
        const bool accepted = emptyTag(*opened_);
        opened_.reset();
        return accepted;
    }
    if (opened_) {
        // The waiting element becomes current_ before the token is handled, so that text or a
        // child lands in it.
        if (!startTag(*opened_)) return false;
        opened_.reset();
    }
    switch (token) {
        case QXmlStreamReader::StartDocument: {
            // Prolog: a version other than 1.0 is read only in the single-byte Latin encoding.
            const QStringView version = reader.documentVersion();
            const bool otherVersion = !version.isEmpty() && version != QLatin1String("1.0");
            const bool latin = reader.documentEncoding().toString().toLower() == QLatin1String("iso-8859-1");
            return !(otherVersion && !latin);
        }
        case QXmlStreamReader::DTD:
            // Document type: never processed; one that declares entities is refused with the rest.
            return reader.entityDeclarations().isEmpty() && reader.dtdName().toString().toLower() == "rss";
        case QXmlStreamReader::StartElement:
            content(pendingText_);
            if (!rootSeen_ && reader.qualifiedName().toString().toLower() != QLatin1String("rss")) return false;
            rootSeen_ = true;
            opened_ = OpenedElement{reader.qualifiedName().toString(), reader.attributes(), reader.characterOffset()};
            return true;
        case QXmlStreamReader::EndElement:
            content(pendingText_);
            endTag(reader.qualifiedName());
            return true;
        case QXmlStreamReader::Characters:
            pendingText_ += reader.text();
            return true;
        case QXmlStreamReader::EntityReference:
            return false;
        default:
            return true;
    }
}

bool FeedScanner::addNode(const OpenedElement& element, bool empty) {
    // With the default caps the 20001st node, or an element inside 32 open ones, ends the scan.
    if (++nodes_ > limits_.maxNodes || depth_ >= limits_.maxDepth) return false;
    // An item with an attribute id of 1 gives "item, id=1"; when empty, "item (Empty), id=1".
    QString text = element.name.toLower();
    if (empty) text += QStringLiteral(" (Empty)");
    for (const QXmlStreamAttribute& attribute : element.attributes)
        text += QStringLiteral(", ") + attribute.qualifiedName().toString() + QLatin1Char('=') +
                attribute.value().toString();
    FeedNode* node = current_->addChild(std::move(text));
    if (!empty) {
        current_ = node;
        ++depth_;
    }
    return true;
}

bool FeedScanner::startTag(const OpenedElement& element) {
    return addNode(element, false);
}

bool FeedScanner::emptyTag(const OpenedElement& element) {
    return addNode(element, true);
}

void FeedScanner::endTag(QStringView name) {
    if (current_->parent) {
        current_ = current_->parent;
        --depth_;
    }
    // One title, link and description in a channel in rss give 5 end tags, not yet more than the
    // threshold; one headline title makes it 6.
    if (kGoodTags.contains(name.toString().toLower())) ++parse_.goodTags;
}

void FeedScanner::content(const QString& text) {
    // Whitespace is normalized: runs become one blank, line breaks included, and the ends are trimmed.
    QString normalized = text.simplified();
    // text refers to pendingText_ itself, so this must wait until the normalized copy is made.
    pendingText_.clear();
    if (normalized.isEmpty() || current_ == parse_.root.get()) return;
    if (normalized.size() > kContentLimit)
        normalized = normalized.left(kContentLimit - 1).trimmed() + QStringLiteral("...");
    // Text on both sides of a child element is added in turn: "p: one: two".
    current_->text += QStringLiteral(": ") + normalized;
}

void restructureNode(FeedNode& node, const FeedNode& root) {
    const FeedNode* firstNode = root.children.empty() ? nullptr : root.children.front().get();
    for (auto& child : node.children) {
        if (child->text.startsWith(kTitlePrefix)) {
            node.text = child->text.mid(kTitlePrefix.size());
            // Only marked, because the loop is still walking this vector; removeMarkedNodes()
            // erases it later.
            child->text = kRemovedMark;
            // In rss, channel, item: the parent of channel is the first top-level node, so it is a
            // Channel; the item's parent is not, so it is a Headline. The rss node itself gets no
            // kind here.
            if (node.parent && node.parent != &root)
                node.kind = node.parent == firstNode ? FeedNodeKind::Channel : FeedNodeKind::Headline;
        } else if (child->text.startsWith(kLinkPrefix)) {
            const QString address = child->text.mid(kLinkPrefix.size());
            // All children are searched, so a description may stand before or after the link.
            // "description: Rain" becomes "Rain" and carries the address.
            for (auto& sibling : node.children) {
                if (!sibling->text.startsWith(kDescriptionPrefix)) continue;
                sibling->text.remove(0, kDescriptionPrefix.size());
                sibling->kind = FeedNodeKind::Description;
                sibling->link = address;
            }
            child->text = kRemovedMark;
        }
    }
    // Children follow only when this level is done: a child's own title replaces its text, which
    // the tests above must still see unchanged.
    for (auto& child : node.children)
        if (!child->children.empty()) restructureNode(*child, root);
}

void removeMarkedNodes(FeedNode& node) {
    std::erase_if(node.children, [](const auto& child) { return child->text == kRemovedMark; });
    for (auto& child : node.children) removeMarkedNodes(*child);
}

void collectFolds(const FeedNode& node, const FeedNode& root, bool unfolded, std::vector<FoldStep>& plan) {
    for (const auto& child : node.children) {
        // A leaf with a link is a description; its parent is the node to fold. Two such leaves
        // list the parent twice with the same state.
        if (child->children.empty() && child->parent != &root && !child->link.isEmpty())
            plan.push_back({child->parent, unfolded});
        collectFolds(*child, root, unfolded, plan);
    }
}

}  // namespace

FeedParse parseFeed(const QByteArray& document, const FeedLimits& limits) {
    FeedParse parse;
    FeedScanner scanner(parse, limits);
    if (!scanner.run(document)) {
        // Nodes read before the failure are dropped and the count is zeroed, as it may already
        // have passed the threshold.
        parse.root = std::make_unique<FeedNode>();
        parse.goodTags = 0;
    }
    return parse;
}

void restructureFeed(FeedNode& root) {
    for (auto& node : root.children)
        if (!node->children.empty()) restructureNode(*node, root);
    removeMarkedNodes(root);
}

FeedParse readFeed(const QByteArray& document, const FeedLimits& limits) {
    FeedParse parse = parseFeed(document, limits);
    if (parse.good())
        restructureFeed(*parse.root);
    else
        parse.root = std::make_unique<FeedNode>();
    return parse;
}

std::vector<FoldStep> foldingPlan(const FeedNode& root, bool unfolded) {
    std::vector<FoldStep> plan;
    collectFolds(root, root, unfolded, plan);
    if (!root.children.empty()) {
        const FeedNode& first = *root.children.front();
        if (!first.children.empty()) {
            // This step and the next come last so that they win: the channel's own linked
            // description may have folded the channel above, and it is opened again here.
            plan.push_back({&first, true});
            const FeedNode& firstChild = *first.children.front();
            if (!firstChild.children.empty()) plan.push_back({&firstChild, true});
        }
    }
    return plan;
}

}  // namespace zord
