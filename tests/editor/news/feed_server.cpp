/*
 * Accepts connections on the loopback address, gathers each request up to the blank line that ends
 * its head, and answers with the response scripted for its path. The read handler that accept()
 * attaches to a socket passes the head to respond(), which writes a reply, stays silent or hands
 * the socket to feedEndlessly(). The socket properties "answered" and "endless" tell the
 * disconnect handler whether the client left first. All of it runs from the event loop, so a test
 * must keep events turning while it waits.
 */
#include "feed_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace newstest {

FeedServer::FeedServer() : server_(new QTcpServer(this)) {
    server_->listen(QHostAddress::LocalHost, 0);
    connect(server_, &QTcpServer::newConnection, this, &FeedServer::accept);
}

FeedServer::~FeedServer() = default;

QUrl FeedServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_->serverPort()).arg(path));
}

void FeedServer::accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        auto* received = new QByteArray;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
            *received += socket->readAll();
            // A head may arrive in pieces, so they pile up in the buffer until the blank line is
            // there.
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end < 0 || received->isEmpty()) return;
            const QByteArray head = received->left(end);
            received->clear();
            respond(socket, head);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, received] {
            // A complete answer ends with the server's own disconnect and is not counted; a
            // silent, stalled or endless one never sets "answered".
            if (socket->property("answered").toBool() == false || socket->property("endless").toBool())
                ++closedByClient;
            delete received;
            socket->deleteLater();
        });
    }
}

void FeedServer::respond(QTcpSocket* socket, const QByteArray& head) {
    requests << head;
    const QString path = QString::fromLatin1(head.split(' ').value(1));
    const Response response = routes_.value(path, Response{404, "Not Found", "no such feed"});
    if (response.silent) return;
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
    if (!response.location.isEmpty()) answer += "Location: " + response.location + "\r\n";
    answer += "Content-Type: application/rss+xml\r\nConnection: close\r\n";
    if (response.endless) {
        socket->setProperty("endless", true);
        socket->write(answer + "\r\n<?xml version=\"1.0\"?><rss><channel>");
        feedEndlessly(socket);
        return;
    }
    if (response.stallAfterHead) {
        socket->write(answer + "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n");
        return;
    }
    socket->setProperty("answered", true);
    socket->write(answer + "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n" + response.body);
    // Closes only after the queued bytes have been written, so the body is not cut.
    socket->disconnectFromHost();
}

void FeedServer::feedEndlessly(QTcpSocket* socket) {
    if (socket->state() != QAbstractSocket::ConnectedState) return;
    // Adds 65536 bytes (32 x 2048) only while under 256 KiB wait, so a slow client cannot swell
    // the buffer.
    if (socket->bytesToWrite() < 256 * 1024) {
        const QByteArray chunk = QByteArray("<item><title>more</title></item>").repeated(2048);
        socket->write(chunk);
        endlessBytes += chunk.size();
    }
    // A safety net for a client that never stops reading.
    if (endlessBytes < 512LL * 1024 * 1024) QTimer::singleShot(1, socket, [this, socket] { feedEndlessly(socket); });
}

}  // namespace newstest
