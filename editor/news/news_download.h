// The feed download: one asynchronous HTTP or HTTPS GET at a time, with redirects followed only within the
// same scheme or to HTTPS, progress with an estimate, and a cap on the size of the response. The outcome is a
// value; the window words it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QElapsedTimer>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace zord {

enum class DownloadStage {
    Connecting,   // the request is on its way; no answer yet
    Downloading,  // data is arriving
};

struct DownloadProgress {
    DownloadStage stage = DownloadStage::Connecting;
    qint64 received = 0;
    qint64 expected = -1;     // -1 when the server did not say
    qint64 secondsLeft = -1;  // -1 while no estimate can be made
};

enum class DownloadOutcome {
    Complete,
    UnsupportedAddress,  // not an http or https address
    HttpError,           // the server answered with an error status (httpStatus, httpReason)
    RedirectRefused,     // a redirect to another scheme than the same or https
    TooLarge,            // more than the cap: stopped
    HostNotFound,
    ConnectionRefused,
    ConnectionClosed,
    SecureConnectionFailed,
    Failed,  // any other network error (detail holds the system's text)
};

struct DownloadResult {
    DownloadOutcome outcome = DownloadOutcome::Failed;
    QByteArray data;  // the whole response, for Complete only
    int httpStatus = 0;
    QString httpReason;
    QString detail;
};

// The user agent and header the feed provider expects.
inline constexpr const char* kNewsUserAgent = "Mozilla/4.0 (compatible; MSIE 7.0b; Win32)";

class NewsDownload : public QObject {
    Q_OBJECT
public:
    explicit NewsDownload(QObject* parent = nullptr);
    ~NewsDownload() override;

    // The largest response accepted.
    qint64 limit = 4 * 1024 * 1024;

    // Called as the download advances and once when it ends (never after cancel()).
    std::function<void(const DownloadProgress&)> onProgress;
    std::function<void(const DownloadResult&)> onFinished;

    // Starts a download; false (and nothing started) while one runs. An address that is not http or https
    // ends at once with UnsupportedAddress, through onFinished.
    bool start(const QUrl& address);
    // Stops a running download without calling onFinished.
    void cancel();
    bool running() const;

private:
    void readArrived();
    void reportProgress(qint64 received, qint64 expected);
    void finish();
    void end(const DownloadResult& result);

    QNetworkAccessManager* network_ = nullptr;
    QPointer<QNetworkReply> reply_;
    QByteArray data_;
    QElapsedTimer clock_;
    bool tooLarge_ = false;
};

// Whether the computer is online: Qt's network information where the platform has a backend that knows;
// without one the answer is yes.
bool networkReachable();

}  // namespace zord
