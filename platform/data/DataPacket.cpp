/*
 * Holds query results column by column and converts values between field types. Each PacketColumn
 * picks a compact storage from its first value: typed arrays, a code page 874 byte arena that
 * widens to UTF-16 when a character has no byte, or QVariants once a value does not fit. NULLs are
 * marked in a bit set, and a cell is rebuilt as a QVariant when it is read. PacketRows keeps one
 * PacketColumn per field behind its d pointer and appends rows either from QVariant rows or column
 * to column from another PacketRows. compareValues, sameValue and coerceValue set the ordering,
 * equality and type conversion rules that the columns fall back on.
 */
#include "platform/data/DataPacket.h"

#include "platform/data/DataError.h"
#include "platform/data/Delta.h"
#include "platform/text/Cp874.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>

// Short type names used in messages such as coerceValue's "is not a valid i4 value"; Unknown
// leaves the switch and gives "unknown".
QString fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::String:
        return QStringLiteral("string");
    case FieldType::Memo:
        return QStringLiteral("memo");
    case FieldType::Bytes:
        return QStringLiteral("bytes");
    case FieldType::Blob:
        return QStringLiteral("blob");
    case FieldType::SmallInt:
        return QStringLiteral("i2");
    case FieldType::Integer:
        return QStringLiteral("i4");
    case FieldType::LargeInt:
        return QStringLiteral("i8");
    case FieldType::Float:
        return QStringLiteral("r8");
    case FieldType::Decimal:
        return QStringLiteral("fixed");
    case FieldType::Boolean:
        return QStringLiteral("boolean");
    case FieldType::Date:
        return QStringLiteral("date");
    case FieldType::Time:
        return QStringLiteral("time");
    case FieldType::DateTime:
        return QStringLiteral("datetime");
    case FieldType::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// The Qt type a field's values carry: both text types give QString, both binary types QByteArray,
// SmallInt and Integer int, Float and Decimal double; Unknown is treated as text.
QMetaType fieldMetaType(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        return QMetaType::fromType<QString>();
    case FieldType::Bytes:
    case FieldType::Blob:
        return QMetaType::fromType<QByteArray>();
    case FieldType::SmallInt:
    case FieldType::Integer:
        return QMetaType::fromType<int>();
    case FieldType::LargeInt:
        return QMetaType::fromType<qlonglong>();
    case FieldType::Float:
    case FieldType::Decimal:
        return QMetaType::fromType<double>();
    case FieldType::Boolean:
        return QMetaType::fromType<bool>();
    case FieldType::Date:
        return QMetaType::fromType<QDate>();
    case FieldType::Time:
        return QMetaType::fromType<QTime>();
    case FieldType::DateTime:
        return QMetaType::fromType<QDateTime>();
    case FieldType::Unknown:
        break;
    }
    return QMetaType::fromType<QString>();
}

bool isTextType(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }
bool isBinaryType(FieldType t) { return t == FieldType::Bytes || t == FieldType::Blob; }
bool isNumericType(FieldType t)
{
    switch (t) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::Decimal:
        return true;
    default:
        return false;
    }
}
// Memo and Blob count as blobs; String and Bytes do not.
bool isBlobType(FieldType t) { return t == FieldType::Memo || t == FieldType::Blob; }

// An exact name is tried first, then a case-insensitive match, so with fields "Name" and "name" a
// lookup of "name" finds the second; -1 when neither matches.
static int indexOfName(const FieldList& fields, const QString& name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name == name) return i;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int DataPacket::indexOf(const QString& name) const { return indexOfName(fields, name); }
int Delta::indexOf(const QString& name) const { return indexOfName(fields, name); }

// An unknown field name throws DataError rather than giving a null value; the row goes to
// rows.cell as given.
QVariant DataPacket::value(int row, const QString& field) const
{
    const int c = indexOf(field);
    if (c < 0) throw DataError(QStringLiteral("Field '%1' not found").arg(field));
    return rows.cell(row, c);
}

// Adds _1, _2, ... until no field matches, compared the way indexOfName compares (so case is
// ignored): with "id" and "ID_1" present, "id" becomes "id_2".
QString DataPacket::uniqueName(const FieldList& fields, const QString& name)
{
    if (indexOfName(fields, name) < 0) return name;
    for (int n = 1;; ++n) {
        const QString candidate = name + QLatin1Char('_') + QString::number(n);
        if (indexOfName(fields, candidate) < 0) return candidate;
    }
}

// A clashing name is renamed rather than rejected, and the new column's index is returned;
// existing rows get the field's nullValue in the new column, so every row keeps one cell per
// field.
int DataPacket::addField(FieldDef def)
{
    def.name = uniqueName(fields, def.name);
    fields.append(std::move(def));
    if (!rows.isEmpty()) rows.addColumn(fields.last().nullValue());
    return int(fields.size()) - 1;
}

