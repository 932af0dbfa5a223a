/*
 * Checks how feed bytes become a tree, which feeds are turned down as a whole, which nodes get
 * folded and which links may be opened. Most tests take the good feed, change one thing about it,
 * pass it to readFeed() and compare the nodes; parseFeed() gives the raw tree before titles and
 * links are merged into other nodes. The two trees number their children differently, so an index
 * that fits one does not fit the other. The link tests at the end are plain tables of addresses
 * and need no feed.
 */
#include "editor/news/news_feed.h"
#include "editor/news/news_links.h"
#include "feed_fixture.h"

#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace zord;
using newstest::goodFeed;

namespace {

const char* kindName(FeedNodeKind kind) {
    switch (kind) {
        case FeedNodeKind::Channel:
            return " [channel]";
        case FeedNodeKind::Headline:
            return " [headline]";
        case FeedNodeKind::Description:
            return " [description]";
        default:
            return "";
    }
}

// The tree as indented lines: text, kind and link.
void dump(const FeedNode& node, int depth, QStringList& lines) {
    for (const auto& child : node.children) {
        QString line = QString(depth * 2, QLatin1Char(' ')) + child->text + QLatin1String(kindName(child->kind));
        if (!child->link.isEmpty()) line += QStringLiteral(" -> ") + child->link;
        lines << line;
        dump(*child, depth + 1, lines);
    }
}

// Starts below the root, which has no line of its own; the first line is therefore the rss
// element.
QString dump(const FeedNode& root) {
    QStringList lines;
    dump(root, 0, lines);
    return lines.join(QLatin1Char('\n'));
}

TEST(NewsFeed, GoodFeedBecomesChannelHeadlinesAndDescriptionsWithTheirLinksAsGiven) {
    const FeedParse feed = readFeed(goodFeed());
    ASSERT_TRUE(feed.good());
    // The channel and the first headline pass their links on to their descriptions. The second
    // headline has no link to pass on, so its description stays an ordinary "description: ..."
    // line.
    EXPECT_EQ(dump(*feed.root).toStdString(),
              "rss, version=2.0\n"
              "  Varnok news [channel]\n"
              "    News of the makers of ZORD [description] -> https://www.varnok.com/\n"
              "    language: en\n"
              "    ZORD 2.1 released [headline]\n"
              "      enclosure (Empty), url=https://www.varnok.com/zord.png, length=1200\n"
              "      The new version opens packages faster. [description] -> " +
                  newstest::kLinkWithAmpersand.toStdString() +
                  "\n"
                  "    Without a link [headline]\n"
                  "      description: Nothing to open here");
}

TEST(NewsFeed, RawTreeKeepsEveryElementAndCountsTheRecognisedEndTags) {
    const FeedParse feed = parseFeed(goodFeed());
    // rss, channel, its 4 tags, 3 + 2 tags of the items (the empty enclosure is no end tag).
    EXPECT_EQ(feed.goodTags, 11);
    // The path runs from the root over rss and channel to child 4: title, link, description and
    // language come before the first item in the raw tree.
    const FeedNode& item = *feed.root->children[0]->children[0]->children[4];
    ASSERT_EQ(item.children.size(), 4u);
    EXPECT_EQ(item.children[1]->text.toStdString(), "link: " + newstest::kLinkWithAmpersand.toStdString());
}

TEST(NewsFeed, LongContentIsCutAtTheLimitAndTrimmed) {
    // 300 characters with a blank right after the 248th: if the cut took that blank in, it must
    // not be left standing before the dots.
    const QByteArray description = QByteArray(248, 'a') + ' ' + QByteArray(51, 'b');
    // An empty prolog replaces the default one here, so the document starts with a line break and
    // has no XML declaration. That is still well formed and reads as a good feed.
    const FeedParse feed = readFeed(goodFeed(
        {}, {},
        "<item><title>Long</title><description>" + description + "</description><link>https://h/</link></item>\n"));
    ASSERT_TRUE(feed.good());
    const FeedNode& channel = *feed.root->children[0]->children[0];
    // The title became the headline's own text and the link moved to the description, although it
    // comes after it in the item; the description is thus child 0.
    EXPECT_EQ(channel.children.back()->children[0]->text, QString(248, QLatin1Char('a')) + QStringLiteral("..."));
    EXPECT_EQ(channel.children.back()->children[0]->link, QStringLiteral("https://h/"));
}

struct BadFeedCase {
    const char* name;
    QByteArray document;
};

// Each case damages the good feed in one way only; every one of them reads as a bad feed with an empty tree.
std::vector<BadFeedCase> badFeeds() {
    // Each entity holds the one before it ten times: a is 10 characters, b 100, c 1000, and d
    // would grow to 10000.
    const QByteArray laughs = R"(<!DOCTYPE rss [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">]>)";
    // The 40 nested elements are closed properly, so depth is the only thing wrong with this
    // document.
    const QByteArray deep = "<item>" + QByteArray("<x>").repeated(40) + QByteArray("</x>").repeated(40) + "</item>";
    QByteArray wide;
    // Flat on purpose: 25000 siblings test the node count without touching the depth limit.
    for (int i = 0; i < 25000; ++i) wide += "<x/>";
    QByteArray junk(4000, '\0');
    // The multiplier is odd, so the bytes run through all 256 values before repeating, and they
    // are the same on every run.
    for (int i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 7919 + 13) % 256);
    QByteArray atom = goodFeed();
    // Both tags are renamed, which keeps the document well formed; only the root's name is at
    // fault.
    atom.replace("<rss version=\"2.0\">", "<feed>").replace("</rss>", "</feed>");
    // The first document ends title, link, description, channel and rss: five recognised tags, one
    // short of six. The end tag of an item does not count.
    return {
        {"fewer than six recognised end tags",
         R"(<?xml version="1.0"?><rss><channel><title>a</title><link>http://h/</link><description>d</description>)"
         "</channel><item><pubDate>today</pubDate></item></rss>"},
        {"another version and encoding", goodFeed(R"(<?xml version="1.1" encoding="utf-8"?>)")},
        {"a root other than rss", atom},
        {"a document type of another root", goodFeed({}, "<!DOCTYPE html>")},
        {"an entity bomb", goodFeed({}, laughs, "<item><title>&d;</title></item>")},
        {"an external entity", goodFeed({}, R"(<!DOCTYPE rss [<!ENTITY x SYSTEM "file:///etc/passwd">]>)",
                                        "<item><title>&x;</title></item>")},
        {"an entity that is not one of the five", goodFeed({}, {}, "<item><title>a&nbsp;b</title></item>")},
        {"malformed XML", goodFeed({}, {}, "<item><title>open</item>")},
        {"a tree too deep", goodFeed({}, {}, deep)},
        {"too many nodes", goodFeed({}, {}, "<item>" + wide + "</item>")},
        {"binary junk", junk},
    };
}

