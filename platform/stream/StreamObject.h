#pragma once
// The component object stream: a tree of objects with typed, ordered properties, read from
// and written to the binary form (signature "TPF0") and the text form ("object Name: TClass
// ... end"). Form definitions, report templates and datasets sent to the remote service are
// all this one format.
//
// Texts: short/long strings are code page 874 bytes on the wire and QString in memory
// (Cp874 maps every byte both ways, so nothing is lost); wide strings are UTF-16, UTF-8
// strings UTF-8. The text form is handled as code page 874 bytes too; the QString
// overloads only encode/decode around the byte functions.
//
// Every value keeps the exact wire type it was read with (Int8 vs Int16, String vs
// LString, the 10 bytes of an extended), so read-then-write gives back the same bytes.
// Values built in code through the factories pick the smallest type, as the class
// library's writer does.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

class StreamValue;
struct StreamProperty;
struct StreamCollectionItem;

// Bad, truncated or hostile input; the message says what and where (byte offset for the
// binary form, line:column for the text form).
class StreamError : public std::runtime_error {
public:
    explicit StreamError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

class StreamValue {
public:
    // The wire codes of the binary form.
    enum class Type : quint8 {
        Null = 0,
        List = 1,
        Int8 = 2,
        Int16 = 3,
        Int32 = 4,
        Extended = 5,
        String = 6,
        Ident = 7,
        False = 8,
        True = 9,
        Binary = 10,
        Set = 11,
        LString = 12,
        Nil = 13,
        Collection = 14,
        Single = 15,
        Currency = 16,
        Date = 17,
        WString = 18,
        Int64 = 19,
        Utf8String = 20,
        Double = 21
    };

    StreamValue() = default;  // Null

    // Factories (smallest fitting wire type, as the class library writes).
    static StreamValue null();
    static StreamValue nil();
    static StreamValue boolean(bool b);
    static StreamValue integer(qint64 v);        // Int8/Int16/Int32/Int64
    static StreamValue extended(long double v);  // 10-byte float
    static StreamValue extendedFromBytes(const std::array<quint8, 10>& raw);
    static StreamValue single(float v);
    static StreamValue doubleValue(double v);
    static StreamValue currency(double v);          // the amount; stored scaled by 10000
    static StreamValue currencyRaw(qint64 scaled);  // amount * 10000
    static StreamValue date(double v);              // day number as the class library counts it
    static StreamValue string(const QString& s);    // String (<= 255 bytes) or LString
    static StreamValue wideString(const QString& s);
    static StreamValue utf8String(const QString& s);
    static StreamValue ident(const QString& s);  // "True"/"False"/"nil"/"Null" map to their codes
    static StreamValue binary(const QByteArray& data);
    static StreamValue set(const QStringList& members);
    static StreamValue list(std::vector<StreamValue> values);
    static StreamValue collection(std::vector<StreamCollectionItem> items);
    // An integer or text with a chosen wire type (Int8..Int64; String, LString, WString,
    // Utf8String, Ident), for callers that must reproduce a given encoding.
    static StreamValue integerOfType(Type t, qint64 v);
    static StreamValue stringOfType(Type t, const QString& s);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool isInteger() const;  // Int8..Int64
    bool isFloat() const;    // Extended, Single, Double, Currency, Date
    bool isString() const;   // String, LString, WString, Utf8String
    bool isBool() const { return m_type == Type::True || m_type == Type::False; }

    // Converting accessors: they never throw; `ok` (when given) tells whether the value had a
    // fitting type. Integers convert to floats; floats to integers only when integral;
    // toString gives strings and identifiers (True/False/nil/Null by name) and numbers as
    // the text form writes them; toBool accepts True/False and the identifiers.
    qint64 toInt(bool* ok = nullptr) const;
    double toDouble(bool* ok = nullptr) const;
    long double toLongDouble(bool* ok = nullptr) const;
    QString toString(bool* ok = nullptr) const;
    bool toBool(bool* ok = nullptr) const;

    // Raw parts (meaningful for the matching type only).
    qint64 intValue() const { return m_int; }  // integers; currency: scaled
    const std::array<quint8, 10>& extendedBytes() const { return m_ext; }
    const QString& text() const { return m_text; }                     // strings, identifiers
    const QByteArray& bytes() const { return m_bytes; }                // binary
    const QStringList& setMembers() const { return m_set; }            // set
    const std::vector<StreamValue>& values() const { return m_list; }  // list
    std::vector<StreamValue>& values() { return m_list; }
    const std::vector<StreamCollectionItem>& items() const { return m_items; }  // collection
    std::vector<StreamCollectionItem>& items() { return m_items; }

