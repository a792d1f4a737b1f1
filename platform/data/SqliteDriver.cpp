// SQLite 3 files. Text is stored as UTF-8 (SQLite's own encoding); the declared column
// types decide the field types, as the database file has no other metadata.
#include "platform/data/ConnectionDriver.h"

#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <limits>

namespace {

// Owns one prepared statement and finalizes it when destroyed, so the statement is released on
// every exit from run and runBound, thrown errors included. ptr() hands its slot to
// sqlite3_prepare_v2.
class Statement {
public:
    Statement() = default;
    ~Statement()
    {
        if (m_stmt) sqlite3_finalize(m_stmt);
    }
    sqlite3_stmt** ptr() { return &m_stmt; }
    sqlite3_stmt* get() const { return m_stmt; }
    // Finalizes the statement early and clears the slot so the object can be prepared again.
    void reset()
    {
        if (m_stmt) sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Text in a date or time field becomes that type. Text that does not parse gives a null QVariant
// of the field's type rather than an invalid one, and fields of other types keep the string as it
// is.
QVariant fromText(const QString& s, FieldType type)
{
    switch (type) {
    case FieldType::Date: {
        // Only the first ten characters are read, so a date-time text still yields its date part.
        const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>());
    }
    case FieldType::Time: {
        const QTime t = QTime::fromString(s, Qt::ISODateWithMs);
        return t.isValid() ? QVariant(t) : QVariant(QMetaType::fromType<QTime>());
    }
    case FieldType::DateTime: {
        QString iso = s;
        // A bare ten-character date gets midnight appended, and a space between date and time
        // becomes 'T' so the text parses as ISO.
        if (iso.size() == 10) iso += QStringLiteral("T00:00:00");
        iso.replace(QLatin1Char(' '), QLatin1Char('T'));
        const QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
        return dt.isValid() ? QVariant(dt) : QVariant(QMetaType::fromType<QDateTime>());
    }
    default:
        return s;
    }
}

class SqliteDriver final : public ConnectionDriver {
public:
    ~SqliteDriver() override { close(); }

