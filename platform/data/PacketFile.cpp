#include "platform/data/PacketFile.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

struct TypeSpec {
    QString fieldtype;
    QString subtype;
};

TypeSpec typeSpec(const FieldDef& f)
{
    switch (f.type) {
    case FieldType::String:
        return {QStringLiteral("string"), {}};
    case FieldType::Memo:
        return {QStringLiteral("bin.hex"), QStringLiteral("Text")};
    case FieldType::Blob:
        return {QStringLiteral("bin.hex"), QStringLiteral("Binary")};
    case FieldType::Bytes:
        return {QStringLiteral("bytes"), {}};
    case FieldType::SmallInt:
        return {QStringLiteral("i2"), {}};
    case FieldType::Integer:
        return {QStringLiteral("i4"), {}};
    case FieldType::LargeInt:
        return {QStringLiteral("i8"), {}};
    case FieldType::Float:
        return {f.size == 4 ? QStringLiteral("r4") : QStringLiteral("r8"), {}};
    case FieldType::Decimal:
        return {QStringLiteral("fixed"), {}};
    case FieldType::Boolean:
        return {QStringLiteral("boolean"), {}};
    case FieldType::Date:
        return {QStringLiteral("date"), {}};
    case FieldType::Time:
        return {QStringLiteral("time"), {}};
    case FieldType::DateTime:
        return {QStringLiteral("datetime"), {}};
    case FieldType::Unknown:
        break;
    }
    return {QStringLiteral("string"), {}};
}

bool typeOf(const QString& fieldtype, const QString& subtype, FieldDef& f)
{
    const QString t = fieldtype.toLower();
    if (t == QLatin1String("string") || t == QLatin1String("string.uni"))
        f.type = FieldType::String;
    else if (t == QLatin1String("bin.hex"))
        f.type = subtype.contains(QLatin1String("Text"), Qt::CaseInsensitive) ? FieldType::Memo : FieldType::Blob;
    else if (t == QLatin1String("bytes") || t == QLatin1String("varbytes"))
        f.type = FieldType::Bytes;
    else if (t == QLatin1String("i1") || t == QLatin1String("ui1") || t == QLatin1String("i2") ||
             t == QLatin1String("ui2"))
        f.type = FieldType::SmallInt;
    else if (t == QLatin1String("i4"))
        f.type = FieldType::Integer;
    else if (t == QLatin1String("ui4") || t == QLatin1String("i8") || t == QLatin1String("ui8"))
        f.type = FieldType::LargeInt;
    else if (t == QLatin1String("r4")) {
        f.type = FieldType::Float;
        f.size = 4;
    } else if (t == QLatin1String("r8")) {
        f.type = FieldType::Float;
        f.size = 8;
    } else if (t == QLatin1String("fixed") || t == QLatin1String("fixedfmt"))
        f.type = FieldType::Decimal;
    else if (t == QLatin1String("boolean"))
        f.type = FieldType::Boolean;
    else if (t == QLatin1String("date"))
        f.type = FieldType::Date;
    else if (t == QLatin1String("time"))
        f.type = FieldType::Time;
    else if (t == QLatin1String("datetime") || t == QLatin1String("sqldatetime"))
        f.type = FieldType::DateTime;
    else
        return false;
    return true;
}

bool plainXmlText(const QString& s)
{
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') return false;
        if (u == 0xFFFE || u == 0xFFFF || c.isSurrogate()) return false;
    }
    return true;
}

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
    for (int n = 1;
         used.contains(candidate.toLower()) || candidate.compare(QLatin1String("RowState"), Qt::CaseInsensitive) == 0 ||
         candidate.compare(QLatin1String("RowB64"), Qt::CaseInsensitive) == 0;
         ++n)
        candidate = out + QLatin1Char('_') + QString::number(n);
    used.insert(candidate.toLower());
    return candidate;
}

QString timeText(const QTime& t) { return t.toString(QStringLiteral("HH:mm:ss")) + t.toString(QStringLiteral("zzz")); }

QString valueText(const QVariant& v, FieldType type)
{
    switch (type) {
    case FieldType::Bytes:
    case FieldType::Blob:
        return QString::fromLatin1(v.toByteArray().toBase64());
    case FieldType::Float:
    case FieldType::Decimal:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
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
        return QString::number(v.toLongLong());
    default:
        return v.toString();
    }
}

