#pragma once
// Synchronous HTTP for the few places that need it (remote calls, update checks, downloads).
// A call runs a local event loop until the reply ends, so window events keep being handled
// meanwhile: code that can be entered again from those events must guard itself.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

struct HttpReply {
    int status = 0;  // HTTP status; 0 when no answer arrived
    QByteArray body;
    QString error;  // "" on success (a 2xx status); else what went wrong
    bool ok() const { return error.isEmpty(); }
};

class HttpClient {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    // Called as data arrives with the bytes so far and the total (-1 when unknown);
    // returning false aborts the transfer (the reply's error then says "Aborted").
    using Progress = std::function<bool(qint64 received, qint64 total)>;

    virtual ~HttpClient() = default;

    // `timeoutMs` is the longest wait with no data moving, not a limit on the whole transfer.
    virtual HttpReply request(const QByteArray& method, const QUrl& url, const QByteArray& body = {},
                              const Headers& headers = {}, int timeoutMs = 30000, const Progress& progress = {}) = 0;

    HttpReply get(const QUrl& url, int timeoutMs = 30000, const Progress& progress = {})
    {
        return request("GET", url, {}, {}, timeoutMs, progress);
    }
    HttpReply post(const QUrl& url, const QByteArray& body, const QByteArray& contentType, int timeoutMs = 30000,
                   const Headers& headers = {})
    {
        Headers all = headers;
        all.append({"Content-Type", contentType});
        return request("POST", url, body, all, timeoutMs);
    }

    static HttpClient& instance();
    static void setInstance(HttpClient* client);  // not owned; nullptr restores the real one
};

// QNetworkAccessManager in a local event loop.
class NetworkHttpClient : public HttpClient {
public:
    HttpReply request(const QByteArray& method, const QUrl& url, const QByteArray& body = {},
                      const Headers& headers = {}, int timeoutMs = 30000, const Progress& progress = {}) override;
};
