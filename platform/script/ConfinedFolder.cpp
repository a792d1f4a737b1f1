#include "platform/script/ConfinedFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The components of a relative name; empty when the name is absolute or has an empty,
// "." or ".." component.
QList<QByteArray> components(const QString& name)
{
    const QByteArray bytes = name.toUtf8();
    if (bytes.isEmpty() || bytes.startsWith('/') || bytes.contains('\0')) return {};
    QList<QByteArray> parts = bytes.split('/');
    for (const QByteArray& p : parts)
        if (p.isEmpty() || p == "." || p == "..") return {};
    return parts;
}

// openat2 beneath `dirFd`, links refused at every step; the component walk when the kernel
// lacks the call.
int openBeneath(int dirFd, const QList<QByteArray>& parts, int flags, mode_t mode)
{
#ifdef SYS_openat2
    open_how how{};
    how.flags = quint64(flags | O_CLOEXEC | O_NOFOLLOW);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const QByteArray path = parts.join('/');
    const long got = ::syscall(SYS_openat2, dirFd, path.constData(), &how, sizeof how);
    if (got >= 0 || (errno != ENOSYS && errno != EPERM)) return int(got);
#endif
    int at = dirFd;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const int next = ::openat(at, parts[i].constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (at != dirFd) ::close(at);
        if (next < 0) return -1;
        at = next;
    }
    const int fd = ::openat(at, parts.last().constData(), flags | O_CLOEXEC | O_NOFOLLOW, mode);
    const int saved = errno;
    if (at != dirFd) ::close(at);
    errno = saved;
    return fd;
}

bool regularFile(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

ConfinedFolder::ConfinedFolder(const QString& path)
{
    if (!path.isEmpty())
        m_fd = ::open(path.toUtf8().constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

ConfinedFolder::~ConfinedFolder()
{
    if (m_fd >= 0) ::close(m_fd);
}

int ConfinedFolder::open(const QString& name, int flags, mode_t mode) const
{
    const QList<QByteArray> parts = components(name);
    if (m_fd < 0 || parts.isEmpty()) {
        errno = EACCES;
        return -1;
    }
    // Non-blocking while opening, so a FIFO placed here cannot hang the open.
    const int fd = openBeneath(m_fd, parts, (flags & O_PATH) ? flags : flags | O_NONBLOCK, mode);
    if (fd < 0) return -1;
    if (!(flags & O_PATH)) {
        if (!regularFile(fd)) {
            ::close(fd);
            errno = EACCES;
            return -1;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    return fd;
}

bool ConfinedFolder::isFile(const QString& name) const
{
    const int fd = open(name, O_PATH);
    if (fd < 0) return false;
    const bool ok = regularFile(fd);
    ::close(fd);
    return ok;
}

int ConfinedFolder::openDirectory(const QString& name) const
{
    const QList<QByteArray> parts = components(name);
    if (m_fd < 0 || parts.isEmpty()) return -1;
    if (parts.size() == 1) return ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    return openBeneath(m_fd, parts.mid(0, parts.size() - 1), O_PATH | O_DIRECTORY, 0);
}

bool ConfinedFolder::remove(const QString& name) const
{
    const QList<QByteArray> parts = components(name);
    const int dir = parts.isEmpty() ? -1 : openDirectory(name);
    if (dir < 0) return false;
    struct stat st {};
    // unlinkat never follows a link; the check keeps links and folders where they are.
    const bool ok = ::fstatat(dir, parts.last().constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
                    ::unlinkat(dir, parts.last().constData(), 0) == 0;
    ::close(dir);
    return ok;
}

bool ConfinedFolder::write(const QString& name, const QByteArray& bytes) const
{
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += n;
    }
    const bool ok = at == bytes.size() && ::close(fd) == 0;
    if (at != bytes.size()) ::close(fd);
    return ok;
}
