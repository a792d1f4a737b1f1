#include "updater/DownloadController.h"

#include "platform/text/AppPaths.h"
#include "platform/text/SiteSettings.h"
#include "platform/ui/ProcessLauncher.h"
#include "updater/HttpStream.h"
#include "updater/InstallerSignature.h"

#include <QDir>
#include <QFile>
#include <QTimer>

namespace {
// A detached signature is 64 bytes or 128 hex digits; anything far larger is not one.
constexpr int kMaxSignatureBytes = 4096;
}  // namespace

QString DownloadController::defaultTargetDir()
{
    const QString overridden = qEnvironmentVariable("RAVELLE_PURLIN_DIR");
    return overridden.isEmpty() ? AppPaths::programDir() : overridden;
}

DownloadController::DownloadController(const QString& address, const QString& targetDir, HttpStream* http,
                                       QObject* parent)
    : QObject(parent)
    , m_address(address.trimmed())
    , m_targetDir(targetDir)
    , m_http(http)
    , m_tick(new QTimer(this))
    , m_retry(new QTimer(this))
    , m_stall(new QTimer(this))
    , m_attemptLimit(new QTimer(this))
{
    for (QTimer* t : {m_tick, m_retry, m_stall, m_attemptLimit}) t->setSingleShot(true);
    connect(m_tick, &QTimer::timeout, this, &DownloadController::timerTick);
    connect(m_retry, &QTimer::timeout, this, [this] { m_tick->start(m_limits.tickMs); });
    connect(m_stall, &QTimer::timeout, this, &DownloadController::onStall);
    connect(m_attemptLimit, &QTimer::timeout, this, &DownloadController::onStall);
    connect(m_http, &HttpStream::dataReceived, this, &DownloadController::onData);
    connect(m_http, &HttpStream::finished, this, &DownloadController::onFinished);
}

DownloadController::~DownloadController()
{
    if (m_phase != Phase::None) m_http->abort();
    closeFile();
}