    void open(const ConnectionParams& p) override
    {
        // Opening again first closes any connection already open.
        close();
        if (p.database.isEmpty()) throw DatabaseError(QStringLiteral("No SQLite database file given"), SQLITE_CANTOPEN);
        sqlite3* db = nullptr;
        // The file is created when it does not exist yet.
        const int rc =
            sqlite3_open_v2(p.database.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            // On failure SQLite may still return a handle that carries the error text; that handle
            // is closed before throwing.
            const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open");
            sqlite3_close(db);
            throw DatabaseError(msg + QStringLiteral(": ") + p.database, rc);
        }
        // Waits on a locked file for the connect timeout, never less than one second: zero or
        // negative seconds become 1000 ms.
        sqlite3_busy_timeout(db, qMax(1, p.connectTimeoutSeconds) * 1000);
        m_db = db;
    }
    void close() override
    {
        // sqlite3_close_v2 postpones the real close until any statements still open are finalized.
        if (m_db) sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    bool isOpen() const override { return m_db != nullptr; }
    SessionStatus sessionStatus() const override
    {
        SessionStatus s;
        // Autocommit being off means an explicit transaction is open.
        s.inTransaction = m_db && sqlite3_get_autocommit(m_db) == 0;
        return s;
    }
    void* handle() override { return m_db; }
    QByteArray encode(const QString& sql) const override { return sql.toUtf8(); }
    QString serverVersion() override { return QString::fromLatin1(sqlite3_libversion()); }
    // Returns 0 when no connection is open.
    qint64 lastInsertId() override { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }

    DataPacket run(const QByteArray& sql, qint64* affected) override
    {
        // Several statements may stand in one text; the last one with a result set wins.
        DataPacket packet;
        // sqlite3_prepare_v2 compiles one statement at a time and reports in next where the rest
        // of the text begins; the loop walks the text that way.
        const char* tail = sql.constData();
        const char* end = tail + sql.size();
        while (tail < end) {
            Statement st;
            const char* next = nullptr;
            const int rc = sqlite3_prepare_v2(m_db, tail, int(end - tail), st.ptr(), &next);
            if (rc != SQLITE_OK) fail(rc, sql);
            tail = next;
            if (!st.get()) continue;  // blank or comment
            const int cols = sqlite3_column_count(st.get());
            // A statement without result columns is stepped once, and its change count overwrites
            // affected, so affected describes the last statement run.
            if (cols == 0) {
                const int r = sqlite3_step(st.get());
                if (r != SQLITE_DONE && r != SQLITE_ROW) fail(r, sql);
                if (affected) *affected = sqlite3_changes(m_db);
                continue;
            }
            // The packet is cleared before reading so that rows from an earlier result set are not
            // merged in.
            packet = DataPacket();
            readRows(st.get(), cols, packet, sql);
            if (affected) *affected = packet.rowCount();
        }
        return packet;
    }

    DataPacket runBound(const QStringList& pieces, const QVariantList& values, qint64* affected) override
    {
        // Pieces are the text between parameters, so n pieces joined by '?' give n-1 placeholders;
        // for example, ["select * from t where a=", " and b=", ""] makes two.
        const QByteArray sql = pieces.join(QLatin1Char('?')).toUtf8();
        Statement st;
        const char* next = nullptr;
        int rc = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), st.ptr(), &next);
        if (rc != SQLITE_OK) fail(rc, sql);
        if (!st.get()) throw DatabaseError(QStringLiteral("No statement to bind the values to"), SQLITE_MISUSE);
        {
            // One statement only: the values belong to it.
            Statement rest;
            const char* end = sql.constData() + sql.size();
            const char* after = nullptr;
            // The text after the first statement is prepared only to test whether it holds another
            // statement; trailing blanks or comments produce no statement and pass.
            if (next < end && sqlite3_prepare_v2(m_db, next, int(end - next), rest.ptr(), &after) == SQLITE_OK &&
                rest.get())
                throw DatabaseError(QStringLiteral("A statement with parameters must stand alone"), SQLITE_MISUSE,
                                    QString::fromUtf8(sql));
        }
        // The counts must match exactly, and this is checked before any value is bound.
        if (sqlite3_bind_parameter_count(st.get()) != values.size())
            throw DatabaseError(QStringLiteral("The statement has %1 parameters, %2 values given")
                                    .arg(sqlite3_bind_parameter_count(st.get()))
                                    .arg(values.size()),
                                SQLITE_RANGE, QString::fromUtf8(sql));
        for (int k = 0; k < values.size(); ++k) {
            // SQLite numbers parameters from 1.
            rc = bind(st.get(), k + 1, values[k]);
            if (rc != SQLITE_OK) fail(rc, sql);
        }
        DataPacket packet;
        const int cols = sqlite3_column_count(st.get());
        // Unlike run, this executes only the single bound statement.
        if (cols == 0) {
            const int r = sqlite3_step(st.get());
            if (r != SQLITE_DONE && r != SQLITE_ROW) fail(r, sql);
            if (affected) *affected = sqlite3_changes(m_db);
            return packet;
        }
        readRows(st.get(), cols, packet, sql);
        if (affected) *affected = packet.rowCount();
        return packet;
    }

    QStringList tables() override
    {
        QStringList out;
        // Lists tables and views by name and leaves out SQLite's internal sqlite_ entries.
        const DataPacket p = run("select name from sqlite_master where type in ('table','view') "
                                 "and name not like 'sqlite_%' order by name",
                                 nullptr);
        for (const Row& r : p.rows) out.append(r[0].toString());
        return out;
    }

    QList<ColumnInfo> columns(const QString& table) override
    {
        const DataPacket p = run("PRAGMA table_info(" + quoted(table) + ")", nullptr);
        QList<ColumnInfo> out;
        // pk holds the column's position in the primary key (0 when the column is not part of it),
        // and the count tells single-column keys apart.
        int pkCount = 0;
        for (const Row& r : p.rows) pkCount += r[5].toInt() > 0;
        for (const Row& r : p.rows) {
            ColumnInfo c;
            c.name = r[1].toString();
            c.typeName = r[2].toString();
            c.type = fieldTypeOfDeclaration(c.typeName, &c.size);
            c.nullable = r[3].toInt() == 0;
            if (!r[4].isNull()) c.defaultValue = r[4];
            c.primaryKey = r[5].toInt() > 0;
            // Only a lone primary-key column declared exactly INTEGER is an alias of the rowid,
            // which SQLite fills in on insert. A column declared "int", or part of a composite
            // key, does not qualify.
            c.autoIncrement =
                c.primaryKey && pkCount == 1 && c.typeName.compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0;
            out.append(c);
        }
        return out;
    }

