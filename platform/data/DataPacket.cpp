#include "platform/data/DataPacket.h"

#include "platform/data/DataError.h"
#include "platform/data/Delta.h"
#include "platform/text/Cp874.h"

#include <QDateTime>
#include <cmath>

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
bool isBlobType(FieldType t) { return t == FieldType::Memo || t == FieldType::Blob; }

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

QVariant DataPacket::value(int row, const QString& field) const
{
    const int c = indexOf(field);
    if (c < 0) throw DataError(QStringLiteral("Field '%1' not found").arg(field));
    return rows[row][c];
}

QString DataPacket::uniqueName(const FieldList& fields, const QString& name)
{
    if (indexOfName(fields, name) < 0) return name;
    for (int n = 1;; ++n) {
        const QString candidate = name + QLatin1Char('_') + QString::number(n);
        if (indexOfName(fields, candidate) < 0) return candidate;
    }
}

int DataPacket::addField(FieldDef def)
{
    def.name = uniqueName(fields, def.name);
    fields.append(std::move(def));
    for (Row& r : rows) r.append(fields.last().nullValue());
    return int(fields.size()) - 1;
}

namespace {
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
    const bool na = ka == Kind::Int || ka == Kind::Float || ka == Kind::Bool;
    const bool nb = kb == Kind::Int || kb == Kind::Float || kb == Kind::Bool;
    if (na && nb) return cmp(a.toDouble(), b.toDouble());
    if ((ka == Kind::Date || ka == Kind::DateTime) && (kb == Kind::Date || kb == Kind::DateTime))
        return cmp(a.toDateTime(), b.toDateTime());
    const int r = QString::compare(a.toString(), b.toString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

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
    if (v.isNull()) return QVariant(fieldMetaType(type));
    const QMetaType want = fieldMetaType(type);
    if (v.metaType() == want) return v;
    auto fail = [&]() -> QVariant {
        throw DataError(QStringLiteral("'%1' is not a valid %2 value").arg(v.toString(), fieldTypeName(type)));
    };
    const Kind k = kindOf(v);
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        if (k == Kind::Date) return v.toDate().toString(Qt::ISODate);
        if (k == Kind::DateTime) return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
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
            if (d != std::floor(d) || std::abs(d) > 2147483647.0) return fail();
            return int(d);
        }
        bool ok = false;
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
            const QDate d = QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate);
            if (!d.isValid()) return fail();
            return d;
        }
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
    return v;
}
