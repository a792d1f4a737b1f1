/*
 * Wraps libarchive to write LZMA2 7-Zip archives and to stream the entries of 7-Zip and zip
 * archives. The writer opens the output file itself and gives libarchive the writeOut and closeOut
 * callbacks. A writer destroyed before close() sets m_discard, so the archive's remaining bytes
 * are refused and the file never looks complete. The reader walks headers with next(); read() or
 * skipChecked() then consume the current entry, so they need a next() that returned true.
 * IsSafeEntryPath and the link check flag entries that would leave a target folder, and every
 * failure becomes an ArchiveError carrying libarchive's message.
 */
#include "platform/archive/Archive.h"

#include <QFile>
#include <QFileInfo>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <zlib.h>

namespace archive_io {

namespace {
// Falls back to a fixed text when there is no handle or libarchive has no message to give.
QString message(struct archive* a)
{
    const char* s = a ? archive_error_string(a) : nullptr;
    return s ? QString::fromLocal8Bit(s) : QStringLiteral("unknown archive error");
}
}  // namespace

bool IsSafeEntryPath(const QString& path)
{
    if (path.isEmpty()) return false;
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes are already slashes here, so "C:\x" arrives as "C:/x" and is refused on its
    // second character, like any path with a leading slash.
    if (p.startsWith(QLatin1Char('/')) || (p.size() > 1 && p[1] == QLatin1Char(':'))) return false;
    // Only a whole ".." part is refused: "a/..b" passes, "a/../b" does not.
    for (const QString& part : p.split(QLatin1Char('/')))
        if (part == QLatin1String("..")) return false;
    return true;
}

// ---------------------------------------------------------------------------------------

ArchiveWriter::ArchiveWriter(const QString& path, int level) : m_path(path)
{
    m_a = archive_write_new();
    // The level is clamped first, so 12 becomes 9 and -1 becomes 0.
    if (archive_write_set_format_7zip(m_a) != ARCHIVE_OK ||
        archive_write_set_format_option(m_a, "7zip", "compression", "lzma2") != ARCHIVE_OK ||
        archive_write_set_format_option(m_a, "7zip", "compression-level",
                                        QByteArray::number(qBound(0, level, 9)).constData()) != ARCHIVE_OK) {
        const QString m = message(m_a);
        archive_write_free(m_a);
        m_a = nullptr;
        throw ArchiveError(("Cannot make a 7-Zip archive: " + m).toStdString());
    }
    QFile::remove(path);
    // The file is ours rather than the library's: a writer given up before its end is still
    // closed through the library, which frees what it holds only then, and the writing of the
    // archive's end is refused so the cut-short file never looks complete.
    m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        const QString m = QString::fromLocal8Bit(std::strerror(errno));
        archive_write_free(m_a);
        m_a = nullptr;
        throw ArchiveError(("Cannot create " + path + ": " + m).toStdString());
    }
    // This object is the callbacks' client data; no open callback is given because the file is
    // already open.
    if (archive_write_open2(m_a, this, nullptr, &ArchiveWriter::writeOut, &ArchiveWriter::closeOut, nullptr) !=
        ARCHIVE_OK) {
        const QString m = message(m_a);
        archive_write_free(m_a);  // closes the file through closeOut
        m_a = nullptr;
        // archive_write_free runs closeOut, which sets m_fd to -1, so this closes the file only
        // when closeOut did not.
        if (m_fd >= 0) ::close(m_fd);
        throw ArchiveError(("Cannot create " + path + ": " + m).toStdString());
    }
}

ArchiveWriter::~ArchiveWriter()
{
    if (m_a) {
        // Closing with m_discard set lets libarchive release what it holds, while writeOut refuses
        // the archive's end.
        if (!m_closed) {
            m_discard = true;
            archive_write_close(m_a);
        }
        archive_write_free(m_a);
    }
    // Reached when closeOut never ran, for example when the constructor did not get as far as
    // opening the archive.
    if (m_fd >= 0) ::close(m_fd);
}

// Loops until the whole buffer is written, retrying after EINTR and after short writes, so
// libarchive never sees a partial count.
ssize_t ArchiveWriter::writeOut(struct archive* a, void* self, const void* buffer, size_t length)
{
    auto* w = static_cast<ArchiveWriter*>(self);
    if (w->m_discard) {
        archive_set_error(a, ECANCELED, "the archive was given up");
        return -1;
    }
    const char* p = static_cast<const char*>(buffer);
    size_t left = length;
    while (left > 0) {
        const ssize_t n = ::write(w->m_fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            archive_set_error(a, errno, "%s", std::strerror(errno));
            return -1;
        }
        p += n;
        left -= size_t(n);
    }
    return ssize_t(length);
}

int ArchiveWriter::closeOut(struct archive* a, void* self)
{
    auto* w = static_cast<ArchiveWriter*>(self);
    // m_fd is cleared before the close, so the destructor cannot close the same descriptor a
    // second time.
    const int fd = std::exchange(w->m_fd, -1);
    if (fd >= 0 && ::close(fd) != 0) {
        archive_set_error(a, errno, "%s", std::strerror(errno));
        return ARCHIVE_FATAL;
    }
    return ARCHIVE_OK;
}

