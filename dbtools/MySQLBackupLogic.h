#pragma once
// Backup of the hospital database into a 7-Zip archive of one dump per table (TableDump),
// and the restore of such an archive (or of a zip archive holding one full dump,
// "kev.sql") through DumpRestore. Both work on a connection of their own with the main
// connection's server, port, database and account.
//
// A backup succeeds only whole: a table that cannot be dumped fails it, the unfinished
// archive is removed, and no log row or "Last_Full_Backup" is written. Dumps go to a
// private folder inside the program's temporary folder and are removed afterwards.
// Views follow the tables, each its definition in a file of its own.
#include "dbtools/ToolProgress.h"
#include "platform/archive/Archive.h"
#include "platform/data/Connection.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace MySQLBackup {

// "<data folder>/kevra_backup/", created when missing.
QString BackupFolder();
// BackupFolder() + "kevra_" + hospital + "_backup_" + yyyymmddhhnnss + ".7z".
QString ProposedArchiveName(const QString& hospitalCode, const QDateTime& now);
// The time as the file system's packed date (date in the high 16 bits, time in the low).
quint32 PackedFileDate(const QDateTime& t);

struct BackupResult {
    QString archive;
    qint64 size = 0;
    int files = 0;
    QStringList tables;
    QStringList views;        // written after the tables, each its definition
    QList<qint64> dumpSizes;  // bytes of each table's (then view's) dump, in order
};

// Dumps every table and compresses them into `archivePath`. Throws on any failure.
BackupResult Backup(const ConnectionParams& params, const QString& archivePath, const ToolProgress& progress = {});

// After a successful backup: the `system_backup_log` row and "Last_Full_Backup", through
// the data module. Returns what failed ("" when both were written).
QString RecordBackup(const BackupResult& result, const QString& computer, const QDateTime& when);

// What a backup holds. Reads every entry through (so a damaged archive is found here,
// before anything is restored) and refuses an archive that is not one of ours: unsafe
// names, links, entries that are no table dumps. Folders are skipped.
struct ListedEntry {
    archive_io::Entry entry;
    quint32 crc = 0;
    qint64 size = 0;
};
struct Listing {
    bool zip = false;  // a zip archive holding "kev.sql"
    QString method;
    QList<ListedEntry> files;
};
Listing CheckBackup(const QString& archivePath, const ToolProgress& progress = {});

// Restores the entries with the given ids (all when empty), in one pass over the archive,
// refusing it as CheckBackup does. Every table is loaded beside
// the live one and all are swapped in together at the end; on any failure nothing is
// changed and the error says what failed. Returns the memo lines.
QStringList Restore(const ConnectionParams& params, const QString& archivePath, const QList<int>& ids,
                    const ToolProgress& progress = {});

}  // namespace MySQLBackup