    QList<IndexInfo> indexes(const QString& table) override
    {
        QList<IndexInfo> out;
        // The primary key first, as MariaDB lists it.
        {
            const DataPacket p = run("PRAGMA table_info(" + quoted(table) + ")", nullptr);
            QList<QPair<int, QString>> pk;
            // Key columns are sorted by their pk position so the PRIMARY entry lists them in key
            // order.
            for (const Row& r : p.rows)
                if (r[5].toInt() > 0) pk.append({r[5].toInt(), r[1].toString()});
            std::sort(pk.begin(), pk.end());
            if (!pk.isEmpty()) {
                IndexInfo i;
                i.name = QStringLiteral("PRIMARY");
                i.primary = i.unique = true;
                for (const auto& c : pk) i.columns.append(c.second);
                out.append(i);
            }
        }
        const DataPacket list = run("PRAGMA index_list(" + quoted(table) + ")", nullptr);
        for (const Row& r : list.rows) {
            IndexInfo i;
            i.name = r[1].toString();
            i.unique = r[2].toInt() != 0;
            // index_list's origin column marks the primary key's own index as "pk"; that index is
            // skipped because PRIMARY was already built above.
            if (r.size() > 3 && r[3].toString() == QLatin1String("pk")) continue;
            const DataPacket cols = run("PRAGMA index_info(" + quoted(i.name) + ")", nullptr);
            // The rows of index_info are seqno, cid and name, so column 2 is the column name.
            for (const Row& c : cols.rows) i.columns.append(c[2].toString());
            out.append(i);
        }
        return out;
    }

private:
    static QByteArray quoted(const QString& name)
    {
        return '"' + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")).toUtf8() + '"';
    }

