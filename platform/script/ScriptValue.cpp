/*
 * Implements the script value conversions, the error helpers and the date bridge declared in
 * ScriptValue.h. Each Value::toX switches on the tag, follows a Ref to its target, parses strings
 * through parseNumber, and raises a script Error (thrown as a C++ exception) when no rule applies.
 * releaseNested flattens the freeing of nested arrays, records and objects through one
 * thread-local work list. The outermost call on a thread owns that list, and calls made from
 * destructors during the drain only add to it. Date values are doubles counted in days from
 * kEpoch, converted here to and from QDate, QTime and QDateTime.
 */
#include "platform/script/ScriptValue.h"

#include "platform/script/ScriptRuntime.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace script {

namespace {
const QDate kEpoch(1899, 12, 30);

// Raises the general type-mismatch error with the value's typeName in the message, so a Ref
// reports its target's type.
[[noreturn]] void cannotConvert(const Value& v, const char* to)
{
    raise(QStringLiteral("Could not convert variant of type (%1) into type (%2)").arg(v.typeName(), QLatin1String(to)));
}

// Tries a decimal integer first, then a '$'-prefixed hexadecimal integer, then a floating point
// number; isInt tells which branch succeeded and asInt holds the integer. Example: " $1F " trims
// to "$1F", fails as decimal, and parses as 31 with isInt true.
bool parseNumber(const QString& text, double& out, bool& isInt, long long& asInt)
{
    const QString t = text.trimmed();
    // Blank text is not a number, so toInt and toFloat raise on it rather than giving 0.
    if (t.isEmpty()) return false;
    bool ok = false;
    asInt = t.toLongLong(&ok);
    if (ok) {
        isInt = true;
        out = double(asInt);
        return true;
    }
    if (t.startsWith(QLatin1Char('$'))) {
        asInt = t.mid(1).toLongLong(&ok, 16);
        if (ok) {
            isInt = true;
            out = double(asInt);
            return true;
        }
    }
    // Decimal text with a fraction or exponent lands here, e.g. "2.5" gives out 2.5 and isInt
    // false; infinite or NaN results are refused, so callers only ever see finite numbers.
    isInt = false;
    out = t.toDouble(&ok);
    return ok && std::isfinite(out);
}
}  // namespace

// The Error's unit, line and column stay unset here; a located() check therefore fails until
// someone fills in the place.
void raise(const QString& message)
{
    Error e;
    e.message = message;
    throw e;
}

// Same, but the script can catch it under className instead of the default class that Error
// carries.
void raise(const QString& message, const QString& className)
{
    Error e;
    e.message = message;
    e.className = className;
    throw e;
}

void checkStringLength(qint64 length)
{
    // The limit counts UTF-16 code units, so kMaxScriptBytes allows half as many characters.
    if (length > kMaxStringLength)
        raise(QStringLiteral("String too long: %1 characters (at most %2)").arg(length).arg(kMaxStringLength),
              QStringLiteral("EOutOfMemory"));
}

void checkListLength(qint64 count, qint64 itemBytes)
{
    // The test divides the limit instead of multiplying count by itemBytes, so a huge count cannot
    // overflow qint64.
    if (count > kMaxScriptBytes / std::max<qint64>(1, itemBytes))
        raise(QStringLiteral("List too long: %1 items (at most %2)").arg(count).arg(kMaxScriptBytes / itemBytes),
              QStringLiteral("EOutOfMemory"));
}

namespace {
// What is left to free while releaseNested runs: containers freed on the way hand their
// contents here instead of freeing them inside their own destructor.
struct Teardown {
    // Work still to be freed, popped from the back of each vector.
    std::vector<std::shared_ptr<HeapData>> heaps;
    std::vector<std::shared_ptr<ScriptObject>> objects;
};
// Non-null only while the outermost releaseNested on this thread is draining; nested calls see it
// and hand their values over instead of recursing.
thread_local Teardown* t_teardown = nullptr;

// Moves each held pointer out of the values, so the container's own destruction afterwards frees
// nothing nested.
void handOver(Teardown& td, std::vector<Value>& values)
{
    for (Value& v : values) {
        if (v.h) td.heaps.push_back(std::move(v.h));
        if (v.o) td.objects.push_back(std::move(v.o));
    }
}
}  // namespace

void releaseNested(std::vector<Value>& values)
{
    // Already inside a drain: ownership moves to the outer work list and this call returns without
    // freeing, so stack depth does not grow with nesting.
    if (t_teardown) {
        handOver(*t_teardown, values);
        return;
    }
    // Values holding only scalars and strings need no work list.
    if (std::none_of(values.begin(), values.end(), [](const Value& v) { return v.h || v.o; })) return;
    Teardown td;
    t_teardown = &td;
    handOver(td, values);
    // Each reset may run an ArrayData or RecordData destructor, which calls releaseNested, which
    // appends that container's contents to td; the loop runs until both lists are empty. Example:
    // an array holding an array holding an array is freed one level per iteration, never in three
    // nested destructor calls.
    while (!td.heaps.empty() || !td.objects.empty()) {
        if (!td.heaps.empty()) {
            std::shared_ptr<HeapData> p = std::move(td.heaps.back());
            td.heaps.pop_back();
            // If this was the last reference, the heap data's destructor runs here while
            // t_teardown is still set.
            p.reset();
        } else {
            std::shared_ptr<ScriptObject> p = std::move(td.objects.back());
            td.objects.pop_back();
            p.reset();
        }
    }
    // Cleared only after both lists are empty, so the next outermost call on this thread starts a
    // new drain.
    t_teardown = nullptr;
}

