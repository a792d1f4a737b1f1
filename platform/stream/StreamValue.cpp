/*
 * Builds and inspects the tagged values of an object stream. Each factory sets a type tag and
 * fills the storage field that tag uses: an integer, a float, the raw 10-byte extended, text,
 * bytes, set members, a list or collection items. The converters read those fields back and report
 * failure through an optional ok flag. Property lists keep name/value pairs matched
 * case-insensitively, and their typed getters return a default when a property is missing or
 * unconvertible. Objects add class name, name, flags, child position and children on top of their
 * properties, and tryRead turns a thrown StreamError into an empty result and a message.
 */
#include "platform/stream/StreamObject.h"

#include "platform/stream/StreamFloat.h"
#include "platform/text/Cp874.h"

#include <cmath>

using T = StreamValue::Type;

StreamValue StreamValue::null() { return {}; }

StreamValue StreamValue::nil()
{
    StreamValue v;
    v.m_type = T::Nil;
    return v;
}

StreamValue StreamValue::boolean(bool b)
{
    StreamValue v;
    v.m_type = b ? T::True : T::False;
    return v;
}

StreamValue StreamValue::integer(qint64 i)
{
    // Picks the narrowest signed width that holds the value, e.g. 200 and -129 become Int16, while
    // 3000000000 becomes Int64.
    if (i >= -128 && i <= 127) return integerOfType(T::Int8, i);
    if (i >= -32768 && i <= 32767) return integerOfType(T::Int16, i);
    if (i >= INT32_MIN && i <= INT32_MAX) return integerOfType(T::Int32, i);
    return integerOfType(T::Int64, i);
}

StreamValue StreamValue::integerOfType(Type t, qint64 i)
{
    StreamValue v;
    // Narrow types truncate by casting, so Int8 with 300 stores 44. Any non-integer type falls
    // back to Int64 with the value unchanged.
    switch (t) {
    case T::Int8:
        i = qint8(i);
        break;
    case T::Int16:
        i = qint16(i);
        break;
    case T::Int32:
        i = qint32(i);
        break;
    case T::Int64:
        break;
    default:
        t = T::Int64;
        break;
    }
    v.m_type = t;
    v.m_int = i;
    return v;
}

StreamValue StreamValue::extended(long double d) { return extendedFromBytes(StreamFloat::toExtended(d)); }

StreamValue StreamValue::extendedFromBytes(const std::array<quint8, 10>& raw)
{
    StreamValue v;
    v.m_type = T::Extended;
    v.m_ext = raw;
    // The raw bytes are kept as the exact value used by equality, and m_float holds a double copy
    // of it.
    v.m_float = double(StreamFloat::fromExtended(raw));
    return v;
}

StreamValue StreamValue::single(float f)
{
    StreamValue v;
    v.m_type = T::Single;
    v.m_float = f;
    return v;
}

StreamValue StreamValue::doubleValue(double d)
{
    StreamValue v;
    v.m_type = T::Double;
    v.m_float = d;
    return v;
}

StreamValue StreamValue::currency(double amount) { return currencyRaw(qint64(std::nearbyint(amount * 10000.0))); }

StreamValue StreamValue::currencyRaw(qint64 scaled)
{
    StreamValue v;
    v.m_type = T::Currency;
    v.m_int = scaled;
    return v;
}

StreamValue StreamValue::date(double d)
{
    StreamValue v;
    v.m_type = T::Date;
    v.m_float = d;
    return v;
}

StreamValue StreamValue::string(const QString& s)
{
    // Code page 874 is one byte per character, so the character count is the byte count.
    return stringOfType(s.size() <= 255 ? T::String : T::LString, s);
}

StreamValue StreamValue::wideString(const QString& s) { return stringOfType(T::WString, s); }
StreamValue StreamValue::utf8String(const QString& s) { return stringOfType(T::Utf8String, s); }

