#pragma once
// A data packet: the whole result of a query — field descriptions and rows of values —
// as a client dataset loads it, a packet file stores it and a resolver reads its origins.
//
// Value representation (what a cell reads as, one QVariant per cell at the API):
//   String, Memo          QString (text decoded from code page 874)
//   Bytes, Blob           QByteArray (binary columns; never pass through the codec)
//   SmallInt, Integer     int
//   LargeInt              qlonglong
//   Float, Decimal        double
//   Boolean               bool
//   Date / Time / DateTime QDate / QTime / QDateTime (no time zone: Qt::LocalTime)
// A SQL NULL is a null QVariant of the field's type (QVariant(QMetaType(...))), so
// value.isNull() tells NULL from an empty text.
//
// Storage: the rows are kept by column, each column in plain arrays of its type (numbers,
// Julian days, milliseconds) with a null bitmap, texts and bytes in one arena per column
// with end offsets. Texts stay in code page 874 bytes as long as every character has a
// byte (MariaDB results are copied straight from the wire) and switch the column to
// UTF-16 otherwise. A cell is made a QVariant only when it is read. A value whose type
// does not fit its column (a packet built by hand with mixed types) turns that column
// into a list of QVariants, so every value reads back exactly as it was put in.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QSharedData>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <vector>

enum class FieldType {
    Unknown,
    String,    // CHAR/VARCHAR/ENUM/SET; `size` = characters
    Memo,      // TEXT types
    Bytes,     // BINARY/VARBINARY (binary character set); `size` = bytes
    Blob,      // BLOB types
    SmallInt,  // TINYINT, SMALLINT, YEAR
    Integer,   // MEDIUMINT, INT
    LargeInt,  // BIGINT, BIT, INT UNSIGNED
    Float,     // FLOAT (`size` 4), DOUBLE (`size` 8)
    Decimal,   // DECIMAL/NUMERIC; `precision` and `scale`
    Boolean,
    Date,
    Time,
    DateTime,  // DATETIME, TIMESTAMP
};

// Name of the type as data-packet files spell it and the type a cell holds.
QString fieldTypeName(FieldType type);
QMetaType fieldMetaType(FieldType type);
bool isTextType(FieldType type);     // String, Memo
bool isBinaryType(FieldType type);   // Bytes, Blob
bool isNumericType(FieldType type);  // SmallInt .. Decimal
bool isBlobType(FieldType type);     // Memo, Blob (not usable in a WHERE by all fields)

struct FieldDef {
    QString name;  // unique within the packet: a repeated name gets "_1", "_2", ...
    FieldType type = FieldType::String;
    int size = 0;           // see FieldType
    int precision = 0;      // Decimal: total digits
    int scale = 0;          // Decimal: digits after the point
    bool required = false;  // NOT NULL in the database
    bool key = false;       // part of the origin table's primary key
    bool autoIncrement = false;
    bool readOnly = false;   // computed column (no origin column)
    QString originTable;     // table the column came from ("" for expressions)
    QString originColumn;    // column name in that table ("" for expressions)
    QString originDatabase;  // database (schema) of that table, when the driver tells
    // How a packet file spelled the field where that says more than `type` (a "ui4", an
    // "SQLdateTime", SUBTYPE "Money"), so the file is written back as it was read; and the
    // field list of a nested dataset, kept as its XML. Empty for fields from a query.
    QString fileType;
    QString fileSubtype;
    QString fileDefinition;

    QVariant nullValue() const { return QVariant(fieldMetaType(type)); }
    bool operator==(const FieldDef&) const = default;
};

using FieldList = QList<FieldDef>;
using Row = QList<QVariant>;

// One column of a packet's rows.
class PacketColumn {
public:
    enum class Storage : quint8 {
        Unset,     // no row yet: the first value chooses
        Int32,     // int
        Int64,     // qlonglong
        Double,    // double
        Bool,      // bool
        Date,      // QDate as a Julian day
        Time,      // QTime as milliseconds of the day
        DateTime,  // local QDateTime as Julian day * 86 400 000 + milliseconds of the day
        Text,      // QString as code page 874 bytes in the arena
        WideText,  // QString as UTF-16 in the arena
        Bytes,     // QByteArray in the arena
        Variant,   // anything else: one QVariant per row
    };
    // The storage for values of a meta type (Variant when none fits).
    static Storage storageFor(QMetaType type);
    static QMetaType metaTypeOf(Storage storage);

