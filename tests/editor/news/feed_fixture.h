// Feeds for the news tests: a realistic RSS 2.0 document and ways to damage it.
#pragma once

#include <QByteArray>
#include <QString>

namespace newstest {

inline const QByteArray kLinkWithAmpersand = "https://www.varnok.com/news.php?id=21&lang=en";

// A good feed: a channel with title, link, description and language, a headline with a link (two query
// parameters joined by "&"), an enclosure and a description, and a headline without a link.
inline QByteArray goodFeed(const QByteArray& prolog = R"(<?xml version="1.0" encoding="UTF-8"?>)",
                           const QByteArray& doctype = {}, const QByteArray& extraItem = {}) {
    return prolog + "\n" + doctype +
           R"(<rss version="2.0">
  <channel>
    <title>Varnok news</title>
    <link>https://www.varnok.com/</link>
    <description>News of the makers of ZORD</description>
    <language>en</language>
    <item>
      <title>ZORD 2.1 released</title>
      <link>https://www.varnok.com/news.php?id=21&amp;lang=en</link>
      <enclosure url="https://www.varnok.com/zord.png" length="1200"/>
      <description>The new version opens
        packages faster.</description>
    </item>
    <item>
      <title>Without a link</title>
      <description>Nothing to open here</description>
    </item>
)" + extraItem +
           R"(  </channel>
</rss>
)";
}

}  // namespace newstest
