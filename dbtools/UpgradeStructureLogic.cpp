/*
 * Brings the database's tables in line with definitions shipped as packet files. upgrade first
 * loads the three definition files into the kevra definition tables. checkStructure then creates
 * missing tables, adds or changes columns and sets single-column primary keys, checkIndexes adds
 * missing indexes, and seed fills empty tables from a dataset folder. Both checks clear m_ran and
 * return every statement they tried through runLogged, which logs a failure and goes on. The
 * definition rows load in one transaction after the DROP/CREATE statements, which commit on their
 * own; seed uses one transaction per table.
 */
#include "dbtools/UpgradeStructureLogic.h"

#include "dbtools/SqlNames.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/PacketFile.h"
#include "platform/text/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

using ColumnTypes::LiveColumn;

namespace {
// These are the columns copied from each packet into its definition table. loadDefinitionFiles
// skips any listed column that a packet lacks, but it needs table_name.
const QHash<QString, QStringList>& definitionColumns()
{
    static const QHash<QString, QStringList> cols = {
        {QStringLiteral("kevramini_ddl_table"), {QStringLiteral("table_name")}},
        {QStringLiteral("kevra_ddl_field"),
         {"table_name", "field_name", "field_type_mysql", "field_type_postgresql", "field_type_mssql",
          "field_type_interbase", "field_width", "field_null", "field_number", "field_primary", "field_type_oracle",
          "field_type_native", "field_precision", "field_precision_text"}},
        {QStringLiteral("kevra_ddl_index"),
         {"table_name", "index_name", "field_number", "field_name", "index_unique", "index_seq"}},
    };
    return cols;
}
}  // namespace

UpgradeStructureLogic::UpgradeStructureLogic(Connection& connection) : m_db(connection) {}

namespace {
// The definition tables in the shape other programs on the same database expect.
QString definitionTableDdl(const QString& table)
{
    static const QHash<QString, QString> ddl = {
        {QStringLiteral("kevra_ddl_field"),
         QStringLiteral(
             "kevra_ddl_field (table_name varchar(150) not null default '', "
             "field_name varchar(150) not null default '', field_type_mysql varchar(100) null, "
             "field_type_postgresql varchar(100) null, field_type_mssql varchar(100) null, "
             "field_type_interbase varchar(100) null, field_width int(11) null, field_null varchar(10) null, "
             "field_number int(11) null, field_primary char(1) null, field_type_oracle varchar(150) null, "
             "field_type_native varchar(100) null, field_precision int(11) null, field_precision_text varchar(100) "
             "null, primary key (table_name, field_name), key ix_kevra_ddl_field_field_name (field_name), "
             "key ix_kevra_ddl_field_table_name (table_name)) default charset=tis620")},
        {QStringLiteral("kevra_ddl_index"),
         QStringLiteral("kevra_ddl_index (table_name varchar(150) not null default '', "
                        "index_name varchar(150) not null default '', field_number int(11) null, "
                        "field_name varchar(150) not null default '', index_unique char(1) null, index_seq int(11) "
                        "null, primary key (table_name, index_name, field_name), key ix_kevra_ddl_index_index_name "
                        "(index_name), key ix_kevra_ddl_index_table_name (table_name)) default charset=tis620")},
        {QStringLiteral("kevramini_ddl_table"),
         QStringLiteral("kevramini_ddl_table (table_name varchar(150) not null, primary key (table_name)) "
                        "default charset=tis620")},
    };
    // Only the three definition tables have a shape here; any other name gives an empty string.
    return ddl.value(table);
}
}  // namespace

void UpgradeStructureLogic::CreateDefinitionTables(Connection& db)
{
    // "if not exists" leaves existing tables and their rows as they are, unlike
    // recreateDefinitionTable, which drops them first.
    for (const QString& table :
         {QStringLiteral("kevra_ddl_field"), QStringLiteral("kevra_ddl_index"), QStringLiteral("kevramini_ddl_table")})
        db.execute(QStringLiteral("create table if not exists ") + definitionTableDdl(table));
}

