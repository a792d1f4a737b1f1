/*
 * instance() returns the installed client, or else a function-local NetworkHttpClient. The real
 * request blocks: one QNetworkAccessManager per call sends the request, and a local QEventLoop
 * runs until the reply finishes. A single-shot idle timer, restarted by each upload or download
 * progress signal, aborts the reply when no data moves for timeoutMs. After the loop, the status,
 * body and error text are read from the reply before it is deleted.
 */
#include "platform/ui/HttpClient.h"

#include <QBuffer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {
HttpClient* g_installed = nullptr;
}

HttpClient& HttpClient::instance()
{
    static NetworkHttpClient real;
    return g_installed ? *g_installed : real;
}

void HttpClient::setInstance(HttpClient* client) { g_installed = client; }

HttpReply NetworkHttpClient::request(const QByteArray& method, const QUrl& url, const QByteArray& body,
                                     const Headers& headers, int timeoutMs, const Progress& progress)
{
    HttpReply out;
    // A URL with no scheme fails here, before any network traffic.
    if (!url.isValid() || url.scheme().isEmpty()) {
        out.error = QStringLiteral("Invalid address: %1").arg(url.toString());
        return out;
    }
    QNetworkAccessManager manager;
    QNetworkRequest req(url);
    for (const auto& [name, value] : headers) req.setRawHeader(name, value);
    QBuffer payload;
    payload.setData(body);
    payload.open(QIODevice::ReadOnly);
    QNetworkReply* reply =
        manager.sendCustomRequest(req, method, body.isEmpty() && method == "GET" ? nullptr : &payload);

    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    bool timedOut = false;
    bool aborted = false;
    // The flags let the error wording tell a timeout from a cancel by the caller, because both end
    // through reply->abort().
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    auto moved = [&](qint64 done, qint64 total, bool download) {
        // Each progress signal, up or down, restarts the idle wait; only download progress reaches
        // the callback, and a false answer aborts once.
        if (timeoutMs > 0) idle.start(timeoutMs);
        if (download && progress && !aborted && !progress(done, total)) {
            aborted = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 d, qint64 t) { moved(d, t, true); });
    QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, [&](qint64 d, qint64 t) { moved(d, t, false); });
    if (timeoutMs > 0) idle.start(timeoutMs);
    // A reply that has already finished would emit no further finished signal, so the loop is
    // skipped.
    if (!reply->isFinished()) loop.exec();
    idle.stop();

    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->isOpen()) out.body = reply->readAll();
    // Checked in this order, so a timeout or a cancel is reported in place of the error that
    // abort() leaves on the reply.
    if (timedOut)
        out.error = QStringLiteral("Timed out after %1 ms without data").arg(timeoutMs);
    else if (aborted)
        out.error = QStringLiteral("Aborted");
    else if (reply->error() != QNetworkReply::NoError)
        out.error = reply->errorString();
    else if (out.status < 200 || out.status > 299)
        out.error = QStringLiteral("HTTP status %1").arg(out.status);
    delete reply;
    return out;
}
