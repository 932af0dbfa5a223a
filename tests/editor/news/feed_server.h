// A small HTTP server for the news tests, on 127.0.0.1 and a port the system picks. Each path answers with a
// scripted response: a body with a status, a redirect, silence, or an endless body.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

namespace newstest {

struct Response {
    int status = 200;
    QByteArray reason = "OK";
    QByteArray body;
    QByteArray location;          // a redirect's target
    bool silent = false;          // reads the request and never answers
    bool endless = false;         // sends data until the client goes away
    bool stallAfterHead = false;  // sends the head, announcing the body, and then nothing
};

class FeedServer : public QObject {
    Q_OBJECT
public:
    FeedServer();
    ~FeedServer() override;

    QUrl url(const QString& path) const;
    void answer(const QString& path, const Response& response) { routes_[path] = response; }

    // The head of every request received, in order.
    QList<QByteArray> requests;
    // Connections the client closed.
    int closedByClient = 0;
    // Bytes of endless bodies sent.
    qint64 endlessBytes = 0;

private:
    void accept();
    void respond(QTcpSocket* socket, const QByteArray& head);
    void feedEndlessly(QTcpSocket* socket);

    QTcpServer* server_ = nullptr;
    QMap<QString, Response> routes_;
};

}  // namespace newstest