QTime parseTime(QString s)
{
    s.remove(QLatin1Char('.'));
    const QTime base = QTime::fromString(s.left(8), QStringLiteral("HH:mm:ss"));
    if (!base.isValid()) return {};
    const int ms = s.size() > 8 ? s.mid(8, 3).toInt() : 0;
    return base.addMSecs(ms);
}

QVariant parseValue(const QString& s, FieldType type, bool* ok)
{
    *ok = true;
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        return s;
    case FieldType::Bytes:
    case FieldType::Blob: {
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
    case FieldType::Decimal:
        return s.toDouble(ok);
    case FieldType::Boolean:
        *ok = s.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
              s.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0;
        return s.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    case FieldType::Date: {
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
        const QTime t = s.size() > 9 ? parseTime(s.mid(9)) : QTime(0, 0);
        *ok = d.isValid() && t.isValid();
        return QDateTime(d, t);
    }
    case FieldType::Unknown:
        break;
    }
    return s;
}

struct Writer {
    QByteArray out;
    QXmlStreamWriter xml{&out};
    QStringList attrNames;
    const FieldList& fields;

    explicit Writer(const FieldList& f, const QMap<QString, QVariant>& params) : fields(f)
    {
        xml.setAutoFormatting(false);
        xml.writeStartDocument(QStringLiteral("1.0"), true);
        xml.writeStartElement(QStringLiteral("DATAPACKET"));
        xml.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
        xml.writeStartElement(QStringLiteral("METADATA"));
        xml.writeStartElement(QStringLiteral("FIELDS"));
        QSet<QString> used;
        for (const FieldDef& d : fields) {
            const QString attr = attrNameFor(d.name, used);
            attrNames.append(attr);
            xml.writeEmptyElement(QStringLiteral("FIELD"));
            xml.writeAttribute(QStringLiteral("attrname"), attr);
            if (attr != d.name) xml.writeAttribute(QStringLiteral("fieldname"), d.name);
            const TypeSpec t = typeSpec(d);
            xml.writeAttribute(QStringLiteral("fieldtype"), t.fieldtype);
            if (!t.subtype.isEmpty()) xml.writeAttribute(QStringLiteral("SUBTYPE"), t.subtype);
            if (d.type == FieldType::String || d.type == FieldType::Bytes)
                xml.writeAttribute(QStringLiteral("WIDTH"), QString::number(d.size));
            if (d.type == FieldType::Decimal) {
                xml.writeAttribute(QStringLiteral("WIDTH"), QString::number(d.precision));
                xml.writeAttribute(QStringLiteral("DECIMALS"), QString::number(d.scale));
            }
            if (d.required) xml.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
            if (d.key) xml.writeAttribute(QStringLiteral("key"), QStringLiteral("true"));
            if (d.autoIncrement) xml.writeAttribute(QStringLiteral("autoinc"), QStringLiteral("true"));
            if (d.readOnly) xml.writeAttribute(QStringLiteral("readonly"), QStringLiteral("true"));
            if (!d.originTable.isEmpty()) xml.writeAttribute(QStringLiteral("origintable"), d.originTable);
            if (!d.originColumn.isEmpty()) xml.writeAttribute(QStringLiteral("origincolumn"), d.originColumn);
            if (!d.originDatabase.isEmpty()) xml.writeAttribute(QStringLiteral("origindatabase"), d.originDatabase);
        }
        xml.writeEndElement();  // FIELDS
        xml.writeEmptyElement(QStringLiteral("PARAMS"));
        for (auto it = params.begin(); it != params.end(); ++it) xml.writeAttribute(it.key(), it.value().toString());
        xml.writeEndElement();  // METADATA
        xml.writeStartElement(QStringLiteral("ROWDATA"));
    }

