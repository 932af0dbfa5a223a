/*
 * Carries out one GET at a time and turns its end into a DownloadResult. start() sends the request
 * and connects the reply's signals; readArrived() then gathers bytes in data_ up to the cap,
 * reportProgress() passes on estimates, and finish() picks the outcome. A non-null reply_ is what
 * marks a download as running, so finish() and cancel() both clear it before they let the reply
 * go. Except for the Connecting report, which start() makes itself, callbacks come from the event
 * loop.
 */
#include "news_download.h"

#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace zord {
namespace {

DownloadOutcome outcomeOf(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::HostNotFoundError:
            return DownloadOutcome::HostNotFound;
        case QNetworkReply::ConnectionRefusedError:
            return DownloadOutcome::ConnectionRefused;
        case QNetworkReply::RemoteHostClosedError:
            return DownloadOutcome::ConnectionClosed;
        case QNetworkReply::SslHandshakeFailedError:
            return DownloadOutcome::SecureConnectionFailed;
        case QNetworkReply::InsecureRedirectError:
        case QNetworkReply::TooManyRedirectsError:
        case QNetworkReply::ProtocolUnknownError:
            return DownloadOutcome::RedirectRefused;
        default:
            return DownloadOutcome::Failed;
    }
}

QNetworkRequest feedRequest(const QUrl& address) {
    QNetworkRequest request(address);
    // Redirects: http to http or https, https to https only.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    // Always the newest version from the network, never kept in a cache on the way.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kNewsUserAgent));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(0);
    return request;
}

}  // namespace

NewsDownload::NewsDownload(QObject* parent) : QObject(parent), network_(new QNetworkAccessManager(this)) {}

NewsDownload::~NewsDownload() {
    cancel();
}

bool NewsDownload::start(const QUrl& address) {
    if (running()) return false;
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        DownloadResult result;
        result.outcome = DownloadOutcome::UnsupportedAddress;
        // Reported from the event loop, like every other end of a download.
        QTimer::singleShot(0, this, [this, result] {
            if (onFinished) onFinished(result);
        });
        // True although no request was sent: the result comes through onFinished, and running()
        // stays false meanwhile.
        return true;
    }
    data_.clear();
    tooLarge_ = false;
    clock_.start();
    reply_ = network_->get(feedRequest(address));
    connect(reply_, &QNetworkReply::readyRead, this, &NewsDownload::readArrived);
    connect(reply_, &QNetworkReply::downloadProgress, this, &NewsDownload::reportProgress);
    // The answer's head has come: the download is under way even while no data follows.
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        if (!onProgress || !reply_ || tooLarge_ || !data_.isEmpty()) return;
        const qint64 announced = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        onProgress({DownloadStage::Downloading, 0, announced > 0 ? announced : -1, -1});
    });
    connect(reply_, &QNetworkReply::finished, this, &NewsDownload::finish);
    if (onProgress) onProgress({DownloadStage::Connecting, 0, -1, -1});
    return true;
}

bool NewsDownload::running() const {
    return !reply_.isNull();
}

void NewsDownload::cancel() {
    if (!reply_) return;
    QNetworkReply* reply = reply_;
    // Cleared and disconnected before abort(), which emits finished() at once and would otherwise
    // lead through finish() to onFinished.
    reply_ = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    data_.clear();
}

void NewsDownload::readArrived() {
    if (!reply_ || tooLarge_) return;
    const qint64 announced = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // Reads at most one byte past the cap, which is enough to tell a response that is too large
    // from one that just fits: with 4194000 of 4194304 bytes held, up to 305 are read.
    data_ += reply_->read(limit + 1 - data_.size());
    if (data_.size() > limit || announced > limit) {
        // Set before abort(), which can run finish() within this call, where the flag decides the
        // outcome.
        tooLarge_ = true;
        reply_->abort();
    }
}

void NewsDownload::reportProgress(qint64 received, qint64 expected) {
    if (!onProgress || !reply_ || tooLarge_ || received <= 0) return;
    DownloadProgress progress{DownloadStage::Downloading, received, expected > 0 ? expected : -1, -1};
    const qint64 elapsed = clock_.elapsed();
    // 1000000 of 4000000 bytes after 2000 ms leave 3000000 * 2000 / 1000000 / 1000 = 6 seconds.
    // The guard above keeps received from being 0 in the division.
    if (progress.expected > 0 && elapsed > 0 && received < progress.expected)
        progress.secondsLeft = (progress.expected - received) * elapsed / received / 1000;
    else if (progress.expected > 0 && received >= progress.expected)
        progress.secondsLeft = 0;
    onProgress(progress);
}

void NewsDownload::finish() {
    if (!reply_) return;
    // Takes bytes that are still unread, before reply_ is cleared, since readArrived() works
    // through it.
    if (!tooLarge_) readArrived();
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->disconnect(this);
    // Deleted later because this runs inside the reply's own signal and the reply is still read
    // below.
    reply->deleteLater();
    DownloadResult result;
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.httpReason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    result.detail = reply->errorString();
    const bool redirect = result.httpStatus >= 300 && result.httpStatus < 400;
    // Tested first: a reply stopped at the cap also reports an error, the cancelled operation,
    // which would otherwise end as Failed.
    if (tooLarge_) {
        result.outcome = DownloadOutcome::TooLarge;
    } else if (redirect && reply->error() != QNetworkReply::NoError) {
        // A redirect that was not followed: to another scheme, or one too many.
        result.outcome = DownloadOutcome::RedirectRefused;
    } else if (result.httpStatus >= 300) {
        // The status goes before Qt's error code: a 404 also sets an error but is reported with
        // its status and reason.
        result.outcome = DownloadOutcome::HttpError;
    } else if (reply->error() != QNetworkReply::NoError) {
        result.outcome = outcomeOf(reply->error());
    } else {
        result.outcome = DownloadOutcome::Complete;
        result.data = std::move(data_);
    }
    data_.clear();
    // Last, with reply_ null and data_ empty, so that onFinished may call start() again.
    end(result);
}

void NewsDownload::end(const DownloadResult& result) {
    if (onFinished) onFinished(result);
}

bool networkReachable() {
    static const bool backend = QNetworkInformation::loadDefaultBackend();
    const QNetworkInformation* information = backend ? QNetworkInformation::instance() : nullptr;
    if (!information) return true;
    const auto reachability = information->reachability();
    // Unknown counts as online; Disconnected, Local and Site do not.
    return reachability == QNetworkInformation::Reachability::Unknown ||
           reachability == QNetworkInformation::Reachability::Online;
}

}  // namespace zord