    [[noreturn]] void fail(int rc, const QByteArray& sql)
    {
        // Prefers the connection's extended error code, falls back to rc when that code is zero,
        // and attaches the SQL text.
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_db)),
                            sqlite3_extended_errcode(m_db) ? sqlite3_extended_errcode(m_db) : rc,
                            QString::fromUtf8(sql));
    }

    static int bindText(sqlite3_stmt* st, int i, const QString& text)
    {
        const QByteArray b = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because b is destroyed on return.
        return sqlite3_bind_text64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }

    static int bind(sqlite3_stmt* st, int i, const QVariant& v)
    {
        // A null value of any type binds SQL NULL.
        if (v.isNull()) return sqlite3_bind_null(st, i);
        switch (v.metaType().id()) {
        case QMetaType::Bool:
            return sqlite3_bind_int(st, i, v.toBool() ? 1 : 0);
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Char:
        case QMetaType::SChar:
            return sqlite3_bind_int64(st, i, v.toLongLong());
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UChar: {
            const qulonglong u = v.toULongLong();
            // Unsigned values above the qint64 range cannot be stored as SQLite integers, so they
            // are bound as decimal text.
            if (u <= qulonglong(std::numeric_limits<qint64>::max())) return sqlite3_bind_int64(st, i, qint64(u));
            return bindText(st, i, QString::number(u));
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            // NaN and infinities bind NULL.
            return std::isfinite(d) ? sqlite3_bind_double(st, i, d) : sqlite3_bind_null(st, i);
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            return sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        }
        case QMetaType::QDate:
        case QMetaType::QTime:
        case QMetaType::QDateTime: {
            // The same text the literal carries, without its quotes.
            const QString lit = plainLiteral(v).value_or(QStringLiteral("NULL"));
            // Only a quoted literal is bound, as its text between the outer quotes; the "NULL"
            // fallback or any unquoted result binds NULL.
            if (!lit.startsWith(QLatin1Char('\''))) return sqlite3_bind_null(st, i);
            return bindText(st, i, lit.mid(1, lit.size() - 2));
        }
        default:
            return bindText(st, i, v.toString());
        }
    }

    void describe(sqlite3_stmt* st, int i, FieldDef& def)
    {
        const char* decl = sqlite3_column_decltype(st, i);
        // The declared column type decides first. A column with no declaration, or with one that
        // does not map to a type, takes the storage class of the value in the current row, which
        // is why readRows steps once before calling this.
        def.type = decl ? fieldTypeOfDeclaration(QString::fromUtf8(decl), &def.size) : FieldType::Unknown;
        if (def.type == FieldType::Unknown) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER:
                def.type = FieldType::LargeInt;
                break;
            case SQLITE_FLOAT:
                def.type = FieldType::Float;
                def.size = 8;
                break;
            case SQLITE_BLOB:
                def.type = FieldType::Blob;
                break;
            default:
                // SQLite NULL and text values both fall back to String.
                def.type = FieldType::String;
                break;
            }
        }
        const char* table = sqlite3_column_table_name(st, i);
        const char* column = sqlite3_column_origin_name(st, i);
        const char* dbName = sqlite3_column_database_name(st, i);
        def.originTable = QString::fromUtf8(table);
        def.originColumn = QString::fromUtf8(column);
        def.originDatabase = QString::fromUtf8(dbName);
        // A column that does not trace back to a table column, such as an expression or a literal,
        // is read-only.
        def.readOnly = def.originColumn.isEmpty();
        if (table && column) {
            const char* declType = nullptr;
            const char* coll = nullptr;
            int notNull = 0, pk = 0, autoinc = 0;
            // When the lookup fails, key, autoIncrement and required keep their defaults.
            if (sqlite3_table_column_metadata(m_db, dbName, table, column, &declType, &coll, &notNull, &pk, &autoinc) ==
                SQLITE_OK) {
                def.key = pk != 0;
                def.autoIncrement = autoinc != 0;
                // A primary-key column never counts as required, even when it is NOT NULL.
                def.required = notNull != 0 && !pk;
            }
        }
    }

    void readRows(sqlite3_stmt* st, int cols, DataPacket& packet, const QByteArray& sql)
    {
        // The first step runs before the fields are described so that describe can see the value
        // types of the first row; the loop below then stores that row.
        int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(rc, sql);
        for (int i = 0; i < cols; ++i) {
            FieldDef def;
            def.name = QString::fromUtf8(sqlite3_column_name(st, i));
            describe(st, i, def);
            def.name = DataPacket::uniqueName(packet.fields, def.name);
            packet.fields.append(def);
        }
        PacketRows& rows = packet.rows;
        rows.setColumnCount(cols);
        // The column pointers are fetched once; each row's cells are then appended column by
        // column, and rowAppended records each finished row.
        std::vector<PacketColumn*> col(static_cast<size_t>(cols));
        for (int i = 0; i < cols; ++i) col[size_t(i)] = &rows.mutableColumn(i);
        while (rc == SQLITE_ROW) {
            for (int i = 0; i < cols; ++i) col[size_t(i)]->append(cellValue(st, i, packet.fields[i].type));
            rows.rowAppended();
            rc = sqlite3_step(st);
        }
        // An error in a later step throws, and the partly filled packet is not returned.
        if (rc != SQLITE_DONE) fail(rc, sql);
        rows.squeeze();
    }

    static QVariant cellValue(sqlite3_stmt* st, int i, FieldType type)
    {
        const int kind = sqlite3_column_type(st, i);
        // A NULL becomes a null QVariant of the field's type rather than an untyped one.
        if (kind == SQLITE_NULL) return QVariant(fieldMetaType(type));
        switch (type) {
        case FieldType::SmallInt:
        case FieldType::Integer: {
            const qlonglong v = sqlite3_column_int64(st, i);
            // Integer fields give int when the value fits; a larger stored value such as
            // 3000000000 stays qlonglong.
            return v >= INT_MIN && v <= INT_MAX ? QVariant(int(v)) : QVariant(v);
        }
        case FieldType::LargeInt:
            return QVariant(qlonglong(sqlite3_column_int64(st, i)));
        case FieldType::Float:
        case FieldType::Decimal:
            return QVariant(sqlite3_column_double(st, i));
        case FieldType::Boolean:
            return QVariant(sqlite3_column_int64(st, i) != 0);
        case FieldType::Bytes:
        case FieldType::Blob: {
            const void* p = sqlite3_column_blob(st, i);
            // sqlite3_column_bytes is called after sqlite3_column_blob, which is the order SQLite
            // needs to report the size correctly.
            return QVariant(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(st, i)));
        }
        default: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            // Text is read as UTF-8 using its byte length, so embedded NUL characters do not cut
            // it short.
            return fromText(QString::fromUtf8(p, sqlite3_column_bytes(st, i)), type);
        }
        }
    }

    sqlite3* m_db = nullptr;
};

}  // namespace

// The driver starts with no connection; open must succeed before any query method is used.
std::unique_ptr<ConnectionDriver> makeSqliteDriver() { return std::make_unique<SqliteDriver>(); }