    void row(const Row& values, int rowState)
    {
        xml.writeEmptyElement(QStringLiteral("ROW"));
        if (rowState) xml.writeAttribute(QStringLiteral("RowState"), QString::number(rowState));
        QStringList b64;
        for (int i = 0; i < fields.size() && i < values.size(); ++i) {
            const QVariant& v = values[i];
            if (v.isNull()) continue;
            QString text = valueText(v, fields[i].type);
            if (isTextType(fields[i].type) && !plainXmlText(text)) {
                // Characters XML cannot carry: the text goes as base64 of its UTF-8.
                text = QString::fromLatin1(text.toUtf8().toBase64());
                b64.append(attrNames[i]);
            }
            xml.writeAttribute(attrNames[i], text);
        }
        if (!b64.isEmpty()) xml.writeAttribute(QStringLiteral("RowB64"), b64.join(QLatin1Char(' ')));
    }

    QByteArray finish()
    {
        xml.writeEndElement();  // ROWDATA
        xml.writeEndElement();  // DATAPACKET
        xml.writeEndDocument();
        return out;
    }
};

struct ReadResult {
    FieldList fields;
    QMap<QString, QVariant> params;
    QList<ClientDataSet::StoredRecord> records;
    bool hasChangeLog = false;
};

[[noreturn]] void foreign(const QString& source, const QString& what)
{
    throw DataError(QStringLiteral("%1 is not a data packet file in XML form (%2)").arg(source, what));
}

ReadResult readXml(const QByteArray& bytes, const QString& source)
{
    if (!PacketFile::isXmlPacket(bytes)) {
        const bool binaryForm = bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0x96 &&
                                static_cast<unsigned char>(bytes[1]) == 0x19;
        if (binaryForm)
            foreign(source,
                    QStringLiteral("it is in the binary client-dataset form, which this program does not read"));
        if (bytes.isEmpty()) foreign(source, QStringLiteral("the file is empty"));
        foreign(source, QStringLiteral("unknown content"));
    }
    ReadResult out;
    QXmlStreamReader xml(bytes);
    QStringList attrNames;
    auto fail = [&](const QString& what) -> void {
        throw DataError(
            QStringLiteral("%1: broken data packet at line %2: %3").arg(source).arg(xml.lineNumber()).arg(what));
    };
    bool sawRoot = false, sawFields = false;
    Row pendingOriginal;
    bool havePendingOriginal = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QStringView name = xml.name();
        const QXmlStreamAttributes a = xml.attributes();
        if (!sawRoot) {
            if (name != QLatin1String("DATAPACKET")) foreign(source, QStringLiteral("root element <%1>").arg(name));
            sawRoot = true;
            continue;
        }
        if (name == QLatin1String("FIELDS")) {
            sawFields = true;
        } else if (name == QLatin1String("FIELD")) {
            FieldDef f;
            const QString attr = a.value(QLatin1String("attrname")).toString();
            f.name = a.hasAttribute(QLatin1String("fieldname")) ? a.value(QLatin1String("fieldname")).toString() : attr;
            if (attr.isEmpty()) fail(QStringLiteral("a field without attrname"));
            if (!typeOf(a.value(QLatin1String("fieldtype")).toString(), a.value(QLatin1String("SUBTYPE")).toString(),
                        f))
                fail(QStringLiteral("unknown field type \"%1\" of field %2")
                         .arg(a.value(QLatin1String("fieldtype")), f.name));
            if (f.type == FieldType::String || f.type == FieldType::Bytes)
                f.size = a.value(QLatin1String("WIDTH")).toInt();
            if (f.type == FieldType::Decimal) {
                f.precision = a.value(QLatin1String("WIDTH")).toInt();
                f.scale = a.value(QLatin1String("DECIMALS")).toInt();
            }
            auto flag = [&](const char* n) {
                return a.value(QLatin1String(n)).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            };
            f.required = flag("required");
            f.key = flag("key");
            f.autoIncrement = flag("autoinc");
            f.readOnly = flag("readonly");
            f.originTable = a.value(QLatin1String("origintable")).toString();
            f.originColumn = a.value(QLatin1String("origincolumn")).toString();
            f.originDatabase = a.value(QLatin1String("origindatabase")).toString();
            out.fields.append(f);
            attrNames.append(attr);
        } else if (name == QLatin1String("PARAMS")) {
            for (const QXmlStreamAttribute& p : a) out.params.insert(p.name().toString(), p.value().toString());
        } else if (name == QLatin1String("ROW")) {
            if (!sawFields) fail(QStringLiteral("rows before the field list"));
            const QStringList b64 =
                a.value(QLatin1String("RowB64")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            Row values;
            values.reserve(out.fields.size());
            for (int i = 0; i < out.fields.size(); ++i) {
                const FieldDef& f = out.fields[i];
                if (!a.hasAttribute(attrNames[i])) {
                    values.append(f.nullValue());
                    continue;
                }
                QString text = a.value(attrNames[i]).toString();
                if (b64.contains(attrNames[i])) text = QString::fromUtf8(QByteArray::fromBase64(text.toLatin1()));
                bool ok = false;
                QVariant v = parseValue(text, f.type, &ok);
                if (!ok)
                    fail(QStringLiteral("bad %1 value \"%2\" for field %3")
                             .arg(fieldTypeName(f.type), text.left(40), f.name));
                values.append(v);
            }
            const int state = a.value(QLatin1String("RowState")).toInt();
            ClientDataSet::StoredRecord rec;
            if (state & 1) {  // original of a modified row; the modified row follows
                pendingOriginal = values;
                havePendingOriginal = true;
                out.hasChangeLog = true;
                continue;
            }
            if (state & 8) {
                if (!havePendingOriginal) fail(QStringLiteral("a modified row without its original"));
                rec.status = ClientDataSet::RecordStatus::Modified;
                rec.original = pendingOriginal;
                rec.values = values;
                havePendingOriginal = false;
                out.hasChangeLog = true;
            } else if (state & 2) {
                rec.deleted = true;
                rec.values = values;
                rec.original = values;
                out.hasChangeLog = true;
            } else if (state & 4) {
                rec.status = ClientDataSet::RecordStatus::Inserted;
                rec.values = values;
                out.hasChangeLog = true;
            } else {
                rec.values = values;
            }
            out.records.append(rec);
        }
    }
    if (xml.hasError()) {
        if (!sawRoot) foreign(source, xml.errorString());
        fail(xml.errorString());
    }
    if (!sawRoot) foreign(source, QStringLiteral("no DATAPACKET element"));
    if (!sawFields) fail(QStringLiteral("no field list"));
    return out;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DataError(QStringLiteral("Cannot open file %1: %2").arg(path, f.errorString()));
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw DataError(QStringLiteral("Cannot write file %1: %2").arg(path, f.errorString()));
}

}  // namespace

