/*
 * Reads Access tables through a libmdb handle, kept as an untyped pointer so the header does not
 * need libmdb. open() reads the table catalog once and sets how many bytes a bound column may
 * hold. tables(), columns() and read() all work from that catalog. openTable() finds a table by
 * name and loads its definition and columns, and TableScope frees that definition when the calling
 * method returns or throws. read() binds one buffer per column and fetches rows in order, turning
 * each bound value into the field's type. Date/time values are the exception: they are read as raw
 * 8-byte doubles from libmdb's current page and converted from Jet's day count.
 */
#include "platform/office/MdbReader.h"

#include <QDateTime>
#include <QFileInfo>

#include <cmath>

#include <cstring>
#include <vector>

#include <mdbtools.h>

namespace {

// Longest text or memo value read whole; libmdb cuts longer ones.
constexpr size_t kBindSize = 256 * 1024;

MdbHandle* handle(void* h) { return static_cast<MdbHandle*>(h); }

// Text and any type not listed here become String fields.
FieldType fieldTypeOf(int mdbType)
{
    switch (mdbType) {
    case MDB_BOOL:
        return FieldType::Boolean;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return FieldType::Integer;
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
        return FieldType::Float;
    case MDB_DATETIME:
        return FieldType::DateTime;
    case MDB_MEMO:
        return FieldType::Memo;
    case MDB_BINARY:
    case MDB_OLE:
        return FieldType::Bytes;
    default:
        return FieldType::String;
    }
}

// Jet keeps a date/time as days since 1899-12-30; the fraction is the time of day, counted
// forward from midnight also for days before that date.
QDateTime jetDateTime(double value)
{
    // The day part is truncated toward zero, and the time of day is the distance from it. For
    // example, -1.25 gives whole -1 and fraction 0.25, which is 1899-12-29 06:00.
    const double whole = value < 0 ? std::ceil(value) : std::floor(value);
    const double fraction = std::fabs(value - whole);
    const QDate day = QDate(1899, 12, 30).addDays(qint64(whole));
    // The modulo turns a fraction that rounds up to a full day, such as 0.9999999999, into 00:00
    // of the same day instead of an invalid time.
    const int ms = int(std::llround(fraction * 86400000.0)) % 86400000;
    return QDateTime(day, QTime::fromMSecsSinceStartOfDay(ms));
}

MdbTableDef* openTable(MdbHandle* mdb, const QString& name, const QString& path)
{
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE) continue;
        // Non-tables and other names are skipped; the first table whose name matches, ignoring
        // case, is used.
        if (QString::fromUtf8(entry->object_name).compare(name, Qt::CaseInsensitive) != 0) continue;
        MdbTableDef* table = mdb_read_table(entry);
        // The column count comes from the file: a damaged definition claiming thousands
        // (chained to itself) would make libmdb and the read buffers grow without bound.
        if (table && table->num_cols > MdbReader::kMaxColumns) {
            // The claimed count is saved before the definition is freed, so the message can still
            // report it.
            const unsigned claimed = table->num_cols;
            mdb_free_tabledef(table);
            throw AccessError(QStringLiteral("Table \"%1\" in %2 is damaged: its definition claims %3 columns, "
                                             "an Access table has at most %4")
                                  .arg(name, path)
                                  .arg(claimed)
                                  .arg(MdbReader::kMaxColumns));
        }
        // If the columns cannot be read, the definition is freed and the loop ends, so the caller
        // gets the "not found" error.
        if (table && mdb_read_columns(table)) return table;
        if (table) mdb_free_tabledef(table);
        break;
    }
    throw AccessError(QStringLiteral("Table \"%1\" was not found in %2").arg(name, path));
}

// Frees the table definition when the scope ends, including when a later step throws.
struct TableScope {
    MdbTableDef* table;
    ~TableScope() { mdb_free_tabledef(table); }
};

}  // namespace

MdbReader::~MdbReader() { close(); }

void MdbReader::open(const QString& path)
{
    // Opening again first closes any open database, so a failed open leaves the reader closed
    // rather than on the old file.
    close();
    if (!QFileInfo(path).isFile()) throw AccessError(QStringLiteral("File not found: ") + path);
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb) throw AccessError(QStringLiteral("Not an Access database: ") + path);
    if (!mdb_read_catalog(mdb, MDB_TABLE)) {
        mdb_close(mdb);
        throw AccessError(QStringLiteral("Cannot read the tables of ") + path);
    }
    // This limit must match the size of the buffers that read() binds.
    mdb_set_bind_size(mdb, kBindSize);
    m_handle = mdb;
    m_path = path;
}

