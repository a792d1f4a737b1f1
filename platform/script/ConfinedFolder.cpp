/*
 * Opens files only inside one folder, and gives scripts a gate that turns their file names into
 * such opens or into opens of files the user picked. ConfinedFolder keeps an O_PATH descriptor of
 * the folder and opens names beneath it with openat2 or a step-by-step openat walk. Every link is
 * refused, and only regular files with one link are used. FileGate first turns a name into a
 * Target (Picked, Inside or Refused), then builds a ConfinedFolder from folderPath() on each call
 * and reports refusals through raise. Picks are stored by grant() and cleared when endRun() brings
 * the run count to zero; the current gate is kept per thread.
 */
#include "platform/script/ConfinedFolder.h"

#include "platform/script/ScriptValue.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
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
    // The kernel gets UTF-8 bytes. An embedded NUL would cut the C string short, so it is refused
    // along with absolute names.
    const QByteArray bytes = name.toUtf8();
    if (bytes.isEmpty() || bytes.startsWith('/') || bytes.contains('\0')) return {};
    QList<QByteArray> parts = bytes.split('/');
    // One bad component refuses the whole name: "a/b.txt" gives ["a","b.txt"], while "a//b", "a/"
    // and "x/../y" all give an empty list.
    for (const QByteArray& p : parts)
        if (p.isEmpty() || p == "." || p == "..") return {};
    return parts;
}

// openat2 from `dirFd` with `resolve`, links refused at every step; the component walk when
// the kernel lacks the call. A rename racing the walk makes openat2 give up: asked again.
int openResolved(int dirFd, const QByteArray& path, int flags, mode_t mode, quint64 resolve)
{
#ifdef SYS_openat2
    // Zeroed so fields not set here are 0. openat2 refuses a nonzero mode without O_CREAT, so the
    // mode is passed only with O_CREAT.
    open_how how{};
    how.flags = quint64(flags | O_CLOEXEC | O_NOFOLLOW);
    how.mode = (flags & O_CREAT) ? mode : 0;
    // RESOLVE_NO_SYMLINKS refuses a link at any component, not only the last one as O_NOFOLLOW
    // does.
    how.resolve = resolve | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    // EAGAIN and EINTR are tried again, up to 16 times. If they keep coming, the loop ends and the
    // walk below answers instead.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const long got = ::syscall(SYS_openat2, dirFd, path.constData(), &how, sizeof how);
        if (got >= 0) return int(got);
        if (errno == EAGAIN || errno == EINTR) continue;
        // ENOSYS and EPERM fall through to the component walk; any other error is final.
        if (errno != ENOSYS && errno != EPERM) return -1;
        break;
    }
#endif
    QList<QByteArray> parts = path.split('/');
    int at = dirFd;
    // An absolute path starts from "/" opened here. removeFirst drops the empty part before the
    // first slash, so "/home/a/f" walks "home", "a" and then opens "f".
    if (path.startsWith('/')) {
        at = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (at < 0) return -1;
        parts.removeFirst();
    }
    // Closes only descriptors this walk opened, never the caller's dirFd.
    const auto closeAt = [&] {
        if (at != dirFd) ::close(at);
    };
    // Every part but the last must be a folder. Empty parts from "//" are skipped.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i].isEmpty()) continue;
        const int next = ::openat(at, parts[i].constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved before closeAt(), since close can change errno.
        const int saved = errno;
        closeAt();
        if (next < 0) {
            errno = saved == ENOTDIR ? ELOOP : saved;  // a link (or a file) where a folder should be
            return -1;
        }
        at = next;
    }
    // The last component uses the caller's flags. O_NOFOLLOW makes a link there fail, or, with
    // O_PATH, opens the link itself so fstat sees it.
    const int fd = ::openat(at, parts.last().constData(), flags | O_CLOEXEC | O_NOFOLLOW, mode);
    const int saved = errno;
    closeAt();
    errno = saved;
    return fd;
}

int openBeneath(int dirFd, const QList<QByteArray>& parts, int flags, mode_t mode)
{
    // RESOLVE_BENEATH makes openat2 refuse any path that would leave dirFd. The fallback walk
    // stays beneath because components() allows no "..", no absolute name and no empty step.
    return openResolved(dirFd, parts.join('/'), flags, mode, RESOLVE_BENEATH);
}