StreamValue StreamValue::ident(const QString& s)
{
    // The reserved words map to their own types whatever their case, so "TRUE" yields a True value
    // rather than an Ident.
    if (s.compare(u"True", Qt::CaseInsensitive) == 0) return boolean(true);
    if (s.compare(u"False", Qt::CaseInsensitive) == 0) return boolean(false);
    if (s.compare(u"nil", Qt::CaseInsensitive) == 0) return nil();
    if (s.compare(u"Null", Qt::CaseInsensitive) == 0) return null();
    return stringOfType(T::Ident, s);
}

StreamValue StreamValue::stringOfType(Type t, const QString& s)
{
    StreamValue v;
    // An unknown type falls back to LString. Utf8String also caches the UTF-8 bytes, and
    // operator== compares those bytes rather than the text.
    switch (t) {
    case T::String:
    case T::LString:
    case T::WString:
    case T::Ident:
        break;
    case T::Utf8String:
        v.m_bytes = s.toUtf8();
        break;
    default:
        t = T::LString;
        break;
    }
    v.m_type = t;
    v.m_text = s;
    return v;
}

StreamValue StreamValue::binary(const QByteArray& data)
{
    StreamValue v;
    v.m_type = T::Binary;
    v.m_bytes = data;
    return v;
}

StreamValue StreamValue::set(const QStringList& members)
{
    StreamValue v;
    v.m_type = T::Set;
    v.m_set = members;
    return v;
}

StreamValue StreamValue::list(std::vector<StreamValue> values)
{
    StreamValue v;
    v.m_type = T::List;
    v.m_list = std::move(values);
    return v;
}

StreamValue StreamValue::collection(std::vector<StreamCollectionItem> items)
{
    StreamValue v;
    v.m_type = T::Collection;
    v.m_items = std::move(items);
    return v;
}

bool StreamValue::isInteger() const
{
    return m_type == T::Int8 || m_type == T::Int16 || m_type == T::Int32 || m_type == T::Int64;
}

bool StreamValue::isFloat() const
{
    return m_type == T::Extended || m_type == T::Single || m_type == T::Double || m_type == T::Currency ||
           m_type == T::Date;
}

bool StreamValue::isString() const
{
    return m_type == T::String || m_type == T::LString || m_type == T::WString || m_type == T::Utf8String;
}

long double StreamValue::toLongDouble(bool* ok) const
{
    if (ok) *ok = true;
    // Currency divides the scaled integer back by 10000, so 12346 reads as 1.2346. Any kind not
    // handled here sets ok to false and yields 0.
    if (isInteger()) return (long double)m_int;
    switch (m_type) {
    case T::Extended:
        return StreamFloat::fromExtended(m_ext);
    case T::Single:
    case T::Double:
    case T::Date:
        return m_float;
    case T::Currency:
        return (long double)m_int / 10000.0L;
    default:
        break;
    }
    if (ok) *ok = false;
    return 0;
}

double StreamValue::toDouble(bool* ok) const { return double(toLongDouble(ok)); }

qint64 StreamValue::toInt(bool* ok) const
{
    if (ok) *ok = true;
    if (isInteger()) return m_int;
    // Currency converts only when it is a whole amount: 50000 gives 5, but 12346 fails.
    if (m_type == T::Currency && m_int % 10000 == 0) return m_int / 10000;
    if (isFloat() && m_type != T::Currency) {
        const long double d = toLongDouble();
        // Other floats must be finite and whole, and lie within about ±9.2e18, just inside the
        // qint64 range, so the cast cannot overflow. A Double of 2.5 fails.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2e18L && d <= 9.2e18L) return qint64(d);
    }
    if (ok) *ok = false;
    return 0;
}