void UpgradeStructureLogic::recreateDefinitionTable(const QString& table, const ToolProgress& progress)
{
    // These tables hold only what the load puts in, so a table of an older shape (a site
    // that ran an older version) is replaced rather than loaded into.
    for (const QString& sql : {QStringLiteral("DROP TABLE if exists ") + table,
                               QStringLiteral("CREATE TABLE ") + definitionTableDdl(table)}) {
        progress.say(sql);
        m_db.execute(sql);
    }
}

QString UpgradeStructureLogic::DefinitionFolder()
{
    return QDir(AppPaths::shareDir()).filePath(QStringLiteral("structure")) + QLatin1Char('/');
}

QStringList UpgradeStructureLogic::DefinitionFiles()
{
    return {QStringLiteral("kevramini_ddl_field.cds"), QStringLiteral("kevramini_ddl_index.cds"),
            QStringLiteral("kevramini_ddl_table.cds")};
}

// The statement goes into m_ran before it runs, so the returned lists also hold statements that
// failed. A failure is logged and returned as false rather than thrown, so one bad statement does
// not end the check.
bool UpgradeStructureLogic::runLogged(const QString& sql, const ToolProgress& progress)
{
    progress.say(sql);
    m_ran << sql;
    try {
        m_db.execute(sql);
        return true;
    } catch (const std::exception& e) {
        progress.say(QString::fromUtf8(e.what()));
        return false;
    }
}

void UpgradeStructureLogic::loadDefinitionFiles(const QString& folder, const ToolProgress& progress)
{
    QHash<QString, DataPacket> packets;
    for (const QString& file : DefinitionFiles()) {
        const QString path = QDir(folder).filePath(file);
        // All three files are read before any table is dropped, so a missing file stops the load
        // while the old definitions are still there.
        if (!QFileInfo::exists(path)) throw DataError(file + QStringLiteral(" not found"));
        // "kevramini_ddl_field.cds" holds the rows of kevra_ddl_field, and so on.
        QString table = file.chopped(4);
        if (table != QLatin1String("kevramini_ddl_table"))
            table.replace(QStringLiteral("kevramini_"), QStringLiteral("kevra_"));
        packets.insert(table, PacketFile::load(path));
    }
    // Table statements commit on their own: all before the load's transaction.
    progress.say(QStringLiteral("Update kevra_dll_field data ..."));
    recreateDefinitionTable(QStringLiteral("kevra_ddl_field"), progress);
    progress.say(QStringLiteral("Update kevramini_ddl_table data ..."));
    recreateDefinitionTable(QStringLiteral("kevramini_ddl_table"), progress);
    recreateDefinitionTable(QStringLiteral("kevra_ddl_index"), progress);
    m_db.begin();
    try {
        for (const QString& table : {QStringLiteral("kevramini_ddl_table"), QStringLiteral("kevra_ddl_field"),
                                     QStringLiteral("kevra_ddl_index")}) {
            // All three keys were inserted above, so operator[] finds a loaded packet here.
            const DataPacket& p = packets[table];
            const QStringList wanted = definitionColumns().value(table);
            QList<int> src;
            QStringList cols;
            // src keeps the packet index of each kept column in the same order as cols, so every
            // value lands in its own column.
            for (const QString& c : wanted) {
                const int i = p.indexOf(c);
                if (i >= 0) {
                    src << i;
                    cols << SqlNames::quote(c);
                }
            }
            // cols holds quoted names, so the test compares with the quoted form.
            if (!cols.contains(QStringLiteral("`table_name`")))
                throw DataError(table + QStringLiteral(".cds has no table_name column"));
            m_db.execute(QStringLiteral("delete from ") + table);
            const QString head = QStringLiteral("insert into ") + table + QStringLiteral(" (") +
                                 cols.join(QLatin1Char(',')) + QStringLiteral(") values ");
            QStringList rows;
            for (int r = 0; r < p.rowCount(); ++r) {
                QStringList values;
                for (int i : src) values << m_db.literal(p.value(r, i));
                rows << QLatin1Char('(') + values.join(QLatin1Char(',')) + QLatin1Char(')');
                // Rows go to the server in batches of 100. For example, 250 rows give three
                // inserts of 100, 100 and 50, with progress at 100, 200 and 250 of 250. An empty
                // packet inserts nothing.
                if (rows.size() == 100 || r == p.rowCount() - 1) {
                    m_db.execute(head + rows.join(QLatin1Char(',')));
                    rows.clear();
                    progress.part(r + 1, p.rowCount());
                }
            }
        }
        m_db.commit();
    } catch (...) {
        // The rollback undoes the deletes and inserts of all three tables but not the DROP and
        // CREATE statements above.
        m_db.rollback();
        throw;
    }
}

