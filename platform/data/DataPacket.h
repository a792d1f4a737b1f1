#pragma once
// A data packet: the whole result of a query — field descriptions and rows of values —
// as a client dataset loads it, a packet file stores it and a resolver reads its origins.
//
// Value representation (one QVariant per cell):
//   String, Memo          QString (text decoded from code page 874)
//   Bytes, Blob           QByteArray (binary columns; never pass through the codec)
//   SmallInt, Integer     int
//   LargeInt              qlonglong
//   Float, Decimal        double
//   Boolean               bool
//   Date / Time / DateTime QDate / QTime / QDateTime (no time zone: Qt::LocalTime)
// A SQL NULL is a null QVariant of the field's type (QVariant(QMetaType(...))), so
// value.isNull() tells NULL from an empty text.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariant>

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

    QVariant nullValue() const { return QVariant(fieldMetaType(type)); }
    bool operator==(const FieldDef&) const = default;
};

using FieldList = QList<FieldDef>;
using Row = QList<QVariant>;

class DataPacket {
public:
    FieldList fields;
    QList<Row> rows;
    // Packet-level parameters (the PARAMS element of a packet file): name -> text/number.
    QMap<QString, QVariant> params;

    // A statement returns no packet: no fields at all.
    bool isNull() const { return fields.isEmpty(); }
    int fieldCount() const { return int(fields.size()); }
    int rowCount() const { return int(rows.size()); }
    // Index of a field by name, case-insensitive; -1 when missing.
    int indexOf(const QString& name) const;
    const QVariant& value(int row, int column) const { return rows[row][column]; }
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
