/*
 * Names, loads and replaces the cached copy of a news feed on disk, reporting how a load went as a
 * state beside the parsed feed.
 */
#include "news_cache.h"

#include "package/safe_file.h"

#include <QFile>
#include <QFileInfo>

#include <string_view>

namespace zord {

QString newsCacheFile(const std::string& userDataFolder, const std::string& baseName) {
    // No separator is added, so the folder must end with one: "a/" and "b" give "a/bnews.xml".
    return QString::fromStdString(userDataFolder + baseName) + QStringLiteral("news.xml");
}

FeedCacheLoad loadFeedCache(const QString& path, const FeedLimits& limits) {
    FeedCacheLoad load;
    const QFileInfo info(path);
    if (!info.exists()) return load;
    // The isFile test keeps a small directory from counting as TooShort; it ends as Unreadable
    // below.
    if (info.isFile() && info.size() < kMinimumFeedSize) {
        load.state = FeedCacheState::TooShort;
        return load;
    }
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        load.state = FeedCacheState::Unreadable;
        return load;
    }
    // One byte past the cap is enough to tell that the file is too large for a feed.
    const QByteArray document = file.read(limits.maxBytes + 1);
    // Set before parsing, so Read says nothing about whether readFeed accepted the document.
    load.state = FeedCacheState::Read;
    load.modified = info.lastModified();
    load.feed = readFeed(document, limits);
    return load;
}

std::error_code writeFeedCache(const QString& path, const QByteArray& data) {
    return qx::replaceFile(path.toStdString(),
                           std::string_view(data.constData(), static_cast<std::size_t>(data.size())),
                           qx::FileAccess::Private);
}

}  // namespace zord