// ---------------------------------------------------------------- PacketColumn

namespace {
// Sentinels in the typed arrays for an invalid (not null) QDate or QDateTime, kept apart from
// NULL, which lives in the null bits.
constexpr qint32 kInvalidDate = std::numeric_limits<qint32>::min();
constexpr qint64 kInvalidDateTime = std::numeric_limits<qint64>::min();
constexpr qint64 kMsecsPerDay = 86400000;
// A packed date-time is julianDay * kMsecsPerDay + msecs; bounding the day to ±1e11 keeps it
// within about ±8.64e18, under the int64 limit of about 9.22e18.
constexpr qint64 kMaxDays = 100000000000LL;  // packed date-times stay far from the int64 limits

// Division rounding toward minus infinity: floorDiv(-1, 86400000) is -1 where plain / gives 0, so
// a packed value of -1 maps to day -1 at 23:59:59.999.
inline qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The day is floor(packed / 86400000) and the remainder, always 0..86399999, is the time of day;
// the sentinel gives an invalid QDateTime.
QDateTime dateTimeOf(qint64 packed)
{
    if (packed == kInvalidDateTime) return QDateTime();
    const qint64 day = floorDiv(packed, kMsecsPerDay);
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(packed - day * kMsecsPerDay)));
}

// A text that code page 874 carries character for character, written as its bytes;
// false (and `out` unchanged in length) when a character has no byte.
bool encodeExact(QStringView text, std::vector<char>& out)
{
    const size_t start = out.size();
    // Room for one byte per UTF-16 unit is made up front; the loop fills it in place, and a
    // failure cuts it back to `start`.
    out.resize(start + size_t(text.size()));
    char* dst = out.data() + start;
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char16_t ch = text[i].unicode();
        // ASCII maps to itself; any other character needs a byte from Cp874::byteFor.
        if (ch < 0x80) {
            dst[i] = char(ch);
            continue;
        }
        const int b = Cp874::byteFor(ch);
        if (b < 0) {
            out.resize(start);
            return false;
        }
        dst[i] = char(b);
    }
    return true;
}
}  // namespace

// The storage a column takes from its first value's type; any type without a typed array, an
// invalid QVariant included, keeps QVariants.
PacketColumn::Storage PacketColumn::storageFor(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
        return Storage::Int32;
    case QMetaType::LongLong:
        return Storage::Int64;
    case QMetaType::Double:
        return Storage::Double;
    case QMetaType::Bool:
        return Storage::Bool;
    case QMetaType::QDate:
        return Storage::Date;
    case QMetaType::QTime:
        return Storage::Time;
    case QMetaType::QDateTime:
        return Storage::DateTime;
    case QMetaType::QString:
        return Storage::Text;
    case QMetaType::QByteArray:
        return Storage::Bytes;
    default:
        return Storage::Variant;
    }
}

// The inverse of storageFor, used for reads: both text storages give QString, and Unset or Variant
// give an invalid QMetaType because their cells carry their own types.
QMetaType PacketColumn::metaTypeOf(Storage storage)
{
    switch (storage) {
    case Storage::Int32:
        return QMetaType::fromType<int>();
    case Storage::Int64:
        return QMetaType::fromType<qlonglong>();
    case Storage::Double:
        return QMetaType::fromType<double>();
    case Storage::Bool:
        return QMetaType::fromType<bool>();
    case Storage::Date:
        return QMetaType::fromType<QDate>();
    case Storage::Time:
        return QMetaType::fromType<QTime>();
    case Storage::DateTime:
        return QMetaType::fromType<QDateTime>();
    case Storage::Text:
    case Storage::WideText:
        return QMetaType::fromType<QString>();
    case Storage::Bytes:
        return QMetaType::fromType<QByteArray>();
    case Storage::Unset:
    case Storage::Variant:
        break;
    }
    return QMetaType();
}

// m_ends holds each row's end offset, so row r spans from the previous row's end (0 for row 0) to
// m_ends[r]: with ends 3, 3, 7, row 1 is empty and row 2 covers units 3..6.
QStringView PacketColumn::wideAt(qsizetype row) const
{
    const size_t r = size_t(row);
    const quint32 begin = r == 0 ? 0 : m_ends[r - 1];
    return QStringView(m_wide.data() + begin, qsizetype(m_ends[r] - begin));
}

