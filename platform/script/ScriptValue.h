#pragma once
// Values of the script language: a compact tagged union. Scalars live inline; strings are
// QString (implicitly shared); arrays, records, sets and objects are reference-counted heap
// data. Records and static arrays keep value semantics by being cloned when stored.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <bitset>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace script {

enum class VType : unsigned char {
    Empty,  // unassigned variant
    Null,   // variant Null
    Bool,
    Int,
    Float,
    Char,  // one UTF-16 code unit, kept in i
    Str,
    Date,  // days since 1899-12-30 plus the fraction of the day, kept in f
    Array,
    Record,
    Set,
    Object,   // a ScriptObject (host bridge or script class instance); nil is Object with no pointer
    Ref,      // a reference to another value (var parameters); never visible to scripts
    Routine,  // a method pointer (event handler): routine plus bound instance
};

struct HeapData {
    virtual ~HeapData() = default;
};

struct Type;
struct Value;
class ScriptObject;

struct Value {
    VType type = VType::Empty;
    union {
        long long i;
        double f;
        bool b;
        Value* ref;
    };
    QString s;
    std::shared_ptr<HeapData> h;  // Array, Record, Set, Routine
    std::shared_ptr<ScriptObject> o;

    Value() : i(0) {}
    Value(bool v) : type(VType::Bool), i(0) { b = v; }
    Value(int v) : type(VType::Int), i(v) {}
    Value(long long v) : type(VType::Int), i(v) {}
    Value(double v) : type(VType::Float), f(v) {}
    Value(const QString& v) : type(VType::Str), i(0), s(v) {}
    Value(QString&& v) : type(VType::Str), i(0), s(std::move(v)) {}
    Value(const char* v) : type(VType::Str), i(0), s(QString::fromUtf8(v)) {}
    Value(std::shared_ptr<ScriptObject> obj) : type(VType::Object), i(0), o(std::move(obj)) {}

    static Value null()
    {
        Value v;
        v.type = VType::Null;
        return v;
    }
    static Value character(char16_t c)
    {
        Value v;
        v.type = VType::Char;
        v.i = c;
        return v;
    }
    static Value date(double d)
    {
        Value v;
        v.type = VType::Date;
        v.f = d;
        return v;
    }
    static Value nil()
    {
        Value v;
        v.type = VType::Object;
        return v;
    }
    static Value makeRef(Value* target)
    {
        Value v;
        v.type = VType::Ref;
        v.ref = target;
        return v;
    }

    // Back to Empty, freeing what the value held (cheaper than assigning Value()).
    void clear()
    {
        type = VType::Empty;
        i = 0;
        if (!s.isNull()) s = QString();
        if (h) h.reset();
        if (o) o.reset();
    }

    // Set in place, freeing what the value held: a host member's answer written straight
    // into the caller's value, without a new value moved over it.
    void set(long long v)
    {
        dropHeld();
        type = VType::Int;
        i = v;
    }
    void set(double v)
    {
        dropHeld();
        type = VType::Float;
        f = v;
    }
    void setBool(bool v)
    {
        dropHeld();
        type = VType::Bool;
        i = 0;
        b = v;
    }
    void set(const QString& v)
    {
        if (h) h.reset();
        if (o) o.reset();
        type = VType::Str;
        i = 0;
        s = v;
    }
    template <class T>
    void set(const std::shared_ptr<T>& obj)
    {
        if (!s.isNull()) s = QString();
        if (h) h.reset();
        type = VType::Object;
        i = 0;
        o = obj;
    }

    bool isNumeric() const { return type == VType::Int || type == VType::Float || type == VType::Date; }
    bool isStringLike() const { return type == VType::Str || type == VType::Char; }
    bool isNullOrEmpty() const { return type == VType::Null || type == VType::Empty; }

    // Conversions with the variant rules of the language; they raise a script error when the
    // value cannot be converted (a word that is not a number, say).
    long long toInt() const;
    double toFloat() const;
    bool toBool() const;
    QString toString() const;
    double toDate() const;
    std::shared_ptr<ScriptObject> toObject() const;  // nil for Empty/Null
    QVariant toVariant() const;
    static Value fromVariant(const QVariant& v);

    QString typeName() const;

private:
    void dropHeld()
    {
        if (!s.isNull()) s = QString();
        if (h) h.reset();
        if (o) o.reset();
    }
};

using Args = std::vector<Value>;

// Array data: static arrays have bounds, dynamic arrays start at 0.
struct ArrayData : HeapData {
    long long low = 0;
    bool dynamic = false;
    const Type* elemType = nullptr;
    std::vector<Value> items;
    ArrayData() = default;
    ArrayData(const ArrayData&) = default;
    ~ArrayData() override;
};

struct RecordData : HeapData {
    const Type* recType = nullptr;
    std::vector<Value> fields;
    ~RecordData() override;
};

