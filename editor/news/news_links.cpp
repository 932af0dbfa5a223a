/*
 * Applies a loose text test to the provider's address and a strict parse to headline links, where
 * isBrowsableLink() simply asks browsableUrl().
 */
#include "news_links.h"

namespace zord {

bool providerAddressUsable(const QString& address) {
    const QString lower = address.toLower();
    return lower.startsWith(QLatin1String("http")) || lower.contains(QLatin1String("://"));
}

QString providerHost(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() ? url.host() : QString();
}

QUrl browsableUrl(const QString& link) {
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The host is required, so "http:page" is refused although its scheme fits.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

bool isBrowsableLink(const QString& link) {
    return browsableUrl(link).isValid();
}

}  // namespace zord