// Both container destructors route their values through releaseNested instead of letting the
// vector destroy them recursively.
ArrayData::~ArrayData() { releaseNested(items); }

RecordData::~RecordData() { releaseNested(fields); }

QString Error::text() const
{
    // Errors without a line print the bare message; located ones without a unit name print
    // "script" as the unit.
    if (!located()) return message;
    return QStringLiteral("%1 (%2:%3): %4")
        .arg(unit.isEmpty() ? QStringLiteral("script") : unit)
        .arg(line)
        .arg(column)
        .arg(message);
}

MemberNames::MemberNames(std::initializer_list<std::pair<const char*, int>> lowerNames)
{
    // Names are stored exactly as given, and find compares exactly, so callers must pass them
    // lower-case.
    for (const auto& [name, member] : lowerNames) m_index.insert(QString::fromLatin1(name), member);
}

const Value& arg(const Args& args, size_t index)
{
    // A missing argument reads as one shared Empty value, which converts to 0, 0.0, false, an
    // empty string or nil under the rules below.
    static const Value empty;
    return index < args.size() ? args[index] : empty;
}

void requireArgs(const Args& args, size_t count, const QString& name)
{
    // Only a minimum is checked; extra arguments are not refused here.
    if (args.size() < count) raise(QStringLiteral("Not enough actual parameters for '%1'").arg(name));
}

bool ScriptObject::inheritsFrom(const QString& lowerClass) const
{
    // Matches only the object's own class name, lower-cased, plus TObject; a class with deeper
    // ancestry needs its own override.
    return className().toLower() == lowerClass || lowerClass == QLatin1String("tobject");
}

QString Value::typeName() const
{
    switch (type) {
    case VType::Empty:
        return QStringLiteral("Empty");
    case VType::Null:
        return QStringLiteral("Null");
    case VType::Bool:
        return QStringLiteral("Boolean");
    case VType::Int:
        return QStringLiteral("Integer");
    case VType::Float:
        return QStringLiteral("Double");
    case VType::Char:
        return QStringLiteral("Char");
    case VType::Str:
        return QStringLiteral("String");
    case VType::Date:
        return QStringLiteral("Date");
    case VType::Array:
        return QStringLiteral("Array");
    case VType::Record:
        return QStringLiteral("Record");
    case VType::Set:
        return QStringLiteral("Set");
    case VType::Object:
        // A nil object reports "nil"; a live one reports its class name.
        return o ? o->className() : QStringLiteral("nil");
    case VType::Ref:
        return ref->typeName();
    case VType::Routine:
        return QStringLiteral("Method");
    }
    return {};
}

long long Value::toInt() const
{
    switch (type) {
    case VType::Int:
        return i;
    case VType::Bool:
        // True converts to -1 (all bits set) and False to 0.
        return b ? -1 : 0;
    case VType::Char:
        return i;
    case VType::Empty:
        return 0;
    case VType::Float:
    case VType::Date: {
        // Beyond about the long long range the cast would not be defined, so such values and
        // non-finite ones raise instead. Under the default rounding mode 2.5 gives 2 and 3.5 gives
        // 4.
        if (!std::isfinite(f) || std::fabs(f) > 9.2e18) raise(QStringLiteral("Invalid floating point operation"));
        // Variant rules round to the nearest (banker's) integer.
        return (long long)std::nearbyint(f);
    }
    case VType::Str: {
        double d;
        bool isInt;
        long long n;
        if (!parseNumber(s, d, isInt, n)) raise(QStringLiteral("'%1' is not a valid integer value").arg(s));
        // Integer text keeps full 64-bit precision through n; other numeric text rounds like a
        // Float, e.g. "2.5" gives 2.
        return isInt ? n : (long long)std::nearbyint(d);
    }
    case VType::Ref:
        return ref->toInt();
    default:
        cannotConvert(*this, "Integer");
    }
}

double Value::toFloat() const
{
    switch (type) {
    case VType::Int:
        return double(i);
    case VType::Float:
    case VType::Date:
        return f;
    case VType::Bool:
        return b ? -1.0 : 0.0;
    case VType::Empty:
        return 0.0;
    case VType::Str: {
        double d;
        bool isInt;
        long long n;
        if (!parseNumber(s, d, isInt, n)) raise(QStringLiteral("'%1' is not a valid floating point value").arg(s));
        return d;
    }
    case VType::Ref:
        return ref->toFloat();
    default:
        cannotConvert(*this, "Double");
    }
}