    Storage storage() const { return m_storage; }
    qsizetype size() const { return m_size; }
    bool isNull(qsizetype row) const
    {
        if (m_storage == Storage::Variant) return m_variants[size_t(row)].isNull();
        const size_t w = size_t(row) >> 6;
        return w < m_nulls.size() && (m_nulls[w] >> (row & 63) & 1);
    }
    QVariant value(qsizetype row) const;
    // The cell as text, "" for NULL: what value(row).toString() gives for a cell that is not
    // NULL, without the QVariant (a grid reads every shown cell so).
    QString text(qsizetype row) const;
    // Three-way comparison with a value under the rules of compareValues().
    int compare(qsizetype row, const QVariant& v, bool caseInsensitive = false) const;
    // Native parts (valid for the matching storage and a non-null row).
    qint32 int32At(qsizetype row) const { return m_i32[size_t(row)]; }
    qint64 int64At(qsizetype row) const { return m_i64[size_t(row)]; }
    double doubleAt(qsizetype row) const { return m_f64[size_t(row)]; }
    QByteArrayView bytesAt(qsizetype row) const  // Text (code page 874) and Bytes
    {
        const size_t r = size_t(row);
        const quint32 begin = r == 0 ? 0 : m_ends[r - 1];
        return QByteArrayView(m_bytes.data() + begin, qsizetype(m_ends[r] - begin));
    }
    QStringView wideAt(qsizetype row) const;  // WideText

    // Fixes the storage of an empty column (drivers know it from the result's metadata).
    void setStorage(Storage storage);
    // Appends one cell. A value of another type than the storage turns the column into
    // QVariants; a typed null of the storage's type is a null bit.
    void append(const QVariant& v);
    void appendFrom(const PacketColumn& other, qsizetype row);
    // Typed appends for drivers; the storage must match.
    void appendNull();
    void appendInt32(qint32 v)
    {
        m_i32.push_back(v);
        ++m_size;
    }
    void appendInt64(qint64 v)
    {
        m_i64.push_back(v);
        ++m_size;
    }
    void appendDouble(double v)
    {
        m_f64.push_back(v);
        ++m_size;
    }
    void appendBool(bool v)
    {
        m_u8.push_back(v ? 1 : 0);
        ++m_size;
    }
    void appendDate(qint64 julianDay);
    void appendTime(int msecsOfDay)
    {
        m_i32.push_back(msecsOfDay);
        ++m_size;
    }
    void appendDateTime(qint64 julianDay, int msecsOfDay);
    // Text given as code page 874 bytes (Text storage), or bytes (Bytes storage).
    void appendRaw(const char* data, qsizetype len);
    void appendText(QStringView text);
    // Drops spare capacity once the column is complete.
    void squeeze();

private:
    friend class PacketRows;
    void setNullBit(qsizetype row);
    void toVariants();
    void pushVariant(const QVariant& v);
    void widen();
    bool arenaFits(qsizetype more) const
    {
        const quint64 used = m_ends.empty() ? 0 : m_ends.back();
        return used + quint64(more) <= std::numeric_limits<quint32>::max();
    }

    Storage m_storage = Storage::Unset;
    qsizetype m_size = 0;
    std::vector<quint64> m_nulls;  // one bit per row; only as long as the last null needs
    std::vector<qint32> m_i32;     // Int32, Date, Time
    std::vector<qint64> m_i64;     // Int64, DateTime
    std::vector<double> m_f64;
    std::vector<quint8> m_u8;      // Bool
    std::vector<char> m_bytes;     // Text, Bytes
    std::vector<char16_t> m_wide;  // WideText
    std::vector<quint32> m_ends;   // Text, WideText, Bytes: end of each row in the arena
    std::vector<QVariant> m_variants;
};

