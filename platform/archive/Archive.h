#pragma once
// 7-Zip (LZMA) archives written and 7-Zip and zip archives read through libarchive.
//
// Reading streams each entry's bytes; nothing is extracted to disk, so an entry's name is
// only a name. Entries whose names would leave a target folder (absolute paths, "..") and
// links are reported as unsafe, so callers can refuse the archive as a whole.
//
// Every failure throws ArchiveError with libarchive's message and the archive's path.
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <sys/types.h>

struct archive;

namespace archive_io {

struct ArchiveError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Entry {
    int id = 0;        // position in the archive, from 0
    QString path;      // as stored, "/" separated
    QString fileName;  // without folder
    QString dir;       // folder inside the archive ("" at the top)
    bool isDir = false;
    bool isLink = false;
    bool unsafe = false;      // absolute, "..", or a link: would leave a target folder
    qint64 size = -1;         // unpacked size, -1 when the archive does not say
    unsigned attributes = 0;  // the archive's file attributes (16 for a folder)
    QDateTime modified;
};

// True when `path` stays inside the folder it is extracted to.
bool IsSafeEntryPath(const QString& path);

class ArchiveWriter {
public:
    // A new 7-Zip archive at `path` (replaced when it exists), LZMA2 at `level` 0..9.
    ArchiveWriter(const QString& path, int level = 5);
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // Adds the file at `sourcePath` under `entryName`; `progress` gets (bytes so far, size)
    // and returns false to stop (the call then throws ArchiveError "Cancelled.").
    void addFile(const QString& entryName, const QString& sourcePath,
                 const std::function<bool(qint64, qint64)>& progress = {});
    // Writes the archive's header; the file is complete only after this.
    void close();

private:
    static ssize_t writeOut(struct archive* a, void* self, const void* buffer, size_t length);
    static int closeOut(struct archive* a, void* self);

    struct archive* m_a = nullptr;
    QString m_path;
    bool m_closed = false;
    int m_fd = -1;           // the archive's file, ours to close
    bool m_discard = false;  // given up: nothing more is written
};

class ArchiveReader {
public:
    // Opens a 7-Zip or zip archive; anything else throws ArchiveError.
    explicit ArchiveReader(const QString& path);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // The next entry's header, or false at the end.
    bool next(Entry& entry);
    // Bytes of the current entry: fills up to `max` and returns the count, 0 at its end.
    qint64 read(char* buffer, qint64 max);
    // Reads the rest of the current entry, checking it (CRC) and giving its CRC-32.
    quint32 skipChecked(const std::function<bool(qint64)>& progress = {});
    QString formatName() const;

private:
    [[noreturn]] void fail(const QString& what) const;
    struct archive* m_a = nullptr;
    QString m_path;
    int m_index = -1;
};

}  // namespace archive_io