// Frees the arrays, records and objects held by `values` one after another rather than
// nested, so a chain of a million arrays in arrays does not overflow the stack when freed.
// Containers of values call it from their destructors.
void releaseNested(std::vector<Value>& values);

// The largest text or list a script may build: past it the script gets an EOutOfMemory
// error instead of the program trying to allocate gigabytes.
constexpr qint64 kMaxScriptBytes = 256LL * 1024 * 1024;
constexpr qint64 kMaxStringLength = kMaxScriptBytes / qint64(sizeof(char16_t));
// Raise that error when a string of `length` characters, or a list of `count` items of
// `itemBytes` each, would pass the limit.
void checkStringLength(qint64 length);
void checkListLength(qint64 count, qint64 itemBytes = qint64(sizeof(Value)));

struct SetData : HeapData {
    std::bitset<256> bits;
};

// A script error: what went wrong and where. It is both the C++ exception the interpreter
// throws and what the public entry points hand back.
struct Error {
    QString message;
    QString unit;
    int line = 0;
    int column = 0;
    QString className = QStringLiteral("Exception");  // class of a raised script exception
    Value exceptionObject;                            // the raised object, when a script raised one
    bool fatal = false;  // stops the whole run (step limit, stack exhausted): scripts cannot catch it

    bool located() const { return line > 0; }
    // "Unit1 (12:5): message", or the message alone when there is no place.
    QString text() const;
};

// Raises a script error from host code; the interpreter adds the place of the call.
[[noreturn]] void raise(const QString& message);
[[noreturn]] void raise(const QString& message, const QString& className);

// The members a class of host objects answers by number: a call site looks its name up once
// and keeps the number for every object of that class, instead of comparing names at each use.
class MemberNames {
public:
    MemberNames(std::initializer_list<std::pair<const char*, int>> lowerNames);
    int find(const QString& lower) const { return m_index.value(lower, -1); }  // -1: no such member

private:
    QHash<QString, int> m_index;
};

// What an object notes at a call site whose arguments are constants, to answer the same
// question there without looking it up again (a dataset: the column of a field's name in its
// list of fields). `held` keeps what `key` points at alive, so nothing else takes its address.
struct ConstantsHint {
    std::shared_ptr<const void> held;
    const void* key = nullptr;
    int index = -1;
};

// Objects that scripts can use: properties (optionally indexed), methods, events.
// Names arrive lower-cased. An empty name is the default indexed property (list[i]).
// Methods and parameterless properties are reached the same way: get() with arguments.
class ScriptObject : public std::enable_shared_from_this<ScriptObject> {
public:
    virtual ~ScriptObject() = default;
    virtual QString className() const = 0;
    // Reads a property or calls a method; false when the object has no such member.
    virtual bool get(const QString& name, Args& args, Value& out) { return false; }
    // Writes a property; false when the object has no such writable member.
    virtual bool set(const QString& name, Args& args, const Value& v) { return false; }
    // A class that answers its readable members by number lists them here; its get(name) then
    // answers as getMember(members()->find(name)) does. A subclass that answers more names or
    // answers differently overrides both (or returns null, and is asked by name).
    virtual const MemberNames* members() const { return nullptr; }
    virtual bool getMember(int member, Args& args, Value& out) { return false; }
    // The member read with constant arguments that the caller keeps (FieldByName('name') in a
    // walk): the object reads them in place, without a list made for the call. False when the
    // object leaves it to getMember (which then answers, or raises the error).
    virtual bool getMemberWithConstants(int member, const Value* args, size_t count, ConstantsHint& hint, Value& out)
    {
        return false;
    }
    // The object a member with constant arguments names, when this object keeps it (a
    // dataset's field by a constant name): lent, not shared. It stays while this object does
    // and nothing runs that changes it, so a caller uses it only for members that read
    // (readsOnly). Null when the object lends no such thing.
    virtual ScriptObject* lendMember(int member, const Value* args, size_t count, ConstantsHint& hint)
    {
        return nullptr;
    }
    // Whether the member only reads: it runs no script and changes nothing.
    virtual bool readsOnly(int member) const { return false; }
    // Whether the object is (or derives from) the class of that lower-case name.
    virtual bool inheritsFrom(const QString& lowerClass) const;
    // Called by Free / FreeAndNil; the default does nothing (memory is reference-counted).
    virtual void release() {}
};

// Helpers for argument checking in host methods.
const Value& arg(const Args& args, size_t index);
void requireArgs(const Args& args, size_t count, const QString& name);

// Delphi date-time <-> Qt.
double dateTimeToDouble(const QDateTime& dt);
QDateTime doubleToDateTime(double d);
double dateToDouble(const QDate& d);
QDate doubleToDate(double d);

}  // namespace script
