#include "updater/DownloadController.h"

#include "platform/text/AppPaths.h"
#include "platform/text/SiteSettings.h"
#include "platform/ui/ProcessLauncher.h"
#include "updater/HttpStream.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kRunPrefix = QByteArrayLiteral("run-");

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

// A folder that only its owner can change, so no other user can swap the entries in it: owned
// by this user or root, and not writable by group or others unless it is sticky (as /tmp).
bool isSafeParent(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != ::getuid() && st.st_uid != 0) return false;
    return (st.st_mode & 022) == 0 || (st.st_mode & S_ISVTX) != 0;
}

// Removes an entry of `dirFd` without following links: a folder with all it holds, anything
// else (a file, a link) by itself.
void removeEntry(int dirFd, const char* name)
{
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlinkat(dirFd, name, 0);
        return;
    }
    const int sub = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) {
        if (DIR* d = ::fdopendir(sub)) {
            QList<QByteArray> names;
            while (dirent* e = ::readdir(d)) {
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names << e->d_name;
            }
            for (const QByteArray& n : names) removeEntry(::dirfd(d), n.constData());
            ::closedir(d);  // closes `sub`
        } else {
            ::close(sub);
        }
    }
    ::unlinkat(dirFd, name, AT_REMOVEDIR);
}

}  // namespace

QString DownloadController::defaultDownloadDir() { return AppPaths::dataDir() + QStringLiteral("/purlin"); }

DownloadController::DownloadController(const QString& address, const QString& downloadDir, HttpStream* http,
                                       QObject* parent)
    : QObject(parent)
    , m_address(address.trimmed())
    , m_downloadDir(QDir::cleanPath(QDir(downloadDir).absolutePath()))
    , m_installedVersion(QCoreApplication::applicationVersion())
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
    deleteDownload();
    if (m_dirFd >= 0) ::close(m_dirFd);
}

bool DownloadController::addressValid() const
{
    if (m_address.isEmpty()) return false;
    const QUrl url(m_address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

QString DownloadController::downloadPath() const { return m_downloadDir + u'/' + fileName(); }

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
    stopTransfer();
    deleteDownload();
    setState(State::Aborted);
    Q_EMIT closeRequested();
}

// Opens the download folder once, as a descriptor that every later file operation is made
// relative to: renaming or replacing the folder's path afterwards changes nothing for us.
bool DownloadController::openFolder()
{
    if (m_dirFd >= 0) return true;
    const QByteArray path = QFile::encodeName(m_downloadDir);
    const QString parent = QFileInfo(m_downloadDir).path();
    QString why;
    if (!isSafeParent(parent)) {
        why = QStringLiteral("the folder %1 can be changed by other users").arg(parent);
    } else if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        why = QStringLiteral("cannot create %1: %2").arg(m_downloadDir, systemError());
    } else {
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            why = QStringLiteral("%1 is not a folder (or is a link): %2").arg(m_downloadDir, systemError());
        } else if (st.st_uid != ::getuid()) {
            why = QStringLiteral("%1 belongs to another user").arg(m_downloadDir);
        } else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
            why = QStringLiteral("cannot make %1 private: %2").arg(m_downloadDir, systemError());
        }
        if (why.isEmpty()) {
            m_dirFd = fd;
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
    if (!why.isEmpty()) {
        reject(QStringLiteral("the download folder is not safe: ") + why);
        return false;
    }
    // Copies started by earlier runs are no longer needed.
    if (DIR* d = ::fdopendir(::dup(m_dirFd))) {
        QList<QByteArray> old;
        while (dirent* e = ::readdir(d))
            if (QByteArray(e->d_name).startsWith(kRunPrefix)) old << e->d_name;
        ::closedir(d);
        for (const QByteArray& name : old) removeEntry(m_dirFd, name.constData());
    }
    return true;
}

