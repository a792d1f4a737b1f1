/*
 * CannedReply values describe single answers, and CannedHttpServer hands them out per path. script
 * fills a queue for a path. Each time a socket's buffered bytes reach a blank line, onRead parses
 * the request line, logs the path and head, takes a reply and writes a status line, fixed headers
 * and body. Request bodies are never read. The port is picked by the system at construction, so
 * clients must build addresses with url.
 */
#pragma once
// The tests' one HTTP peer: a small server on 127.0.0.1 where each path answers from a queue of
// canned replies (the last one repeats; an unscripted path gets 404), and every request is
// logged (its path, and the head of the last one).
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

struct CannedReply {
    enum Kind { Complete, Truncated, Hang, Trickle };
    Kind kind = Complete;
    int status = 200;
    QByteArray body;
    // A negative value makes onRead send the body's own size. For example, truncated("abc", 10)
    // promises 10 bytes, sends 3 and then closes, so the client sees a short body.
    int declaredLength = -1;  // Truncated: the Content-Length promised

    static CannedReply ok(const QByteArray& body) { return {Complete, 200, body, -1}; }
    static CannedReply error(int status, const QByteArray& body = "<html>error</html>")
    {
        return {Complete, status, body, -1};
    }
    static CannedReply truncated(const QByteArray& sent, int declared) { return {Truncated, 200, sent, declared}; }
    static CannedReply hang() { return {Hang, 0, {}, -1}; }
    // Headers, then one byte every 20 ms, never finishing.
    static CannedReply trickle() { return {Trickle, 200, {}, 1 << 30}; }
};

class CannedHttpServer : public QObject {
public:
    CannedHttpServer()
    {
        // Port 0 asks the system for a free port, which serverPort then reports.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // Parenting each socket to the server object deletes it, and any trickle timer
                // parented to it, together with the server.
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
            }
        });
    }

    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    void script(const QString& path, const QList<CannedReply>& replies) { m_script[path] = replies; }
    const QStringList& requests() const { return m_requests; }
    // Request line and headers of the last request.
    const QByteArray& lastRequestHead() const { return m_lastHead; }
    // Only exact path strings count, query part included.
    int count(const QString& path) const { return static_cast<int>(m_requests.count(path)); }

private:
    void onRead(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        // A head split across reads waits in m_buffers until the blank line arrives. Anything sent
        // after it is dropped with the buffer.
        if (!buffer.contains("\r\n\r\n")) return;
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        m_lastHead = buffer.left(buffer.indexOf("\r\n\r\n"));
        m_buffers.remove(socket);
        // A request line without a second space-separated token gives an empty path.
        const QString path = QString::fromLatin1(requestLine.value(1));
        m_requests << path;
        // operator[] inserts an empty queue for an unscripted path, which then answers 404. For a
        // scripted path, a queue of ["a","b"] gives "a" first, then "b" for every later request.
        QList<CannedReply>& queue = m_script[path];
        CannedReply reply =
            queue.isEmpty() ? CannedReply::error(404) : (queue.size() > 1 ? queue.takeFirst() : queue.first());
        // Hang is consumed like any other reply. If it is the last one queued, every later request
        // to that path hangs too.
        if (reply.kind == CannedReply::Hang) return;  // accepted, never answered
        const int length = reply.declaredLength >= 0 ? reply.declaredLength : int(reply.body.size());
        QByteArray out = QByteArray("HTTP/1.1 ") + QByteArray::number(reply.status) + " X\r\n" +
                         "Content-Type: application/octet-stream\r\nConnection: close\r\n" +
                         "Content-Length: " + QByteArray::number(length) + "\r\n\r\n" + reply.body;
        socket->write(out);
        if (reply.kind == CannedReply::Trickle) {
            auto* timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write("t"); });
            timer->start(20);
            return;
        }
        // disconnectFromHost lets pending written bytes go out before closing, matching the
        // Connection: close header.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, QList<CannedReply>> m_script;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QStringList m_requests;
    QByteArray m_lastHead;
};