TEST(NewsFeed, DamagedOrHostileFeedsReadAsBadFeeds) {
    for (const auto& [name, document] : badFeeds()) {
        QElapsedTimer clock;
        clock.start();
        const FeedParse feed = readFeed(document);
        EXPECT_FALSE(feed.good()) << name;
        EXPECT_TRUE(feed.root->children.empty()) << name;
        // Being turned down is not enough: a reader that first expanded or walked the whole input
        // would show up here as lost time.
        EXPECT_LT(clock.elapsed(), 2000) << name;
    }
}

TEST(NewsFeed, AFeedPastTheSizeCapIsBadThoughItWouldReadOtherwise) {
    const QByteArray document = goodFeed();
    // The cap is inclusive: a document of exactly maxBytes is read, and one byte less of allowance
    // makes it bad.
    EXPECT_TRUE(readFeed(document, {.maxBytes = document.size()}).good());
    EXPECT_FALSE(readFeed(document, {.maxBytes = document.size() - 1}).good());
}

TEST(NewsFeed, AnotherVersionIsReadInTheLatinEncodingOnlyAndCommentsOrDeclaredTypesAreHarmless) {
    EXPECT_TRUE(readFeed(goodFeed(R"(<?xml version="1.0" encoding="ISO-8859-1"?>)", "<!DOCTYPE rss>")).good());
    // With version 1.1 the encoding decides: the same version with utf-8 is among the bad feeds
    // above. Letter case, quote style and a standalone attribute make no difference.
    for (const char* prolog : {R"(<?xml version="1.1" encoding="iso-8859-1"?>)",
                               R"(<?xml version='1.1' encoding='ISO-8859-1' standalone='yes'?>)"}) {
        const FeedParse feed = readFeed(goodFeed(prolog));
        EXPECT_TRUE(feed.good()) << prolog;
        EXPECT_FALSE(feed.root->children.empty()) << prolog;
    }
    EXPECT_TRUE(readFeed(goodFeed({}, "<!-- a comment -->")).good());
}

