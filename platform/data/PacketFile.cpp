/*
 * Reads and writes data packets as XML. A Writer builds the FIELDS metadata, the PARAMS and one
 * ROW per record version as strings, and finish wraps them in the XML declaration and encodes them
 * as UTF-8 or in the ANSI code page. readXml decodes the bytes, walks DATAPACKET with a
 * QXmlStreamReader, and collects field definitions, params and versioned rows; recordsFromVersions
 * then folds those rows with the CHANGE_LOG into stored records. Field types pass between file
 * spellings and FieldType through typeFor, canonicalSpelling and spellingFor, and keepSpelling
 * stores a file's own spelling on the FieldDef so the field is written back the same way. Binary
 * packets go to BinaryPacketFile before any XML parsing.
 */
#include "platform/data/PacketFile.h"

#include "platform/data/BinaryPacketFile.h"

#include "platform/text/Cp874.h"
#include "platform/text/SiteSettings.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>

namespace {

// A process-wide override read by ansiCodePage, and atomic so threads can set and read it without
// a lock. setAnsiCodePage clamps negative values to 0, and 0 falls back to the site setting.
std::atomic<int> g_ansiCodePage{0};  // 0: the site's setting

// These are the bits of a ROW's RowState attribute. recordsFromVersions ORs them along a chain of
// versions, so an inserted row that was later modified gives 4|8 = 12 for its chain.
enum RowStateBit { kOriginal = 1, kDeleted = 2, kInserted = 4, kModified = 8 };

// ---- field types

struct TypeSpelling {
    // fieldtype is the text of the fieldtype attribute. subtype is the text of the SUBTYPE
    // attribute, and an empty subtype means no SUBTYPE is written.
    QString type;
    QString subtype;
};

// How a field is spelled when nothing more is known about it.
TypeSpelling canonicalSpelling(FieldType type, int size)
{
    // Each FieldType has one spelling, and Unknown falls through to "string" after the switch. For
    // Float, size only chooses between r4 and r8: size 4 gives r4, and any other size, 0 included,
    // gives r8.
    switch (type) {
    case FieldType::String:
        return {QStringLiteral("string"), {}};
    case FieldType::Memo:
        return {QStringLiteral("bin.hex"), QStringLiteral("Text")};
    case FieldType::Blob:
        return {QStringLiteral("bin.hex"), QStringLiteral("Binary")};
    case FieldType::Bytes:
        return {QStringLiteral("bin.hex"), {}};
    case FieldType::SmallInt:
        return {QStringLiteral("i2"), {}};
    case FieldType::Integer:
        return {QStringLiteral("i4"), {}};
    case FieldType::LargeInt:
        return {QStringLiteral("i8"), {}};
    case FieldType::Float:
        return {size == 4 ? QStringLiteral("r4") : QStringLiteral("r8"), {}};
    case FieldType::Decimal:
        return {QStringLiteral("fixed"), {}};
    case FieldType::Boolean:
        return {QStringLiteral("boolean"), {}};
    case FieldType::Date:
        return {QStringLiteral("date"), {}};
    case FieldType::Time:
        return {QStringLiteral("time"), {}};
    case FieldType::DateTime:
        return {QStringLiteral("dateTime"), {}};
    case FieldType::Unknown:
        break;
    }
    return {QStringLiteral("string"), {}};
}

// Nested fields are recognised by the file's own spelling, not by FieldType. typeFor reads
// "nested" as Memo, and keepSpelling keeps "nested" because it differs from Memo's canonical
// "bin.hex".
bool isNested(const FieldDef& f) { return f.fileType.compare(QLatin1String("nested"), Qt::CaseInsensitive) == 0; }

// Our type for a spelling; nothing for a type we do not know. `size` gets r4/r8's size.
std::optional<FieldType> typeFor(const QString& fieldtype, const QString& subtype, int* size = nullptr)
{
    // The type is compared without regard to case, and so are the subtypes below. For example,
    // "bin.hex" with SUBTYPE "WideText" gives Memo, with "Binary" or any other non-empty subtype
    // gives Blob, and with no subtype gives Bytes.
    const QString t = fieldtype.toLower();
    auto is = [&](const char* s) { return t == QLatin1String(s); };
    if (is("string") || is("string.uni")) return FieldType::String;
    if (is("bin.hex")) {
        if (subtype.isEmpty()) return FieldType::Bytes;
        for (const char* memo : {"Text", "WideText", "Formatted", "HMemo"})
            if (subtype.compare(QLatin1String(memo), Qt::CaseInsensitive) == 0) return FieldType::Memo;
        return FieldType::Blob;
    }
    if (is("bytes") || is("varbytes")) return FieldType::Bytes;  // files of our earlier writer
    if (is("i1") || is("ui1") || is("i2") || is("ui2")) return FieldType::SmallInt;
    if (is("i4")) return FieldType::Integer;
    // ui4 can exceed a signed 32-bit int, so it joins the 64-bit types as LargeInt.
    if (is("ui4") || is("i8") || is("ui8")) return FieldType::LargeInt;
    // r10 is read as a Float of size 8. `size` is written only for floats, so callers keep their
    // own value otherwise; readField starts it at 0.
    if (is("r4") || is("r8") || is("r10")) {
        if (size) *size = is("r4") ? 4 : 8;
        return FieldType::Float;
    }
    if (is("fixed") || is("fixedfmt")) return FieldType::Decimal;
    if (is("boolean")) return FieldType::Boolean;
    if (is("date")) return FieldType::Date;
    if (is("time")) return FieldType::Time;
    if (is("datetime") || is("sqldatetime")) return FieldType::DateTime;
    if (is("nested")) return FieldType::Memo;  // kept as XML text
    return std::nullopt;
}

// The spelling the writer uses: the file's own when it still names the field's type.
TypeSpelling spellingFor(const FieldDef& f)
{
    // The type's canonical spelling is the fallback. The file's spelling replaces it only where
    // that spelling still reads back as the field's current type.
    TypeSpelling spelling = canonicalSpelling(f.type, f.size);
    const QString subtype = f.fileSubtype.isEmpty() ? spelling.subtype : f.fileSubtype;
    // For example, a field read as "i1" is SmallInt and writes "i1" again. If its type has since
    // become Integer, typeFor("i1") no longer matches, so the canonical "i4" is written instead.
    if (!f.fileType.isEmpty() && typeFor(f.fileType, subtype) == f.type) {
        spelling.type = f.fileType;
        spelling.subtype = subtype;
    } else if (!f.fileSubtype.isEmpty() && typeFor(spelling.type, f.fileSubtype) == f.type) {
        spelling.subtype = f.fileSubtype;
    }
    // Autoinc is added only when no other subtype was chosen, so a subtype taken from the file
    // wins over it.
    if (f.autoIncrement && spelling.subtype.isEmpty() && isNumericType(f.type))
        spelling.subtype = QStringLiteral("Autoinc");
    return spelling;
}

// ---- text

bool xmlCanCarry(QStringView s)
{
    // Rejects characters XML 1.0 cannot hold even when escaped: controls other than tab, newline
    // and carriage return, U+FFFE, U+FFFF, and unpaired surrogates. A valid surrogate pair is
    // checked and then skipped as one unit, while a lone low surrogate fails at once.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') return false;
        if (u == 0xFFFE || u == 0xFFFF) return false;
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 >= s.size() || !QChar::isLowSurrogate(s[i + 1].unicode())) return false;
            ++i;
        } else if (QChar::isLowSurrogate(u)) {
            return false;
        }
    }
    return true;
}

