/*
 * Works out the program's locations: writable data, a private per-user temporary folder, the
 * running binary's folder and shipped read-only data. The data and shipped folders can be set by
 * environment variables; otherwise they follow the home folder or the binary's place. tempDir
 * caches its answer in a static behind a mutex and checks it again on every call.
 */
#include "platform/text/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True when `path` is a real folder (not a link) owned by us with no access for others.
bool isPrivateDir(const QString& path)
{
    struct stat st {};
    // lstat does not follow links, so a link to a folder fails the S_ISDIR test.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

bool makePrivateDir(const QString& path)
{
    // An existing entry (EEXIST) is accepted here and left to isPrivateDir to judge.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) return false;
    return isPrivateDir(path);
}

}  // namespace

namespace AppPaths {

QString dataDir()
{
    QString dir = qEnvironmentVariable("RAVELLE_DATA_DIR");
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.local/share/ravelle");
    dir = QDir::cleanPath(dir);
    QDir().mkpath(dir);
    return dir;
}

QString tempDir()
{
    static QMutex mutex;
    static QString cached;
    QMutexLocker lock(&mutex);
    // chopped(1) drops the trailing "/" so the folder itself is checked; if it has gone or
    // changed, the folder is looked up again.
    if (!cached.isEmpty() && isPrivateDir(cached.chopped(1))) return cached;
    const QString base = QDir::tempPath() + QStringLiteral("/ravelle-") + QString::number(::getuid());
    if (makePrivateDir(base)) {
        cached = base + u'/';
        return cached;
    }
    // The usual name is taken by something we must not trust: make a fresh unique folder.
    QTemporaryDir unique(base + QStringLiteral("-XXXXXX"));
    // Keep the folder after `unique` is destroyed on return.
    unique.setAutoRemove(false);
    if (unique.isValid() && isPrivateDir(unique.path())) {
        cached = unique.path() + u'/';
        return cached;
    }
    return {};
}

QString programDir()
{
    // Without a QCoreApplication, the /proc/self/exe link names the running binary.
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QString shareDir()
{
    const QString env = qEnvironmentVariable("RAVELLE_SHARE_DIR");
    if (!env.isEmpty()) return QDir::cleanPath(env);
    const QString installed = QDir::cleanPath(programDir() + QStringLiteral("/../share/ravelle"));
    if (QFileInfo(installed).isDir()) return installed;
#ifdef RAVELLE_SOURCE_DIR
    return QDir::cleanPath(QStringLiteral(RAVELLE_SOURCE_DIR "/share"));
#else
    return installed;
#endif
}

}  // namespace AppPaths
