#pragma once
// Purlin's work without its window: fetch the installer's signed manifest, download the
// installer into "Upgrade.exe" in a private folder with a retry every two seconds, check it
// against the manifest and start exactly the bytes that were checked. The window only
// shows what this class reports and forwards "Abort".
#include <QObject>
#include <QString>
#include <QUrl>

#include "platform/text/UpdateManifest.h"

class HttpStream;
class QTimer;

class DownloadController : public QObject {
    Q_OBJECT
public:
    enum class State {
        Idle,         // not started, or no valid address
        Attempting,   // an attempt (manifest or installer download) is running
        Waiting,      // after a failed attempt, before the next one
        Rejected,     // not started and not tried again: see status() for why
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
    // The private folder downloads go to: "purlin" in the data folder.
    static QString defaultDownloadDir();

    // `http` is not owned. `downloadDir` is created (mode 0700) when missing; a link or a
    // folder of another user is refused, and group or other access to it is taken away.
    // The publisher key is read from the site settings when the manifest is checked.
    DownloadController(const QString& address, const QString& downloadDir, HttpStream* http, QObject* parent = nullptr);
    ~DownloadController() override;

    void setLimits(const Limits& limits) { m_limits = limits; }
    const Limits& limits() const { return m_limits; }
    // The version an update must be newer than; the application's version unless set.
    void setInstalledVersion(const QString& version) { m_installedVersion = version; }
    const QString& installedVersion() const { return m_installedVersion; }

    // False (and nothing happens) when the address is missing or not an HTTP address.
    bool addressValid() const;
    const QString& address() const { return m_address; }
    // Where the download is written while it runs; nothing is left there afterwards.
    QString downloadPath() const;
    // The verified copy that was started (empty until then).
    const QString& startedPath() const { return m_startedPath; }

    // Starts the first attempt one tick later. False when the address is not valid.
    bool start();
    // Stops whatever runs, deletes the unfinished download and asks for the window to close.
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
    enum class Phase { None, Manifest, Installer };

    void timerTick();
    void onData(const QByteArray& chunk);
    void onFinished(bool ok, int status, const QString& error);
    void onManifest();
    void onStall();
    bool openFolder();
    void failAttempt(const QString& reason);
    void reject(const QString& reason);
    void stopTransfer();
    void deleteDownload();
    void verifyAndStart();
    void setStatus(const QString& status);
    void setState(State state);

    QString m_address;
    QString m_downloadDir;
    QString m_installedVersion;
    HttpStream* m_http;
    Limits m_limits;
    State m_state = State::Idle;
    Phase m_phase = Phase::None;
    int m_attempt = 0;
    qint64 m_bytes = 0;
    QString m_status = QStringLiteral("Status ...");
    QString m_startedPath;
    int m_dirFd = -1;   // the private download folder, opened once
    int m_fileFd = -1;  // the download, created exclusively in it
    QByteArray m_manifestText;
    UpdateManifest::Manifest m_manifest;
    QTimer* m_tick;
    QTimer* m_retry;
    QTimer* m_stall;
    QTimer* m_attemptLimit;
};