// An attribute value as the form escapes it.
void appendEscaped(QString& out, QStringView s)
{
    // Tab, newline and carriage return are written as character references because XML parsers
    // turn literal whitespace in attribute values into spaces. Written literally, a multi-line
    // string would be read back as a single line.
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&apos;");
            break;
        case '\t':
            out += QLatin1String("&#009;");
            break;
        case '\n':
            out += QLatin1String("&#010;");
            break;
        case '\r':
            out += QLatin1String("&#013;");
            break;
        default:
            out += c;
        }
    }
}

// Appends ` name="value"` with a leading space. Only the value is escaped, so `name` must already
// be a valid XML name; callers pass literals or names from attrNameFor or plainXmlName.
void appendAttr(QString& out, QStringView name, QStringView value)
{
    out += QLatin1Char(' ');
    out += name;
    out += QLatin1String("=\"");
    appendEscaped(out, value);
    out += QLatin1Char('"');
}

// Builds a unique, XML-safe attribute name for a field. Characters other than ASCII letters,
// digits and "_" become "_", and an empty result or one starting with a digit gets a "_" prefix.
// Then "_1", "_2" and so on are appended until the name is unused, ignoring case, and is not
// RowState, RowB64 or RowNull. For example, fields "Net Amt", "net-amt" and "1st" give "Net_Amt",
// "net_amt_1" and "_1st".
QString attrNameFor(const QString& name, QSet<QString>& used)
{
    QString out;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        out += ok ? c : QLatin1Char('_');
    }
    if (out.isEmpty() || out[0].isDigit()) out.prepend(QLatin1Char('_'));
    QString candidate = out;
    auto reserved = [](const QString& n) {
        for (const char* r : {"RowState", "RowB64", "RowNull"})
            if (n.compare(QLatin1String(r), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    // `used` holds the lower-cased names already handed out for this field list, so a field named
    // "rowstate" becomes "rowstate_1".
    for (int n = 1; used.contains(candidate.toLower()) || reserved(candidate); ++n)
        candidate = out + QLatin1Char('_') + QString::number(n);
    used.insert(candidate.toLower());
    return candidate;
}

// ---- values

QString timeText(const QTime& t) { return t.toString(QStringLiteral("HH:mm:ss")) + t.toString(QStringLiteral("zzz")); }

// Produces the text for a ROW attribute, in the form parseValue reads back. Bytes and blobs become
// base64, booleans TRUE/FALSE, and dates yyyyMMdd. Times are HH:mm:ss followed directly by three
// millisecond digits, so 09:05:07.250 gives "09:05:07250", and a datetime is its date, "T", then
// its time.
QString valueText(const QVariant& v, FieldType type)
{
    switch (type) {
    case FieldType::Bytes:
    case FieldType::Blob:
        return QString::fromLatin1(v.toByteArray().toBase64());
    case FieldType::Float:
        // FloatingPointShortest gives the fewest digits that read back to the same double, so 0.1
        // is written as "0.1".
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case FieldType::Decimal:
        // A value kept as its digits goes out as read.
        if (v.metaType().id() == QMetaType::QString) return v.toString();
        // The 'f' format never uses an exponent, so 1e20 is written as all twenty-one digits.
        return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case FieldType::Date:
        return v.toDate().toString(QStringLiteral("yyyyMMdd"));
    case FieldType::Time:
        return timeText(v.toTime());
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.date().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('T') + timeText(dt.time());
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
        // All integer widths go through qint64, so LargeInt values keep their full range.
        return QString::number(v.toLongLong());
    default:
        return v.toString();
    }
}

// Accepts both "09:05:07250" and "09:05:07.250". Dots are removed first, the first eight
// characters are the clock time, and up to three following digits are milliseconds. If the clock
// part is not valid, the result is an invalid QTime.
QTime parseTime(QString s)
{
    s.remove(QLatin1Char('.'));
    const QTime base = QTime::fromString(s.left(8), QStringLiteral("HH:mm:ss"));
    if (!base.isValid()) return {};
    const int ms = s.size() > 8 ? s.mid(8, 3).toInt() : 0;
    return base.addMSecs(ms);
}

// The inverse of valueText. It sets *ok to false when the text does not fit the type, and readRow
// then fails the whole load. Text for the Unknown type is returned as it stands.
QVariant parseValue(const QString& s, FieldType type, bool* ok)
{
    *ok = true;
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        return s;
    case FieldType::Bytes:
    case FieldType::Blob: {
        // AbortOnBase64DecodingErrors makes malformed base64 fail here instead of being partly
        // decoded.
        const auto r = QByteArray::fromBase64Encoding(s.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        *ok = bool(r);
        return r ? QVariant(*r) : QVariant();
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
        return s.toInt(ok);
    case FieldType::LargeInt:
        return s.toLongLong(ok);
    case FieldType::Float:
        return s.toDouble(ok);
    case FieldType::Decimal: {
        const double d = s.toDouble(ok);
        if (!*ok) return {};
        // Digits a double cannot hold stay as they were written.
        if (QString::number(d, 'f', QLocale::FloatingPointShortest) == s) return d;
        return s;
    }
    case FieldType::Boolean:
        *ok = s.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
              s.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0;
        // TRUE and FALSE are accepted in any case, and the value is true only for TRUE.
        return s.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    case FieldType::Date: {
        // Only the first eight characters are parsed, so a date followed by a time still reads as
        // that date.
        const QDate d = QDate::fromString(s.left(8), QStringLiteral("yyyyMMdd"));
        *ok = d.isValid();
        return d;
    }
    case FieldType::Time: {
        const QTime t = parseTime(s);
        *ok = t.isValid();
        return t;
    }
    case FieldType::DateTime: {
        const QDate d = QDate::fromString(s.left(8), QStringLiteral("yyyyMMdd"));
        // The time starts after the "T" at index 8. A text of only eight or nine characters gets
        // midnight.
        const QTime t = s.size() > 9 ? parseTime(s.mid(9)) : QTime(0, 0);
        *ok = d.isValid() && t.isValid();
        return QDateTime(d, t);
    }
    case FieldType::Unknown:
        break;
    }
    return s;
}

// ---- writing

// ASCII letters, digits, "_", "-" and "." not starting with a digit, "-", "." or "xml":
// a name every encoding of the file carries as an attribute name.
bool plainXmlName(const QString& name)
{
    // Names starting with "xml" in any case are reserved in XML, so such parameters are written as
    // PARAM elements.
    if (name.isEmpty() || name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive)) return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        const bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
        const bool other = (u >= '0' && u <= '9') || u == '-' || u == '.';
        // Digits, "-" and "." are allowed only after the first character. So "ROW_COUNT" passes,
        // while "2nd" and "Page size" do not.
        if (!letter && !(i > 0 && other)) return false;
    }
    return true;
}

// Parameters the writer makes itself from the fields and the change log.
bool generatedParam(const QString& name)
{
    // writeHead builds these two from the field list and the change log, so copies kept in params
    // are skipped there. readXml takes them out of params when reading.
    return name == QLatin1String("CHANGE_LOG") || name == QLatin1String("PRIMARY_KEY");
}

// Builds one XML packet as strings. Rows may be written before the head, because the change log
// needs the row numbers of the modified versions, which are known only once all rows are written;
// finish joins head and rows in the right order. `fields` is a reference, so the field list must
// outlive the Writer.
struct Writer {
    const FieldList& fields;
    // Holds one name per field at the same index. Each name is used both as the FIELD attrname and
    // as that field's ROW attribute.
    QStringList attrNames;
    QString head;  // up to ROWDATA's start tag, once the change log is known
    // Holds the ROW elements in order. A row's position, counted from 1, is the row number the
    // CHANGE_LOG refers to.
    QString rows;

    explicit Writer(const FieldList& f) : fields(f)
    {
        QSet<QString> used;
        for (const FieldDef& d : fields) attrNames.append(attrNameFor(d.name, used));
    }

    void writeHead(const QMap<QString, QVariant>& params, const QList<int>& changeLog)
    {
        QString& out = head;
        // The version attribute is always written as 2.0.
        out += QLatin1String("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
        QList<int> keys;
        for (int i = 0; i < fields.size(); ++i) {
            const FieldDef& d = fields[i];
            // PRIMARY_KEY lists field positions counted from 1, so keys on the first and third
            // fields give "1 3".
            if (d.key) keys.append(i + 1);
            out += QLatin1String("<FIELD");
            appendAttr(out, u"attrname", attrNames[i]);
            // fieldname is written only when the name had to change. Otherwise readField takes
            // attrname as the name.
            if (attrNames[i] != d.name) appendAttr(out, u"fieldname", d.name);
            const TypeSpelling t = spellingFor(d);
            appendAttr(out, u"fieldtype", t.type);
            if (isNested(d)) {  // its definition as it was read
                out += QLatin1Char('>');
                out += d.fileDefinition;
                out += QLatin1String("</FIELD>");
                continue;
            }
            if (d.readOnly) appendAttr(out, u"readonly", u"true");
            if (d.required) appendAttr(out, u"required", u"true");
            if (!t.subtype.isEmpty()) appendAttr(out, u"SUBTYPE", t.subtype);
            if (d.type == FieldType::Decimal) {
                appendAttr(out, u"DECIMALS", QString::number(d.scale));
                appendAttr(out, u"WIDTH", QString::number(d.precision));
            } else if (d.type == FieldType::String || d.type == FieldType::Bytes) {
                // A string.uni WIDTH counts two bytes per character, so size 20 writes WIDTH 40,
                // and readField halves it back.
                const bool wide = d.fileType.compare(QLatin1String("string.uni"), Qt::CaseInsensitive) == 0;
                appendAttr(out, u"WIDTH", QString::number(wide ? d.size * 2 : d.size));
            } else if ((d.type == FieldType::Memo || d.type == FieldType::Blob) && d.size > 0) {
                appendAttr(out, u"WIDTH", QString::number(d.size));
            }
            // A field with no origin column is closed as an empty element.
            if (d.originColumn.isEmpty()) {
                out += QLatin1String("/>");
                continue;
            }
            // Where the column came from, in the field parameter the format has for it.
            QString origin = d.originColumn;
            // Database, table and column are joined with dots, as in "db.orders.id". readField
            // splits from the right, so the column and table must not contain a dot, though the
            // database may.
            if (!d.originTable.isEmpty()) origin = d.originTable + QLatin1Char('.') + origin;
            if (!d.originDatabase.isEmpty()) origin = d.originDatabase + QLatin1Char('.') + origin;
            out += QLatin1String("><PARAM Name=\"ORIGIN\"");
            appendAttr(out, u"Value", origin);
            out += QLatin1String(" Roundtrip=\"True\"/></FIELD>");
        }
        out += QLatin1String("</FIELDS><PARAMS");
        // CHANGE_LOG is a flat, space-separated list of numbers read in triples: row, replaced
        // row, state.
        if (!changeLog.isEmpty()) {
            QStringList parts;
            parts.reserve(changeLog.size());
            for (int n : changeLog) parts.append(QString::number(n));
            appendAttr(out, u"CHANGE_LOG", parts.join(QLatin1Char(' ')));
        }
        if (!keys.isEmpty()) {
            QStringList parts;
            for (int n : keys) parts.append(QString::number(n));
            appendAttr(out, u"PRIMARY_KEY", parts.join(QLatin1Char(' ')));
        }
        // A name that cannot be an attribute name in every encoding (a binary packet's, a
        // name in another script) goes as a PARAM element, whose name is a value.
        QString elements;
        // Params come out in QMap key order. LCID is held back here and appended after the loop.
        for (auto it = params.begin(); it != params.end(); ++it) {
            if (generatedParam(it.key()) || it.key() == QLatin1String("LCID")) continue;
            if (plainXmlName(it.key())) {
                appendAttr(out, it.key(), it.value().toString());
                continue;
            }
            elements += QLatin1String("<PARAM");
            appendAttr(elements, u"Name", it.key());
            appendAttr(elements, u"Value", it.value().toString());
            elements += QLatin1String("/>");
        }
        if (params.contains(QStringLiteral("LCID")))  // the locale goes last, as the platform puts it
            appendAttr(out, u"LCID", params.value(QStringLiteral("LCID")).toString());
        // PARAMS stays an empty element when every parameter fit as an attribute.
        if (elements.isEmpty()) {
            out += QLatin1String("/></METADATA><ROWDATA>");
        } else {
            out += QLatin1Char('>');
            out += elements;
            out += QLatin1String("</PARAMS></METADATA><ROWDATA>");
        }
    }

    // One ROW. `only`, when given, limits the fields written to those marked (a modified
    // version); fields marked there whose value is NULL go in RowNull.
    void row(const Row& values, int rowState, const QList<bool>* only = nullptr)
    {
        QString& out = rows;
        out += QLatin1String("<ROW");
        // RowState is left out for unchanged rows, and readRow reads a missing RowState as 0.
        if (rowState) appendAttr(out, u"RowState", QString::number(rowState));
        QStringList b64, nulls;
        QString nested;
        for (int i = 0; i < fields.size() && i < values.size(); ++i) {
            // `only->value(i)` returns false past the end of the list, so fields beyond it are
            // skipped as well.
            if (only && !only->value(i)) continue;
            const QVariant& v = values[i];
            // In a full row a NULL is simply omitted, because a missing attribute reads as NULL.
            // In a modified version a missing attribute means "same as the original", so a value
            // that changed to NULL has to be named in RowNull.
            if (v.isNull()) {
                if (only) nulls.append(attrNames[i]);
                continue;
            }
            // A nested value is XML text, so it is written as child elements of ROW rather than as
            // an attribute.
            if (isNested(fields[i])) {
                nested += v.toString();
                continue;
            }
            QString text = valueText(v, fields[i].type);
            // Text that XML cannot carry, such as a string holding a form feed, is written as
            // base64 of its UTF-8 and its attribute is listed in RowB64. readRow decodes it back.
            if (isTextType(fields[i].type) && !xmlCanCarry(text)) {
                text = QString::fromLatin1(text.toUtf8().toBase64());
                b64.append(attrNames[i]);
            }
            appendAttr(out, attrNames[i], text);
        }
        if (!b64.isEmpty()) appendAttr(out, u"RowB64", b64.join(QLatin1Char(' ')));
        if (!nulls.isEmpty()) appendAttr(out, u"RowNull", nulls.join(QLatin1Char(' ')));
        if (nested.isEmpty()) {
            out += QLatin1String("/>");
        } else {
            out += QLatin1Char('>');
            out += nested;
            out += QLatin1String("</ROW>");
        }
    }

    // Only UTF-8 output names an encoding in its declaration. ANSI output has none, and decodeFile
    // reads an undeclared file in the site's code page. head is empty until writeHead has run, so
    // writeHead must come first.
    QByteArray finish(PacketFile::Encoding encoding) const
    {
        QString doc = encoding == PacketFile::Encoding::Utf8
                          ? QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  ")
                          : QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>  ");
        doc.reserve(doc.size() + head.size() + rows.size() + 32);
        doc += head;
        doc += rows;
        doc += QLatin1String("</ROWDATA></DATAPACKET>");
        if (encoding == PacketFile::Encoding::Utf8) return doc.toUtf8();
        return encodeAnsi(doc);
    }

    // For every code page except 874, a QStringEncoder for "windows-N" is used. If that encoder is
    // not available, or any character cannot be encoded, the whole save fails with DataError. Code
    // page 874 is encoded here: ASCII goes out as is, other characters go through Cp874::byteFor,
    // and characters with no byte become decimal character references.
    static QByteArray encodeAnsi(const QString& doc)
    {
        const int cp = PacketFile::ansiCodePage();
        QByteArray out;
        if (cp != 874) {
            QStringEncoder enc(QStringLiteral("windows-%1").arg(cp).toLatin1().constData());
            if (enc.isValid()) {
                out = enc.encode(doc);
                if (!enc.hasError()) return out;
            }
            throw DataError(QStringLiteral("The data packet cannot be written in code page %1").arg(cp));
        }
        // Characters the code page lacks go as character references.
        out.reserve(doc.size());
        for (qsizetype i = 0; i < doc.size(); ++i) {
            const char16_t u = doc[i].unicode();
            if (u < 0x80) {
                out += char(u);
                continue;
            }
            const int b = Cp874::byteFor(u);
            if (b >= 0) {
                out += char(b);
                continue;
            }
            char32_t cp32 = u;
            // A surrogate pair becomes one reference to its full code point, so U+1F600 gives
            // "&#128512;".
            if (QChar::isHighSurrogate(u) && i + 1 < doc.size() && doc[i + 1].isLowSurrogate())
                cp32 = QChar::surrogateToUcs4(u, doc[++i].unicode());
            out += "&#" + QByteArray::number(uint(cp32)) + ';';
        }
        return out;
    }
};

// ---- reading

struct ReadResult {
    // `records` are in file row order and carry their ranks in the change log.
    FieldList fields;
    QMap<QString, QVariant> params;
    QList<ClientDataSet::StoredRecord> records;
};

// foreign is for input that is not a packet at all, and unreadable is for a packet whose bytes
// cannot be decoded. Both throw DataError.
[[noreturn]] void foreign(const QString& source, const QString& what)
{
    throw DataError(QStringLiteral("%1 is not a data packet file (%2)").arg(source, what));
}

[[noreturn]] void unreadable(const QString& source, const QString& what)
{
    throw DataError(QStringLiteral("%1 cannot be read: %2").arg(source, what));
}

// The file's text: UTF-8 (or UTF-16 by its byte order mark) when declared so, else the
// site's code page.
QString decodeFile(const QByteArray& bytes, const QString& source, PacketFile::Encoding* encoding)
{
    *encoding = PacketFile::Encoding::Utf8;
    // Encodings are checked in this order: a UTF-16 byte order mark; a UTF-8 mark or a declared
    // UTF-8; no declaration, which means the site code page; declared Thai code page names, which
    // use the Cp874 decoder; and any other declared name, which is passed to QStringDecoder.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const QString s = dec(QByteArrayView(bytes).sliced(2));
        if (dec.hasError()) unreadable(source, QStringLiteral("the bytes are not valid UTF-16"));
        return s;
    }
    QByteArrayView body(bytes);
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (bom) body = body.sliced(3);
    QString declared;
    if (body.startsWith("<?xml")) {
        // Only the declaration is searched: up to "?>", or the first 200 bytes if it is never
        // closed. It is read as Latin-1, which leaves an ASCII declaration intact.
        const qsizetype end = body.indexOf("?>");
        static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
        const QRegularExpressionMatch m =
            re.match(QString::fromLatin1(body.first(end < 0 ? qMin<qsizetype>(body.size(), 200) : end)));
        if (m.hasMatch()) declared = m.captured(1).trimmed();
    }
    const QString lower = declared.toLower();
    // A UTF-8 byte order mark takes precedence over any declared encoding.
    if (bom || lower == QLatin1String("utf-8") || lower == QLatin1String("utf8")) {
        QStringDecoder dec(QStringDecoder::Utf8);
        const QString s = dec(body);
        if (dec.hasError()) unreadable(source, QStringLiteral("it declares UTF-8 but its bytes are not UTF-8"));
        return s;
    }
    int cp = 0;
    if (declared.isEmpty()) {
        *encoding = PacketFile::Encoding::Ansi;
        cp = PacketFile::ansiCodePage();
    } else if (lower == QLatin1String("windows-874") || lower == QLatin1String("tis-620") ||
               lower == QLatin1String("iso-8859-11") || lower == QLatin1String("cp874") ||
               lower == QLatin1String("x-cp874")) {
        cp = 874;
    }
    if (cp == 874) return Cp874::decode(body);
    const QString codec = cp ? QStringLiteral("windows-%1").arg(cp) : declared;
    QStringDecoder dec(codec.toLatin1().constData());
    if (!dec.isValid()) unreadable(source, QStringLiteral("its encoding %1 is not known here").arg(codec));
    const QString s = dec(body);
    if (dec.hasError()) unreadable(source, QStringLiteral("its bytes are not valid %1").arg(codec));
    return s;
}

using FileRow = PacketFile::detail::VersionRow;

ReadResult readXml(const QByteArray& bytes, const QString& source, PacketFile::ReadInfo* info)
{
    // isXmlPacket only looks for a leading "<"; the real check is the parse that follows.
    if (!PacketFile::isXmlPacket(bytes)) {
        if (bytes.isEmpty()) foreign(source, QStringLiteral("the file is empty"));
        foreign(source, QStringLiteral("unknown content"));
    }
    PacketFile::ReadInfo localInfo;
    // With localInfo standing in, the code below can write to info without testing it for null.
    if (!info) info = &localInfo;
    const QString text = decodeFile(bytes, source, &info->encoding);

    ReadResult out;
    QXmlStreamReader xml(text);
    // Throws DataError quoting the current line, so callers never continue after it.
    auto fail = [&](const QString& what) -> void {
        throw DataError(
            QStringLiteral("%1: broken data packet at line %2: %3").arg(source).arg(xml.lineNumber()).arg(what));
    };
    // The text of the element just started, tags included, once skipped to its end.
    auto rawElement = [&]() {
        // Right after a start element, characterOffset points just past its ">", so the last "<"
        // before that is where the tag begins. skipCurrentElement then moves just past the end
        // tag.
        const qsizetype afterStart = qsizetype(xml.characterOffset());
        const qsizetype start = text.lastIndexOf(QLatin1Char('<'), afterStart - 1);
        xml.skipCurrentElement();
        return text.mid(start, qsizetype(xml.characterOffset()) - start);
    };
    // The text inside the element just started, once skipped to its end.
    auto rawContent = [&]() {
        // For "<FIELD ...><FIELDS/></FIELD>" this returns "<FIELDS/>". For an empty-element tag
        // the offset does not move, which gives an empty string.
        const qsizetype afterStart = qsizetype(xml.characterOffset());
        xml.skipCurrentElement();
        const qsizetype end = qsizetype(xml.characterOffset());
        if (end == afterStart) return QString();  // <X/>
        return text.mid(afterStart, text.lastIndexOf(QLatin1String("</"), end - 1) - afterStart);
    };

    // attrNames runs parallel to out.fields. nestedByName maps a nested field's attrname to its
    // field index, rows holds the raw versions in file order, and keyFields holds positions
    // counted from 1.
    QStringList attrNames;
    QHash<QString, int> nestedByName;
    QList<FileRow> rows;
    QString changeLog;
    QList<int> keyFields;
    bool sawFields = false;

    auto readField = [&]() {
        const QXmlStreamAttributes a = xml.attributes();
        FieldDef f;
        const QString attr = a.value(QLatin1String("attrname")).toString();
        // attrname is required, because it is also the key under which ROW elements hold the
        // field's value.
        if (attr.isEmpty()) fail(QStringLiteral("a field without attrname"));
        f.name = a.hasAttribute(QLatin1String("fieldname")) ? a.value(QLatin1String("fieldname")).toString() : attr;
        const QString fieldtype = a.value(QLatin1String("fieldtype")).toString();
        const QString subtype = a.value(QLatin1String("SUBTYPE")).toString();
        int size = 0;
        const std::optional<FieldType> type = typeFor(fieldtype, subtype, &size);
        // An unknown type fails the load rather than being read as a string.
        if (!type) fail(QStringLiteral("unknown field type \"%1\" of field %2").arg(fieldtype, f.name));
        f.type = *type;
        f.size = size;
        const int width = a.value(QLatin1String("WIDTH")).toInt();
        if (f.type == FieldType::Decimal) {
            f.precision = width;
            f.scale = a.value(QLatin1String("DECIMALS")).toInt();
        } else if (f.type != FieldType::Float && width > 0) {
            const bool wide = fieldtype.compare(QLatin1String("string.uni"), Qt::CaseInsensitive) == 0;
            f.size = wide ? width / 2 : width;
        }
        auto flag = [&](const char* n) {
            return a.value(QLatin1String(n)).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        };
        f.required = flag("required");
        f.readOnly = flag("readonly");
        f.autoIncrement = subtype.compare(QLatin1String("Autoinc"), Qt::CaseInsensitive) == 0 || flag("autoinc");
        // Our earlier writer's attributes.
        f.key = flag("key");
        f.originTable = a.value(QLatin1String("origintable")).toString();
        f.originColumn = a.value(QLatin1String("origincolumn")).toString();
        f.originDatabase = a.value(QLatin1String("origindatabase")).toString();
        // The spelling, where it says more than our type.
        PacketFile::detail::keepSpelling(f, fieldtype, subtype);
        if (isNested(f)) {
            // The nested field's definition is kept raw for writeHead. Its values arrive later as
            // ROW child elements named by its attrname.
            f.fileDefinition = rawContent();
            nestedByName.insert(attr, int(out.fields.size()));
            info->notes.append(QStringLiteral("Field %1 holds a nested dataset; it is kept as it was read and is "
                                              "not opened")
                                   .arg(f.name));
        } else {
            // Only the ORIGIN PARAM is read, and other children are skipped. "db.orders.id" gives
            // column id, table orders and database db, while "a.b.c.d" gives database "a.b".
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("PARAM") &&
                    xml.attributes().value(QLatin1String("Name")) == QLatin1String("ORIGIN")) {
                    QStringList parts =
                        xml.attributes().value(QLatin1String("Value")).toString().split(QLatin1Char('.'));
                    f.originColumn = parts.takeLast();
                    if (!parts.isEmpty()) f.originTable = parts.takeLast();
                    if (!parts.isEmpty()) f.originDatabase = parts.join(QLatin1Char('.'));
                }
                xml.skipCurrentElement();
            }
        }
        out.fields.append(f);
        attrNames.append(attr);
    };

    // Every field gets a value and a `present` flag. The flag is true when the attribute is there;
    // for a missing attribute it is true only if RowNull names it. recordsFromVersions fills the
    // fields a modified version lacks from its original, so false means "unchanged" and a RowNull
    // entry means "changed to NULL".
    auto readRow = [&]() {
        const QXmlStreamAttributes a = xml.attributes();
        const QStringList b64 = a.value(QLatin1String("RowB64")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QStringList nulls =
            a.value(QLatin1String("RowNull")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        FileRow row;
        row.state = a.value(QLatin1String("RowState")).toInt();
        row.values.reserve(out.fields.size());
        for (int i = 0; i < out.fields.size(); ++i) {
            const FieldDef& f = out.fields[i];
            const bool nulled = nulls.contains(attrNames[i]);
            // Nested fields and missing attributes start as the field's NULL value.
            if (isNested(f) || !a.hasAttribute(attrNames[i])) {
                row.values.append(f.nullValue());
                row.present.append(nulled);
                continue;
            }
            QString value = a.value(attrNames[i]).toString();
            if (b64.contains(attrNames[i])) value = QString::fromUtf8(QByteArray::fromBase64(value.toLatin1()));
            bool ok = false;
            const QVariant v = parseValue(value, f.type, &ok);
            // Any value that does not parse fails the whole load, and the message quotes at most
            // its first 40 characters.
            if (!ok)
                fail(QStringLiteral("bad %1 value \"%2\" for field %3")
                         .arg(spellingFor(f).type, value.left(40), f.name));
            row.values.append(v);
            row.present.append(true);
        }
        // Detail rows of nested fields: kept as their XML.
        while (xml.readNextStartElement()) {
            // A child element is matched against the nested fields' attrnames, and the whole
            // element, tags included, becomes that field's value. A second element for the same
            // field replaces the first.
            const auto it = nestedByName.constFind(xml.name().toString());
            if (it == nestedByName.cend()) {
                xml.skipCurrentElement();
                continue;
            }
            row.values[*it] = rawElement();
            row.present[*it] = true;
        }
        rows.append(std::move(row));
    };

    // A file without a DATAPACKET root is reported as foreign rather than as a broken packet.
    if (!xml.readNextStartElement()) {
        if (xml.hasError()) foreign(source, xml.errorString());
        foreign(source, QStringLiteral("no DATAPACKET element"));
    }
    if (xml.name() != QLatin1String("DATAPACKET")) foreign(source, QStringLiteral("root element <%1>").arg(xml.name()));
    // Unknown elements are skipped at every level, so extra content does not fail the read.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("METADATA")) {
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("FIELDS")) {
                    sawFields = true;
                    while (xml.readNextStartElement()) {
                        if (xml.name() == QLatin1String("FIELD"))
                            readField();
                        else
                            xml.skipCurrentElement();
                    }
                } else if (xml.name() == QLatin1String("PARAMS")) {
                    // All PARAMS attributes except CHANGE_LOG and PRIMARY_KEY go into params as
                    // strings. PARAM child elements, which the writer uses for names that cannot
                    // be attributes, follow, and one with the same name replaces the attribute.
                    for (const QXmlStreamAttribute& p : xml.attributes()) {
                        const QString name = p.name().toString();
                        if (name == QLatin1String("CHANGE_LOG")) {
                            changeLog = p.value().toString();
                        } else if (name == QLatin1String("PRIMARY_KEY")) {
                            for (const QString& n : p.value().toString().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                                keyFields.append(n.toInt());
                        } else {
                            out.params.insert(name, p.value().toString());
                        }
                    }
                    while (xml.readNextStartElement()) {
                        const QXmlStreamAttributes a = xml.attributes();
                        if (xml.name() == QLatin1String("PARAM") && a.hasAttribute(QLatin1String("Name")))
                            out.params.insert(a.value(QLatin1String("Name")).toString(),
                                              a.value(QLatin1String("Value")).toString());
                        xml.skipCurrentElement();
                    }
                } else {
                    xml.skipCurrentElement();
                }
            }
        } else if (xml.name() == QLatin1String("ROWDATA")) {
            // Rows need the field list and attrNames, so FIELDS must come before ROWDATA.
            if (!sawFields) fail(QStringLiteral("rows before the field list"));
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("ROW"))
                    readRow();
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    // readNextStartElement also returns false on an error, so parse errors are checked once the
    // loops end.
    if (xml.hasError()) fail(xml.errorString());
    if (!sawFields) fail(QStringLiteral("no field list"));
    // A position outside 1 to the field count fails; with four fields, "0" or "5" fails.
    for (int k : keyFields) {
        if (k < 1 || k > out.fields.size()) fail(QStringLiteral("PRIMARY_KEY names field %1").arg(k));
        out.fields[k - 1].key = true;
    }

    // Entries are parsed as 64-bit, so a huge number reaches the range check in
    // recordsFromVersions instead of wrapping around.
    QList<qint64> entries;
    for (const QString& e : changeLog.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        entries.append(e.toLongLong(&ok));
        if (!ok) fail(QStringLiteral("CHANGE_LOG holds \"%1\", not a number").arg(e.left(20)));
    }
    // An empty CHANGE_LOG attribute counts as no log at all, which allows modified rows to pair
    // with the row before them.
    out.records = PacketFile::detail::recordsFromVersions(rows, entries, !changeLog.isEmpty(),
                                                          int(out.fields.size()), fail);
    return out;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DataError(QStringLiteral("Cannot open file %1: %2").arg(path, f.errorString()));
    return f.readAll();
}

