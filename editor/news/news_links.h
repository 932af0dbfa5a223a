// The rules for the two kinds of address the news reader handles: the provider's feed address, which the
// user sets, and the links of the headlines, which come from the network.
#pragma once

#include <QString>
#include <QUrl>

namespace zord {

// Whether Refresh may download from this address: it begins with "http" or contains "://" (any letter case).
bool providerAddressUsable(const QString& address);

// The host of the provider address when it parses as a URL with a host; empty otherwise.
QString providerHost(const QString& address);

// Whether a headline's link may be opened in the web browser: an http or https address with a host. Any
// other scheme (file:, javascript:, a program path) is refused, since the link comes from the network.
bool isBrowsableLink(const QString& link);

// The link as the feed gave it, as a URL for the browser (invalid when the link is not browsable).
QUrl browsableUrl(const QString& link);

}  // namespace zord