QVariant PacketColumn::value(qsizetype row) const
{
    // QVariant cells are returned as stored; a typed column rebuilds the value, and a NULL cell
    // becomes a null QVariant of the column's type.
    if (m_storage == Storage::Variant) return m_variants[size_t(row)];
    if (isNull(row)) return QVariant(metaTypeOf(m_storage));
    const size_t r = size_t(row);
    switch (m_storage) {
    case Storage::Int32:
        return QVariant(int(m_i32[r]));
    case Storage::Int64:
        return QVariant(qlonglong(m_i64[r]));
    case Storage::Double:
        return QVariant(m_f64[r]);
    case Storage::Bool:
        return QVariant(m_u8[r] != 0);
    case Storage::Date:
        // The date sentinel and a negative time stand for invalid values, which come back invalid
        // rather than null.
        return QVariant(m_i32[r] == kInvalidDate ? QDate() : QDate::fromJulianDay(m_i32[r]));
    case Storage::Time:
        return QVariant(m_i32[r] < 0 ? QTime() : QTime::fromMSecsSinceStartOfDay(m_i32[r]));
    case Storage::DateTime:
        return QVariant(dateTimeOf(m_i64[r]));
    case Storage::Text:
        return QVariant(Cp874::decode(bytesAt(row)));
    case Storage::WideText: {
        const QStringView s = wideAt(row);
        // An empty cell comes back as an empty string (or byte array, below) that is not null, so
        // it stays different from a NULL cell.
        return QVariant(s.isEmpty() ? QString(0, Qt::Uninitialized) : s.toString());
    }
    case Storage::Bytes: {
        const QByteArrayView b = bytesAt(row);
        return QVariant(b.isEmpty() ? QByteArray(0, Qt::Uninitialized) : b.toByteArray());
    }
    case Storage::Unset:
    case Storage::Variant:
        break;
    }
    return {};
}

QString PacketColumn::text(qsizetype row) const
{
    // A NULL cell gives a null QString; integer and text storages are turned into text directly,
    // the others through value().
    if (isNull(row)) return {};
    const size_t r = size_t(row);
    switch (m_storage) {
    case Storage::Int32:
        return QString::number(m_i32[r]);
    case Storage::Int64:
        return QString::number(m_i64[r]);
    case Storage::Text:
        return Cp874::decode(bytesAt(row));
    case Storage::WideText: {
        const QStringView s = wideAt(row);
        return s.isEmpty() ? QString(0, Qt::Uninitialized) : s.toString();
    }
    default:
        return value(row).toString();
    }
}

