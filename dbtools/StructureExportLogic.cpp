/*
 * Copies the live column and index structure of every table listed in kevramini_ddl_table into
 * kevra_ddl_field and kevra_ddl_index, then saves those tables and the table list as three binary
 * packet files. Each column's MySQL data type is also translated to MSSQL, PostgreSQL and Oracle
 * names through one shared lookup. CheckPasscode and ExportFolder are static and need no
 * connection; exportTo does the work on the connection given to the constructor. Both definition
 * tables are cleared and refilled inside one transaction, and the files are written only after it
 * commits.
 */
#include "dbtools/StructureExportLogic.h"

#include "dbtools/UpgradeStructureLogic.h"
#include "platform/data/BinaryPacketFile.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/PacketFile.h"
#include "platform/text/AppPaths.h"
#include "platform/text/SiteSettings.h"

#include <QDir>

namespace {

// Maps a lowercased MySQL type name to a target name, one argument per type family; a null
// argument keeps the MySQL name unchanged. Tests run in order and the first match wins, and any
// name no test matches comes back as it was.
QString mapType(const QString& t, const char* blob, const char* text, const char* intT, const char* tiny,
                const char* small, const char* big, const char* flt, const char* dt, const char* date, const char* time,
                const char* chr, const char* vchr)
{
    // A null target means the family has no translation, so the input name `t` is returned.
    auto pick = [&](const char* v) { return v ? QString::fromLatin1(v) : t; };
    if (t == QLatin1String("blob") || t == QLatin1String("longblob")) return pick(blob);
    if (t == QLatin1String("text") || t == QLatin1String("longtext")) return pick(text);
    if (t.startsWith(QLatin1String("int"))) return pick(intT);
    if (t.startsWith(QLatin1String("tiny"))) return pick(tiny);
    if (t.startsWith(QLatin1String("smallint"))) return pick(small);
    if (t.startsWith(QLatin1String("bigint"))) return pick(big);
    if (t.startsWith(QLatin1String("float")) || t.startsWith(QLatin1String("double"))) return pick(flt);
    if (t == QLatin1String("datetime")) return pick(dt);
    if (t == QLatin1String("date")) return pick(date);
    if (t == QLatin1String("time")) return pick(time);
    if (t.startsWith(QLatin1String("char"))) return pick(chr);
    if (t.startsWith(QLatin1String("varchar"))) return pick(vchr);
    return t;
}

}  // namespace

QString StructureExportLogic::MSSQLType(const QString& t)
{
    // For example, "bigint", "char" and "varchar" come back unchanged because their arguments are
    // null. "date", "time" and "datetime" all become "datetime".
    return mapType(t, "image", "text", "int", "smallint", "smallint", nullptr, "float", "datetime", "datetime",
                   "datetime", nullptr, nullptr);
}
QString StructureExportLogic::PostgreSQLType(const QString& t)
{
    // For example, "datetime" becomes "timestamp", "longblob" becomes "oid", and "varchar" stays
    // "varchar".
    return mapType(t, "oid", "text", "int4", "int2", "int2", nullptr, "float8", "timestamp", "date", "time", nullptr,
                   nullptr);
}
QString StructureExportLogic::OracleType(const QString& t)
{
    // All numeric families map to "number" and all date/time families to "date". For example,
    // "varchar" becomes "nvarchar2".
    return mapType(t, "blob", "clob", "number", "number", "number", "number", "number", "date", "date", "date", "nchar",
                   "nvarchar2");
}

StructureExportLogic::StructureExportLogic(Connection& connection) : m_db(connection) {}

// The comparison is exact and case-sensitive. A match returns a null QString, which the caller
// reads as success. When the setting is empty, the missing-setting message is returned whatever
// was typed.
QString StructureExportLogic::CheckPasscode(const QString& typed)
{
    const QString passcode = SiteSettings::value(QStringLiteral("STRUCTURE_EXPORT_PASSCODE"));
    if (passcode.isEmpty()) return SiteSettings::missingMessage(QStringLiteral("STRUCTURE_EXPORT_PASSCODE"));
    return typed == passcode ? QString() : QStringLiteral("invalid passcode");
}

QString StructureExportLogic::ExportFolder()
{
    // The trailing slash lets callers append a file name directly. The folder is created on each
    // call, so it exists when the caller writes to it.
    const QString dir = QDir(AppPaths::dataDir()).filePath(QStringLiteral("stru")) + QLatin1Char('/');
    QDir().mkpath(dir);
    return dir;
}

