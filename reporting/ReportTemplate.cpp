#include "reporting/ReportTemplate.h"

#include "core/KevraDMUText.h"
#include "platform/data/DataError.h"

QList<TReportParamItem> ParseReportParamItems(const QString& sqlparam)
{
    QList<TReportParamItem> items;
    for (int i = 1; i <= 10; ++i) {
        QString field = KevraDMU::ExtractField(sqlparam, i);
        if (field.trimmed().isEmpty()) continue;
        field.replace(QLatin1Char('^'), QLatin1Char(':'));
        TReportParamItem item;
        item.text = field;
        item.description = KevraDMU::ExtractField(field, 1);
        QString position = KevraDMU::ExtractField(field, 2);
        item.defaultValue = KevraDMU::ExtractField(field, 3);
        if (item.defaultValue == QLatin1String(" ") && field.count(QLatin1Char(':')) < 2) item.defaultValue.clear();
        position.replace(QLatin1Char('-'), QLatin1Char(':'));
        bool okStart = false, okLength = false;
        item.start = KevraDMU::ExtractField(position, 1).trimmed().toInt(&okStart);
        item.length = KevraDMU::ExtractField(position, 2).trimmed().toInt(&okLength);
        if (!okStart || !okLength || item.start < 0 || item.length < 0)
            throw DataError(QStringLiteral("Invalid parameter position in item %1: %2").arg(i).arg(field));
        items << item;
    }
    return items;
}

QString NormalizeReportSql(const QString& sqlText)
{
    QString s = sqlText;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s;
}

QString ReportParamValueText(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\'':
            out += QLatin1String("\\'");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString ApplyReportParams(const QString& sqlText, const QList<TReportParamItem>& items, const QStringList& values)
{
    QString s = NormalizeReportSql(sqlText);
    for (qsizetype k = items.size() - 1; k >= 0; --k) {
        const TReportParamItem& item = items[k];
        const qsizetype start = qMin<qsizetype>(item.start, s.size());
        const qsizetype length = qMin<qsizetype>(item.length, s.size() - start);
        s.replace(start, length, ReportParamValueText(values.value(k)));
    }
    return s;
}

ReportSqlParts SplitReportSql(const QString& sqlText, const QString& stored)
{
    ReportSqlParts parts;
    QStringList lines = NormalizeReportSql(sqlText).split(QLatin1String("\r\n"));
    QStringList pattern = stored.isEmpty() ? lines : NormalizeReportSql(stored).split(QLatin1String("\r\n"));
    if (pattern.size() != lines.size()) pattern = lines;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString& line = lines[i];
        const QString t = line.trimmed();
        const QString p = pattern[i].trimmed();
        if (!t.isEmpty() && t.endsWith(QLatin1Char(';')) && p.endsWith(QLatin1Char(';'))) {
            parts.statements << t.chopped(1).trimmed();
            line = QStringLiteral("   ");
        }
    }
    parts.query = lines.join(QLatin1String("\r\n"));
    return parts;
}

bool LooksLikeIsoDate(const QString& s)
{
    return s.size() == 10 && s[4] == QLatin1Char('-') && s[7] == QLatin1Char('-');
}