TEST(NewsFeed, FoldingExpandsTheHeadlinesOnlyWhenUnfoldedAndAlwaysTheChannel) {
    const FeedParse feed = readFeed(goodFeed());
    const FeedNode& rss = *feed.root->children[0];
    const FeedNode& channel = *rss.children[0];
    // In the merged tree the channel holds its description, the language and then the headlines,
    // so the first headline is child 2, not 4 as in the raw tree.
    const FeedNode& headline = *channel.children[2];
    for (const bool unfolded : {false, true}) {
        std::map<const FeedNode*, bool> state;
        for (const FoldStep& step : foldingPlan(*feed.root, unfolded)) state[step.node] = step.expanded;
        EXPECT_TRUE(state[&rss]);
        EXPECT_TRUE(state[&channel]);
        // Must come before the lookup below: operator[] would add a missing headline as false,
        // which looks just like a folded one.
        ASSERT_TRUE(state.count(&headline));
        EXPECT_EQ(state[&headline], unfolded);
        // The headline without a link has no description with a link: folding leaves it alone.
        EXPECT_EQ(state.count(channel.children[3].get()), 0u);
    }
}

TEST(NewsLinks, OnlyHttpAndHttpsLinksAreOpenedAndTheyAreOpenedAsGiven) {
    const struct {
        const char* link;
        bool browsable;
    } cases[] = {
        {"https://www.varnok.com/news.php?id=21&lang=en", true},
        {"http://www.varnok.com/", true},
        {"HTTPS://www.varnok.com/a%20b", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"C:\\Windows\\system32\\calc.exe", false},
        {"ftp://www.varnok.com/file", false},
        {"http://", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isBrowsableLink(QString::fromLatin1(c.link)), c.browsable) << c.link;
        if (c.browsable) {
            // QUrl lower-cases the scheme, and that is the one change allowed; "%20" and "&" must
            // come through untouched.
            EXPECT_EQ(browsableUrl(QString::fromLatin1(c.link)).toEncoded(),
                      QByteArray(c.link).replace("HTTPS", "https"));
        }
    }
}

// This check is looser than the one for links: an ftp address passes, and so does "httpnews",
// which has no host to report. The host comes without its port.
TEST(NewsLinks, ProviderAddressRules) {
    const struct {
        const char* address;
        bool usable;
        const char* host;
    } cases[] = {
        {"https://www.varnok.com/backend.php", true, "www.varnok.com"},
        {"HTTP://news.example.org:8080/feed", true, "news.example.org"},
        {"httpnews", true, ""},
        {"ftp://files.example.org/", true, "files.example.org"},
        {"www.varnok.com/backend.php", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(providerAddressUsable(QString::fromLatin1(c.address)), c.usable) << c.address;
        EXPECT_EQ(providerHost(QString::fromLatin1(c.address)).toStdString(), c.host) << c.address;
    }
}

}  // namespace