// QSaveFile replaces the target only on commit, so a failed write leaves the old file in place.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw DataError(QStringLiteral("Cannot write file %1: %2").arg(path, f.errorString()));
}

}  // namespace

// Uses the value from setAnsiCodePage when it is positive, else PACKET_CODE_PAGE when it parses as
// a positive integer (" 1252 " gives 1252), else 874.
int PacketFile::ansiCodePage()
{
    if (const int set = g_ansiCodePage.load(); set > 0) return set;
    const int site = SiteSettings::value(QStringLiteral("PACKET_CODE_PAGE")).trimmed().toInt();
    return site > 0 ? site : 874;
}

void PacketFile::setAnsiCodePage(int codePage) { g_ansiCodePage.store(qMax(codePage, 0)); }

// Skips a UTF-8 byte order mark and ASCII whitespace, then requires "<". A UTF-16 mark passes on
// its own once there are at least four bytes; after the little-endian mark, "<" must follow.
bool PacketFile::isXmlPacket(const QByteArray& head)
{
    int i = 0;
    if (head.startsWith("\xEF\xBB\xBF")) i = 3;
    if (head.startsWith("\xFF\xFE<") || head.startsWith("\xFE\xFF")) return head.size() >= 4;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
    return i < head.size() && head[i] == '<';
}