QList<UpgradeStructureLogic::FieldDef> UpgradeStructureLogic::definitions()
{
    QList<FieldDef> out;
    // Ordering by table and field_number gives each table's fields in definition order, which
    // becomes the column order of a CREATE TABLE in checkStructure.
    const DataPacket p = m_db.query(QStringLiteral(
        "select table_name, field_name, field_type_mysql, field_width, field_null, field_number, field_primary, "
        "field_precision_text, field_type_native from kevra_ddl_field order by table_name, field_number"));
    for (int r = 0; r < p.rowCount(); ++r) {
        FieldDef f;
        f.table = p.value(r, 0).toString();
        f.field = p.value(r, 1).toString();
        f.type = p.value(r, 2).toString();
        f.width = p.value(r, 3).toInt();
        f.nullText = p.value(r, 4).toString();
        f.number = p.value(r, 5).toInt();
        // A field counts as a primary-key field only when field_primary is exactly "Y".
        f.primary = p.value(r, 6).toString() == QLatin1String("Y");
        f.precisionText = p.value(r, 7).toString();
        f.native = p.value(r, 8).toString();
        out << f;
    }
    return out;
}

QStringList UpgradeStructureLogic::liveTables()
{
    QStringList out;
    // The Table_type filter leaves out views; column 0 is the table name.
    const DataPacket p = m_db.query(QStringLiteral("show full tables where Table_type = 'BASE TABLE'"));
    for (int r = 0; r < p.rowCount(); ++r) out << p.value(r, 0).toString();
    return out;
}

QHash<QString, LiveColumn> UpgradeStructureLogic::liveColumns(const QString& table)
{
    QHash<QString, LiveColumn> out;
    const DataPacket p =
        m_db.query(QStringLiteral("select column_name, data_type, column_type, is_nullable, column_default, extra, "
                                  "character_set_name, collation_name, character_maximum_length, numeric_precision, "
                                  "numeric_scale, column_comment from information_schema.columns "
                                  "where table_schema = database() and table_name = ? order by ordinal_position"),
                   {table});
    for (int r = 0; r < p.rowCount(); ++r) {
        LiveColumn c;
        c.name = p.value(r, 0).toString();
        c.dataType = p.value(r, 1).toString().toLower();
        c.columnType = p.value(r, 2).toString();
        c.nullable = p.value(r, 3).toString() == QLatin1String("YES");
        c.hasDefault = !p.value(r, 4).isNull();
        c.defaultSql = p.value(r, 4).toString();
        c.extra = p.value(r, 5).toString();
        c.charset = p.value(r, 6).toString();
        c.collation = p.value(r, 7).toString();
        c.charLength = p.value(r, 8).isNull() ? -1 : p.value(r, 8).toLongLong();
        c.numPrecision = p.value(r, 9).isNull() ? -1 : p.value(r, 9).toInt();
        c.numScale = p.value(r, 10).isNull() ? -1 : p.value(r, 10).toInt();
        c.comment = p.value(r, 11).toString();
        // Keys are lower-cased so lookups ignore case. NULL length, precision or scale becomes -1;
        // for example, an int column has no character length, so charLength is -1.
        out.insert(c.name.toLower(), c);
    }
    return out;
}