bool Value::toBool() const
{
    switch (type) {
    case VType::Bool:
        return b;
    case VType::Int:
        return i != 0;
    case VType::Float:
        return f != 0.0;
    case VType::Empty:
        return false;
    case VType::Str: {
        // "true" and "false" are accepted in any letter case and with surrounding blanks; any
        // other text counts as true when it parses as a nonzero number, e.g. "0.0" is false and
        // "$10" is true.
        const QString t = s.trimmed().toLower();
        if (t == QLatin1String("true")) return true;
        if (t == QLatin1String("false")) return false;
        double d;
        bool isInt;
        long long n;
        if (parseNumber(s, d, isInt, n)) return d != 0.0;
        raise(QStringLiteral("'%1' is not a valid boolean value").arg(s));
    }
    case VType::Ref:
        return ref->toBool();
    default:
        cannotConvert(*this, "Boolean");
    }
}

QString Value::toString() const
{
    switch (type) {
    case VType::Str:
        return s;
    case VType::Char:
        // Char holds one UTF-16 code unit in i, turned back into a one-character string.
        return QString(QChar(char16_t(i)));
    case VType::Int:
        return QString::number(i);
    case VType::Float:
        return runtime::floatToStr(f);
    case VType::Bool:
        return b ? QStringLiteral("True") : QStringLiteral("False");
    case VType::Date:
        return runtime::dateTimeToStr(f);
    case VType::Empty:
        // Empty gives a null QString, while Null refuses to convert.
        return QString();
    case VType::Null:
        cannotConvert(*this, "String");
    case VType::Ref:
        return ref->toString();
    default:
        cannotConvert(*this, "String");
    }
}

double Value::toDate() const
{
    switch (type) {
    case VType::Date:
    case VType::Float:
        return f;
    // An Int is a whole number of days, i.e. midnight of that day after the epoch.
    case VType::Int:
        return double(i);
    case VType::Str:
        return runtime::strToDateTime(s);
    case VType::Empty:
        return 0.0;
    case VType::Ref:
        return ref->toDate();
    default:
        cannotConvert(*this, "Date");
    }
}

std::shared_ptr<ScriptObject> Value::toObject() const
{
    switch (type) {
    case VType::Object:
        return o;
    case VType::Empty:
    case VType::Null:
        // Empty and Null both read as nil rather than raising.
        return nullptr;
    case VType::Ref:
        return ref->toObject();
    default:
        raise(QStringLiteral("Object expected but %1 found").arg(typeName()));
    }
}

QVariant Value::toVariant() const
{
    switch (type) {
    case VType::Empty:
    case VType::Null:
        return QVariant();
    case VType::Bool:
        return QVariant(b);
    case VType::Int:
        return QVariant(i);
    case VType::Float:
        return QVariant(f);
    case VType::Char:
    case VType::Str:
        // A Char becomes a one-character string.
        return QVariant(toString());
    case VType::Date:
        return QVariant(doubleToDateTime(f));
    case VType::Ref:
        return ref->toVariant();
    default:
        // Arrays, records, sets, objects and routines have no QVariant form and become an invalid
        // QVariant.
        return QVariant();
    }
}

Value Value::fromVariant(const QVariant& v)
{
    // Null and invalid variants both become script Null, not Empty.
    if (v.isNull() || !v.isValid()) return Value::null();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        // Every integer width and signedness becomes Int.
        return Value(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Value(v.toDouble());
    case QMetaType::QDate:
        return Value::date(dateToDouble(v.toDate()));
    case QMetaType::QDateTime:
        return Value::date(dateTimeToDouble(v.toDateTime()));
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        // A bare time becomes a fraction of day 0. Example: 06:00 is 21600000 ms, giving 0.25.
        return Value::date(t.msecsSinceStartOfDay() / 86400000.0);
    }
    case QMetaType::QByteArray:
        // Bytes are read as Latin-1, one character per byte.
        return Value(QString::fromLatin1(v.toByteArray()));
    default:
        // Any other type falls back to QVariant's string form.
        return Value(v.toString());
    }
}

// Invalid dates map to 0, the epoch itself. Example: 1900-01-01 is 2 days after the epoch, giving
// 2.0.
double dateToDouble(const QDate& d) { return d.isValid() ? double(kEpoch.daysTo(d)) : 0.0; }

// floor, not truncation, so a negative value such as -0.25 belongs to day -1, the day before the
// epoch.
QDate doubleToDate(double d) { return kEpoch.addDays((long long)std::floor(d)); }

double dateTimeToDouble(const QDateTime& dt)
{
    if (!dt.isValid()) return 0.0;
    // Example: 1900-01-01 12:00 gives 2 + 43200000 / 86400000 = 2.5.
    return dateToDouble(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime doubleToDateTime(double d)
{
    const double day = std::floor(d);
    // The fraction of the day in milliseconds, rounded to the nearest. Example: 2.5 gives day 2.0
    // and 43200000 ms, i.e. 12:00.
    long long ms = (long long)std::llround((d - day) * 86400000.0);
    // A fraction just below 1 can round up to a full day; clamping to the last millisecond keeps
    // the time valid instead of producing an invalid QTime.
    if (ms >= 86400000) ms = 86399999;
    return QDateTime(doubleToDate(d), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

}  // namespace script