// The rows of a packet, kept by column and shared between copies until one changes.
// It reads like a QList<Row>: rows[i] gives a row of QVariants (made on demand),
// iteration gives rows, append() takes a row. Code that reads much uses cell(row, column)
// or column(c) and avoids making rows.
class PacketRows {
public:
    using value_type = Row;
    using size_type = qsizetype;
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Row;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = Row;
        const_iterator() = default;
        const_iterator(const PacketRows* rows, qsizetype i) : m_rows(rows), m_i(i) {}
        Row operator*() const { return m_rows->at(m_i); }
        Row operator[](qsizetype n) const { return m_rows->at(m_i + n); }
        const_iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int) { return {m_rows, m_i++}; }
        const_iterator& operator--()
        {
            --m_i;
            return *this;
        }
        const_iterator operator--(int) { return {m_rows, m_i--}; }
        const_iterator& operator+=(qsizetype n)
        {
            m_i += n;
            return *this;
        }
        const_iterator& operator-=(qsizetype n)
        {
            m_i -= n;
            return *this;
        }
        const_iterator operator+(qsizetype n) const { return {m_rows, m_i + n}; }
        const_iterator operator-(qsizetype n) const { return {m_rows, m_i - n}; }
        qsizetype operator-(const_iterator o) const { return m_i - o.m_i; }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }
        auto operator<=>(const const_iterator& o) const { return m_i <=> o.m_i; }

    private:
        const PacketRows* m_rows = nullptr;
        qsizetype m_i = 0;
    };
    using iterator = const_iterator;

    PacketRows();
    PacketRows(std::initializer_list<Row> rows);
    PacketRows(const QList<Row>& rows);  // NOLINT: a row list converts as a QList<Row> would
    PacketRows& operator=(std::initializer_list<Row> rows);

    qsizetype size() const { return d->rows; }
    qsizetype count() const { return d->rows; }
    bool isEmpty() const { return d->rows == 0; }
    bool empty() const { return d->rows == 0; }
    int columnCount() const { return int(d->columns.size()); }

    const Row at(qsizetype row) const;
    const Row operator[](qsizetype row) const { return at(row); }
    const Row first() const { return at(0); }
    const Row last() const { return at(d->rows - 1); }
    Row value(qsizetype row) const { return row >= 0 && row < d->rows ? at(row) : Row(); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, d->rows}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    QVariant cell(qsizetype row, int column) const
    {
        return column < columnCount() ? d->columns[size_t(column)].value(row) : QVariant();
    }
    bool isNull(qsizetype row, int column) const
    {
        return column >= columnCount() || d->columns[size_t(column)].isNull(row);
    }
    const PacketColumn& column(int c) const { return d->columns[size_t(c)]; }

    // Appends a row. A row longer than the others adds columns (earlier rows read an
    // untyped null there); a shorter one reads untyped nulls in the missing cells.
    void append(const Row& row);
    void append(const PacketRows& rows);
    PacketRows& operator<<(const Row& row)
    {
        append(row);
        return *this;
    }
    void push_back(const Row& row) { append(row); }
    // Copies one row of another packet without going through QVariants.
    void appendRowFrom(const PacketRows& other, qsizetype row);
    // Adds a column holding `fill` in every existing row.
    void addColumn(const QVariant& fill);
    void reserve(qsizetype) {}  // columns grow by themselves; kept for QList-style callers
    void clear();

    // Filling by column (drivers): setColumnCount on an empty set, append one cell to
    // every mutableColumn(c), then rowAppended(); squeeze() when done.
    void setColumnCount(int columns);
    PacketColumn& mutableColumn(int c) { return d->columns[size_t(c)]; }
    void rowAppended() { ++d->rows; }
    void squeeze();

    QList<Row> toList() const;
    operator QList<Row>() const { return toList(); }  // NOLINT: the QList<Row> a packet used to hold

    // Cell by cell as QVariants compare (QVariant::operator==).
    bool operator==(const PacketRows& other) const;

private:
    struct Data : QSharedData {
        std::vector<PacketColumn> columns;
        qsizetype rows = 0;
    };
    QSharedDataPointer<Data> d;
};

class DataPacket {
public:
    FieldList fields;
    PacketRows rows;
    // Packet-level parameters (the PARAMS element of a packet file): name -> text/number.
    QMap<QString, QVariant> params;

    // A statement returns no packet: no fields at all.
    bool isNull() const { return fields.isEmpty(); }
    int fieldCount() const { return int(fields.size()); }
    int rowCount() const { return int(rows.size()); }
    // Index of a field by name, case-insensitive; -1 when missing.
    int indexOf(const QString& name) const;
    QVariant value(int row, int column) const { return rows.cell(row, column); }
    QVariant value(int row, const QString& field) const;

    // Appends a field whose name is made unique the way joins need it
    // ("name", then "name_1", "name_2"); returns its index.
    int addField(FieldDef def);
    static QString uniqueName(const FieldList& fields, const QString& name);

    bool operator==(const DataPacket&) const = default;
};

// Two cells are equal when both are null, or both hold equal values (dates, texts and
// bytes compared exactly; numbers by value).
bool sameValue(const QVariant& a, const QVariant& b);
// Orders two cells: null first, then by value of the field type. <0, 0, >0.
int compareValues(const QVariant& a, const QVariant& b, bool caseInsensitive = false);
// A cell converted to the representation its field type uses (text "12" -> 12 for
// Integer, and so on). Null stays a typed null. Throws DataError when it cannot convert.
QVariant coerceValue(const QVariant& v, FieldType type);