QString UpgradeStructureLogic::liveEngine(const QString& preferred)
{
    // Aria only when this server has it; otherwise InnoDB, never a guess.
    if (preferred.compare(QLatin1String("Aria"), Qt::CaseInsensitive) == 0) {
        const DataPacket p = m_db.query(QStringLiteral(
            "select count(*) from information_schema.engines where engine = 'Aria' and support in ('YES','DEFAULT')"));
        // The count is above 0 only when the engines table lists Aria with support YES or DEFAULT.
        if (p.rowCount() && p.value(0, 0).toInt() > 0) return QStringLiteral("Aria");
    }
    return QStringLiteral("InnoDB");
}

QString UpgradeStructureLogic::columnSql(const FieldDef& f, const QString& type) const
{
    // A primary-key field is always NOT NULL, whatever field_null says; field_null "NO" in any
    // case also gives NOT NULL.
    const bool notNull = f.nullText.compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0 || f.primary;
    return SqlNames::quote(f.field) + QLatin1Char(' ') + type +
           (notNull ? QStringLiteral(" NOT NULL") : QStringLiteral(" NULL"));
}

QStringList UpgradeStructureLogic::checkStructure(const ToolProgress& progress)
{
    m_ran.clear();
    const QList<FieldDef> defs = definitions();
    // QMap keeps the lower-case names sorted, so both passes below visit tables in the same order.
    QMap<QString, QList<FieldDef>> byTable;  // key: lower-case table
    QHash<QString, QString> tableName;
    for (const FieldDef& f : defs) {
        byTable[f.table.toLower()] << f;
        tableName.insert(f.table.toLower(), f.table);
    }
    if (byTable.isEmpty()) throw DataError(QStringLiteral("Invalid DDL DATA"));
    QHash<QString, QString> existing;  // lower -> real
    for (const QString& t : liveTables()) existing.insert(t.toLower(), t);
    const QString engine = liveEngine(m_engine);
    // Each table counts once per pass; for example, 40 tables give 80 steps.
    const qint64 total = byTable.size() * 2;
    qint64 done = 0;

    // A type that DefinitionType cannot map is logged and returns nothing. In the create pass that
    // skips the whole table; in the column pass it skips only that field.
    auto typeOf = [&](const FieldDef& f) -> std::optional<QString> {
        const auto t = ColumnTypes::DefinitionType(f.type, f.width, f.precisionText, f.native);
        if (!t)
            progress.say(QStringLiteral("Invalid type in the definition: ") + f.table + QLatin1Char('.') + f.field +
                         QStringLiteral(" ") + f.type);
        return t;
    };

    // Missing tables, created whole.
    for (auto it = byTable.cbegin(); it != byTable.cend(); ++it) {
        if (progress.stopRequested()) throw ToolCancelled();
        progress.step(++done, total);
        const QString table = tableName.value(it.key());
        progress.say(table);
        if (existing.contains(it.key())) continue;
        QStringList parts, keys;
        bool valid = true;
        for (const FieldDef& f : it.value()) {
            const auto t = typeOf(f);
            if (!t) {
                valid = false;
                break;
            }
            parts << columnSql(f, *t);
            if (f.primary) keys << SqlNames::quote(f.field);
        }
        // A table with any unmappable field is not created at all, rather than created with some
        // of its columns.
        if (!valid) continue;
        if (!keys.isEmpty()) parts << QStringLiteral("PRIMARY KEY (") + keys.join(QLatin1Char(',')) + QLatin1Char(')');
        // Only a successful CREATE marks the table as existing, so the second pass compares the
        // columns of a table that now exists and skips one whose CREATE failed.
        if (runLogged(QStringLiteral("CREATE TABLE ") + SqlNames::quote(table) + QStringLiteral(" (") +
                          parts.join(QStringLiteral(", ")) + QStringLiteral(") ENGINE=") + engine +
                          QStringLiteral(" DEFAULT CHARSET=tis620"),
                      progress))
            existing.insert(it.key(), table);
    }

    // Columns and primary keys of the existing tables.
    for (auto it = byTable.cbegin(); it != byTable.cend(); ++it) {
        if (progress.stopRequested()) throw ToolCancelled();
        progress.step(++done, total);
        if (!existing.contains(it.key())) continue;
        const QString table = existing.value(it.key());
        QHash<QString, LiveColumn> live = liveColumns(table);
        for (const FieldDef& f : it.value()) {
            const auto t = typeOf(f);
            if (!t) continue;
            const auto found = live.constFind(f.field.toLower());
            if (found == live.cend()) {
                FieldDef added = f;
                // Clearing primary keeps columnSql from forcing NOT NULL because of the key.
                added.primary = false;  // the key comes with the key step
                runLogged(QStringLiteral("ALTER TABLE ") + SqlNames::quote(table) + QStringLiteral(" ADD ") +
                              columnSql(added, *t),
                          progress);
                continue;
            }
            const LiveColumn& c = *found;
            // Compared as the definition names the type: name and size of char, varchar and
            // double; the full type when the definition carries it.
            const QString base = f.type.trimmed().toLower();
            // The live data_type is compared with the definition's bare type name; the size checks
            // below refine the result.
            bool same = c.dataType == base;
            // With a native type, the live column_type must equal the built type, or share its
            // base name when the built type has no size. For example, a built "int" matches a live
            // "int(11)".
            if (!f.native.trimmed().isEmpty())
                same = c.columnType.compare(*t, Qt::CaseInsensitive) == 0 ||
                       c.columnType.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('('), 0, 0).toLower() ==
                               t->section(QLatin1Char('('), 0, 0).toLower() &&
                           !t->contains(QLatin1Char('('));
            else if (same && (base == QLatin1String("char") || base == QLatin1String("varchar")))
                same = c.charLength == f.width;
            else if (same && base == QLatin1String("double"))
                same = f.precisionText.trimmed().isEmpty()
                           ? c.numScale < 0
                           : QString::number(c.numPrecision) + QLatin1Char(',') + QString::number(c.numScale) ==
                                 f.precisionText.trimmed();
            if (same) continue;
            if (c.extra.contains(QLatin1String("GENERATED"), Qt::CaseInsensitive)) {
                progress.say(QStringLiteral("Not changed: ") + table + QLatin1Char('.') + c.name +
                             QStringLiteral(" is a generated column"));
                continue;
            }
            // A change that NarrowingReason gives a reason for is only logged, so no MODIFY runs
            // for it.
            const QString reason = ColumnTypes::NarrowingReason(c, *t);
            if (!reason.isEmpty()) {
                progress.say(QStringLiteral("Not changed: ") + table + QLatin1Char('.') + c.name +
                             QStringLiteral(": ") + reason);
                continue;
            }
            runLogged(QStringLiteral("ALTER TABLE ") + SqlNames::quote(table) + QStringLiteral(" MODIFY COLUMN ") +
                          SqlNames::quote(c.name) + QLatin1Char(' ') + *t + ColumnTypes::KeptAttributes(c, *t),
                      progress);
        }

        // A single-column key that differs from the live one.
        QStringList keyCols;
        // key points into it.value(), which lives in byTable for the whole loop.
        const FieldDef* key = nullptr;
        for (const FieldDef& f : it.value())
            if (f.primary) {
                keyCols << f.field;
                key = &f;
            }
        // Composite keys, and tables with no key field, are left as they are.
        if (keyCols.size() != 1) continue;
        const QStringList liveKey = m_db.primaryKeyColumns(table);
        // The live key is joined with commas, so a live composite key "a,b" differs from a defined
        // "a" and is replaced.
        if (liveKey.join(QLatin1Char(',')).compare(key->field, Qt::CaseInsensitive) == 0) continue;
        // The columns are read again because the column pass above may have added or changed the
        // key column.
        live = liveColumns(table);
        const auto kc = live.constFind(key->field.toLower());
        if (kc == live.cend()) continue;
        progress.say(QStringLiteral("Change pk on table ") + table + QStringLiteral(" --> ") + key->field);
        // One statement: when the key cannot be made (duplicates, NULLs) nothing changes.
        QString sql = QStringLiteral("ALTER TABLE ") + SqlNames::quote(table) + QStringLiteral(" MODIFY COLUMN ") +
                      SqlNames::quote(kc->name) + QLatin1Char(' ') + kc->columnType +
                      ColumnTypes::KeptAttributes(*kc, kc->columnType, true);
        // DROP PRIMARY KEY is added only when the table has a key, because there is nothing to
        // drop otherwise.
        if (!liveKey.isEmpty()) sql += QStringLiteral(", DROP PRIMARY KEY");
        sql += QStringLiteral(", ADD PRIMARY KEY (") + SqlNames::quote(kc->name) + QLatin1Char(')');
        runLogged(sql, progress);
    }
    return m_ran;
}