// A plain packet has no change log, so every row is written without a RowState and the head gets
// no CHANGE_LOG.
QByteArray PacketFile::toXml(const DataPacket& packet, Encoding encoding)
{
    Writer w(packet.fields);
    w.writeHead(packet.params, {});
    for (const Row& r : packet.rows) w.row(r, 0);
    return w.finish(encoding);
}

DataPacket PacketFile::fromXml(const QByteArray& xml, const QString& sourceName, ReadInfo* info)
{
    // Binary packets are recognised by their content, whatever the caller asked for.
    if (BinaryPacketFile::isBinaryPacket(xml)) return BinaryPacketFile::fromBinary(xml, sourceName, info);
    ReadResult r = readXml(xml, sourceName, info);
    DataPacket p;
    p.fields = r.fields;
    p.params = r.params;
    // A packet has no change log: it holds the current records.
    for (const auto& rec : r.records)
        if (!rec.deleted) p.rows.append(rec.values);
    return p;
}

void PacketFile::save(const DataPacket& packet, const QString& path, Encoding encoding)
{
    writeFile(path, toXml(packet, encoding));
}

// The path also serves as the source name in error messages.
DataPacket PacketFile::load(const QString& path, ReadInfo* info) { return fromXml(readFile(path), path, info); }

// Every record once, in its order, as it was loaded (an original, a deleted row) or as it
// is (unchanged, inserted); then the new versions of modified records, appended in the
// order of the change log that links them to their originals.
QByteArray PacketFile::toXml(const ClientDataSet& ds, Encoding encoding)
{
    using Status = ClientDataSet::RecordStatus;
    // storedRecords includes deleted records, and each one is written here with its original
    // values.
    const QList<ClientDataSet::StoredRecord> records = ds.storedRecords();
    Writer w(ds.fields());
    QList<int> byLog;
    for (int i = 0; i < records.size(); ++i) {
        const auto& rec = records[i];
        // Record i becomes row i+1. Deleted records go out as their original with state 2, inserts
        // as their current values with 4, modified records as their original with 1, and unchanged
        // records with no state.
        if (rec.deleted)
            w.row(rec.original, kDeleted);
        else if (rec.status == Status::Inserted)
            w.row(rec.values, kInserted);
        else if (rec.status == Status::Modified)
            w.row(rec.original, kOriginal);
        else
            w.row(rec.values, 0);
        // byLog holds the indexes of the records that get a change-log entry.
        if (rec.deleted || rec.status != Status::Unmodified) byLog.append(i);
    }
    // stable_sort keeps record order among equal logPosition values.
    std::stable_sort(byLog.begin(), byLog.end(),
                     [&](int a, int b) { return records[a].logPosition < records[b].logPosition; });
    QList<int> changeLog;
    // Modified versions are numbered after all records, so the first one is row n+1.
    int next = int(records.size());
    for (int i : byLog) {
        const auto& rec = records[i];
        if (rec.deleted) {
            // Each triple is row, replaced row (0 for none), state. For example, with three
            // records where the second is modified and the third inserted, and the insert logged
            // first, the versions start at row 4 and the log is "3 0 4 4 2 8".
            changeLog << i + 1 << 0 << kDeleted;
        } else if (rec.status == Status::Inserted) {
            changeLog << i + 1 << 0 << kInserted;
        } else {
            QList<bool> changed;
            // The mask marks the fields that differ from the original. Unchanged fields are left
            // out of the version, and fields changed to NULL go in RowNull.
            for (int c = 0; c < ds.fieldCount(); ++c)
                changed.append(!sameValue(rec.values.value(c), rec.original.value(c)));
            w.row(rec.values, kModified, &changed);
            changeLog << ++next << i + 1 << kModified;
        }
    }
    // The head is built only now, once the change log is known; finish still puts it before the
    // rows.
    w.writeHead(ds.params(), changeLog);
    return w.finish(encoding);
}

