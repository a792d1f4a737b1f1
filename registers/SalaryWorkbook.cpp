#include "registers/SalaryWorkbook.h"

#include "platform/archive/Archive.h"
#include "platform/office/XlsReader.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

namespace {

QByteArray zipEntry(const QString& path, const QString& name)
{
    try {
        archive_io::ArchiveReader zip(path);
        archive_io::Entry e;
        while (zip.next(e)) {
            if (e.path != name) continue;
            QByteArray data;
            char buf[65536];
            for (qint64 n; (n = zip.read(buf, sizeof buf)) > 0;) data.append(buf, n);
            return data;
        }
    } catch (const archive_io::ArchiveError& e) {
        throw SalaryWorkbookError(QString::fromLocal8Bit(e.what()));
    }
    return {};
}

// "BC12" -> 54 (0-based column); -1 when there are no letters.
int columnOf(const QString& ref)
{
    int col = 0, letters = 0;
    for (QChar c : ref) {
        if (!c.isLetter()) break;
        col = col * 26 + (c.toUpper().unicode() - 'A' + 1);
        ++letters;
    }
    return letters ? col - 1 : -1;
}

QString resolvePart(const QString& target)
{
    if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
    return QStringLiteral("xl/") + target;
}

}  // namespace

SalaryWorkbook::SalaryWorkbook(const QString& path) : m_path(path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw SalaryWorkbookError(QStringLiteral("Cannot open ") + path);
    const QByteArray magic = f.read(4);
    f.close();
    m_xlsx = magic.startsWith("PK");
    if (!m_xlsx) {
        try {
            XlsReader xls;
            xls.open(path);
            m_sheets = xls.sheetNames();
        } catch (const XlsError& e) {
            throw SalaryWorkbookError(e.message());
        }
        return;
    }
    QHash<QString, QString> targets;  // relationship id -> part
    QXmlStreamReader rels(zipEntry(path, QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == QLatin1String("Relationship"))
            targets.insert(rels.attributes().value("Id").toString(),
                           resolvePart(rels.attributes().value("Target").toString()));
    }
    QXmlStreamReader wb(zipEntry(path, QStringLiteral("xl/workbook.xml")));
    while (!wb.atEnd()) {
        wb.readNext();
        if (wb.isStartElement() && wb.name() == QLatin1String("sheet")) {
            m_sheets << wb.attributes().value("name").toString();
            QString id;
            for (const QXmlStreamAttribute& a : wb.attributes())
                if (a.name() == QLatin1String("id")) id = a.value().toString();
            m_sheetParts << targets.value(id);
        }
    }
    if (wb.hasError() || m_sheets.isEmpty()) throw SalaryWorkbookError(QStringLiteral("No sheet in ") + path);
}

QList<QVariantList> SalaryWorkbook::rows(int sheet) const
{
    if (sheet < 0 || sheet >= m_sheets.size()) throw SalaryWorkbookError(QStringLiteral("No such sheet"));
    if (m_xlsx) return xlsxRows(sheet);
    try {
        XlsReader xls;
        xls.open(m_path);
        xls.selectSheet(sheet);
        return xls.rows();
    } catch (const XlsError& e) {
        throw SalaryWorkbookError(e.message());
    }
}

QList<QVariantList> SalaryWorkbook::xlsxRows(int sheet) const
{
    QStringList shared;
    QXmlStreamReader ss(zipEntry(m_path, QStringLiteral("xl/sharedStrings.xml")));
    QString current;
    bool inItem = false;
    while (!ss.atEnd()) {
        ss.readNext();
        if (ss.isStartElement() && ss.name() == QLatin1String("si")) {
            inItem = true;
            current.clear();
        } else if (ss.isStartElement() && ss.name() == QLatin1String("t") && inItem) {
            current += ss.readElementText();
        } else if (ss.isEndElement() && ss.name() == QLatin1String("si")) {
            shared << current;
            inItem = false;
        }
    }

    QList<QVariantList> rows;
    int width = 0;
    QXmlStreamReader x(zipEntry(m_path, m_sheetParts.value(sheet)));
    int rowIndex = -1;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement()) continue;
        if (x.name() == QLatin1String("row")) {
            const int r = x.attributes().value("r").toInt();
            rowIndex = r > 0 ? r - 1 : rowIndex + 1;
            while (rows.size() <= rowIndex) rows.append(QVariantList{});
        } else if (x.name() == QLatin1String("c") && rowIndex >= 0) {
            const QString type = x.attributes().value("t").toString();
            int col = columnOf(x.attributes().value("r").toString());
            if (col < 0) col = int(rows[rowIndex].size());
            QString value;
            bool inline_ = false;
            while (!(x.isEndElement() && x.name() == QLatin1String("c")) && !x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == QLatin1String("v"))
                    value = x.readElementText();
                else if (x.isStartElement() && x.name() == QLatin1String("t")) {
                    value += x.readElementText();
                    inline_ = true;
                }
            }
            QVariant cell;
            if (type == QLatin1String("s"))
                cell = shared.value(value.toInt());
            else if (type == QLatin1String("str") || type == QLatin1String("inlineStr") || inline_)
                cell = value;
            else if (type == QLatin1String("b"))
                cell = qlonglong(value.toInt());
            else if (!value.isEmpty()) {
                bool ok = false;
                const qlonglong i = value.toLongLong(&ok);
                cell = ok ? QVariant(i) : QVariant(value.toDouble());
            }
            QVariantList& row = rows[rowIndex];
            while (row.size() <= col) row.append(QVariant());
            row[col] = cell;
            width = qMax(width, int(row.size()));
        }
    }
    if (x.hasError()) throw SalaryWorkbookError(x.errorString());
    for (QVariantList& row : rows)
        while (row.size() < width) row.append(QVariant());
    return rows;
}
