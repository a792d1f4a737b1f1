// The TTM export's line writer: a packet of random fields and cells (texts of any UTF-16
// units, bytes, whole numbers at their limits, days and times in and out of the ranges its
// hand-made digits cover, NULLs) written straight from the columns, and the same rows through
// csvLine, the plain line builder; the two must give the same bytes. Whole and in ranges.
//
// The input: a byte for the number of fields and one for each field's type, then cells in
// row order, each a byte of kind followed by its value.
#include "platform/data/DataPacket.h"
#include "platform/text/Cp874.h"
#include "registers/ExportTTMLogic.h"

#include <QtEndian>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_p(data), m_end(data + size) {}
    bool has(size_t n) const { return size_t(m_end - m_p) >= n; }
    quint8 u8() { return has(1) ? *m_p++ : 0; }
    template <typename T>
    T number()
    {
        T v{};
        if (has(sizeof v)) {
            std::memcpy(&v, m_p, sizeof v);
            m_p += sizeof v;
        }
        return v;
    }
    QByteArray bytes(size_t n)
    {
        n = std::min(n, size_t(m_end - m_p));
        const QByteArray b(reinterpret_cast<const char*>(m_p), qsizetype(n));
        m_p += n;
        return b;
    }

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
};

QVariant cell(Input& in, FieldType type)
{
    const quint8 kind = in.u8();
    if (kind % 8 == 0) return QVariant(fieldMetaType(type));  // a NULL of the field's type
    switch (kind % 8) {
    case 1: {  // text of UTF-16 units
        const QByteArray b = in.bytes(2 * (kind >> 3));
        QString s;
        for (qsizetype i = 0; i + 1 < b.size(); i += 2) s.append(QChar(qFromLittleEndian<quint16>(b.constData() + i)));
        return s;
    }
    case 2:  // text from code page 874 bytes
        return Cp874::decode(in.bytes(kind >> 3 ? kind >> 3 : in.u8()));
    case 3:
        return in.bytes(kind >> 3);
    case 4:
        return in.number<qint32>();
    case 5:
        return qlonglong(in.number<qint64>());
    case 6:  // a day, valid or not
        return QDate::fromJulianDay(in.number<qint32>());
    default:
        if (kind & 8) return QTime::fromMSecsSinceStartOfDay(in.number<qint32>());
        if (kind & 16) return QDateTime(QDate::fromJulianDay(in.number<qint32>() % 5000000),
                                        QTime::fromMSecsSinceStartOfDay(in.number<qint32>()));
        return in.number<double>();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FieldType types[] = {FieldType::String,   FieldType::Memo,  FieldType::Bytes,   FieldType::Blob,
                                      FieldType::Integer,  FieldType::LargeInt, FieldType::Float, FieldType::Decimal,
                                      FieldType::Boolean,  FieldType::Date,  FieldType::Time,    FieldType::DateTime,
                                      FieldType::Unknown};
    Input in(data, size);
    DataPacket p;
    const int fields = 1 + in.u8() % 8;
    for (int i = 0; i < fields; ++i) {
        FieldDef f;
        f.name = QStringLiteral("f%1").arg(i);
        f.type = types[in.u8() % std::size(types)];
        p.fields << f;
    }
    while (in.has(1) && p.rowCount() < 2000) {
        Row row;
        for (const FieldDef& f : p.fields) row << cell(in, f.type);
        p.rows << row;
    }
    const int rows = p.rowCount();
    QByteArray expected;
    for (int r = 0; r < rows; ++r) expected += Cp874::encode(ExportTTMLogic::csvLine(p, r) + QStringLiteral("\r\n"));
    QByteArray whole;
    ExportTTMLogic::appendCsvLines(whole, p, 0, rows);
    if (whole != expected) __builtin_trap();
    QByteArray pieces = "lead";
    for (int from = 0; from < rows; from += 1 + from % 130) ExportTTMLogic::appendCsvLines(pieces, p, from, std::min(rows, from + 1 + from % 130));
    if (pieces != "lead" + expected) __builtin_trap();
    return 0;
}
