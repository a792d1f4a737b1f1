#include "dbtools/MySQLBackupLogic.h"

#include "core/KevraDMU.h"
#include "dbtools/DumpRestore.h"
#include "dbtools/SqlNames.h"
#include "dbtools/TableDump.h"
#include "platform/data/DataError.h"
#include "platform/text/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace MySQLBackup {

QString BackupFolder()
{
    const QString dir = QDir(AppPaths::dataDir()).filePath(QStringLiteral("kevra_backup")) + QLatin1Char('/');
    QDir().mkpath(dir);
    return dir;
}

QString ProposedArchiveName(const QString& hospitalCode, const QDateTime& now)
{
    return BackupFolder() + QStringLiteral("kevra_") + hospitalCode + QStringLiteral("_backup_") +
           now.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".7z");
}

quint32 PackedFileDate(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    const quint32 date = quint32(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
    const quint32 time = quint32((tm.hour() << 11) | (tm.minute() << 5) | (tm.second() / 2));
    return (date << 16) | time;
}

namespace {

QStringList baseTables(Connection& c, QStringList* views)
{
    QStringList tables;
    const DataPacket p = c.query(QStringLiteral("SHOW FULL TABLES"));
    for (int r = 0; r < p.rowCount(); ++r) {
        const QString name = p.value(r, 0).toString();
        if (p.value(r, 1).toString() == QLatin1String("BASE TABLE"))
            tables << name;
        else if (views)
            *views << name;
    }
    return tables;
}

// A private folder for the dumps inside the program's temporary folder.
QString workFolder(QTemporaryDir& dir)
{
    if (!dir.isValid()) throw DataError(QStringLiteral("Cannot make a temporary folder: ") + dir.errorString());
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir.path() + QLatin1Char('/');
}

}  // namespace

BackupResult Backup(const ConnectionParams& params, const QString& archivePath, const ToolProgress& progress)
{
    if (archivePath.trimmed().isEmpty()) throw DataError(QStringLiteral("No backup file name"));
    QDir().mkpath(QFileInfo(archivePath).absolutePath());
    Connection conn(params);
    // One snapshot for every InnoDB table: the backup shows the database at one moment,
    // while other workstations go on writing.
    conn.execute(QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
    conn.execute(QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT"));
    QStringList views;
    const QStringList tables = baseTables(conn, &views);
    for (const QString& v : views)
        progress.say(QStringLiteral("View ") + v + QStringLiteral(" is not a table: left out"));

    QTemporaryDir tmp(AppPaths::tempDir() + QStringLiteral("backup-XXXXXX"));
    const QString work = workFolder(tmp);
    const QString partial = archivePath + QStringLiteral(".part");
    BackupResult result;
    result.archive = archivePath;
    try {
        archive_io::ArchiveWriter writer(partial);
        for (int i = 0; i < tables.size(); ++i) {
            const QString& t = tables[i];
            if (progress.stopRequested()) throw ToolCancelled();
            progress.step(i, tables.size());
            progress.show(QStringLiteral("Backup table ") + t);
            const QString file = work + t + QStringLiteral(".sql");
            try {
                TableDump::DumpTable(conn, t, file, progress);
            } catch (const ToolCancelled&) {
                throw;
            } catch (const std::exception& e) {
                throw DataError(QStringLiteral("Backup of table ") + t + QStringLiteral(" failed: ") +
                                QString::fromUtf8(e.what()));
            }
            progress.show(QStringLiteral("Compress file ") + t + QStringLiteral(".sql"));
            writer.addFile(t + QStringLiteral(".sql"), file, [&](qint64 done, qint64 size) {
                progress.part(done, size);
                return !progress.stopRequested();
            });
            result.dumpSizes << QFileInfo(file).size();
            QFile::remove(file);
            result.tables << t;
        }
        progress.step(tables.size(), tables.size());
        conn.execute(QStringLiteral("COMMIT"));
        progress.show(QStringLiteral("Compress backup file"));
        writer.close();
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    QFile::remove(archivePath);
    if (!QFile::rename(partial, archivePath)) {
        QFile::remove(partial);
        throw DataError(QStringLiteral("Cannot write ") + archivePath);
    }
    result.size = QFileInfo(archivePath).size();
    result.files = result.tables.size();
    progress.show(QStringLiteral("Compress done. (") + QString::number(result.files) + QLatin1Char(')'));
    return result;
}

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
        SetSysVar(QStringLiteral("Last_Full_Backup"), QString::number(PackedFileDate(when)));
    } catch (const std::exception& e) {
        failed << QStringLiteral("Last_Full_Backup: ") + QString::fromUtf8(e.what());
    }
    return failed.join(QLatin1Char('\n'));
}

namespace {

QString tableOf(const archive_io::Entry& e)
{
    if (!e.fileName.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive)) return {};
    const QString t = e.fileName.left(e.fileName.size() - 4);
    return SqlNames::isPlain(t) ? t : QString();
}

[[noreturn]] void refuse(const QString& path, const QString& why)
{
    throw RestoreRefused((QStringLiteral("Not a usable backup: ") + QFileInfo(path).fileName() + QStringLiteral(": ") +
                          why + QStringLiteral(". Nothing was restored."))
                             .toStdString());
}

}  // namespace

Listing CheckBackup(const QString& archivePath, const ToolProgress& progress)
{
    if (!QFileInfo(archivePath).isFile()) throw DataError(QStringLiteral("Invalid backup file"));
    Listing listing;
    archive_io::ArchiveReader reader(archivePath);
    archive_io::Entry e;
    bool zipKnown = false;
    while (reader.next(e)) {
        if (!zipKnown) {
            listing.method = reader.formatName();
            listing.zip = listing.method.contains(QLatin1String("zip"), Qt::CaseInsensitive) &&
                          !listing.method.contains(QLatin1String("7-zip"), Qt::CaseInsensitive);
            zipKnown = true;
        }
        if (e.unsafe)
            refuse(archivePath,
                   QStringLiteral("the entry \"") + e.path + QStringLiteral("\" would leave the restore folder"));
        if (e.isDir) continue;
        if (listing.zip) {
            if (e.path != QLatin1String("kev.sql")) {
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
            progress.part(n, qMax(e.size, n));
            return !progress.stopRequested();
        });
        listing.files << le;
    }
    if (listing.files.isEmpty())
        throw DataError(listing.zip ? QStringLiteral("Error extract error file not found [kev.sql]")
                                    : QStringLiteral("No backup found"));
    return listing;
}

QStringList Restore(const ConnectionParams& params, const QString& archivePath, const QList<int>& ids,
                    const ToolProgress& progress)
{
    if (!QFileInfo(archivePath).isFile()) throw DataError(QStringLiteral("Invalid backup file"));
    // One pass over the archive: every entry is checked as it comes (a damaged one fails its
    // CRC while it is read), and nothing reaches the live tables before the whole archive
    // has loaded into the staging tables.
    Connection conn(params);
    DumpRestore restore(conn);
    archive_io::ArchiveReader reader(archivePath);
    archive_io::Entry e;
    bool zip = false, formatKnown = false;
    int done = 0;
    const qint64 total = ids.isEmpty() ? 0 : ids.size();
    QByteArray buf(1 << 20, Qt::Uninitialized);
    while (reader.next(e)) {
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
        if (zip && e.path != QLatin1String("kev.sql")) continue;
        if (!zip && tableOf(e).isEmpty())
            refuse(archivePath, QStringLiteral("the entry \"") + e.path + QStringLiteral("\" is no table dump"));
        if (!ids.isEmpty() && !ids.contains(e.id)) continue;
        if (progress.stopRequested()) throw ToolCancelled();
        ++done;
        progress.step(done, total ? total : done);
        progress.show(QStringLiteral("Restoring file : ") + e.fileName);
        try {
            restore.beginFile(e.fileName, zip ? QString() : tableOf(e));
            qint64 read = 0;
            for (;;) {
                const qint64 n = reader.read(buf.data(), buf.size());
                if (n == 0) break;
                restore.feed(buf.constData(), n);
                read += n;
                progress.part(read, qMax(e.size, read));
                if (progress.stopRequested()) throw ToolCancelled();
            }
            restore.endFile();
        } catch (const ToolCancelled&) {
            throw;
        } catch (const std::exception& ex) {
            throw DataError(QStringLiteral("Error file : ") + e.fileName + QStringLiteral("  ") +
                            QString::fromUtf8(ex.what()) + QStringLiteral(" - nothing was restored"));
        }
    }
    if (done == 0)
        throw DataError(zip             ? QStringLiteral("Error extract error file not found [kev.sql]")
                        : ids.isEmpty() ? QStringLiteral("No backup found")
                                        : QStringLiteral("No table selected"));
    progress.show(QStringLiteral("Swap in restored tables"));
    return restore.commit();
}

}  // namespace MySQLBackup