void DownloadController::timerTick()
{
    if (m_state == State::Aborted || m_state == State::Rejected || m_phase != Phase::None) return;
    ++m_attempt;
    setState(State::Attempting);
    Q_EMIT attemptStarted(m_attempt);
    setStatus(QStringLiteral("Waiting Kevra Shutdown...") + QString::number(m_attempt));
    setStatus(QStringLiteral("Start Downloading..."));
    m_bytes = 0;
    Q_EMIT bytesChanged(m_bytes);
    if (!openFolder()) return;
    deleteDownload();  // whatever an earlier attempt or run left, or anyone put at the name

    m_manifestText.clear();
    m_phase = Phase::Manifest;
    m_attemptLimit->start(m_limits.attemptLimitMs);
    m_stall->start(m_limits.stallTimeoutMs);
    m_http->get(UpdateManifest::manifestUrl(QUrl(m_address)));
}

void DownloadController::onData(const QByteArray& chunk)
{
    if (m_phase == Phase::None) return;
    m_stall->start(m_limits.stallTimeoutMs);
    if (m_phase == Phase::Manifest) {
        // Anything longer than a manifest is not one; keep just enough to tell.
        if (m_manifestText.size() <= UpdateManifest::kMaxBytes)
            m_manifestText += chunk.left(UpdateManifest::kMaxBytes + 1 - m_manifestText.size());
        return;
    }
    if (m_bytes + chunk.size() > m_manifest.size) {
        reject(QStringLiteral("the download is longer than its signed manifest says (%1 bytes)").arg(m_manifest.size));
        return;
    }
    if (!writeAll(m_fileFd, chunk.constData(), chunk.size())) {
        const QString reason = systemError();
        stopTransfer();
        failAttempt(QStringLiteral("cannot write %1: %2").arg(downloadPath(), reason));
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
    if (phase == Phase::Manifest) {
        if (!ok && (status == 404 || status == 410)) {
            // The server says there is none: asking again would not make one appear.
            reject(QStringLiteral("no signed manifest is published for it (%1: HTTP status %2)")
                       .arg(UpdateManifest::manifestUrl(QUrl(m_address)).toString())
                       .arg(status));
            return;
        }
        if (!ok) {
            failAttempt(QStringLiteral("signed manifest: ") +
                        (error.isEmpty() ? QStringLiteral("HTTP status %1").arg(status) : error));
            return;
        }
        onManifest();
        return;
    }
    if (!ok) {
        failAttempt(error.isEmpty() ? QStringLiteral("HTTP status %1").arg(status) : error);
        return;
    }
    m_stall->stop();
    m_attemptLimit->stop();
    setStatus(QStringLiteral("Download Done. starting installer"));
    verifyAndStart();
}

void DownloadController::onManifest()
{
    const UpdateManifest::Result result = UpdateManifest::check(
        m_manifestText, SiteSettings::value(QStringLiteral("UPDATE_PUBLISHER_KEY")), m_installedVersion);
    if (!result.valid()) {
        reject(result.reason);
        return;
    }
    m_manifest = result.manifest;
    // Created exclusively and without following a link: whatever sits at the name (a link,
    // a file) is removed and the create tried again, never written through.
    const QByteArray name = QFile::encodeName(fileName());
    for (int i = 0; i < 10 && m_fileFd < 0; ++i) {
        ::unlinkat(m_dirFd, name.constData(), 0);
        m_fileFd = ::openat(m_dirFd, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fileFd < 0 && errno != EEXIST) break;
    }
    if (m_fileFd < 0) {
        failAttempt(QStringLiteral("cannot create %1: %2").arg(downloadPath(), systemError()));
        return;
    }
    m_phase = Phase::Installer;
    m_stall->start(m_limits.stallTimeoutMs);
    m_http->get(QUrl(m_address));
}

void DownloadController::onStall()
{
    if (m_phase == Phase::None) return;
    stopTransfer();
    failAttempt(QStringLiteral("timed out"));
}

void DownloadController::stopTransfer()
{
    m_stall->stop();
    m_attemptLimit->stop();
    if (m_phase != Phase::None) {
        m_phase = Phase::None;
        m_http->abort();
    }
}

void DownloadController::failAttempt(const QString& reason)
{
    stopTransfer();
    deleteDownload();
    setState(State::Waiting);
    setStatus(QStringLiteral("Download Fail... ") + reason);
    Q_EMIT attemptFailed(m_attempt, reason);
    m_retry->start(m_limits.retryDelayMs);
}

void DownloadController::reject(const QString& reason)
{
    m_tick->stop();
    m_retry->stop();
    stopTransfer();
    deleteDownload();
    setState(State::Rejected);
    setStatus(QStringLiteral("Installer not started: ") + reason);
}

// An unfinished or unverified download is never left behind to be run by hand.
void DownloadController::deleteDownload()
{
    if (m_fileFd >= 0) {
        ::close(m_fileFd);
        m_fileFd = -1;
    }
    if (m_dirFd >= 0) ::unlinkat(m_dirFd, QFile::encodeName(fileName()).constData(), 0);
}

void DownloadController::verifyAndStart()
{
    // What starts is a fresh copy written from the very bytes being hashed, and those are read
    // back through the descriptor the download was written through, never by name. Whatever
    // is done to the name "Upgrade.exe" meanwhile (a swapped file, a link), and whatever
    // another writer does to the downloaded file, the program started is byte for byte what
    // matched the signed manifest. The copy is created with O_EXCL|O_NOFOLLOW in a new folder
    // of random name (mode 0700) inside the private download folder and made read-and-execute
    // for its owner only before it is closed, so no other user can reach, replace or change
    // it between the check and the start. It is started by path (not through /proc/self/fd
    // or fexecve) because installers that unpack themselves read their own file by name.
    QByteArray runName;
    int runFd = -1;
    for (int i = 0; i < 8 && runFd < 0; ++i) {
        runName = kRunPrefix + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        if (::mkdirat(m_dirFd, runName.constData(), 0700) == 0)
            runFd = ::openat(m_dirFd, runName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        else if (errno != EEXIST)
            break;
    }
    if (runFd < 0) {
        failAttempt(QStringLiteral("cannot create a folder in %1: %2").arg(m_downloadDir, systemError()));
        return;
    }
    const QByteArray exeName = QFile::encodeName(fileName());
    const int exeFd = ::openat(runFd, exeName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (exeFd < 0) {
        const QString why = systemError();
        ::close(runFd);
        removeEntry(m_dirFd, runName.constData());
        failAttempt(QStringLiteral("cannot create the installer copy: %1").arg(why));
        return;
    }

    QCryptographicHash sha(QCryptographicHash::Sha256);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    QString ioError;
    for (;;) {
        const ssize_t n = ::pread(m_fileFd, buffer.data(), size_t(buffer.size()), total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ioError = systemError();
        if (n <= 0) break;
        sha.addData(QByteArrayView(buffer.constData(), n));
        if (!writeAll(exeFd, buffer.constData(), n)) {
            ioError = systemError();
            break;
        }
        total += n;
    }
    if (ioError.isEmpty() && ::fchmod(exeFd, 0500) != 0) ioError = systemError();
    if (::close(exeFd) != 0 && ioError.isEmpty()) ioError = systemError();
    ::close(runFd);
    deleteDownload();
    const QString runDir = m_downloadDir + u'/' + QString::fromLocal8Bit(runName);
    const QString exePath = runDir + u'/' + fileName();

    if (!ioError.isEmpty()) {
        removeEntry(m_dirFd, runName.constData());
        failAttempt(QStringLiteral("cannot copy the installer: %1").arg(ioError));
        return;
    }
    if (total != m_manifest.size || sha.result() != m_manifest.sha256) {
        removeEntry(m_dirFd, runName.constData());
        reject(QStringLiteral("the download does not match its signed manifest (SHA-256 or length differ)"));
        return;
    }
    if (!ProcessLauncher::instance().startDetached(exePath, {}, runDir)) {
        setState(State::StartFailed);
        setStatus(QStringLiteral("Installer could not be started: %1").arg(exePath));
        return;
    }
    m_startedPath = exePath;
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