QStringList UpgradeStructureLogic::checkIndexes(const ToolProgress& progress)
{
    m_ran.clear();
    // max() over an index's rows makes it unique if any row has "Y"; with "N" and "Y", max gives
    // "Y".
    const DataPacket wanted = m_db.query(QStringLiteral(
        "select table_name, index_name, max(index_unique) from kevra_ddl_index where index_name <> 'PRIMARY' "
        "group by table_name, index_name order by table_name, index_name"));
    QHash<QString, QString> existingTables;
    for (const QString& t : liveTables()) existingTables.insert(t.toLower(), t);
    QStringList queue;
    for (int r = 0; r < wanted.rowCount(); ++r) {
        if (progress.stopRequested()) throw ToolCancelled();
        progress.step(r + 1, wanted.rowCount());
        const QString table = existingTables.value(wanted.value(r, 0).toString().toLower());
        const QString index = wanted.value(r, 1).toString();
        const bool unique = wanted.value(r, 2).toString() == QLatin1String("Y");
        // Indexes of tables that do not exist are skipped; table names match without regard to
        // case.
        if (table.isEmpty()) continue;
        QStringList existing;
        {
            const DataPacket s = m_db.query(
                QStringLiteral("select index_name, column_name from information_schema.statistics where table_schema = "
                               "database() and table_name = ? order by index_name, seq_in_index"),
                {table});
            QMap<QString, QStringList> cols;
            for (int i = 0; i < s.rowCount(); ++i)
                cols[s.value(i, 0).toString().toLower()] << s.value(i, 1).toString().toLower();
            // Each live index, PRIMARY included, becomes its lower-cased column list in order,
            // such as "table_name,field_name". A wanted index counts as present when any live
            // index has the same list, whatever its name.
            for (const QStringList& c : cols) existing << c.join(QLatin1Char(','));
        }
        const DataPacket c = m_db.query(QStringLiteral("select field_name from kevra_ddl_index where table_name = ? "
                                                       "and index_name = ? order by field_number"),
                                        {wanted.value(r, 0), index});
        QStringList columns, quoted;
        for (int i = 0; i < c.rowCount(); ++i) {
            columns << c.value(i, 0).toString().trimmed();
            quoted << SqlNames::quote(columns.last());
        }
        if (columns.isEmpty() || existing.contains(columns.join(QLatin1Char(',')).toLower())) continue;
        QString n = index;
        // remove() drops every "ix_" and one prefix is then put back, so "ix_hn" and "hn" both
        // become ix_hn.
        n.remove(QStringLiteral("ix_"));
        const QString name = SqlNames::quote(QStringLiteral("ix_") + n);
        progress.say(QStringLiteral("Index not found : ") + table + QLatin1Char('.') + index + QStringLiteral(" (") +
                     columns.join(QLatin1Char(',')) + QStringLiteral(") "));
        // The scan only collects statements; they run in the loop below, where the step bar starts
        // again from 1 for the changes.
        queue << (unique
                      ? QStringLiteral("ALTER TABLE ") + SqlNames::quote(table) + QStringLiteral(" ADD UNIQUE INDEX ") +
                            name + QStringLiteral(" (") + quoted.join(QLatin1Char(',')) + QLatin1Char(')')
                      : QStringLiteral("CREATE INDEX ") + name + QStringLiteral(" ON ") + SqlNames::quote(table) +
                            QStringLiteral(" (") + quoted.join(QLatin1Char(',')) + QLatin1Char(')'));
    }
    for (int i = 0; i < queue.size(); ++i) {
        progress.step(i + 1, queue.size());
        runLogged(queue[i], progress);
    }
    return m_ran;
}

