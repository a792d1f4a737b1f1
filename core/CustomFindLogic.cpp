/*
 * Turns a caller's SQL holding "%name" into the statement one search runs, and loads its rows.
 * statementFor chains Pattern, which builds the quoted LIKE literal, and SearchStatement, which
 * substitutes it and caps the row count. search() runs that statement and keeps either the rows or
 * the error message. Columns maps the result fields to grid columns, and TakePreText strips a
 * leading option entry from a column list. The static helpers hold no state; only search() changes
 * m_rows and m_error.
 */
#include "core/CustomFindLogic.h"

#include "platform/ui/DialogService.h"

#include "core/FinderSql.h"
#include "core/KevraDMU.h"
#include "platform/ui/LookupColumns.h"

#include <QRegularExpression>

std::optional<QString> CustomFindLogic::TakePreText(QStringList& columns)
{
    static const QString kPre = QStringLiteral("PRETEXT=");
    if (columns.isEmpty() || !columns.first().startsWith(kPre)) return std::nullopt;
    // Returns the rest after the prefix, which may be empty. For ["PRETEXT=W","Code:10"] it
    // returns "W" and leaves ["Code:10"].
    const QString text = columns.takeFirst().mid(kPre.size());
    return text;
}

QString CustomFindLogic::Pattern(const QString& text, const QString& sql, bool contains)
{
    if (text.isEmpty()) return QStringLiteral("\"\"");
    const bool startsWith = sql.contains(QStringLiteral("\r\r")) || !contains;
    // The prefix is empty for starts-with and "%" for contains; the suffix is always "%".
    return FinderSql::Like(text, startsWith ? QString() : QStringLiteral("%"), QStringLiteral("%"), true);
}

QString CustomFindLogic::SearchStatement(const QString& sql, const QString& pattern)
{
    QString s = ReplaceStr(sql, QStringLiteral("%name"), pattern);
    // Trailing blanks and statement ends of the caller's text.
    while (!s.isEmpty() && (s.back().isSpace() || s.back() == u';')) s.chop(1);
    static const QRegularExpression ownLimit(QStringLiteral("\\blimit\\s+(\\d+)(\\s*,\\s*(\\d+))?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = ownLimit.match(s);
    if (!m.hasMatch()) return s + QStringLiteral(" limit ") + QString::number(RowLimit);
    // "limit n" or "limit offset, n": the row count is the last number.
    const int countGroup = m.capturedLength(3) > 0 ? 3 : 1;
    if (m.captured(countGroup).toLongLong() <= RowLimit) return s;
    return s.left(m.capturedStart(countGroup)) + QString::number(RowLimit) + s.mid(m.capturedEnd(countGroup));
}

bool CustomFindLogic::search(const QString& text)
{
    m_error.clear();
    try {
        // Any std::exception from running the statement is caught below, and search() returns
        // false.
        m_rows.setData(Kevra_GetDataSet(statementFor(text)));
        return true;
    } catch (const std::exception& e) {
        // The rows are closed so the grid shows nothing, and lastError() carries the message.
        m_error = DialogService::describe(e).message;
        m_rows.close();
        return false;
    }
}

QList<ColumnSpec> CustomFindLogic::Columns(const std::optional<QStringList>& columnList, const FieldList& fields)
{
    if (columnList) {
        QList<ColumnSpec> columns = LookupColumns(*columnList, fields);
        // A blank caption keeps the field's own name.
        for (ColumnSpec& c : columns)
            if (c.caption.trimmed().isEmpty()) c.caption.clear();
        return columns;
    }
    QList<ColumnSpec> columns;
    for (const FieldDef& f : fields) {
        ColumnSpec c;
        c.field = f.name;
        // Without a list, "code" gets width 10 and "name" gets width 45. Any other field keeps its
        // own name as caption and the default width.
        if (f.name.compare(QLatin1String("code"), Qt::CaseInsensitive) == 0) {
            c.caption = QStringLiteral("รหัส");
            c.widthChars = 10;
        } else if (f.name.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0) {
            c.caption = QStringLiteral("ชื่อ");
            c.widthChars = 45;
        }
        columns << c;
    }
    return columns;
}