void PacketFile::saveDataSet(const ClientDataSet& ds, const QString& path, Encoding encoding)
{
    writeFile(path, toXml(ds, encoding));
}

void PacketFile::loadDataSetXml(ClientDataSet& ds, const QByteArray& xml, const QString& sourceName, ReadInfo* info)
{
    if (BinaryPacketFile::isBinaryPacket(xml)) return BinaryPacketFile::loadDataSetBinary(ds, xml, sourceName, info);
    ReadResult r = readXml(xml, sourceName, info);
    // restoreRecords receives the fields, the folded records and the params together.
    ds.restoreRecords(r.fields, r.records, r.params);
}

void PacketFile::loadDataSet(ClientDataSet& ds, const QString& path, ReadInfo* info)
{
    loadDataSetXml(ds, readFile(path), path, info);
}

// Rows are numbered from 0 here but from 1 in the file. The steps are: link versions from the log,
// pair unlogged modified rows, fill each version's missing fields, fold each chain into one
// record, then rank the records by log order.
QList<ClientDataSet::StoredRecord> PacketFile::detail::recordsFromVersions(QList<VersionRow>& rows,
                                                                         const QList<qint64>& entries, bool logGiven,
                                                                         int fieldCount,
                                                                         const std::function<void(const QString&)>& fail)
{
    // Versions: link[i] is the row that row i replaces; logPos[i] its place in the log.
    const int n = int(rows.size());
    QList<int> link(n, -1), logPos(n, -1);
    // A count not divisible by three is passed to `fail`.
    if (entries.size() % 3 != 0) fail(QStringLiteral("CHANGE_LOG does not hold triples"));
    for (int k = 0; k + 2 < entries.size(); k += 3) {
        const qint64 rec64 = entries[k] - 1;
        const qint64 orig64 = entries[k + 1] - 1;
        // The row must exist, and the replaced row must be none (0 in the file) or an earlier row.
        // So "4 2 8" with four rows links index 3 to index 1, while "2 3 8" fails because its
        // original comes later.
        if (rec64 < 0 || rec64 >= n || orig64 < -1 || orig64 >= rec64)
            fail(QStringLiteral("CHANGE_LOG entry \"%1 %2 %3\" names no row before it")
                     .arg(entries[k])
                     .arg(entries[k + 1])
                     .arg(entries[k + 2]));
        const int rec = int(rec64), orig = int(orig64);
        if (orig >= 0) link[rec] = orig;
        // Only a row's first log entry sets its place, as the triple's index k/3.
        if (logPos[rec] < 0) logPos[rec] = k / 3;
    }
    for (int i = 0; i < n; ++i) {
        // A modified row with no link is paired with the row just before it only when no log was
        // given and that row has the original bit. So with no CHANGE_LOG, rows with states 1 then
        // 8 pair up.
        if (!(rows[i].state & kModified) || link[i] >= 0) continue;
        // Without a log entry a modified version follows its original (our earlier files).
        if (logGiven || i == 0 || !(rows[i - 1].state & kOriginal))
            fail(QStringLiteral("a modified row (row %1) without its original").arg(i + 1));
        link[i] = i - 1;
    }
    QList<bool> superseded(n, false);
    for (int i = 0; i < n; ++i)
        if (link[i] >= 0) {
            // Each row can be replaced at most once, so every chain is a single line.
            if (superseded[link[i]]) fail(QStringLiteral("row %1 is replaced twice").arg(link[i] + 1));
            superseded[link[i]] = true;
        }
    // A version holds what changed; the rest is its original's.
    for (int i = 0; i < n; ++i) {
        // Links always point to earlier rows, so filling in index order completes each earlier
        // version before a later one copies from it.
        if (link[i] < 0 || !(rows[i].state & kModified)) continue;
        const FileRow& from = rows[link[i]];
        for (int c = 0; c < fieldCount; ++c)
            if (!rows[i].present[c]) rows[i].values[c] = from.values[c];
    }

    // base is the first row of the chain, giving the record's place in the file. logPos is the
    // earliest log entry in the chain, or -1 when the record is not logged.
    struct Pending {
        int base;
        int logPos;
        ClientDataSet::StoredRecord rec;
    };
    QList<Pending> live;
    for (int i = 0; i < n; ++i) {
        if (superseded[i]) continue;
        // Only the last row of each chain becomes a record. Walking back to the first row ORs
        // every version's state and picks up the earliest log position.
        int base = i, state = rows[i].state, firstLog = logPos[i];
        while (link[base] >= 0) {
            base = link[base];
            state |= rows[base].state;
            if (logPos[base] >= 0 && (firstLog < 0 || logPos[base] < firstLog)) firstLog = logPos[base];
        }
        ClientDataSet::StoredRecord rec;
        const bool inserted = state & kInserted, deleted = state & kDeleted;
        if (inserted && deleted) continue;  // never reached the database: nothing to remember
        if (deleted) {
            // A deleted record keeps the values of the chain's first row as both its values and
            // its original.
            rec.deleted = true;
            rec.values = rows[base].values;
            rec.original = rows[base].values;
        } else if (inserted) {
            // An insert that was later modified keeps Inserted status with its latest values.
            rec.status = ClientDataSet::RecordStatus::Inserted;
            rec.values = rows[i].values;
        } else if (base != i) {
            // A chain with no insert or delete is Modified, with the first row as its original and
            // the last row as its values.
            rec.status = ClientDataSet::RecordStatus::Modified;
            rec.original = rows[base].values;
            rec.values = rows[i].values;
        } else {
            rec.values = rows[i].values;
        }
        const bool logged = rec.deleted || rec.status != ClientDataSet::RecordStatus::Unmodified;
        // A logged record with no log entry, as in a chain paired without a log, is placed after
        // every log entry by its base. With five rows, base 2 gets 7.
        live.append({base, logged ? (firstLog >= 0 ? firstLog : n + base) : -1, std::move(rec)});
    }
    // Records are collected in the order their chains end, so they are sorted back into the order
    // the chains start in the file.
    std::stable_sort(live.begin(), live.end(), [](const Pending& a, const Pending& b) { return a.base < b.base; });
    // The log order as ranks.
    QList<int> logged;
    for (int k = 0; k < live.size(); ++k)
        if (live[k].logPos >= 0) logged.append(k);
    std::stable_sort(logged.begin(), logged.end(), [&](int a, int b) { return live[a].logPos < live[b].logPos; });
    // logPosition becomes a dense rank from 0. Unlogged records keep StoredRecord's default.
    for (int r = 0; r < logged.size(); ++r) live[logged[r]].rec.logPosition = r;
    QList<ClientDataSet::StoredRecord> records;
    records.reserve(live.size());
    for (Pending& p : live) records.append(std::move(p.rec));
    return records;
}