bool PacketFile::isXmlPacket(const QByteArray& head)
{
    int i = 0;
    if (head.startsWith("\xEF\xBB\xBF")) i = 3;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
    return i < head.size() && head[i] == '<';
}

QByteArray PacketFile::toXml(const DataPacket& packet)
{
    Writer w(packet.fields, packet.params);
    for (const Row& r : packet.rows) w.row(r, 0);
    return w.finish();
}

DataPacket PacketFile::fromXml(const QByteArray& xml, const QString& sourceName)
{
    ReadResult r = readXml(xml, sourceName);
    DataPacket p;
    p.fields = r.fields;
    p.params = r.params;
    // A packet has no change log: it holds the current records.
    for (const auto& rec : r.records)
        if (!rec.deleted) p.rows.append(rec.values);
    return p;
}

void PacketFile::save(const DataPacket& packet, const QString& path) { writeFile(path, toXml(packet)); }
DataPacket PacketFile::load(const QString& path) { return fromXml(readFile(path), path); }

QByteArray PacketFile::toXml(const ClientDataSet& ds)
{
    Writer w(ds.fields(), ds.params());
    for (const auto& rec : ds.storedRecords()) {
        if (rec.deleted)
            w.row(rec.original, 2);
        else if (rec.status == ClientDataSet::RecordStatus::Inserted)
            w.row(rec.values, 4);
        else if (rec.status == ClientDataSet::RecordStatus::Modified) {
            w.row(rec.original, 1);
            w.row(rec.values, 8);
        } else
            w.row(rec.values, 0);
    }
    return w.finish();
}

void PacketFile::saveDataSet(const ClientDataSet& ds, const QString& path) { writeFile(path, toXml(ds)); }

void PacketFile::loadDataSetXml(ClientDataSet& ds, const QByteArray& xml, const QString& sourceName)
{
    ReadResult r = readXml(xml, sourceName);
    ds.restoreRecords(r.fields, r.records, r.params);
}

void PacketFile::loadDataSet(ClientDataSet& ds, const QString& path) { loadDataSetXml(ds, readFile(path), path); }