bool DownloadController::addressValid() const
{
    if (m_address.isEmpty()) return false;
    const QUrl url(m_address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

QString DownloadController::filePath() const { return QDir(m_targetDir).filePath(fileName()); }

bool DownloadController::start()
{
    if (!addressValid() || m_state != State::Idle) return false;
    m_attempt = 0;
    m_tick->start(m_limits.tickMs);
    return true;
}

void DownloadController::abort()
{
    m_tick->stop();
    m_retry->stop();
    m_stall->stop();
    m_attemptLimit->stop();
    if (m_phase != Phase::None) {
        m_phase = Phase::None;
        m_http->abort();
    }
    closeFile();
    setState(State::Aborted);
    Q_EMIT closeRequested();
}

void DownloadController::timerTick()
{
    if (m_state == State::Aborted || m_phase != Phase::None) return;
    ++m_attempt;
    setState(State::Attempting);
    Q_EMIT attemptStarted(m_attempt);
    setStatus(QStringLiteral("Waiting Kevra Shutdown...") + QString::number(m_attempt));
    setStatus(QStringLiteral("Start Downloading..."));
    m_bytes = 0;
    Q_EMIT bytesChanged(m_bytes);

    // Every attempt writes the file from its first byte, so nothing of an earlier,
    // longer download can remain behind a shorter one.
    m_file = std::make_unique<QFile>(filePath());
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failAttempt(QStringLiteral("cannot write %1: %2").arg(filePath(), m_file->errorString()));
        return;
    }
    m_phase = Phase::Installer;
    m_attemptLimit->start(m_limits.attemptLimitMs);
    m_stall->start(m_limits.stallTimeoutMs);
    m_http->get(QUrl(m_address));
}

void DownloadController::onData(const QByteArray& chunk)
{
    if (m_phase == Phase::None) return;
    m_stall->start(m_limits.stallTimeoutMs);
    if (m_phase == Phase::Signature) {
        if (m_signature.size() + chunk.size() > kMaxSignatureBytes) {
            m_signature = QByteArray(kMaxSignatureBytes + 1, '\0');  // marks it as no signature
        } else {
            m_signature += chunk;
        }
        return;
    }
    if (!m_file || m_file->write(chunk) != chunk.size()) {
        const QString reason = m_file ? m_file->errorString() : QStringLiteral("file closed");
        m_phase = Phase::None;
        m_http->abort();
        failAttempt(QStringLiteral("cannot write %1: %2").arg(filePath(), reason));
        return;
    }
    m_bytes += chunk.size();
    Q_EMIT bytesChanged(m_bytes);
}

void DownloadController::onFinished(bool ok, int status, const QString& error)
{
    const Phase phase = m_phase;
    if (phase == Phase::None) return;
    m_phase = Phase::None;
    if (!ok) {
        failAttempt(error.isEmpty() ? QStringLiteral("HTTP status %1").arg(status) : error);
        return;
    }
    if (phase == Phase::Installer) {
        const bool flushed = m_file && m_file->flush();
        const QString fileError = m_file ? m_file->errorString() : QString();
        closeFile();
        if (!flushed) {
            failAttempt(QStringLiteral("cannot write %1: %2").arg(filePath(), fileError));
            return;
        }
        setStatus(QStringLiteral("Download Done. starting installer"));
        m_signature.clear();
        m_phase = Phase::Signature;
        m_stall->start(m_limits.stallTimeoutMs);
        m_http->get(QUrl(m_address + QStringLiteral(".sig")));
        return;
    }
    m_stall->stop();
    m_attemptLimit->stop();
    verifyAndStart();
}

void DownloadController::onStall()
{
    if (m_phase == Phase::None) return;
    m_phase = Phase::None;
    m_http->abort();
    failAttempt(QStringLiteral("timed out"));
}

void DownloadController::failAttempt(const QString& reason)
{
    m_stall->stop();
    m_attemptLimit->stop();
    closeFile();
    setState(State::Waiting);
    setStatus(QStringLiteral("Download Fail... "));
    Q_EMIT attemptFailed(m_attempt, reason);
    m_retry->start(m_limits.retryDelayMs);
}

void DownloadController::closeFile()
{
    if (!m_file) return;
    m_file->close();
    m_file.reset();
}

QString DownloadController::publisherKey() const { return SiteSettings::value(QStringLiteral("UPDATE_PUBLISHER_KEY")); }

void DownloadController::verifyAndStart()
{
    using InstallerSignature::Result;
    const Result result = InstallerSignature::verifyFile(filePath(), m_signature, publisherKey());
    if (result != Result::Valid) {
        // Nothing unverified stays beside the program, ready to be run by hand.
        QFile::remove(filePath());
        QString why;
        switch (result) {
        case Result::NoKey:
            why = QStringLiteral("Installer not started: no update publisher key "
                                 "(UPDATE_PUBLISHER_KEY in %1)")
                      .arg(SiteSettings::path());
            break;
        case Result::BadKey:
            why = QStringLiteral("Installer not started: the update publisher key "
                                 "(UPDATE_PUBLISHER_KEY in %1) is not a valid key")
                      .arg(SiteSettings::path());
            break;
        case Result::BadSignatureFormat:
            why = QStringLiteral("Installer not started: its signature file is not a signature");
            break;
        default:
            why = QStringLiteral("Installer not started: its signature check failed");
            break;
        }
        setState(State::Rejected);
        setStatus(why);
        return;
    }
    QFile::setPermissions(filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    if (!ProcessLauncher::instance().startDetached(filePath(), {}, m_targetDir)) {
        setState(State::StartFailed);
        setStatus(QStringLiteral("Installer could not be started: %1").arg(filePath()));
        return;
    }
    setState(State::Started);
    Q_EMIT closeRequested();
}

void DownloadController::setStatus(const QString& status)
{
    m_status = status;
    Q_EMIT statusChanged(status);
}

void DownloadController::setState(State state)
{
    if (m_state == state) return;
    m_state = state;
    Q_EMIT stateChanged(state);
}
