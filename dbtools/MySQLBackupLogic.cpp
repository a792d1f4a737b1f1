/*
 * Backs up the current database into an archive holding one dump file per base table and per view,
 * records a finished backup, checks an archive by reading every entry through, and restores from
 * one. Backup lists the tables, locks those without transactions (a global read lock, else table
 * locks) before starting a consistent snapshot, dumps each table into a private temporary folder,
 * adds it to an archive written under a ".part" name, and renames that at the end. Restore runs a
 * reader thread that decompresses entries and cuts them into statements, and passes them through a
 * bounded Pipe to the calling thread. The calling thread gets, per entry, Begin, its Statements
 * and EndOfFile, then Finished or Failure, and hands each to DumpRestore. It then calls
 * finishLoad, asks the user about changed values and other triggers, and commits.
 */
#include "dbtools/MySQLBackupLogic.h"

#include "core/KevraDMU.h"
#include "dbtools/DumpRestore.h"
#include "dbtools/SqlNames.h"
#include "dbtools/TableDump.h"
#include "platform/data/DataError.h"
#include "platform/text/AppPaths.h"
#include "platform/ui/DialogService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QTemporaryDir>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <mysql.h>

namespace MySQLBackup {

// Creates the folder when it is absent; the path returned ends with a slash so callers append a
// file name directly.
QString BackupFolder()
{
    const QString dir = QDir(AppPaths::dataDir()).filePath(QStringLiteral("kevra_backup")) + QLatin1Char('/');
    QDir().mkpath(dir);
    return dir;
}

// The stamp "yyyyMMddHHmmss" is fourteen digits, so the archives of one hospital code sort by time
// when sorted by name.
QString ProposedArchiveName(const QString& hospitalCode, const QDateTime& now)
{
    return BackupFolder() + QStringLiteral("kevra_") + hospitalCode + QStringLiteral("_backup_") +
           now.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".7z");
}