QString StreamValue::toString(bool* ok) const
{
    if (ok) *ok = true;
    switch (m_type) {
    case T::String:
    case T::LString:
    case T::WString:
    case T::Utf8String:
    case T::Ident:
        return m_text;
    case T::True:
        return QStringLiteral("True");
    case T::False:
        return QStringLiteral("False");
    case T::Nil:
        return QStringLiteral("nil");
    case T::Null:
        return QStringLiteral("Null");
    case T::Int8:
    case T::Int16:
    case T::Int32:
    case T::Int64:
        return QString::number(m_int);
    case T::Extended:
    case T::Single:
    case T::Double:
    case T::Date:
    case T::Currency:
        // All float kinds, including Currency and Date, are formatted from their long double
        // value. Binary, Set, List and Collection fail with an empty string.
        return QString::fromLatin1(ObjectStream::formatFloat(toLongDouble()));
    default:
        break;
    }
    if (ok) *ok = false;
    return {};
}

bool StreamValue::toBool(bool* ok) const
{
    if (ok) *ok = true;
    if (m_type == T::True) return true;
    if (m_type == T::False) return false;
    // Covers Ident values built through stringOfType, which skips the reserved-word mapping that
    // ident() applies.
    if (m_type == T::Ident) {
        if (m_text.compare(u"True", Qt::CaseInsensitive) == 0) return true;
        if (m_text.compare(u"False", Qt::CaseInsensitive) == 0) return false;
    }
    if (ok) *ok = false;
    return false;
}

bool StreamValue::operator==(const StreamValue& o) const
{
    // The tags must match exactly, so Int8 5 differs from Int16 5. Floats treat two NaNs as equal,
    // and Extended compares its raw bytes.
    if (m_type != o.m_type) return false;
    switch (m_type) {
    case T::Null:
    case T::Nil:
    case T::True:
    case T::False:
        return true;
    case T::Int8:
    case T::Int16:
    case T::Int32:
    case T::Int64:
    case T::Currency:
        return m_int == o.m_int;
    case T::Extended:
        return m_ext == o.m_ext;
    case T::Single:
    case T::Double:
    case T::Date:
        return m_float == o.m_float || (std::isnan(m_float) && std::isnan(o.m_float));
    case T::String:
    case T::LString:
    case T::WString:
    case T::Ident:
        return m_text == o.m_text;
    case T::Utf8String:
        return m_bytes == o.m_bytes;
    case T::Binary:
        return m_bytes == o.m_bytes;
    case T::Set:
        return m_set == o.m_set;
    case T::List:
        return m_list == o.m_list;
    case T::Collection:
        return m_items == o.m_items;
    }
    return false;
}

// ---- property lists and objects -------------------------------------------------------------

const StreamValue* StreamPropertyList::find(QStringView name) const
{
    // Linear, case-insensitive scan in which the first matching name wins.
    for (const StreamProperty& p : m_props)
        if (QStringView(p.name).compare(name, Qt::CaseInsensitive) == 0) return &p.value;
    return nullptr;
}

StreamValue* StreamPropertyList::find(QStringView name)
{
    // Reuses the const lookup. Casting away const is sound because this object is itself
    // non-const.
    return const_cast<StreamValue*>(std::as_const(*this).find(name));
}

const StreamValue& StreamPropertyList::prop(QStringView name) const
{
    // A static value, the same one null() returns, keeps the returned reference valid after the
    // call when the name is absent.
    static const StreamValue none;
    const StreamValue* v = find(name);
    return v ? *v : none;
}

void StreamPropertyList::setProp(const QString& name, const StreamValue& value)
{
    // Replaces an existing value in place, keeping its position, and otherwise appends a new
    // property.
    if (StreamValue* v = find(name))
        *v = value;
    else
        m_props.push_back({name, value});
}

bool StreamPropertyList::removeProp(QStringView name)
{
    // Removes only the first case-insensitive match and reports whether one was found.
    for (auto it = m_props.begin(); it != m_props.end(); ++it)
        if (QStringView(it->name).compare(name, Qt::CaseInsensitive) == 0) {
            m_props.erase(it);
            return true;
        }
    return false;
}