// Fills only tables that exist, have a matching .cds file in dataset and hold no rows, so a table
// with data is never reloaded. File columns that the live table lacks are dropped.
QStringList UpgradeStructureLogic::seed(const QString& folder, const ToolProgress& progress)
{
    QStringList filled;
    const QDir dir(QDir(folder).filePath(QStringLiteral("dataset")));
    if (!dir.exists()) return filled;
    for (const QString& table : liveTables()) {
        const QString path = dir.filePath(table + QStringLiteral(".cds"));
        if (!QFileInfo::exists(path)) continue;
        if (m_db.query(QStringLiteral("select count(*) from ") + SqlNames::quote(table)).value(0, 0).toLongLong() != 0)
            continue;
        progress.say(QStringLiteral("Import table : ") + table);
        const DataPacket p = PacketFile::load(path);
        const QHash<QString, LiveColumn> live = liveColumns(table);
        QList<int> src;
        QStringList cols;
        for (int i = 0; i < p.fieldCount(); ++i)
            if (live.contains(p.fields[i].name.toLower())) {
                src << i;
                cols << SqlNames::quote(p.fields[i].name);
            }
        if (cols.isEmpty() || p.rowCount() == 0) continue;
        const QString head = QStringLiteral("insert into ") + SqlNames::quote(table) + QStringLiteral(" (") +
                             cols.join(QLatin1Char(',')) + QStringLiteral(") values ");
        m_db.begin();
        try {
            QStringList rows;
            for (int r = 0; r < p.rowCount(); ++r) {
                QStringList values;
                for (int i : src) values << m_db.literal(p.value(r, i));
                rows << QLatin1Char('(') + values.join(QLatin1Char(',')) + QLatin1Char(')');
                // Rows go in batches of 500; for example, 1200 rows give inserts of 500, 500 and
                // 200.
                if (rows.size() == 500 || r == p.rowCount() - 1) {
                    m_db.execute(head + rows.join(QLatin1Char(',')));
                    rows.clear();
                }
            }
            m_db.commit();
            filled << table;
        } catch (const std::exception& e) {
            // A failure rolls back only this table's rows and is logged; the next table is still
            // tried.
            m_db.rollback();
            progress.say(QStringLiteral("Import of ") + table + QStringLiteral(" failed: ") +
                         QString::fromUtf8(e.what()));
        }
    }
    return filled;
}

QStringList UpgradeStructureLogic::upgrade(const QString& folder, const ToolProgress& progress)
{
    // The definitions must load first, because both checks read them; seed runs last, so the
    // tables and columns it fills already exist.
    loadDefinitionFiles(folder, progress);
    progress.say(QStringLiteral("DoCheckMySQLStructure: "));
    QStringList ran = checkStructure(progress);
    progress.say(QStringLiteral("DoCheckMySQLIndex: "));
    ran << checkIndexes(progress);
    // The tables that seed filled are not part of the returned list, which holds only the checks'
    // statements.
    seed(folder, progress);
    return ran;
}