// Packs the time the way FAT and ZIP store one: a 16-bit date of year-1980 (7 bits), month (4) and
// day (5), above a 16-bit time of hour (5), minute (6) and seconds halved (5). For 13:45:30 the
// low half is (13<<11)|(45<<5)|15 = 26624+1440+15 = 28079; an odd second rounds down.
quint32 PackedFileDate(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    const quint32 date = quint32(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
    const quint32 time = quint32((tm.hour() << 11) | (tm.minute() << 5) | (tm.second() / 2));
    return (date << 16) | time;
}

namespace {

// The C API handle behind the Connection, for the queries that must read raw result bytes.
MYSQL* native(Connection& c) { return static_cast<MYSQL*>(c.nativeHandle()); }

// `transactional` is true only for the InnoDB engine; baseTables sets it false for every other or
// unknown engine.
struct TableInfo {
    QString name;
    bool transactional = true;
};

// Base tables with their names exactly as the server holds them (any character), views
// apart, and a restore's own work tables left out.
QList<TableInfo> baseTables(Connection& c, QStringList* views)
{
    // The session is switched to utf8mb4 for this one query so names of any character arrive as
    // UTF-8, and back to tis620 afterwards for the queries that follow on this connection.
    MYSQL* m = native(c);
    const QByteArray q = "SELECT table_name, table_type, engine FROM information_schema.tables "
                         "WHERE table_schema = database() ORDER BY table_name";
    if (mysql_real_query(m, "SET NAMES utf8mb4", 17) != 0 || mysql_real_query(m, q.constData(), q.size()) != 0)
        throw DataError(QStringLiteral("Cannot list the tables: ") + QString::fromUtf8(mysql_error(m)));
    QList<TableInfo> tables;
    MYSQL_RES* r = mysql_store_result(m);
    // No result set yields no rows, and so an empty list rather than an error.
    while (MYSQL_ROW row = r ? mysql_fetch_row(r) : nullptr) {
        const QString name = QString::fromUtf8(row[0]);
        // A NULL table type counts as empty: such a row is neither a base table nor a view and is
        // left out.
        const QByteArray type = row[1] ? row[1] : "";
        if (type == "BASE TABLE") {
            if (DumpRestore::isWorkTable(name)) continue;
            // A NULL engine, or any engine other than InnoDB (compared without case), marks the
            // table as one without transactions.
            tables << TableInfo{name, QByteArray(row[2] ? row[2] : "").compare("InnoDB", Qt::CaseInsensitive) == 0};
        } else if (views && type == "VIEW") {
            *views << name;
        }
    }
    if (r) mysql_free_result(r);
    mysql_real_query(m, "SET NAMES tis620", 16);
    return tables;
}

// A private folder for the dumps inside the program's temporary folder.
QString workFolder(QTemporaryDir& dir)
{
    // The folder's permissions are narrowed to its owner, so no other account of the machine can
    // read the dumps while they exist.
    if (!dir.isValid()) throw DataError(QStringLiteral("Cannot make a temporary folder: ") + dir.errorString());
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir.path() + QLatin1Char('/');
}

}  // namespace

BackupResult Backup(const ConnectionParams& params, const QString& archivePath, const ToolProgress& progress)
{
    // A blank name is refused before anything is created or connected.
    if (archivePath.trimmed().isEmpty()) throw DataError(QStringLiteral("No backup file name"));
    QDir().mkpath(QFileInfo(archivePath).absolutePath());
    Connection conn(params);
    // The snapshot started below holds for every read of the transaction only under REPEATABLE
    // READ, so the level is set first.
    conn.execute(QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
    QStringList views;
    QList<TableInfo> tables = baseTables(conn, &views);
    // Tables whose names differ only in case get files whose names differ otherwise too. A
    // server that ignores case cannot tell such tables apart: no backup is made of them.
    QHash<QString, int> folded;
    // Counts the tables per lower-cased name: a count above 1 marks a clash, used here and again
    // for each entry's encoded file name.
    for (const TableInfo& t : tables) ++folded[t.name.toLower()];
    QStringList clashing;
    for (const TableInfo& t : tables)
        if (folded.value(t.name.toLower()) > 1) clashing << t.name;
    if (!clashing.isEmpty()) {
        const DataPacket lc = conn.query(QStringLiteral("SELECT @@lower_case_table_names"));
        // With lower_case_table_names at 0 the server tells the clashing names apart and the
        // backup goes on; any other value refuses the whole backup.
        if (lc.rowCount() == 1 && lc.value(0, 0).toString() != QLatin1String("0"))
            throw DataError(QStringLiteral("These tables differ only in the case of their names, which this server "
                                           "does not tell apart: ") +
                            clashing.join(QStringLiteral(", ")) +
                            QStringLiteral(". Rename them before the backup; nothing was backed up."));
    }

    // One moment for every table. InnoDB tables are read from one snapshot while other
    // workstations go on writing; tables without transactions (MyISAM, Aria, ...) can only
    // be of that moment if nobody writes them meanwhile, so they are dumped first under a
    // brief global read lock, taken together with the snapshot.
    QList<TableInfo> plain, ordered;
    // Tables go to `ordered` when transactional, to `plain` otherwise.
    for (const TableInfo& t : tables) (t.transactional ? ordered : plain) << t;
    bool globalLock = false, tableLocks = false;
    if (!plain.isEmpty()) {
        try {
            // If the global lock is refused, the plain tables alone are locked for reading; if
            // that is refused too, they are dumped unlocked and the message says so.
            conn.execute(QStringLiteral("FLUSH TABLES WITH READ LOCK"));
            globalLock = true;
        } catch (const std::exception&) {
            QStringList locks;
            for (const TableInfo& t : plain) locks << SqlNames::quote(t.name) + QStringLiteral(" READ");
            try {
                conn.execute(QStringLiteral("LOCK TABLES ") + locks.join(QStringLiteral(", ")));
                tableLocks = true;
            } catch (const std::exception&) {
            }
        }
        QStringList names;
        for (const TableInfo& t : plain) names << t.name;
        const QString list = QStringLiteral("Tables without transactions (") + names.join(QStringLiteral(", ")) +
                             QStringLiteral(")");
        progress.say(globalLock ? list + QStringLiteral(" are dumped under a global read lock: every table shows one "
                                                        "moment")
                     : tableLocks
                         ? list + QStringLiteral(" are dumped under a read lock of their own (no right to a global "
                                                 "lock): they show one moment together, the other tables the moment "
                                                 "after")
                         : list + QStringLiteral(" could not be locked (no right to lock tables): each shows the "
                                                 "moment it was dumped"));
    }
    // With table locks held the snapshot is not started yet: starting a transaction releases LOCK
    // TABLES locks in MySQL, so unlock() starts it once the plain tables are dumped. Under the
    // global lock it starts while the lock is held, so both kinds share one moment.
    if (!tableLocks) conn.execute(QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT"));
    // The plain tables come first, so the lock can be dropped at the first transactional table.
    ordered = plain + ordered;

    // The temporary folder and anything left in it are removed when `tmp` goes out of scope, on
    // success or failure.
    QTemporaryDir tmp(AppPaths::tempDir() + QStringLiteral("backup-XXXXXX"));
    const QString work = workFolder(tmp);
    // The archive is built under this name and only replaces `archivePath` once complete, so a
    // failed backup leaves any earlier archive at that path in place.
    const QString partial = archivePath + QStringLiteral(".part");
    BackupResult result;
    result.archive = archivePath;
    bool locked = globalLock || tableLocks;
    // Runs at most once, since `locked` is cleared first. Under table locks it also starts the
    // snapshot that the transactional tables are read from, which is why they show the moment
    // after the plain ones.
    auto unlock = [&] {
        if (!locked) return;
        locked = false;
        conn.execute(QStringLiteral("UNLOCK TABLES"));
        if (tableLocks) conn.execute(QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT"));
    };
    try {
        archive_io::ArchiveWriter writer(partial);
        for (int i = 0; i < ordered.size(); ++i) {
            const QString& t = ordered[i].name;
            // As the plain tables come first, the first transactional table is the point where
            // every plain one has been dumped under the lock.
            if (locked && ordered[i].transactional) unlock();
            if (progress.stopRequested()) throw ToolCancelled();
            progress.step(i, ordered.size());
            progress.show(QStringLiteral("Backup table ") + t);
            // The entry's name is encoded: no table name can leave the folder or clash.
            const QString entry =
                SqlNames::encodeFileName(t, folded.value(t.toLower()) > 1) + QStringLiteral(".sql");
            const QString file = work + entry;
            try {
                TableDump::DumpTable(conn, t, file, progress);
            } catch (const ToolCancelled&) {
                throw;
            } catch (const std::exception& e) {
                throw DataError(QStringLiteral("Backup of table ") + t + QStringLiteral(" failed: ") +
                                QString::fromUtf8(e.what()));
            }
            progress.show(QStringLiteral("Compress file ") + entry);
            // The callback returns false once a stop is requested, which ends the compression of
            // that file.
            writer.addFile(entry, file, [&](qint64 done, qint64 size) {
                progress.part(done, size);
                return !progress.stopRequested();
            });
            // The dump's size is taken before the file is removed; each dump is deleted once it is
            // in the archive, so the folder holds one dump at a time.
            result.dumpSizes << QFileInfo(file).size();
            QFile::remove(file);
            result.tables << t;
        }
        // Covers the case where every table had no transactions, or there were no tables: the lock
        // is released here.
        unlock();
        // Each view's definition after the tables, in a file of its own.
        for (const QString& v : views) {
            if (progress.stopRequested()) throw ToolCancelled();
            progress.show(QStringLiteral("Backup view ") + v);
            const QString entry = SqlNames::encodeFileName(v, folded.value(v.toLower()) > 1) + QStringLiteral(".sql");
            const QString file = work + entry;
            try {
                TableDump::DumpView(conn, v, file);
            } catch (const std::exception& e) {
                throw DataError(QStringLiteral("Backup of view ") + v + QStringLiteral(" failed: ") +
                                QString::fromUtf8(e.what()));
            }
            writer.addFile(entry, file);
            result.dumpSizes << QFileInfo(file).size();
            QFile::remove(file);
            result.views << v;
        }
        progress.step(ordered.size(), ordered.size());
        // Ends the snapshot transaction; it only reads, so the commit changes nothing on the
        // server.
        conn.execute(QStringLiteral("COMMIT"));
        progress.show(QStringLiteral("Compress backup file"));
        writer.close();
    } catch (...) {
        // On any failure, a cancel included, the half-written archive is deleted before the
        // exception goes on.
        QFile::remove(partial);
        throw;
    }
    // The earlier archive is removed first because QFile::rename does not overwrite an existing
    // file.
    QFile::remove(archivePath);
    if (!QFile::rename(partial, archivePath)) {
        QFile::remove(partial);
        throw DataError(QStringLiteral("Cannot write ") + archivePath);
    }
    result.size = QFileInfo(archivePath).size();
    // One file per table and per view.
    result.files = result.tables.size() + result.views.size();
    progress.show(QStringLiteral("Compress done. (") + QString::number(result.files) + QLatin1Char(')'));
    return result;
}

// The log row and the system variable are written independently: a failure of one does not stop
// the other. Returns an empty string when both succeed, otherwise one line per failure.
QString RecordBackup(const BackupResult& result, const QString& computer, const QDateTime& when)
{
    QStringList failed;
    try {
        const int id = GetSerialNumber(QStringLiteral("backup_log_id"));
        GetMainConnection().execute(
            QStringLiteral("insert into system_backup_log (backup_log_id, backup_datetime, backup_computer, "
                           "backup_filename, backup_size) values (?, ?, ?, ?, ?)"),
            {id, when, computer, result.archive, result.size});
    } catch (const std::exception& e) {
        failed << QStringLiteral("system_backup_log: ") + QString::fromUtf8(e.what());
    }
    try {
        // The variable holds PackedFileDate's number as decimal text.
        SetSysVar(QStringLiteral("Last_Full_Backup"), QString::number(PackedFileDate(when)));
    } catch (const std::exception& e) {
        failed << QStringLiteral("Last_Full_Backup: ") + QString::fromUtf8(e.what());
    }
    return failed.join(QLatin1Char('\n'));
}

namespace {

// The table an entry holds: its name is the table's encoded name + ".sql", at the top.
QString tableOf(const archive_io::Entry& e)
{
    // Only entries at the archive's top whose names end in ".sql" hold a table; the last four
    // characters are cut off and the rest is decoded, so "a.sql" decodes "a".
    if (!e.dir.isEmpty() || !e.fileName.endsWith(QLatin1String(".sql"))) return {};
    return SqlNames::decodeFileName(e.fileName.left(e.fileName.size() - 4));
}

[[noreturn]] void refuse(const QString& path, const QString& why)
{
    // Only the archive's file name, not its folder, appears in the message.
    throw RestoreRefused((QStringLiteral("Not a usable backup: ") + QFileInfo(path).fileName() + QStringLiteral(": ") +
                          why + QStringLiteral(". Nothing was restored."))
                             .toStdString());
}

}  // namespace

// Reads every entry through without writing it anywhere, so a damaged entry fails its CRC here;
// the listing keeps each entry's CRC and the byte count read.
Listing CheckBackup(const QString& archivePath, const ToolProgress& progress)
{
    if (!QFileInfo(archivePath).isFile()) throw DataError(QStringLiteral("Invalid backup file"));
    Listing listing;
    archive_io::ArchiveReader reader(archivePath);
    archive_io::Entry e;
    bool zipKnown = false;
    while (reader.next(e)) {
        // The format is taken once, at the first entry; a zip is a format whose name holds "zip"
        // but not "7-zip".
        if (!zipKnown) {
            listing.method = reader.formatName();
            listing.zip = listing.method.contains(QLatin1String("zip"), Qt::CaseInsensitive) &&
                          !listing.method.contains(QLatin1String("7-zip"), Qt::CaseInsensitive);
            zipKnown = true;
        }
        // An entry that would leave the restore folder refuses the whole archive, checked before
        // directories are skipped.
        if (e.unsafe)
            refuse(archivePath,
                   QStringLiteral("the entry \"") + e.path + QStringLiteral("\" would leave the restore folder"));
        if (e.isDir) continue;
        if (listing.zip) {
            if (e.path != QLatin1String("kev.sql")) {
                // Other entries of a zip are still read through and so CRC-checked, but are not
                // listed.
                reader.skipChecked();
                continue;  // a zip backup is only its kev.sql
            }
        } else if (tableOf(e).isEmpty()) {
            refuse(archivePath, QStringLiteral("the entry \"") + e.path + QStringLiteral("\" is no table dump"));
        }
        progress.show(QStringLiteral("Check file ") + e.fileName);
        ListedEntry le;
        le.entry = e;
        le.crc = reader.skipChecked([&](qint64 n) {
            le.size = n;
            // The total shown is never below the bytes already read, since the entry's stated size
            // may be smaller or unknown.
            progress.part(n, qMax(e.size, n));
            return !progress.stopRequested();
        });
        listing.files << le;
    }
    // An archive with no usable entry is refused, with the message of its format.
    if (listing.files.isEmpty())
        throw DataError(listing.zip ? QStringLiteral("Error extract error file not found [kev.sql]")
                                    : QStringLiteral("No backup found"));
    return listing;
}

namespace {

// What the archive's reader hands to the statements' runner.
struct Item {
    // `position` and `size` depend on the kind: for Begin, the entry's place among the chosen
    // entries (from 1) and its stated size; for Statement, the bytes read so far and at least that
    // as total; for Finished, the count of chosen entries, with a non-empty `table` marking a zip.
    enum Kind { Begin, Statement, EndOfFile, Failure, Finished } kind = Statement;
    QByteArray sql;
    qint64 line = 0;
    QString fileName, table;
    qint64 position = 0, size = 0;
    std::exception_ptr error;
};

// A bounded queue between the two: the reader waits while the runner is behind by more than
// `capacity` bytes of statements, so memory stays bounded whatever the archive holds.
class Pipe {
public:
    explicit Pipe(qint64 capacity) : m_capacity(capacity) {}
    // False once the runner has stopped.
    bool push(Item item)
    {
        std::unique_lock<std::mutex> lock(m_mu);
        // A push into an empty queue is always taken, even over capacity, so a statement larger
        // than the capacity cannot block the reader for good.
        m_space.wait(lock, [&] { return m_stopped || m_bytes < m_capacity || m_items.empty(); });
        // After stop() the item is dropped and the caller is told to end.
        if (m_stopped) return false;
        m_bytes += item.sql.size();
        m_items.push_back(std::move(item));
        m_ready.notify_one();
        return true;
    }
    Item pop()
    {
        std::unique_lock<std::mutex> lock(m_mu);
        // There is no stop to wake this wait: the runner relies on the reader ending every run
        // with a Finished or a Failure item.
        m_ready.wait(lock, [&] { return !m_items.empty(); });
        Item item = std::move(m_items.front());
        m_items.pop_front();
        m_bytes -= item.sql.size();
        m_space.notify_one();
        return item;
    }
    void stop()
    {
        std::lock_guard<std::mutex> lock(m_mu);
        m_stopped = true;
        // Wakes only pushers; stop() is called once the runner no longer pops.
        m_space.notify_all();
    }
    bool stopped()
    {
        std::lock_guard<std::mutex> lock(m_mu);
        return m_stopped;
    }

private:
    std::mutex m_mu;
    std::condition_variable m_ready, m_space;
    std::deque<Item> m_items;
    qint64 m_bytes = 0, m_capacity;
    bool m_stopped = false;
};

}  // namespace

QStringList Restore(const ConnectionParams& params, const QString& archivePath, const QList<int>& ids,
                    const ToolProgress& progress)
{
    if (!QFileInfo(archivePath).isFile()) throw DataError(QStringLiteral("File not found ") + archivePath);
    // One pass over the archive: each statement of every chosen entry is checked and, once
    // accepted, what the check wrote is sent into the staging tables, which are swapped in
    // only when every entry was read through (a damaged entry fails its CRC while it is read),
    // checked and loaded; a refusal anywhere drops them and nothing has changed. The archive
    // is decompressed and cut into statements on a thread of its own while the previous
    // statements are checked, and the rows run on the server while the next are checked.
    Connection conn(params);
    DumpRestore restore(conn, progress);
    const qint64 limit = restore.packetLimit();
    {
    // The queue holds at least 32 MiB (33554432 bytes) of statements, or the packet limit when
    // that is larger, so one statement of the largest sendable size always fits.
    Pipe pipe(qMax<qint64>(32 << 20, limit));
    // The thread captures the pipe, path and ids by reference; the Join below joins it before this
    // scope ends, so they outlive it.
    std::thread reader([&pipe, &archivePath, &ids, limit] {
        QString current;
        try {
            archive_io::ArchiveReader reader(archivePath);
            archive_io::Entry e;
            bool zip = false, formatKnown = false;
            int done = 0;
            QByteArray buf(1 << 20, Qt::Uninitialized);
            while (reader.next(e)) {
                // Cleared per entry, so a refusal of an unsafe or foreign entry is reported
                // without a file name.
                current.clear();
                if (!formatKnown) {
                    const QString method = reader.formatName();
                    zip = method.contains(QLatin1String("zip"), Qt::CaseInsensitive) &&
                          !method.contains(QLatin1String("7-zip"), Qt::CaseInsensitive);
                    formatKnown = true;
                }
                if (e.unsafe)
                    refuse(archivePath,
                           QStringLiteral("the entry \"") + e.path + QStringLiteral("\" would leave the restore folder"));
                if (e.isDir) continue;
                // Here the other entries of a zip are skipped without being read.
                if (zip && e.path != QLatin1String("kev.sql")) continue;
                if (!zip && tableOf(e).isEmpty())
                    refuse(archivePath, QStringLiteral("the entry \"") + e.path + QStringLiteral("\" is no table dump"));
                // An empty `ids` means every entry; otherwise only the listed entry ids are read.
                if (!ids.isEmpty() && !ids.contains(e.id)) continue;
                ++done;
                current = e.fileName;
                Item begin;
                begin.kind = Item::Begin;
                begin.fileName = e.fileName;
                begin.table = zip ? QString() : tableOf(e);
                begin.size = e.size;
                // Counts from 1 among the chosen entries, for the runner's step progress.
                begin.position = done;
                if (!pipe.push(std::move(begin))) return;
                DumpRestore::Splitter split;
                split.limit = limit;
                qint64 read = 0;
                bool stopped = false;
                auto sink = [&](const QByteArray& st, qint64 line) {
                    Item item;
                    item.sql = st;
                    item.line = line;
                    // `read` already includes the current buffer, so the position shown can run up
                    // to one buffer ahead of the statement.
                    item.position = read;
                    item.size = qMax(e.size, read);
                    // A failed push means the runner has stopped; the loop below returns at the
                    // next buffer.
                    if (!pipe.push(std::move(item))) stopped = true;
                };
                for (;;) {
                    const qint64 n = reader.read(buf.data(), buf.size());
                    if (n == 0) break;
                    read += n;
                    try {
                        split.feedTo(buf.constData(), n, sink);
                    } catch (const RestoreRefused& r) {
                        throw RestoreRefused((QStringLiteral("Refused ") + e.fileName + QStringLiteral(": ") +
                                              QString::fromUtf8(r.what()))
                                                 .toStdString());
                    }
                    // Returning pushes nothing more: the runner has already left its loop.
                    if (stopped || pipe.stopped()) return;
                }
                split.finish(e.fileName);
                Item end;
                end.kind = Item::EndOfFile;
                end.fileName = e.fileName;
                // The line count of the whole entry, shown by the runner as "Read N Lines".
                end.line = split.lines();
                end.position = end.size = read;
                if (!pipe.push(std::move(end))) return;
            }
            Item finished;
            finished.kind = Item::Finished;
            finished.position = done;
            finished.table = zip ? QStringLiteral("zip") : QString();
            pipe.push(std::move(finished));
        } catch (...) {
            Item failure;
            failure.kind = Item::Failure;
            failure.fileName = current;
            failure.error = std::current_exception();
            pipe.push(std::move(failure));
        }
    });
    // Runs on every exit from this scope, a throw included, so the reader thread is always joined
    // before `pipe` is destroyed.
    struct Join {
        Pipe& pipe;
        std::thread& thread;
        ~Join()
        {
            pipe.stop();
            // Let a reader blocked on a full queue see the stop.
            thread.join();
        }
    } join{pipe, reader};

    // Without chosen ids the total is unknown, so each step shows the entries begun so far as both
    // done and total.
    const qint64 total = ids.isEmpty() ? 0 : ids.size();
    QString file;
    int done = 0;
    bool zip = false;
    // Only a Finished item ends the loop; a Failure rethrows the reader's exception on this
    // thread.
    for (bool finished = false; !finished;) {
        Item item = pipe.pop();
        try {
            switch (item.kind) {
            case Item::Begin:
                if (progress.stopRequested()) throw ToolCancelled();
                file = item.fileName;
                done = int(item.position);
                // With no total the step is shown as done of done.
                progress.step(done, total ? total : done);
                progress.show(QStringLiteral("Restoring file : ") + file);
                progress.say(QStringLiteral("Read dump file ") + file + QStringLiteral(" - ") +
                             (item.size >= 0 ? QLocale().toString(item.size) : QStringLiteral("?")));
                // For a zip the table is empty.
                restore.beginFile(file, item.table);
                break;
            case Item::Statement:
                restore.runStatement(item.sql, item.line);
                progress.part(item.position, item.size);
                // A stop is checked after each statement, so a cancel takes effect between
                // statements.
                if (progress.stopRequested()) throw ToolCancelled();
                break;
            case Item::EndOfFile:
                restore.finishFile();
                progress.part(item.position, item.size);
                progress.say(QStringLiteral("Read ") + QString::number(item.line) + QStringLiteral(" Lines"));
                break;
            case Item::Failure:
                // The reader's file name replaces the runner's when it has one; an empty one keeps
                // the last file begun.
                if (!item.fileName.isEmpty()) file = item.fileName;
                std::rethrow_exception(item.error);
            case Item::Finished:
                finished = true;
                done = int(item.position);
                zip = !item.table.isEmpty();
                break;
            }
        } catch (const ToolCancelled&) {
            throw;
        } catch (const std::exception& ex) {
            // A staging table made beside the rows names the file it failed for itself.
            if (file.isEmpty() || QString::fromUtf8(ex.what()).startsWith(QLatin1String("Error file : "))) throw;
            // A failure while no file was begun is passed unchanged; otherwise the file's name is
            // added once.
            throw DataError(QStringLiteral("Error file : ") + file + QStringLiteral("  ") +
                            QString::fromUtf8(ex.what()) + QStringLiteral(" - nothing was restored"));
        }
    }
    // Reached only after Finished: no chosen entry was read, and the message tells a zip without
    // kev.sql, an empty archive, or ids matching nothing apart.
    if (done == 0)
        throw DataError(zip             ? QStringLiteral("Error extract error file not found [kev.sql]")
                        : ids.isEmpty() ? QStringLiteral("No backup found")
                                        : QStringLiteral("No table selected"));
    }
    // Every row and table is in (a row the server refused ends the restore here, before the
    // user is asked anything), and every key names a table that will be there.
    restore.finishLoad();
    // Values the server converted, cut or replaced while loading: the restored tables would
    // not be the archive's. Nothing is swapped in yet: the user decides, seeing each table
    // with its first changed values; the log keeps the list either way.
    const auto changed = restore.changedValues();
    if (!changed.isEmpty()) {
        QList<DialogService::ListItem> items;
        for (const auto& c : changed) {
            const QString head = QStringLiteral("Table ") + DumpRestore::printable(c.table) + QStringLiteral(": ") +
                                 QString::number(c.count) +
                                 QStringLiteral(" values converted, cut or replaced by the server while loading");
            progress.say(head);
            for (const QString& f : c.first) progress.say(QStringLiteral("    ") + f);
            // Each dialog item pairs the table and its count of changed values with its first
            // changed values as the item's detail.
            items << DialogService::ListItem{QStringLiteral("ตาราง %1: %2 ค่า").arg(DumpRestore::printable(c.table))
                                                 .arg(c.count),
                                             c.first.join(QLatin1Char('\n'))};
        }
        // The question defaults to No; answering No throws ToolCancelled before commit, so the
        // staging tables are never swapped in.
        const bool yes = DialogService::instance().askYesNoListDefaultNo(
            QStringLiteral("เซิร์ฟเวอร์แปลง ตัด หรือแทนที่ค่าบางค่าของแฟ้มสำรองระหว่างโหลด "
                           "ข้อมูลที่นำกลับจะไม่ตรงกับแฟ้มสำรอง (ยังไม่มีตารางใดถูกแทนที่):"),
            items, QStringLiteral("ต้องการนำข้อมูลกลับทั้งที่ค่าเปลี่ยนไปหรือไม่?"));
        if (!yes) {
            progress.say(QStringLiteral("Not restored: values would have changed"));
            throw ToolCancelled();
        }
        progress.say(QStringLiteral("Restored with the values changed as listed above"));
    }
    // Triggers that do more than set their own row's columns run with the restoring
    // account's rights on every change: the user decides, once, seeing each one whole.
    // Views that read another database or call more than plain functions likewise.
    const auto others = restore.otherTriggers();
    if (!others.isEmpty()) {
        QList<DialogService::ListItem> items;
        bool views = false;
        for (const auto& t : others) {
            // A view shows its name; a trigger shows its name and its table, with its whole body
            // as the detail.
            items << DialogService::ListItem{t.view ? QStringLiteral("วิว %1").arg(t.name)
                                                    : QStringLiteral("%1 ของตาราง %2").arg(t.name, t.table),
                                             t.body};
            views = views || t.view;
        }
        const bool yes = DialogService::instance().askYesNoListDefaultNo(
            views ? QStringLiteral("แฟ้มสำรองนี้มีทริกเกอร์ที่ทำงานทุกครั้งที่ข้อมูลเปลี่ยน "
                                   "หรือวิวที่อ่านฐานข้อมูลอื่น หรือใช้มากกว่าคอลัมน์และฟังก์ชันพื้นฐาน:")
                  : QStringLiteral("แฟ้มสำรองนี้มีทริกเกอร์ที่ทำงานทุกครั้งที่ข้อมูลเปลี่ยน:"),
            items, QStringLiteral("ต้องการสร้างรายการเหล่านี้ด้วยหรือไม่?"));
        // The answer is passed on either way; with No the restore goes on to commit.
        restore.acceptOtherTriggers(yes);
    }
    // A last chance to cancel before the staging tables are swapped in.
    if (progress.stopRequested()) throw ToolCancelled();
    progress.show(QStringLiteral("Swap in restored tables"));
    // The swap happens only here, after every entry was read, checked and loaded and the user has
    // answered.
    return restore.commit();
}

}  // namespace MySQLBackup