QString StreamPropertyList::stringProp(QStringView name, const QString& def) const
{
    const StreamValue* v = find(name);
    // Accepts the string kinds and Ident, but not True, False, nil or Null, which fall back to
    // def.
    if (!v || !(v->isString() || v->type() == T::Ident)) return def;
    return v->text();
}

qint64 StreamPropertyList::intProp(QStringView name, qint64 def) const
{
    const StreamValue* v = find(name);
    bool ok = false;
    // Returns def both when the property is missing and when conversion fails, e.g. intProp on a
    // Double 2.5.
    const qint64 r = v ? v->toInt(&ok) : 0;
    return ok ? r : def;
}

double StreamPropertyList::floatProp(QStringView name, double def) const
{
    const StreamValue* v = find(name);
    bool ok = false;
    const double r = v ? v->toDouble(&ok) : 0;
    return ok ? r : def;
}

bool StreamPropertyList::boolProp(QStringView name, bool def) const
{
    const StreamValue* v = find(name);
    bool ok = false;
    const bool r = v ? v->toBool(&ok) : false;
    return ok ? r : def;
}

QString StreamPropertyList::identProp(QStringView name, const QString& def) const
{
    const StreamValue* v = find(name);
    if (!v) return def;
    switch (v->type()) {
    case T::Ident:
    case T::True:
    case T::False:
    case T::Nil:
    case T::Null:
        // Reserved words come back in their canonical spelling, e.g. "nil" or "True", whatever
        // case they were read in.
        return v->toString();
    default:
        return def;
    }
}

QByteArray StreamPropertyList::binaryProp(QStringView name) const
{
    const StreamValue* v = find(name);
    // Any non-Binary value yields an empty array, the same as a missing property.
    return v && v->type() == T::Binary ? v->bytes() : QByteArray();
}

QStringList StreamPropertyList::setMembersProp(QStringView name) const
{
    const StreamValue* v = find(name);
    // Any non-Set value yields an empty list, the same as a missing property.
    return v && v->type() == T::Set ? v->setMembers() : QStringList();
}

const StreamObject* StreamObject::child(QStringView n) const
{
    // Searches direct children only, case-insensitively, with the first match winning.
    for (const StreamObject& c : children)
        if (QStringView(c.name).compare(n, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

StreamObject* StreamObject::child(QStringView n) { return const_cast<StreamObject*>(std::as_const(*this).child(n)); }

// Depth-first pre-order search, so a match deep inside the first child wins over a direct match in
// a later child.
const StreamObject* StreamObject::findDescendant(QStringView n) const
{
    for (const StreamObject& c : children) {
        if (QStringView(c.name).compare(n, Qt::CaseInsensitive) == 0) return &c;
        if (const StreamObject* d = c.findDescendant(n)) return d;
    }
    return nullptr;
}

StreamObject* StreamObject::findDescendant(QStringView n)
{
    return const_cast<StreamObject*>(std::as_const(*this).findDescendant(n));
}

StreamObject& StreamObject::addChild(const QString& cls, const QString& n)
{
    // Returns the new child so the caller can fill in its properties and children.
    children.emplace_back(cls, n);
    return children.back();
}

bool StreamObject::operator==(const StreamObject& o) const
{
    // Properties and children are compared in order, so the same members in another order count as
    // different.
    return className == o.className && name == o.name && flags == o.flags && childPos == o.childPos &&
           StreamPropertyList::operator==(o) && children == o.children;
}

// Text is encoded as code page 874, one byte per character.
QByteArray ObjectStream::encodeText(const QString& text) { return Cp874::encode(text); }

std::optional<StreamObject> ObjectStream::tryRead(QByteArrayView data, QString* error)
{
    // Only StreamError is caught. Other exceptions from read still propagate to the caller.
    try {
        return read(data);
    } catch (const StreamError& e) {
        if (error) *error = e.message();
    }
    return std::nullopt;
}