void MdbReader::close()
{
    if (m_handle) mdb_close(handle(m_handle));
    m_handle = nullptr;
    m_path.clear();
}

QStringList MdbReader::tables() const
{
    QStringList names;
    // A closed reader gives an empty list here, whereas columns() and read() throw.
    if (!m_handle) return names;
    MdbHandle* mdb = handle(m_handle);
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        // System tables are left out of this list only; openTable() does not exclude them, so they
        // can still be opened by name.
        if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry))
            names << QString::fromUtf8(entry->object_name);
    }
    return names;
}

QStringList MdbReader::columns(const QString& table) const
{
    if (!m_handle) throw AccessError(QStringLiteral("No Access database is open"));
    TableScope t{openTable(handle(m_handle), table, m_path)};
    QStringList names;
    for (unsigned i = 0; i < t.table->num_cols; ++i)
        names << QString::fromUtf8(static_cast<MdbColumn*>(g_ptr_array_index(t.table->columns, i))->name);
    return names;
}

DataPacket MdbReader::read(const QString& table) const
{
    if (!m_handle) throw AccessError(QStringLiteral("No Access database is open"));
    MdbHandle* mdb = handle(m_handle);
    TableScope t{openTable(mdb, table, m_path)};
    const int count = int(t.table->num_cols);
    DataPacket packet;
    const auto n = static_cast<size_t>(count);
    // Each buffer has one byte beyond the bind size. With the 255-column maximum, the buffers take
    // about 64 MiB per read.
    std::vector<std::vector<char>> buffers(n, std::vector<char>(kBindSize + 1));
    std::vector<int> lengths(n);
    std::vector<MdbColumn*> cols(n);
    for (int i = 0; i < count; ++i) {
        cols[size_t(i)] = static_cast<MdbColumn*>(g_ptr_array_index(t.table->columns, i));
        FieldDef f;
        f.name = QString::fromUtf8(cols[size_t(i)]->name);
        f.type = fieldTypeOf(cols[size_t(i)]->col_type);
        f.size = f.type == FieldType::String ? int(cols[size_t(i)]->col_size / 2) : 0;
        f.originTable = table;
        f.originColumn = f.name;
        packet.addField(f);
        // libmdb numbers bound columns from 1.
        mdb_bind_column(t.table, i + 1, buffers[size_t(i)].data(), &lengths[size_t(i)]);
    }
    // Rewinding makes the fetch loop start at the first row.
    mdb_rewind_table(t.table);
    while (mdb_fetch_row(t.table)) {
        Row row;
        row.reserve(count);
        for (int i = 0; i < count; ++i) {
            const FieldDef& f = packet.fields[i];
            MdbColumn* c = cols[size_t(i)];
            const int len = lengths[size_t(i)];
            const QByteArray text(buffers[size_t(i)].data(), len);
            if (f.type == FieldType::Boolean) {
                // Booleans are never null: only "1" or "true" in any case reads as true, and
                // anything else, even empty text, reads as false.
                row << QVariant(text == "1" || text.compare("true", Qt::CaseInsensitive) == 0);
            } else if (len == 0 || (f.type == FieldType::DateTime && c->cur_value_len != 8)) {
                row << f.nullValue();
            } else if (f.type == FieldType::DateTime) {
                double days = 0;
                // The double is copied straight out of the page buffer at the value's offset. This
                // works only while that page still holds the row just fetched.
                std::memcpy(&days, reinterpret_cast<const char*>(mdb->pg_buf) + c->cur_value_start, 8);
                row << QVariant(jetDateTime(days));
            } else if (f.type == FieldType::Integer) {
                // Text that does not parse as a number reads as 0 instead of null.
                row << QVariant(text.toInt());
            } else if (f.type == FieldType::Float) {
                row << QVariant(text.toDouble());
            } else if (f.type == FieldType::Bytes) {
                row << QVariant(text);
            } else {
                row << QVariant(QString::fromUtf8(text));
            }
        }
        packet.rows.append(row);
    }
    return packet;
}
