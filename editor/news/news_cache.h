// The news cache: the last complete download of the feed, kept in the user data folder and read into the
// news tree.
#pragma once

#include "news_feed.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <string>
#include <system_error>

namespace zord {

// "<user data folder><base name>news.xml" (the folder ends with its separator).
QString newsCacheFile(const std::string& userDataFolder, const std::string& baseName);

enum class FeedCacheState {
    Missing,     // no cache file: nothing to show, nothing to report
    TooShort,    // shorter than kMinimumFeedSize: a bad feed, not parsed
    Unreadable,  // a folder or a file that cannot be read: a bad feed
    Read,        // parsed; feed.good() tells whether it is a feed
};

struct FeedCacheLoad {
    FeedCacheState state = FeedCacheState::Missing;
    FeedParse feed;
    QDateTime modified;
    bool good() const { return state == FeedCacheState::Read && feed.good(); }
};

// Reads and parses the cache file (restructured when good). More than limits.maxBytes is never read.
FeedCacheLoad loadFeedCache(const QString& path, const FeedLimits& limits = {});

// Replaces the cache file with a complete download, through a temporary file renamed into place.
std::error_code writeFeedCache(const QString& path, const QByteArray& data);

}  // namespace zord