// Gives other code the same spelling the XML writer uses.
PacketFile::detail::Spelling PacketFile::detail::spellingOf(const FieldDef& field)
{
    const TypeSpelling t = spellingFor(field);
    return {t.type, t.subtype};
}

// Stores the file's type only when it differs, ignoring case, from the canonical spelling and is
// not "bytes" or "varbytes". A field read with the canonical spelling therefore keeps fileType
// empty and follows any later change to its type. For example, "i1" read as SmallInt keeps "i1",
// while "bytes" keeps nothing and is written as bin.hex.
void PacketFile::detail::keepSpelling(FieldDef& f, const QString& fieldtype, const QString& subtype)
{
    const TypeSpelling canonical = canonicalSpelling(f.type, f.size);
    const bool ourOldSpelling = fieldtype == QLatin1String("bytes") || fieldtype == QLatin1String("varbytes");
    if (fieldtype.compare(canonical.type, Qt::CaseInsensitive) != 0 && !ourOldSpelling) f.fileType = fieldtype;
    // The subtype is stored when it differs from the canonical one, except for an Autoinc that
    // spellingFor adds back anyway. So a Memo read as bin.hex with "Text" stores nothing.
    if (subtype != canonical.subtype && !(f.autoIncrement && canonical.subtype.isEmpty() &&
                                          subtype.compare(QLatin1String("Autoinc"), Qt::CaseInsensitive) == 0))
        f.fileSubtype = subtype;
}