// The header carries the size, so the size is taken from the open source file before anything is
// written; the data then goes in 1 MiB reads.
void ArchiveWriter::addFile(const QString& entryName, const QString& sourcePath,
                            const std::function<bool(qint64, qint64)>& progress)
{
    QFile in(sourcePath);
    if (!in.open(QIODevice::ReadOnly))
        throw ArchiveError(("Cannot read " + sourcePath + ": " + in.errorString()).toStdString());
    const qint64 size = in.size();
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname_utf8(e, entryName.toUtf8().constData());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, size);
    archive_entry_set_mtime(e, QFileInfo(in).lastModified().toSecsSinceEpoch(), 0);
    const int rc = archive_write_header(m_a, e);
    archive_entry_free(e);
    if (rc != ARCHIVE_OK) throw ArchiveError(("Cannot add " + entryName + ": " + message(m_a)).toStdString());
    QByteArray buf(1 << 20, Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const qint64 n = in.read(buf.data(), buf.size());
        // A read of 0 or less before the recorded size is reached means the file shrank or failed,
        // so it is an error rather than a short entry.
        if (n <= 0) throw ArchiveError(("Cannot read " + sourcePath + ": " + in.errorString()).toStdString());
        if (archive_write_data(m_a, buf.constData(), size_t(n)) < 0)
            throw ArchiveError(("Cannot compress " + entryName + ": " + message(m_a)).toStdString());
        done += n;
        // Called after each chunk: with full 1 MiB reads, a 3 MiB file reports 1, 2 and 3 MiB.
        // Returning false leaves the entry cut short.
        if (progress && !progress(done, size)) throw ArchiveError("Cancelled.");
    }
    if (archive_write_finish_entry(m_a) != ARCHIVE_OK)
        throw ArchiveError(("Cannot compress " + entryName + ": " + message(m_a)).toStdString());
}

void ArchiveWriter::close()
{
    if (m_closed) return;
    // The flag is set before the close is tried, so a failed close is not retried and the
    // destructor does not close again with the discard flag.
    m_closed = true;
    if (archive_write_close(m_a) != ARCHIVE_OK)
        throw ArchiveError(("Cannot finish " + m_path + ": " + message(m_a)).toStdString());
}

// ---------------------------------------------------------------------------------------

ArchiveReader::ArchiveReader(const QString& path) : m_path(path)
{
    m_a = archive_read_new();
    archive_read_support_format_7zip(m_a);
    archive_read_support_format_zip(m_a);
    // Only the 7-Zip and zip readers are enabled, so any other format fails to open here; the file
    // is read in 64 KiB blocks.
    if (archive_read_open_filename(m_a, QFile::encodeName(path).constData(), 1 << 16) != ARCHIVE_OK) {
        const QString m = message(m_a);
        archive_read_free(m_a);
        m_a = nullptr;
        throw ArchiveError(("Not a 7-Zip or zip archive: " + path + " (" + m + ")").toStdString());
    }
}

ArchiveReader::~ArchiveReader()
{
    if (m_a) archive_read_free(m_a);
}

void ArchiveReader::fail(const QString& what) const
{
    throw ArchiveError((what + " " + m_path + ": " + message(m_a)).toStdString());
}

QString ArchiveReader::formatName() const
{
    // Empty when libarchive names no format.
    const char* n = archive_format_name(m_a);
    return n ? QString::fromLatin1(n) : QString();
}

bool ArchiveReader::next(Entry& entry)
{
    struct archive_entry* e = nullptr;
    const int rc = archive_read_next_header(m_a, &e);
    if (rc == ARCHIVE_EOF) return false;
    // A result of ARCHIVE_WARN or better still yields the entry; anything lower throws.
    if (rc < ARCHIVE_WARN) fail(QStringLiteral("Broken archive"));
    entry = Entry{};
    // m_index starts at -1, so the first entry gets id 0.
    entry.id = ++m_index;
    const char* u = archive_entry_pathname_utf8(e);
    // The UTF-8 name is preferred; when it is null, the raw name is decoded with the local 8-bit
    // codec.
    entry.path = u ? QString::fromUtf8(u) : QString::fromLocal8Bit(archive_entry_pathname(e));
    QString p = entry.path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (p.endsWith(QLatin1Char('/'))) p.chop(1);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    entry.fileName = p.mid(slash + 1);
    entry.dir = slash >= 0 ? p.left(slash) : QString();
    const auto type = archive_entry_filetype(e);
    entry.isDir = type == AE_IFDIR;
    // A hard link counts as a link even though its file type is regular, so it is flagged unsafe
    // as well.
    entry.isLink = type == AE_IFLNK || archive_entry_hardlink(e) != nullptr;
    entry.unsafe = entry.isLink || !IsSafeEntryPath(entry.path);
    // -1 when the archive does not store the unpacked size.
    entry.size = archive_entry_size_is_set(e) ? archive_entry_size(e) : -1;
    entry.attributes = entry.isDir ? 16u : 32u;
    if (archive_entry_mtime_is_set(e)) entry.modified = QDateTime::fromSecsSinceEpoch(archive_entry_mtime(e));
    return true;
}

qint64 ArchiveReader::read(char* buffer, qint64 max)
{
    // Returns 0 at the entry's end; a negative count throws, so callers only ever see counts of 0
    // or more.
    const la_ssize_t n = archive_read_data(m_a, buffer, size_t(max));
    if (n < 0) fail(QStringLiteral("Broken archive"));
    return n;
}

quint32 ArchiveReader::skipChecked(const std::function<bool(qint64)>& progress)
{
    QByteArray buf(1 << 20, Qt::Uninitialized);
    // crc32 with a null buffer returns the starting value for the running checksum.
    uLong crc = crc32(0L, Z_NULL, 0);
    qint64 total = 0;
    for (;;) {
        const qint64 n = read(buf.data(), buf.size());
        if (n == 0) break;
        // n is at most 1 MiB, so the cast to uInt cannot truncate.
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buf.constData()), uInt(n));
        total += n;
        if (progress && !progress(total)) throw ArchiveError("Cancelled.");
    }
    // The value is computed from the bytes actually read, so it is the entry's content CRC; a
    // corrupt entry shows up as a read() failure along the way.
    return quint32(crc);
}

}  // namespace archive_io
