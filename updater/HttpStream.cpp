/*
 * Implements the streaming GET on Qt's network access manager. get() replaces any running reply.
 * onReadyRead passes body bytes on only while the status is 2xx and counts them. onFinished drains
 * the last bytes, releases the reply and emits one finished result. m_reply is the only state the
 * handlers share, and each path clears it before letting go of the reply, so a reply already
 * handed off is not handled a second time.
 */
#include "updater/HttpStream.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

QtHttpStream::QtHttpStream(QObject* parent) : HttpStream(parent), m_manager(new QNetworkAccessManager(this)) {}

QtHttpStream::~QtHttpStream() { abort(); }

void QtHttpStream::get(const QUrl& url)
{
    // Any earlier reply is dropped first, so only one request is live and its finished signal
    // never arrives.
    abort();
    QNetworkRequest request(url);
    // The request the installer server has always seen from the updater.
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/html"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    // No cached copy is used; every attempt really goes to the server.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // Reset per request, because onFinished compares it with the declared length.
    m_received = 0;
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &QtHttpStream::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &QtHttpStream::onFinished);
}

void QtHttpStream::abort()
{
    if (!m_reply) return;
    QNetworkReply* reply = m_reply;
    // Cleared and disconnected before abort(), so the finished signal that aborting a reply can
    // emit does not reach onFinished.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    // Deleted later because this may run inside one of the reply's own signals.
    reply->deleteLater();
}

// The promised body length, or -1 when unknown or when the body came compressed (the
// bytes delivered are then the expanded ones).
static qint64 declaredLength(QNetworkReply* reply)
{
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    // With a compressed body, 1000 bytes on the wire may arrive as 4000 expanded bytes, so any
    // compared length would be wrong; -1 skips the check.
    if (!encoding.isEmpty() && encoding != "identity") return -1;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
}

bool QtHttpStream::statusIsSuccess() const
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

void QtHttpStream::onReadyRead()
{
    if (!m_reply) return;
    // Bytes of a non-2xx answer are read and thrown away so the buffer does not fill.
    if (!statusIsSuccess()) {
        m_reply->readAll();  // an error page is not the file
        return;
    }
    const QByteArray chunk = m_reply->readAll();
    m_received += chunk.size();
    if (!chunk.isEmpty()) Q_EMIT dataReceived(chunk);
}

void QtHttpStream::onFinished()
{
    if (!m_reply) return;
    onReadyRead();
    if (!m_reply) return;  // the receiver aborted while handling the last chunk
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    // A reply with no HTTP answer has no status attribute, so this yields 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    QString error;
    if (!ok) {
        error = reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                         : QStringLiteral("HTTP status %1").arg(status);
    } else if (const qint64 declared = declaredLength(reply); declared >= 0 && declared != m_received) {
        // A connection closed early can end "without error"; the length tells.
        ok = false;
        // For example, a declared length of 5000 with 3000 bytes delivered gives "incomplete: 3000
        // of 5000 bytes" and ok false.
        error = QStringLiteral("incomplete: %1 of %2 bytes").arg(m_received).arg(declared);
    }
    Q_EMIT finished(ok, status, error);
}
