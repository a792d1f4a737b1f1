#pragma once
// Packet files in the binary client-dataset form: the twin of the XML data packet that
// other programs save as ".cds" and that report templates, structure definitions and seed
// files are exchanged in.
//
//   header (24 bytes)  96 19 E0 BD, version, header size, column count, row count,
//                      property flags, offset of the first row
//   metadata           field descriptors (name, size word, type word, attribute word,
//                      field parameters); a nested table's descriptors form a level of their
//                      own ending with its parameters; the dataset parameters end the top level
//   rows               row state, two blank bits per field (NULL, not changed), then the bytes
//                      of each stored value
//
// All numbers little-endian, names one length byte then text. Texts are in the code page of
// the packet's LCID parameter (the site's ansiCodePage() when there is none).
//
// Two layers:
// - `Packet` holds a file as it is: every descriptor and parameter with its words, and every
//   stored value as its bytes. Reading a file into it and writing it again gives the same
//   bytes; value() decodes a cell.
// - fromBinary()/toBinary() turn a file into a DataPacket or a client dataset with its change
//   log and back, as PacketFile does for the XML form. The binary types map onto our field
//   types the way the XML spellings do, and FieldDef::fileType/fileSubtype keep the spelling
//   (a "ui4", an "SQLdateTime", SUBTYPE "Money"), so a field converts between both forms.
//
// A broken file (cut short, a count or length past the end, an unknown type code) is a
// DataError naming the file and the byte offset where reading stopped. Every count is checked
// against the bytes left before anything is allocated for it.
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/data/PacketFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <vector>

namespace BinaryPacketFile {

// The first four bytes of every binary packet.
inline constexpr char kMagic[] = "\x96\x19\xE0\xBD";
bool isBinaryPacket(QByteArrayView head);

// Low six bits of a type word.
enum TypeCode : quint16 {
    Int = 1,
    UInt = 2,
    Bool = 3,
    Float = 4,
    Bcd = 5,
    Date = 6,
    Time = 7,
    TimeStamp = 8,
    AnsiString = 9,
    WideString = 10,
    Bytes = 11,
    Adt = 12,
    Array = 13,
    NestedTable = 14,
    BigDecimal = 16,
    SqlTimeStamp = 17,
    FmtBcd = 18,
    Single = 27,
    TimeStampOffset = 36,
};
// Flag bits of a type word.
inline constexpr quint16 Varying = 0x0040;     // length prefix of `size` bytes
inline constexpr quint16 ArrayValue = 0x0080;  // 4-byte count, then elements of `size` bytes (parameters)
inline constexpr quint16 Pseudo = 0x0100;      // ADT, array or nested table: size = element / descriptor count
inline constexpr quint16 RoundTrip = 0x8000;   // parameters only
// Field attribute bits.
enum Attribute : quint16 { Hidden = 0x1, ReadOnly = 0x2, Required = 0x4, LinkField = 0x8 };
// Blank bits of a cell.
enum Mark : quint8 { Stored = 0, Null = 1, NotChanged = 2 };

// A field parameter or a dataset parameter, with its value as stored.
struct Param {
    QByteArray name;  // in the packet's code page
    quint16 size = 0;
    quint16 type = 0;
    QByteArray value;  // the value's bytes, length prefix or count included
    // The value as a number, a text (strings: up to the NUL) or a list of numbers (arrays).
    QVariant decoded() const;
    bool operator==(const Param&) const = default;
};

struct Level;

struct Field {
    QByteArray name;
    quint16 size = 0;
    quint16 type = 0;
    quint16 attrs = 0;
    QList<Param> params;
    std::shared_ptr<Level> nested;  // a nested table's own fields

    int code() const { return type & 0x3F; }
    const Param* param(const char* name) const;
};

// The rows of one level: per row its state and blank bytes, per expanded field a column of
// the stored values' bytes (null where nothing is stored), and the child rows of nested
// tables by (row, field).
struct Rows {
    int fieldCount = 0;  // expanded fields
    std::vector<quint8> states;
    std::vector<quint8> blanks;  // rows x blankBytes(), as read
    std::vector<PacketColumn> cells;
    std::map<std::pair<qsizetype, int>, Rows> nested;

    int blankBytes() const { return (fieldCount + 3) / 4; }
    qsizetype size() const { return qsizetype(states.size()); }
    int mark(qsizetype row, int field) const
    {
        return blanks[size_t(row) * size_t(blankBytes()) + size_t(field / 4)] >> (2 * (field % 4)) & 3;
    }
};

struct Level {
    QList<Field> fields;  // descriptors in file order (ADT children after their ADT)
    QList<Param> params;
    QList<int> expanded;  // per expanded field: its descriptor (array elements repeated)
    QStringList names;    // per expanded field: "Parent.Child", "Arr[2]"
};

struct Packet {
    quint16 major = 1;
    quint16 minor = 0;
    quint32 properties = 3;
    Level top;
    Rows rows;
    int codePage = 874;  // of the texts, from LCID or the site's

    const Param* param(const char* name) const;
    // A cell decoded (see DataPacket for the types); NULL and not-changed cells are null.
    QVariant value(qsizetype row, int field) const;
    // The triples of CHANGE_LOG.
    QList<int> changeLog() const;
};

// A file as it is, and back. `source` names it in errors.
Packet parse(QByteArrayView bytes, const QString& source);
QByteArray serialize(const Packet& packet);

// Current records as a DataPacket (a change log applied), and a DataPacket as a merged file.
DataPacket fromBinary(const QByteArray& bytes, const QString& source = QStringLiteral("data"),
                      PacketFile::ReadInfo* info = nullptr);
QByteArray toBinary(const DataPacket& packet);
void save(const DataPacket& packet, const QString& path);

// A client dataset with its change log.
QByteArray toBinary(const ClientDataSet& ds);
void saveDataSet(const ClientDataSet& ds, const QString& path);
void loadDataSetBinary(ClientDataSet& ds, const QByteArray& bytes, const QString& source = QStringLiteral("data"),
                       PacketFile::ReadInfo* info = nullptr);

// The Windows code page of a locale id (LCID); 0 when unknown.
int codePageForLcid(int lcid);
}  // namespace BinaryPacketFile