// Why what `fd` refers to may not be used as a file: 0 when it may (a regular file with
// one link), else the errno to fail with.
int refusalOf(const struct stat& st)
{
    if (S_ISLNK(st.st_mode)) return ELOOP;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return ENODEV;
    // A second link means the same file is reachable under another name, possibly outside the
    // folder, where a write here would also show.
    if (st.st_nlink > 1) return EMLINK;
    return 0;
}

// The checks after an open: a regular file of one link, then blocking again and, when
// asked, emptied (only now, so a refused file is never truncated).
int finishOpen(int fd, int flags)
{
    // A failed open passes through with its errno. O_PATH descriptors cannot be read or written,
    // so they are not checked.
    if (fd < 0 || (flags & O_PATH)) return fd;
    struct stat st {};
    const int why = ::fstat(fd, &st) != 0 ? errno : refusalOf(st);
    if (why != 0) {
        ::close(fd);
        errno = why;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Truncation comes only after the checks, so a refused file was already closed untouched
    // above.
    if ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

// Non-blocking while opening, so a FIFO placed there cannot hang the open; the truncation
// waits for the checks.
int openFlags(int flags) { return (flags & O_PATH) ? flags : ((flags & ~O_TRUNC) | O_NONBLOCK); }

}  // namespace

ConfinedFolder::ConfinedFolder(const QString& path)
{
    // A failed open leaves a negative descriptor, which the methods below answer with EACCES.
    // O_NOFOLLOW refuses a link given as the folder itself.
    if (!path.isEmpty()) m_fd = ::open(path.toUtf8().constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

ConfinedFolder::~ConfinedFolder()
{
    if (m_fd >= 0) ::close(m_fd);
}

int ConfinedFolder::open(const QString& name, int flags, mode_t mode) const
{
    // Names that components() refuses get EACCES, the same answer as a missing folder.
    const QList<QByteArray> parts = components(name);
    if (m_fd < 0 || parts.isEmpty()) {
        errno = EACCES;
        return -1;
    }
    // openFlags() strips O_TRUNC for the open, while finishOpen() gets the caller's original flags
    // to decide whether to truncate.
    return finishOpen(openBeneath(m_fd, parts, openFlags(flags), mode), flags);
}

int ConfinedFolder::openPath(const QString& absolutePath, int flags)
{
    // encodeName uses the local file name encoding, unlike the UTF-8 of components().
    const QByteArray path = QFile::encodeName(absolutePath);
    if (!path.startsWith('/') || path.contains('\0')) {
        errno = EACCES;
        return -1;
    }
    // Never created here: the file is one somebody chose.
    flags &= ~O_CREAT;
    // resolve is 0: no confinement, only links refused along the whole path. dirFd is ignored
    // because the path is absolute.
    return finishOpen(openResolved(AT_FDCWD, path, openFlags(flags), 0, 0), flags);
}

mode_t ConfinedFolder::kind(const QString& name) const
{
    if (m_fd < 0) {
        errno = EACCES;
        return 0;
    }
    // directoryExists() asks about the folder itself this way for drive paths.
    if (name.isEmpty()) return S_IFDIR;  // the folder itself
    const QList<QByteArray> parts = components(name);
    if (parts.isEmpty()) {
        errno = EACCES;
        return 0;
    }
    // O_PATH with O_NOFOLLOW opens a link itself, so the check below sees it.
    const int fd = openBeneath(m_fd, parts, O_PATH, 0);
    // errno is left from the open, e.g. ENOENT, which callers take as missing.
    if (fd < 0) return 0;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0;
    const int saved = errno;
    ::close(fd);
    if (!ok) {
        errno = saved;
        return 0;
    }
    // Links and hard-linked regular files give 0 with ELOOP or EMLINK. Folders, FIFOs and the like
    // give their type bits, e.g. S_IFDIR.
    if (S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink > 1)) {
        errno = refusalOf(st);
        return 0;
    }
    return st.st_mode & S_IFMT;
}

int ConfinedFolder::openDirectory(const QString& name) const
{
    const QList<QByteArray> parts = components(name);
    if (m_fd < 0 || parts.isEmpty()) {
        errno = EACCES;
        return -1;
    }
    // With one component the parent is the folder itself. It is duplicated so the caller can close
    // the result either way.
    if (parts.size() == 1) return ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    // Opens the parent of the last component: "a/b/c" opens "a/b".
    return openBeneath(m_fd, parts.mid(0, parts.size() - 1), O_PATH | O_DIRECTORY, 0);
}

bool ConfinedFolder::remove(const QString& name) const
{
    const QList<QByteArray> parts = components(name);
    // openDirectory() repeats the checks. When it fails, parts.last() is never reached.
    const int dir = openDirectory(name);
    if (dir < 0) return false;
    struct stat st {};
    // unlinkat never follows a link; the check keeps links, hard links and folders where
    // they are.
    int why = ::fstatat(dir, parts.last().constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ? errno : refusalOf(st);
    // Reached only when refusalOf() passed a regular file with one link. Flags 0 means unlinkat
    // never removes a folder.
    if (why == 0 && ::unlinkat(dir, parts.last().constData(), 0) != 0) why = errno;
    ::close(dir);
    // Set to 0 on success.
    errno = why;
    return why == 0;
}

bool ConfinedFolder::write(const QString& name, const QByteArray& bytes) const
{
    // 0600 applies only when the file is created. Truncation happens in finishOpen() after the
    // checks.
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    qsizetype at = 0;
    // Loops over partial writes and retries EINTR. A write of 0 ends the loop with no errno of its
    // own, hence the EIO fallback.
    while (at < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += n;
    }
    const int saved = errno;
    // The file is closed even after a short write; success needs both a good close and every byte
    // written.
    const bool ok = ::close(fd) == 0 && at == bytes.size();
    if (at != bytes.size()) errno = saved ? saved : EIO;
    return ok;
}

bool ConfinedFolder::makeDirectories(const QString& name) const
{
    const QList<QByteArray> parts = components(name);
    if (m_fd < 0 || parts.isEmpty()) {
        errno = EACCES;
        return false;
    }
    // Walks one folder at a time from m_fd, creating each missing part with 0700 and entering one
    // that already exists (EEXIST).
    int at = m_fd;
    for (const QByteArray& part : parts) {
        if (::mkdirat(at, part.constData(), 0700) != 0 && errno != EEXIST) {
            const int saved = errno;
            if (at != m_fd) ::close(at);
            errno = saved;
            return false;
        }
        // O_DIRECTORY with O_NOFOLLOW fails with ENOTDIR on a link or a file, which the lines
        // below tell apart.
        const int next = ::openat(at, part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int saved = errno;
        // A link becomes ELOOP, so forceDirectories() raises "a symbolic link is on the way". A
        // plain file stays ENOTDIR, which callers treat as missing.
        if (next < 0 && saved == ENOTDIR) {
            struct stat st {};
            if (::fstatat(at, part.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) saved = ELOOP;
        }
        // Closes the previous step's descriptor but never m_fd.
        if (at != m_fd) ::close(at);
        if (next < 0) {
            errno = saved;
            return false;
        }
        at = next;
    }
    if (at != m_fd) ::close(at);
    return true;
}

// ---------------------------------------------------------------------------------------
// The gate of scripts

namespace script {

namespace {

// One gate per thread. setCurrent() returns the previous one so a caller can put it back.
thread_local FileGate* t_currentGate = nullptr;

// Turns the errno values set by ConfinedFolder into the reason shown to scripts; anything else
// uses strerror.
QString reasonOf(int err)
{
    switch (err) {
    case ELOOP:
        return QStringLiteral("a symbolic link is on the way");
    case EXDEV:
        return QStringLiteral("it leads out of the folder of script files");
    case EMLINK:
        return QStringLiteral("the file has more than one hard link");
    case EISDIR:
        return QStringLiteral("it is a folder");
    case ENODEV:
        return QStringLiteral("it is not a regular file");
    case EACCES:
    case EPERM:
        return QStringLiteral("access denied");
    default:
        return QString::fromLocal8Bit(::strerror(err));
    }
}

// ENOTDIR counts as missing: a file where a folder is named means there is no such path.
bool missing(int err) { return err == ENOENT || err == ENOTDIR; }

bool windowsDrive(const QString& s)
{
    // Only an ASCII letter before ':' makes a drive path, so a name like "ก:x" stays relative.
    return s.size() >= 2 && s[1] == QLatin1Char(':') && s[0].isLetter() && s[0].unicode() < 128;
}

}  // namespace

FileGate::FileGate(std::function<QString()> folder) : m_folder(std::move(folder)) {}

FileGate* FileGate::current() { return t_currentGate; }

FileGate* FileGate::setCurrent(FileGate* gate) { return std::exchange(t_currentGate, gate); }

void FileGate::endRun()
{
    // The count never goes below 0. Picks are dropped once no run is left, so the next run starts
    // with no grants.
    if (m_runs > 0) --m_runs;
    if (m_runs == 0) m_picks.clear();
}

void FileGate::grant(const QString& path)
{
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')) || path.contains(QChar(0))) return;
    // The folder the user looked into, as it stands now; the file itself is opened later
    // without following any link, so a link put in its place is refused.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/tmp/x/" gives an empty name and is refused.
    const QString name = path.mid(slash + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return;
    // "/f" has its slash at 0, so its folder is "/".
    const QString dir = slash == 0 ? QStringLiteral("/") : path.left(slash);
    // Resolves the folder's links as they stand now and stores that folder plus the base name,
    // keyed by the path as given. For example "/h/ln/f.dbf" with ln pointing to /data is stored as
    // "/data/f.dbf".
    char* real = ::realpath(QFile::encodeName(dir).constData(), nullptr);
    if (!real) return;
    QString resolved = QFile::decodeName(real);
    ::free(real);
    // realpath("/") already ends with a slash, so none is added.
    if (!resolved.endsWith(QLatin1Char('/'))) resolved += QLatin1Char('/');
    m_picks.insert(path, resolved + name);
}

// Asked on every call, so the folder may change between calls.
QString FileGate::folderPath() const { return m_folder ? m_folder() : QString(); }

void FileGate::refuse(const QString& name, const QString& reason)
{
    raise(QStringLiteral("Cannot use the file \"%1\": %2").arg(name, reason), QStringLiteral("EInOutError"));
}

FileGate::Target FileGate::resolve(const QString& name) const
{
    Target t;
    // Picked names match exactly as written and before any other rule, so a granted path outside
    // the folder passes.
    if (const auto it = m_picks.constFind(name); it != m_picks.constEnd()) {
        t.kind = Target::Picked;
        t.path = *it;
        return t;
    }
    if (name.contains(QChar(0))) {
        t.reason = QStringLiteral("the name holds a NUL character");
        return t;
    }
    // Backslashes become slashes so Windows paths split the same way.
    QString s = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList steps;
    if (windowsDrive(s)) {
        // Scripts written for Windows name their files by drive paths: the base name in the
        // folder (every folder of such a path is the folder itself).
        t.windows = true;
        // Drops "C:" and keeps the last component only: "C:\data\x.dbf" gives "x.dbf", while "C:\"
        // gives an empty base, meaning the folder itself.
        s = s.mid(2);
        const QString base = s.section(QLatin1Char('/'), -1);
        if (base == QLatin1String("..")) {
            t.reason = QStringLiteral("\"..\" leads out of the folder of script files");
            return t;
        }
        t.kind = Target::Inside;
        t.relative = base == QLatin1String(".") ? QString() : base;
        return t;
    }
    if (s.startsWith(QLatin1Char('/'))) {
        const QString folder = folderPath();
        // The prefix must end at a slash, so folder "/s" does not accept "/scripts/a". A name
        // equal to the folder leaves an empty relative name.
        if (folder.isEmpty() || !(s == folder || s.startsWith(folder + QLatin1Char('/')))) {
            t.reason = QStringLiteral("an absolute path outside the folder of script files");
            return t;
        }
        s = s.mid(folder.size());
    }
    // Empty and "." steps are dropped, so "a//./b" becomes "a/b". A ".." anywhere is refused, not
    // resolved.
    for (const QString& step : s.split(QLatin1Char('/'))) {
        if (step.isEmpty() || step == QLatin1String(".")) continue;
        if (step == QLatin1String("..")) {
            t.reason = QStringLiteral("\"..\" leads out of the folder of script files");
            return t;
        }
        steps << step;
    }
    t.kind = Target::Inside;
    t.relative = steps.join(QLatin1Char('/'));
    return t;
}

FileGate::Target FileGate::checked(const QString& name) const
{
    Target t = resolve(name);
    // Only checked() raises; accepts() and location() call resolve() alone and just report.
    if (t.kind == Target::Refused) refuse(name, t.reason);
    return t;
}

bool FileGate::accepts(const QString& name) const { return resolve(name).kind != Target::Refused; }

QString FileGate::location(const QString& name) const
{
    const Target t = resolve(name);
    if (t.kind == Target::Picked) return t.path;
    if (t.kind == Target::Refused) return {};
    const QString folder = folderPath();
    // A plain string; nothing on disk is looked at.
    return t.relative.isEmpty() ? folder : folder + QLatin1Char('/') + t.relative;
}

int FileGate::open(const QString& name, int flags, bool pickedWritable) const
{
    const Target t = checked(name);
    int fd;
    if (t.kind == Target::Picked) {
        // Picked files are read-only unless the caller passes pickedWritable.
        if ((flags & O_ACCMODE) != O_RDONLY && !pickedWritable)
            refuse(name, QStringLiteral("the file was picked to be read, not written"));
        fd = ConfinedFolder::openPath(t.path, flags);
    } else {
        // An empty relative name is the folder itself, which is not a file: reported as missing,
        // not raised.
        if (t.relative.isEmpty()) {
            errno = ENOENT;
            return -1;
        }
        // Built on each call, so the folder path is read again and its descriptor is closed when
        // this returns.
        const ConfinedFolder folder(folderPath());
        if (!folder.usable()) refuse(name, QStringLiteral("there is no folder of script files"));
        fd = folder.open(t.relative, flags);
    }
    // Missing files give -1 for the caller to report. Every other failure raises with its reason.
    if (fd < 0 && !missing(errno)) refuse(name, reasonOf(errno));
    return fd;
}

int FileGate::openBeside(const QString& name, const QString& sibling, int flags) const
{
    // The sibling must be a bare name so it cannot reach another folder.
    if (sibling.isEmpty() || sibling.contains(QLatin1Char('/')) || sibling.contains(QLatin1Char('\\')))
        refuse(sibling, QStringLiteral("not a plain file name"));
    const Target t = checked(name);
    if (t.kind == Target::Picked) {
        // The memo file of a picked table belongs to the pick.
        if ((flags & O_ACCMODE) != O_RDONLY)
            refuse(sibling, QStringLiteral("the file was picked to be read, not written"));
        // The pick's resolved folder plus the sibling: "/data/t.dbf" with "t.fpt" gives
        // "/data/t.fpt", opened without its own grant.
        const QString path = t.path.left(t.path.lastIndexOf(QLatin1Char('/')) + 1) + sibling;
        const int fd = ConfinedFolder::openPath(path, flags);
        if (fd < 0 && !missing(errno)) refuse(path, reasonOf(errno));
        return fd;
    }
    const qsizetype slash = t.relative.lastIndexOf(QLatin1Char('/'));
    // For names inside the folder, the sibling goes into the same relative folder and through
    // open(), so every check applies: "a/t.dbf" gives "a/t.fpt".
    return open(slash < 0 ? sibling : t.relative.left(slash + 1) + sibling, flags);
}

bool FileGate::fileExists(const QString& name) const
{
    if (name.isEmpty()) return false;
    const Target t = checked(name);
    if (t.kind == Target::Picked) {
        // A picked file exists when it can be opened for reading; refused kinds raise.
        const int fd = ConfinedFolder::openPath(t.path, O_RDONLY);
        if (fd < 0) {
            if (missing(errno)) return false;
            refuse(name, reasonOf(errno));
        }
        ::close(fd);
        return true;
    }
    if (t.relative.isEmpty()) return false;
    const ConfinedFolder folder(folderPath());
    if (!folder.usable()) refuse(name, QStringLiteral("there is no folder of script files"));
    // kind() does not follow a link at the end. Only S_IFREG counts; a folder or FIFO gives false
    // without raising.
    const mode_t k = folder.kind(t.relative);
    if (k == 0 && !missing(errno)) refuse(name, reasonOf(errno));
    return k == S_IFREG;
}

bool FileGate::directoryExists(const QString& name) const
{
    if (name.isEmpty()) return false;
    const Target t = checked(name);
    if (t.kind == Target::Picked) return false;
    const ConfinedFolder folder(folderPath());
    if (!folder.usable()) refuse(name, QStringLiteral("there is no folder of script files"));
    // Drive paths test the folder itself, since every folder of such a path is the folder.
    const mode_t k = folder.kind(t.windows ? QString() : t.relative);
    if (k == 0 && !missing(errno)) refuse(name, reasonOf(errno));
    return k == S_IFDIR;
}

bool FileGate::forceDirectories(const QString& name) const
{
    if (name.isEmpty()) return false;
    const Target t = checked(name);
    if (t.kind == Target::Picked) refuse(name, QStringLiteral("the file was picked to be read, not written"));
    const ConfinedFolder folder(folderPath());
    if (!folder.usable()) refuse(name, QStringLiteral("there is no folder of script files"));
    // Drive paths and the folder itself already exist, so true is returned without creating
    // anything.
    if (t.windows || t.relative.isEmpty()) return true;
    if (!folder.makeDirectories(t.relative)) {
        // Only link and escape errors raise; other failures just give false.
        if (errno == ELOOP || errno == EXDEV) refuse(name, reasonOf(errno));
        return false;
    }
    return true;
}

bool FileGate::deleteFile(const QString& name) const
{
    if (name.isEmpty()) return false;
    const Target t = checked(name);
    if (t.kind == Target::Picked) refuse(name, QStringLiteral("the file was picked to be read, not written"));
    if (t.relative.isEmpty()) return false;
    const ConfinedFolder folder(folderPath());
    if (!folder.usable()) refuse(name, QStringLiteral("there is no folder of script files"));
    if (folder.remove(t.relative)) return true;
    if (missing(errno)) return false;
    refuse(name, reasonOf(errno));
}

QByteArray FileGate::readFile(const QString& name) const
{
    const int fd = open(name, O_RDONLY);
    if (fd < 0) raise(QStringLiteral("Cannot open file \"%1\"").arg(name), QStringLiteral("EFOpenError"));
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        raise(QStringLiteral("Cannot open file \"%1\"").arg(name), QStringLiteral("EFOpenError"));
    }
    const QString tooLarge = QStringLiteral("The file \"%1\" is too large for a script").arg(name);
    // The size is checked before reading and again while reading.
    if (f.size() > kMaxScriptBytes) raise(tooLarge);
    // In pieces to the end, so a file that grows while it is read stays bounded too.
    QByteArray bytes;
    bytes.reserve(f.size());
    // Reads 1 MiB at a time until a read returns nothing.
    for (QByteArray piece; !(piece = f.read(1 << 20)).isEmpty();) {
        bytes += piece;
        if (bytes.size() > kMaxScriptBytes) raise(tooLarge);
    }
    return bytes;
}

void FileGate::writeFile(const QString& name, const QByteArray& bytes, bool pickedWritable) const
{
    // pickedWritable is passed on to open(), which refuses a write to a pick without it.
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, pickedWritable);
    if (fd < 0) raise(QStringLiteral("Cannot create file \"%1\"").arg(name), QStringLiteral("EFCreateError"));
    QFile f;
    if (!f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        raise(QStringLiteral("Cannot create file \"%1\"").arg(name), QStringLiteral("EFCreateError"));
    }
    // A short write or a failed flush raises with QFile's error string. AutoCloseHandle makes
    // QFile close the descriptor.
    if (f.write(bytes) != bytes.size() || !f.flush())
        raise(QStringLiteral("Cannot write file \"%1\": %2").arg(name, f.errorString()), QStringLiteral("EInOutError"));
}

}  // namespace script
