#include "editor/news/news_cache.h"
#include "feed_fixture.h"
#include "tests/support/temp_folder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace zord;
using zord::test::TempFolder;

namespace {

// The smallest good feed: exactly six recognised end tags, padded with blanks to `size` bytes.
std::string minimalFeed(std::size_t size) {
    std::string feed =
        "<rss><channel><title>t</title><link>http://h/</link><description>d</description>"
        "<language>en</language></channel></rss>";
    feed.insert(feed.find("<channel>"), size - feed.size(), ' ');
    return feed;
}

TEST(NewsCache, FileNameIsFolderBaseNameAndNewsXml) {
    EXPECT_EQ(newsCacheFile("/home/u/.config/Varnok/ZORD/", "zord").toStdString(),
              "/home/u/.config/Varnok/ZORD/zordnews.xml");
}

TEST(NewsCache, A309ByteFileIsTooShortAnd310BytesAreParsed) {
    TempFolder folder;
    const auto shortFile = QString::fromStdString(folder.write("short.xml", minimalFeed(309)));
    const auto enough = QString::fromStdString(folder.write("enough.xml", minimalFeed(310)));
    EXPECT_EQ(loadFeedCache(shortFile).state, FeedCacheState::TooShort);
    const FeedCacheLoad load = loadFeedCache(enough);
    EXPECT_TRUE(load.good());
    EXPECT_TRUE(load.modified.isValid());
}

TEST(NewsCache, MissingFolderUnreadableOrHugeCachesAreNoFeed) {
    TempFolder folder;
    EXPECT_EQ(loadFeedCache(QString::fromStdString(folder.str() + "/none.xml")).state, FeedCacheState::Missing);
    EXPECT_EQ(loadFeedCache(QString::fromStdString(folder.mkdir("folder.xml"))).state, FeedCacheState::Unreadable);

    const std::string locked = folder.write("locked.xml", newstest::goodFeed().toStdString());
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    if (::access(locked.c_str(), R_OK) != 0) {  // the super-user reads it anyway
        EXPECT_EQ(loadFeedCache(QString::fromStdString(locked)).state, FeedCacheState::Unreadable);
    }

    // A good feed followed by more bytes than the cap: only the cap is read, and that is no feed.
    const std::string huge = folder.write("huge.xml", newstest::goodFeed().toStdString() + std::string(70000, ' '));
    const FeedCacheLoad load = loadFeedCache(QString::fromStdString(huge), {.maxBytes = 65536});
    EXPECT_EQ(load.state, FeedCacheState::Read);
    EXPECT_FALSE(load.good());
}

TEST(NewsCache, WritingReplacesTheWholeFileOrLeavesItAlone) {
    TempFolder folder;
    const QString cache = QString::fromStdString(folder.str() + "/zordnews.xml");
    ASSERT_FALSE(writeFeedCache(cache, QByteArray(5000, 'x')));
    ASSERT_FALSE(writeFeedCache(cache, newstest::goodFeed()));
    EXPECT_EQ(zord::test::readAll(cache.toStdString()), newstest::goodFeed().toStdString());
    EXPECT_TRUE(loadFeedCache(cache).good());

    // A cache path that is a folder cannot be replaced: an error, the folder as it was, no temporary left.
    const QString blocked = QString::fromStdString(folder.mkdir("blocked.xml"));
    EXPECT_TRUE(writeFeedCache(blocked, newstest::goodFeed()));
    EXPECT_TRUE(std::filesystem::is_directory(blocked.toStdString()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

}  // namespace
