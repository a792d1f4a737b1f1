#pragma once
// A streaming HTTP GET, behind an interface so the download controller can be driven by a
// scripted transport as well as by the network. One request at a time.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class HttpStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HttpStream() override = default;

    // Starts a GET of `url`. Body bytes arrive through dataReceived (only for a 2xx answer,
    // so an error page never reaches the caller's file); finished follows exactly once.
    virtual void get(const QUrl& url) = 0;
    // Drops the current request at once; no finished signal follows for it.
    virtual void abort() = 0;

Q_SIGNALS:
    void dataReceived(const QByteArray& chunk);
    // ok: the transfer completed and the server answered 2xx. status: HTTP status or 0.
    void finished(bool ok, int status, const QString& error);
};

class QNetworkAccessManager;
class QNetworkReply;

// The network implementation on QNetworkAccessManager.
class QtHttpStream : public HttpStream {
    Q_OBJECT
public:
    explicit QtHttpStream(QObject* parent = nullptr);
    ~QtHttpStream() override;

    void get(const QUrl& url) override;
    void abort() override;

private:
    void onReadyRead();
    void onFinished();
    bool statusIsSuccess() const;

    QNetworkAccessManager* m_manager;
    QNetworkReply* m_reply = nullptr;
    qint64 m_received = 0;
};