    bool operator==(const StreamValue& o) const;
    bool operator!=(const StreamValue& o) const { return !(*this == o); }

private:
    friend class StreamBinaryReader;
    friend class StreamTextReader;
    Type m_type = Type::Null;
    qint64 m_int = 0;
    double m_float = 0;  // Single, Double, Date (extended: see m_ext)
    std::array<quint8, 10> m_ext{};
    QString m_text;
    QByteArray m_bytes;
    QStringList m_set;
    std::vector<StreamValue> m_list;
    std::vector<StreamCollectionItem> m_items;
};

struct StreamProperty {
    QString name;  // may be dotted ("Font.Name"), as the stream stores it
    StreamValue value;
    bool operator==(const StreamProperty& o) const { return name == o.name && value == o.value; }
};

// Property lookup shared by objects and collection items (names compare case-insensitively).
class StreamPropertyList {
public:
    const std::vector<StreamProperty>& properties() const { return m_props; }
    std::vector<StreamProperty>& properties() { return m_props; }

    bool has(QStringView name) const { return find(name) != nullptr; }
    const StreamValue* find(QStringView name) const;
    StreamValue* find(QStringView name);
    // The value, or a Null value when missing.
    const StreamValue& prop(QStringView name) const;
    // Replaces the value in place (keeps its position) or appends.
    void setProp(const QString& name, const StreamValue& value);
    bool removeProp(QStringView name);

    // Typed getters with defaults (the default also when the type does not fit).
    QString stringProp(QStringView name, const QString& def = {}) const;
    qint64 intProp(QStringView name, qint64 def = 0) const;
    double floatProp(QStringView name, double def = 0) const;
    bool boolProp(QStringView name, bool def = false) const;
    QString identProp(QStringView name, const QString& def = {}) const;
    QByteArray binaryProp(QStringView name) const;
    QStringList setMembersProp(QStringView name) const;

    bool operator==(const StreamPropertyList& o) const { return m_props == o.m_props; }

protected:
    std::vector<StreamProperty> m_props;
};

struct StreamCollectionItem : StreamPropertyList {
    // The optional order value written before an item ("item [3]").
    std::optional<StreamValue> order;
    bool operator==(const StreamCollectionItem& o) const
    {
        return order == o.order && StreamPropertyList::operator==(o);
    }
};

class StreamObject : public StreamPropertyList {
public:
    enum Flag : quint8 { Inherited = 1, ChildPos = 2, Inline = 4 };

    StreamObject() = default;
    StreamObject(const QString& className, const QString& name) : className(className), name(name) {}

    QString className;
    QString name;
    quint8 flags = 0;                     // Flag bits
    std::optional<StreamValue> childPos;  // integer value; present when flags has ChildPos
    std::vector<StreamObject> children;
    // Root only: the 16-bit resource header that the IDE stores a binary form behind (type,
    // name and memory flags, without the data size, which writing works out again); empty
    // when the stream had none. Not part of the tree's value: operator== ignores it, and the
    // text form has no place for it.
    QByteArray resourceHeader;

    // Direct child by name (case-insensitive), or nullptr.
    const StreamObject* child(QStringView name) const;
    StreamObject* child(QStringView name);
    // Depth-first search of the whole subtree (this object excluded), by name.
    const StreamObject* findDescendant(QStringView name) const;
    StreamObject* findDescendant(QStringView name);
    StreamObject& addChild(const QString& className, const QString& name);

    bool operator==(const StreamObject& o) const;
};

// Readers, writers and converters.
class ObjectStream {
public:
    // Nesting deeper than this (objects, lists, collections) is refused as hostile.
    static constexpr int MaxDepth = 200;

    // "TPF0", or the IDE's resource header in front of it.
    static bool isBinary(QByteArrayView data);

    // Binary form, with or without the resource header (kept in the root's resourceHeader and
    // written back in front of the stream). `consumed`, when given, receives the number of
    // bytes the root object used (data after it is left alone); without it trailing bytes are
    // ignored as well.
    static StreamObject readBinary(QByteArrayView data, qsizetype* consumed = nullptr);
    static QByteArray writeBinary(const StreamObject& root);

    // Text form, as code page 874 bytes with CR LF line ends.
    static StreamObject readText(QByteArrayView text);
    static StreamObject readText(const QByteArray& text) { return readText(QByteArrayView(text)); }
    static StreamObject readText(const char* text) { return readText(QByteArrayView(text)); }
    static StreamObject readTextString(const QString& text) { return readText(QByteArrayView(encodeText(text))); }
    static QByteArray writeText(const StreamObject& root);
    static QString writeTextString(const StreamObject& root);

    // Either form (by the signature).
    static StreamObject read(QByteArrayView data) { return isBinary(data) ? readBinary(data) : readText(data); }

    // The class library's converters.
    static QByteArray binaryToText(QByteArrayView binary) { return writeText(readBinary(binary)); }
    static QByteArray textToBinary(QByteArrayView text) { return writeBinary(readText(text)); }

    // Non-throwing forms: nullopt and the message in `error`.
    static std::optional<StreamObject> tryRead(QByteArrayView data, QString* error = nullptr);

    // A float as text for people (toString): 15 significant digits, shortest of fixed and
    // exponent notation ("0.5", "1E20", "1.5E-7"). The text form writes floats exactly instead.
    static QByteArray formatFloat(long double v);

private:
    static QByteArray encodeText(const QString& text);
};