int PacketColumn::compare(qsizetype row, const QVariant& v, bool caseInsensitive) const
{
    const bool cellNull = isNull(row);
    // NULL sorts before any value and equals only NULL: a NULL cell against 5 gives -1, and 5
    // against a null QVariant gives 1.
    if (cellNull || v.isNull()) return cellNull ? (v.isNull() ? 0 : -1) : 1;
    const size_t r = size_t(row);
    const int id = v.metaType().id();
    auto three = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
    // Fast paths apply only when the value's type matches the storage; every other pairing, and
    // case-insensitive text in a narrow column, goes through compareValues on the rebuilt value.
    switch (m_storage) {
    case Storage::Int32:
        if (id == QMetaType::Int || id == QMetaType::LongLong) return three(qint64(m_i32[r]), v.toLongLong());
        break;
    case Storage::Int64:
        if (id == QMetaType::Int || id == QMetaType::LongLong) return three(m_i64[r], v.toLongLong());
        break;
    case Storage::Double:
        if (id == QMetaType::Double) return three(m_f64[r], v.toDouble());
        break;
    case Storage::Text:
        if (id == QMetaType::QString && !caseInsensitive) {
            // Code unit order, as QString::compare without case folding.
            const QByteArrayView b = bytesAt(row);
            const QString& s = *static_cast<const QString*>(v.constData());
            const qsizetype n = std::min(b.size(), s.size());
            // Each byte is decoded to its UTF-16 unit and compared with the value's unit at the
            // same index, which holds because a narrow text has one byte per unit; on an equal
            // prefix the shorter one sorts first.
            for (qsizetype i = 0; i < n; ++i) {
                const char16_t c = Cp874::charFor(static_cast<unsigned char>(b[i]));
                const char16_t o = s[i].unicode();
                if (c != o) return c < o ? -1 : 1;
            }
            return three(b.size(), s.size());
        }
        break;
    case Storage::WideText:
        if (id == QMetaType::QString) {
            const int c = wideAt(row).compare(*static_cast<const QString*>(v.constData()),
                                              caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        break;
    default:
        break;
    }
    return compareValues(value(row), v, caseInsensitive);
}

void PacketColumn::setStorage(Storage storage)
{
    // Only an empty column may change storage, since the arrays already filled belong to the old
    // one.
    Q_ASSERT(m_size == 0);
    m_storage = storage;
}

void PacketColumn::setNullBit(qsizetype row)
{
    // Null flags are packed 64 per word, and words are added only up to the last NULL row: row 70
    // sets bit 6 of word 1.
    const size_t w = size_t(row) >> 6;
    if (m_nulls.size() <= w) m_nulls.resize(w + 1, 0);
    m_nulls[w] |= quint64(1) << (row & 63);
}

void PacketColumn::appendNull()
{
    // Typed storages push a placeholder so every array stays indexed by row, then set the row's
    // null bit; text and bytes repeat the previous end offset, giving a zero-length cell.
    switch (m_storage) {
    case Storage::Int32:
    case Storage::Date:
    case Storage::Time:
        m_i32.push_back(0);
        break;
    case Storage::Int64:
    case Storage::DateTime:
        m_i64.push_back(0);
        break;
    case Storage::Double:
        m_f64.push_back(0);
        break;
    case Storage::Bool:
        m_u8.push_back(0);
        break;
    case Storage::Text:
    case Storage::WideText:
    case Storage::Bytes:
        m_ends.push_back(m_ends.empty() ? 0 : m_ends.back());
        break;
    case Storage::Unset:
    case Storage::Variant:
        // A NULL of the column's type: the one its cells had before they became QVariants.
        m_storage = Storage::Variant;
        // With no cell yet to take a type from, the NULL is an untyped QVariant; QVariant cells
        // carry their own nullness, so no bit is set.
        if (m_variants.empty())
            m_variants.emplace_back();
        else
            m_variants.emplace_back(m_variants.front().metaType());
        ++m_size;
        return;
    }
    setNullBit(m_size);
    ++m_size;
}

void PacketColumn::pushVariant(const QVariant& v)
{
    // The first value a typed column cannot hold converts all of its earlier cells to QVariants,
    // so the cells stay aligned with the rows.
    if (m_storage != Storage::Variant) toVariants();
    m_variants.push_back(v);
    ++m_size;
}

// The typed appends below can turn the column into QVariants (a value beyond the plain
// arrays); the cells after that go on as QVariants too, one for each row.
void PacketColumn::appendDate(qint64 julianDay)
{
    // The range check also sends a day equal to kInvalidDate to QVariants, so the sentinel never
    // stands for a real day.
    if (m_storage == Storage::Variant || julianDay <= kInvalidDate || julianDay > std::numeric_limits<qint32>::max()) {
        pushVariant(QVariant(QDate::fromJulianDay(julianDay)));  // beyond the plain array's range
        return;
    }
    m_i32.push_back(qint32(julianDay));
    ++m_size;
}

void PacketColumn::appendDateTime(qint64 julianDay, int msecsOfDay)
{
    // Days beyond ±kMaxDays would overflow the packed form and go to QVariants; day 2 at 06:00
    // packs to 2 * 86400000 + 21600000 = 194400000.
    if (m_storage == Storage::Variant || julianDay < -kMaxDays || julianDay > kMaxDays) {
        pushVariant(QVariant(QDateTime(QDate::fromJulianDay(julianDay), QTime::fromMSecsSinceStartOfDay(msecsOfDay))));
        return;
    }
    m_i64.push_back(julianDay * kMsecsPerDay + msecsOfDay);
    ++m_size;
}

void PacketColumn::appendRaw(const char* data, qsizetype len)
{
    if (m_storage == Storage::Variant || !arenaFits(len)) {
        // Offsets are 32-bit: a column past 4 GiB keeps its cells as QVariants.
        // A column turned into QVariants by its arena holds the texts or bytes it held.
        const bool text = m_storage == Storage::Variant
                              ? !m_variants.empty() && m_variants.front().metaType() == QMetaType::fromType<QString>()
                              : m_storage == Storage::Text;
        pushVariant(text ? QVariant(Cp874::decode(data, len)) : QVariant(QByteArray(data, len)));
        return;
    }
    // The bytes go into the arena and the new end offset marks where this cell ends, so a
    // zero-length value adds only an offset.
    m_bytes.insert(m_bytes.end(), data, data + len);
    m_ends.push_back(quint32(m_bytes.size()));
    ++m_size;
}

void PacketColumn::appendText(QStringView text)
{
    // A narrow column stays narrow while every character has a code page 874 byte; the first text
    // with a character that has none widens the whole column to UTF-16, and the text is stored
    // wide.
    if (m_storage == Storage::Text) {
        if (arenaFits(text.size()) && encodeExact(text, m_bytes)) {
            m_ends.push_back(quint32(m_bytes.size()));
            ++m_size;
            return;
        }
        widen();
    }
    if (m_storage == Storage::WideText && arenaFits(text.size())) {
        m_wide.insert(m_wide.end(), text.utf16(), text.utf16() + text.size());
        m_ends.push_back(quint32(m_wide.size()));
        ++m_size;
        return;
    }
    // Reached when the text does not fit the arena or the column already holds QVariants.
    pushVariant(QVariant(text.toString()));
}

void PacketColumn::widen()
{
    // One byte is one UTF-16 unit, so the offsets stay as they are.
    m_wide.resize(m_bytes.size());
    for (size_t i = 0; i < m_bytes.size(); ++i) m_wide[i] = Cp874::charFor(static_cast<unsigned char>(m_bytes[i]));
    // Swapping with an empty vector releases the arena's memory, which clear() would keep.
    std::vector<char>().swap(m_bytes);
    m_storage = Storage::WideText;
}

void PacketColumn::toVariants()
{
    // Each cell is rebuilt through value() before the column is reset, so NULLs become typed null
    // QVariants and invalid dates stay invalid; only the row count carries over.
    std::vector<QVariant> out;
    out.reserve(size_t(m_size));
    for (qsizetype r = 0; r < m_size; ++r) out.push_back(value(r));
    const qsizetype n = m_size;
    *this = PacketColumn();
    m_variants = std::move(out);
    m_size = n;
    m_storage = Storage::Variant;
}

void PacketColumn::append(const QVariant& v)
{
    // The first appended value fixes the storage: a column whose first value is an int stores
    // int32 until a value of another type arrives.
    if (m_storage == Storage::Unset) m_storage = storageFor(v.metaType());
    if (m_storage == Storage::Variant) {
        m_variants.push_back(v);
        ++m_size;
        return;
    }
    // Any other type, including a null or untyped QVariant, turns the column into QVariants; an
    // int column given a qlonglong converts all of its cells.
    if (v.metaType() != metaTypeOf(m_storage)) {
        pushVariant(v);
        return;
    }
    // A null of the column's own type uses the null bit and the column stays typed.
    if (v.isNull()) {
        appendNull();
        return;
    }
    const void* p = v.constData();
    switch (m_storage) {
    case Storage::Int32:
        appendInt32(*static_cast<const int*>(p));
        return;
    case Storage::Int64:
        appendInt64(*static_cast<const qlonglong*>(p));
        return;
    case Storage::Double:
        appendDouble(*static_cast<const double*>(p));
        return;
    case Storage::Bool:
        appendBool(*static_cast<const bool*>(p));
        return;
    case Storage::Date: {
        const QDate& d = *static_cast<const QDate*>(p);
        // An invalid date is stored as the sentinel, separate from NULL, and no null bit is set.
        if (!d.isValid()) {
            m_i32.push_back(kInvalidDate);
            ++m_size;
        } else {
            appendDate(d.toJulianDay());
        }
        return;
    }
    case Storage::Time: {
        const QTime& t = *static_cast<const QTime*>(p);
        // -1 marks an invalid time; value() reads any negative entry back as an invalid QTime.
        appendTime(t.isValid() ? t.msecsSinceStartOfDay() : -1);
        return;
    }
    case Storage::DateTime: {
        const QDateTime& dt = *static_cast<const QDateTime*>(p);
        if (dt.timeSpec() != Qt::LocalTime) {  // a zone or offset the packed form cannot keep
            pushVariant(v);
        } else if (!dt.isValid()) {
            m_i64.push_back(kInvalidDateTime);
            ++m_size;
        } else {
            appendDateTime(dt.date().toJulianDay(), dt.time().msecsSinceStartOfDay());
        }
        return;
    }
    case Storage::Text:
    case Storage::WideText:
        appendText(*static_cast<const QString*>(p));
        return;
    case Storage::Bytes: {
        const QByteArray& b = *static_cast<const QByteArray*>(p);
        appendRaw(b.constData(), b.size());
        return;
    }
    case Storage::Unset:
    case Storage::Variant:
        break;
    }
}

void PacketColumn::appendFrom(const PacketColumn& o, qsizetype row)
{
    // An empty column takes the source's storage, except that a wide source starts a narrow
    // column, so each text is tried as bytes first.
    if (m_storage == Storage::Unset) m_storage = o.m_storage == Storage::WideText ? Storage::Text : o.m_storage;
    const bool textPair = (m_storage == Storage::Text || m_storage == Storage::WideText) &&
                          (o.m_storage == Storage::Text || o.m_storage == Storage::WideText);
    // Storages that differ (apart from the two text forms), or QVariant cells, go through the
    // generic append, which may convert this column.
    if ((m_storage != o.m_storage && !textPair) || m_storage == Storage::Variant) {
        append(o.value(row));
        return;
    }
    if (o.isNull(row)) {
        appendNull();
        return;
    }
    const size_t r = size_t(row);
    // Plain cells copy their packed value, sentinels included, and fall through to the row count
    // below; the text and byte cases return early because appendRaw and appendText count the row
    // themselves.
    switch (o.m_storage) {
    case Storage::Int32:
    case Storage::Date:
    case Storage::Time:
        m_i32.push_back(o.m_i32[r]);
        break;
    case Storage::Int64:
    case Storage::DateTime:
        m_i64.push_back(o.m_i64[r]);
        break;
    case Storage::Double:
        m_f64.push_back(o.m_f64[r]);
        break;
    case Storage::Bool:
        m_u8.push_back(o.m_u8[r]);
        break;
    case Storage::Text:
        if (m_storage == Storage::Text) {
            const QByteArrayView b = o.bytesAt(row);
            appendRaw(b.data(), b.size());
        } else {
            appendText(Cp874::decode(o.bytesAt(row)));
        }
        return;
    case Storage::WideText:
        appendText(o.wideAt(row));
        return;
    case Storage::Bytes: {
        const QByteArrayView b = o.bytesAt(row);
        appendRaw(b.data(), b.size());
        return;
    }
    case Storage::Unset:
    case Storage::Variant:
        break;
    }
    ++m_size;
}

void PacketColumn::squeeze()
{
    // Releases spare capacity in each of the nine arrays; the cells are unchanged.
    m_nulls.shrink_to_fit();
    m_i32.shrink_to_fit();
    m_i64.shrink_to_fit();
    m_f64.shrink_to_fit();
    m_u8.shrink_to_fit();
    m_bytes.shrink_to_fit();
    m_wide.shrink_to_fit();
    m_ends.shrink_to_fit();
    m_variants.shrink_to_fit();
}

// ---------------------------------------------------------------- PacketRows

PacketRows::PacketRows() : d(new Data) {}

PacketRows::PacketRows(std::initializer_list<Row> rows) : d(new Data)
{
    // Rows are appended one by one, so each column's storage comes from the first row's values.
    for (const Row& r : rows) append(r);
}

PacketRows::PacketRows(const QList<Row>& rows) : d(new Data)
{
    for (const Row& r : rows) append(r);
}

PacketRows& PacketRows::operator=(std::initializer_list<Row> rows)
{
    // The new rows are built first, and their data then replaces this object's data pointer.
    PacketRows fresh(rows);
    d = fresh.d;
    return *this;
}

const Row PacketRows::at(qsizetype row) const
{
    Row out;
    const int n = columnCount();
    out.reserve(n);
    // The row is rebuilt cell by cell through PacketColumn::value, so narrow texts are decoded on
    // every call.
    for (int c = 0; c < n; ++c) out.append(d->columns[size_t(c)].value(row));
    return out;
}

void PacketRows::setColumnCount(int columns)
{
    Q_ASSERT(d->rows == 0);
    // Made in place: a copy of an empty column still copies its nine arrays one by one.
    std::vector<PacketColumn>& c = d->columns;
    c.clear();
    c.resize(size_t(columns));
}

void PacketRows::append(const Row& row)
{
    Data& data = *d;
    // A longer row adds columns whose earlier rows hold untyped QVariants, and a shorter row is
    // padded with untyped QVariants, so every column keeps one cell per row; such a pad turns a
    // typed column into QVariants.
    while (data.columns.size() < size_t(row.size())) {
        PacketColumn c;
        for (qsizetype r = 0; r < data.rows; ++r) c.append(QVariant());
        data.columns.push_back(std::move(c));
    }
    for (size_t c = 0; c < data.columns.size(); ++c)
        data.columns[c].append(c < size_t(row.size()) ? row[qsizetype(c)] : QVariant());
    ++data.rows;
}

void PacketRows::append(const PacketRows& rows)
{
    const PacketRows source = rows;  // the same rows may be appended to themselves
    for (qsizetype r = 0; r < source.size(); ++r) appendRowFrom(source, r);
}

void PacketRows::appendRowFrom(const PacketRows& other, qsizetype row)
{
    // A row taken from this very object is read from a copy, so the source does not change while
    // the columns grow.
    if (&other == this) {
        const PacketRows self = other;
        appendRowFrom(self, row);
        return;
    }
    // When the column counts differ on a target that has rows or columns, the row goes through
    // QVariants; an empty target with no columns instead adopts the source's column count and
    // copies cell by cell.
    if (other.columnCount() != columnCount() && (d->rows > 0 || columnCount() > 0)) {
        append(other.at(row));
        return;
    }
    Data& data = *d;
    if (data.columns.empty()) data.columns.resize(size_t(other.columnCount()));
    for (size_t c = 0; c < data.columns.size(); ++c) data.columns[c].appendFrom(other.d->columns[c], row);
    ++data.rows;
}

void PacketRows::addColumn(const QVariant& fill)
{
    Data& data = *d;
    PacketColumn c;
    // The new column holds `fill` in every existing row, which lets addField give old rows the
    // field's null value.
    for (qsizetype r = 0; r < data.rows; ++r) c.append(fill);
    data.columns.push_back(std::move(c));
}

// Replaces the data pointer with a new empty Data rather than clearing the columns in place.
void PacketRows::clear() { d = new Data; }

void PacketRows::squeeze()
{
    for (PacketColumn& c : d->columns) c.squeeze();
}

QList<Row> PacketRows::toList() const
{
    QList<Row> out;
    out.reserve(d->rows);
    for (qsizetype r = 0; r < d->rows; ++r) out.append(at(r));
    return out;
}

bool PacketRows::operator==(const PacketRows& other) const
{
    // Packets are equal when they share data, or when their row counts match and every cell
    // compares equal as QVariants; column counts matter only when there are rows, so two empty
    // packets are equal whatever their columns.
    if (d == other.d) return true;
    if (d->rows != other.d->rows) return false;
    if (d->rows > 0 && columnCount() != other.columnCount()) return false;
    const int n = columnCount();
    for (qsizetype r = 0; r < d->rows; ++r)
        for (int c = 0; c < n; ++c)
            if (cell(r, c) != other.cell(r, c)) return false;
    return true;
}

namespace {
// Kinds group Qt types for comparison: all integer types are Int, double and float are Float, and
// any null value is Null whatever its type.
enum class Kind { Null, Int, Float, Text, Bytes, Bool, Date, Time, DateTime, Other };
Kind kindOf(const QVariant& v)
{
    if (v.isNull()) return Kind::Null;
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Kind::Int;
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Float;
    case QMetaType::QString:
        return Kind::Text;
    case QMetaType::QByteArray:
        return Kind::Bytes;
    case QMetaType::Bool:
        return Kind::Bool;
    case QMetaType::QDate:
        return Kind::Date;
    case QMetaType::QTime:
        return Kind::Time;
    case QMetaType::QDateTime:
        return Kind::DateTime;
    default:
        return Kind::Other;
    }
}
template <typename T>
int cmp(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
}  // namespace

int compareValues(const QVariant& a, const QVariant& b, bool ci)
{
    const Kind ka = kindOf(a), kb = kindOf(b);
    if (ka == Kind::Null || kb == Kind::Null) return ka == Kind::Null ? (kb == Kind::Null ? 0 : -1) : 1;
    // Values of the same kind compare natively; text honours `ci`.
    if (ka == kb) {
        switch (ka) {
        case Kind::Int:
            return cmp(a.toLongLong(), b.toLongLong());
        case Kind::Float:
            return cmp(a.toDouble(), b.toDouble());
        case Kind::Text: {
            const int r = QString::compare(*static_cast<const QString*>(a.constData()),
                                           *static_cast<const QString*>(b.constData()),
                                           ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
            return r < 0 ? -1 : (r > 0 ? 1 : 0);
        }
        case Kind::Bytes:
            return cmp(a.toByteArray(), b.toByteArray());
        case Kind::Bool:
            return cmp(a.toBool(), b.toBool());
        case Kind::Date:
            return cmp(a.toDate(), b.toDate());
        case Kind::Time:
            return cmp(a.toTime(), b.toTime());
        case Kind::DateTime:
            return cmp(a.toDateTime(), b.toDateTime());
        default:
            break;
        }
    }
    // Mixed numbers, bools included, compare as doubles: int 2 against double 2.5 gives -1, and
    // true against int 1 gives 0.
    const bool na = ka == Kind::Int || ka == Kind::Float || ka == Kind::Bool;
    const bool nb = kb == Kind::Int || kb == Kind::Float || kb == Kind::Bool;
    if (na && nb) return cmp(a.toDouble(), b.toDouble());
    // A date against a date-time compares as date-times, the date taken at midnight.
    if ((ka == Kind::Date || ka == Kind::DateTime) && (kb == Kind::Date || kb == Kind::DateTime))
        return cmp(a.toDateTime(), b.toDateTime());
    // Anything else compares as text: int 10 against text "9" gives -1, because "1" sorts before
    // "9".
    const int r = QString::compare(a.toString(), b.toString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Texts and byte arrays must match exactly, with no case folding, and a NULL matches only a NULL;
// other pairs match when compareValues gives 0, so int 1 and text "1" count as the same value.
bool sameValue(const QVariant& a, const QVariant& b)
{
    const Kind ka = kindOf(a), kb = kindOf(b);
    if (ka == Kind::Null || kb == Kind::Null) return ka == kb;
    if (ka == Kind::Bytes && kb == Kind::Bytes) return a.toByteArray() == b.toByteArray();
    if (ka == Kind::Text && kb == Kind::Text) return a.toString() == b.toString();
    return compareValues(a, b) == 0;
}

QVariant coerceValue(const QVariant& v, FieldType type)
{
    // A null becomes a null of the target type, and a value already of that type is returned as it
    // is; the other conversions below either succeed or throw DataError naming the value and the
    // type.
    if (v.isNull()) return QVariant(fieldMetaType(type));
    const QMetaType want = fieldMetaType(type);
    if (v.metaType() == want) return v;
    // Declared to return QVariant so each case can write `return fail();`, though it always
    // throws.
    auto fail = [&]() -> QVariant {
        throw DataError(QStringLiteral("'%1' is not a valid %2 value").arg(v.toString(), fieldTypeName(type)));
    };
    const Kind k = kindOf(v);
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        if (k == Kind::Date) return v.toDate().toString(Qt::ISODate);
        if (k == Kind::DateTime) return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Gives the shortest text that reads back as the same double: 0.1 becomes "0.1", not
        // "0.10000000000000001".
        if (k == Kind::Float) return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        if (k == Kind::Bytes) return Cp874::decode(v.toByteArray());
        return v.toString();
    case FieldType::Bytes:
    case FieldType::Blob:
        if (k == Kind::Text) return Cp874::encode(v.toString());
        return v.toByteArray();
    case FieldType::SmallInt:
    case FieldType::Integer: {
        if (k == Kind::Float) {
            const double d = v.toDouble();
            // Only whole doubles within ±2147483647 convert: 3.0 gives 3, while 3.5 and 3e9 throw.
            if (d != std::floor(d) || std::abs(d) > 2147483647.0) return fail();
            return int(d);
        }
        bool ok = false;
        // Text is trimmed before parsing, so " 42 " gives 42; the result must fit in int.
        const qlonglong n = k == Kind::Text ? v.toString().trimmed().toLongLong(&ok) : v.toLongLong(&ok);
        if (!ok || n < INT_MIN || n > INT_MAX) return fail();
        return int(n);
    }
    case FieldType::LargeInt: {
        bool ok = false;
        if (k == Kind::Float) {
            const double d = v.toDouble();
            if (d != std::floor(d)) return fail();
            return qlonglong(d);
        }
        const qlonglong n = k == Kind::Text ? v.toString().trimmed().toLongLong(&ok) : v.toLongLong(&ok);
        if (!ok) return fail();
        return n;
    }
    case FieldType::Float:
    case FieldType::Decimal: {
        bool ok = false;
        const double d = k == Kind::Text ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
        if (!ok) return fail();
        return d;
    }
    case FieldType::Boolean:
        // Accepts true/1/y and false/0/n in any case, with an empty text as false; "yes" throws.
        // Other kinds use QVariant::toBool.
        if (k == Kind::Text) {
            const QString s = v.toString().trimmed().toLower();
            if (s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("y")) return true;
            if (s == QLatin1String("false") || s == QLatin1String("0") || s == QLatin1String("n") || s.isEmpty())
                return false;
            return fail();
        }
        return v.toBool();
    case FieldType::Date:
        if (k == Kind::DateTime) return v.toDateTime().date();
        if (k == Kind::Text) {
            // Only the first ten characters are parsed, after trimming, so a date-time text gives
            // its date part.
            const QDate d = QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate);
            if (!d.isValid()) return fail();
            return d;
        }
        // Numbers, bools and other kinds have no date form and throw.
        return fail();
    case FieldType::Time:
        if (k == Kind::DateTime) return v.toDateTime().time();
        if (k == Kind::Text) {
            const QTime t = QTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
            if (!t.isValid()) return fail();
            return t;
        }
        return fail();
    case FieldType::DateTime:
        if (k == Kind::Date) return QDateTime(v.toDate(), QTime(0, 0));
        if (k == Kind::Text) {
            QString s = v.toString().trimmed();
            // A ten-character date text gets midnight added, and a space separator becomes the ISO
            // 'T', so both "yyyy-mm-dd" and "yyyy-mm-dd hh:mm:ss" texts parse.
            if (s.size() == 10) s += QStringLiteral("T00:00:00");
            s.replace(QLatin1Char(' '), QLatin1Char('T'));
            const QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
            if (!dt.isValid()) return fail();
            return dt;
        }
        return fail();
    case FieldType::Unknown:
        break;
    }
    // An Unknown field keeps any value that is not text as it came.
    return v;
}