void StructureExportLogic::exportTo(const QString& folder, const ToolProgress& progress)
{
    // Ensures the definition tables exist before they are read, cleared and filled below.
    UpgradeStructureLogic::CreateDefinitionTables(m_db);
    QStringList tables;
    // The table list is read outside the transaction. It is only read, never changed, by this
    // export.
    const DataPacket t = m_db.query(QStringLiteral("select table_name from kevramini_ddl_table order by table_name"));
    for (int r = 0; r < t.rowCount(); ++r) {
        tables << t.value(r, 0).toString();
        progress.say(QStringLiteral("Add table ") + tables.last() + QStringLiteral(" to structure list"));
    }
    // Everything from the two deletes to the last insert runs in one transaction. A failure or
    // cancellation leaves the previous definitions in place.
    m_db.begin();
    try {
        // Both tables are emptied completely, so rows for tables no longer listed do not survive
        // the export.
        m_db.execute(QStringLiteral("delete from kevra_ddl_field"));
        m_db.execute(QStringLiteral("delete from kevra_ddl_index"));
        for (int i = 0; i < tables.size(); ++i) {
            // Cancellation is checked before each table. Throwing ToolCancelled reaches the catch
            // below, which rolls back all work done so far.
            if (progress.stopRequested()) throw ToolCancelled();
            progress.step(i + 1, tables.size());
            const DataPacket c = m_db.query(
                QStringLiteral("select column_name, data_type, column_type, character_maximum_length, is_nullable, "
                               "numeric_precision, numeric_scale, column_key from information_schema.columns where "
                               "table_schema = database() and table_name = ? order by ordinal_position"),
                {tables[i]});
            for (int r = 0; r < c.rowCount(); ++r) {
                // data_type holds the bare type name without length, such as "varchar". The full
                // declaration, such as "varchar(40)", is column_type and is stored separately as
                // field_type_native.
                const QString type = c.value(r, 1).toString().toLower();
                QVariant precision, precisionText;
                // Every integer family gets the same fixed precision 9 and text "9,0", whatever
                // its real size.
                if (type.startsWith(QLatin1String("bigint")) || type.startsWith(QLatin1String("smallint")) ||
                    type.startsWith(QLatin1String("tiny")) || type.startsWith(QLatin1String("int"))) {
                    precision = 9;
                    precisionText = QStringLiteral("9,0");
                } else if (type == QLatin1String("double") || type == QLatin1String("decimal")) {
                    // Precision is taken from numeric_precision. For example, a decimal with
                    // precision 10 and scale 2 gets the text "10,2".
                    precision = c.value(r, 5);
                    // A plain double (no scale) stays plain: an invented scale would round its values.
                    precisionText = c.value(r, 6).isNull()
                                        ? QString()
                                        : c.value(r, 5).toString() + QLatin1Char(',') + c.value(r, 6).toString();
                } else if (type.startsWith(QLatin1String("float"))) {
                    // Float columns get a fixed precision 15 and text "15,3". Any other type
                    // leaves both precision values null.
                    precision = 15;
                    precisionText = QStringLiteral("15,3");
                }
                // The width is the character length when the column has one, capped at the int
                // maximum. For example, a longtext length of 4294967295 is stored as 2147483647.
                // Otherwise the numeric precision is used.
                const QVariant width = c.value(r, 3).isNull()
                                           ? c.value(r, 5)
                                           : QVariant(qMin<qint64>(c.value(r, 3).toLongLong(), 2147483647));
                // field_number is the 1-based position in ordinal order. field_primary is "Y" only
                // when column_key is "PRI" and is otherwise left empty.
                m_db.execute(
                    QStringLiteral(
                        "insert into kevra_ddl_field (table_name, field_name, field_type_mysql, field_type_mssql, "
                        "field_type_postgresql, field_type_oracle, field_width, field_null, field_number, "
                        "field_primary, "
                        "field_type_native, field_precision, field_precision_text) values (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                    {tables[i], c.value(r, 0), type, MSSQLType(type), PostgreSQLType(type), OracleType(type), width,
                     c.value(r, 4), r + 1,
                     c.value(r, 7).toString() == QLatin1String("PRI") ? QStringLiteral("Y") : QString(), c.value(r, 2),
                     precision, precisionText});
            }
            // Rows come sorted by index name and then position, so the columns of each index stay
            // together and in order.
            const DataPacket x = m_db.query(
                QStringLiteral(
                    "select index_name, column_name, non_unique, seq_in_index from information_schema.statistics "
                    "where table_schema = database() and table_name = ? order by index_name, seq_in_index"),
                {tables[i]});
            // field_number counts across all index rows of the table, not within each index. For
            // example, two indexes with two columns each get the numbers 1 to 4. The position
            // inside an index goes to index_seq, and index_unique is "Y" when non_unique is 0.
            for (int r = 0; r < x.rowCount(); ++r)
                m_db.execute(
                    QStringLiteral("insert into kevra_ddl_index (table_name, index_name, field_number, field_name, "
                                   "index_unique, index_seq) values (?,?,?,?,?,?)"),
                    {tables[i], x.value(r, 0), r + 1, x.value(r, 1),
                     x.value(r, 2).toInt() == 0 ? QStringLiteral("Y") : QStringLiteral("N"), x.value(r, 3)});
        }
        m_db.commit();
    } catch (...) {
        // Undoes the deletes and inserts, then rethrows the original exception, cancellation
        // included.
        m_db.rollback();
        throw;
    }
    // The files are written from the committed tables. A failure while saving leaves the new
    // definitions committed but the files incomplete.
    QDir().mkpath(folder);
    BinaryPacketFile::save(m_db.query(QStringLiteral("select * from kevra_ddl_field order by table_name, field_number")),
                           QDir(folder).filePath(QStringLiteral("kevramini_ddl_field.cds")));
    BinaryPacketFile::save(
        m_db.query(QStringLiteral("select * from kevra_ddl_index order by table_name, index_name, index_seq")),
        QDir(folder).filePath(QStringLiteral("kevramini_ddl_index.cds")));
    BinaryPacketFile::save(m_db.query(QStringLiteral("select * from kevramini_ddl_table order by table_name")),
                           QDir(folder).filePath(QStringLiteral("kevramini_ddl_table.cds")));
    progress.say(QStringLiteral("Done."));
}
