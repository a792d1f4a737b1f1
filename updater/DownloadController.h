#pragma once
// Purlin's work without its window: download the installer into "Upgrade.exe" with a retry
// every two seconds, check its detached signature, start it. The window only shows what
// this class reports and forwards "Abort".
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class HttpStream;
class QFile;
class QTimer;

class DownloadController : public QObject {
    Q_OBJECT
public:
    enum class State {
        Idle,         // not started, or no valid address
        Attempting,   // an attempt (installer or signature download) is running
        Waiting,      // after a failed attempt, before the next one
        Rejected,     // downloaded, but not started: no key, or the signature check failed
        StartFailed,  // verified, but the launcher could not start it
        Started,      // the installer was started; the program closes
        Aborted       // the user pressed "Abort"
    };
    Q_ENUM(State)

    struct Limits {
        int tickMs = 50;               // delay of the download timer
        int retryDelayMs = 2000;       // pause after a failed attempt
        int stallTimeoutMs = 60000;    // an attempt with no bytes for this long fails
        int attemptLimitMs = 3600000;  // no attempt runs longer than this
    };

    static QString fileName() { return QStringLiteral("Upgrade.exe"); }
    // The folder "Upgrade.exe" is written to: $RAVELLE_PURLIN_DIR when set, else the program's folder.
    static QString defaultTargetDir();

    // `http` is not owned. `publisherKeyHex` empty means: read UPDATE_PUBLISHER_KEY from the
    // site settings when the signature is checked.
    DownloadController(const QString& address, const QString& targetDir, HttpStream* http, QObject* parent = nullptr);
    ~DownloadController() override;

    void setLimits(const Limits& limits) { m_limits = limits; }
    const Limits& limits() const { return m_limits; }

    // False (and nothing happens) when the address is missing or not an HTTP address.
    bool addressValid() const;
    const QString& address() const { return m_address; }
    QString filePath() const;

    // Starts the first attempt one tick later. False when the address is not valid.
    bool start();
    // Stops whatever runs, closes the file and asks for the window to close.
    void abort();

    State state() const { return m_state; }
    int attempt() const { return m_attempt; }
    qint64 bytesReceived() const { return m_bytes; }
    const QString& status() const { return m_status; }

Q_SIGNALS:
    void statusChanged(const QString& status);
    void bytesChanged(qint64 bytes);
    void attemptStarted(int attempt);
    void attemptFailed(int attempt, const QString& reason);
    void stateChanged(DownloadController::State state);
    void closeRequested();

private:
    enum class Phase { None, Installer, Signature };

    void timerTick();
    void onData(const QByteArray& chunk);
    void onFinished(bool ok, int status, const QString& error);
    void onStall();
    void failAttempt(const QString& reason);
    void closeFile();
    void verifyAndStart();
    void setStatus(const QString& status);
    void setState(State state);
    QString publisherKey() const;

    QString m_address;
    QString m_targetDir;
    HttpStream* m_http;
    Limits m_limits;
    State m_state = State::Idle;
    Phase m_phase = Phase::None;
    int m_attempt = 0;
    qint64 m_bytes = 0;
    QString m_status = QStringLiteral("Status ...");
    std::unique_ptr<QFile> m_file;
    QByteArray m_signature;
    QTimer* m_tick;
    QTimer* m_retry;
    QTimer* m_stall;
    QTimer* m_attemptLimit;
};
