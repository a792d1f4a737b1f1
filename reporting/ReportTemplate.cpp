/*
 * Parses a template's parameter items and turns its stored SQL text into runnable text. Item
 * offsets count the text as NormalizeReportSql writes it, every line break as CR LF.
 * ApplyReportParams first classifies each position of that normalized stored text with a small SQL
 * lexer, then replaces the places from the last item to the first, choosing the escaping by
 * whether a place lies inside one quoted literal. SplitReportSql then separates the lines ending
 * in ";" from the query, deciding on the stored lines when they are given.
 */
#include "reporting/ReportTemplate.h"

#include "core/KevraDMUText.h"
#include "platform/data/DataError.h"

namespace {

// Slots with blank text are skipped, so an item's list index can be lower than its slot number in
// sqlparam; ApplyReportParams pairs values with items by list index.
QList<TReportParamItem> parseItems(const QString& sqlparam, bool lenient)
{
    QList<TReportParamItem> items;
    for (int i = 1; i <= 10; ++i) {
        QString field = KevraDMU::ExtractField(sqlparam, i);
        if (field.trimmed().isEmpty()) continue;
        // The parts are read after "^" becomes ":", and item.text keeps that form.
        field.replace(QLatin1Char('^'), QLatin1Char(':'));
        TReportParamItem item;
        item.text = field;
        item.description = KevraDMU::ExtractField(field, 1);
        QString position = KevraDMU::ExtractField(field, 2);
        item.defaultValue = KevraDMU::ExtractField(field, 3);
        // A single blank as default is dropped when the field has fewer than two ":", so no third
        // part was written.
        if (item.defaultValue == QLatin1String(" ") && field.count(QLatin1Char(':')) < 2) item.defaultValue.clear();
        // "start-length" becomes "start:length" so the same field reading splits it; "120-9" gives
        // start 120 and length 9.
        position.replace(QLatin1Char('-'), QLatin1Char(':'));
        bool okStart = false, okLength = false;
        item.start = KevraDMU::ExtractField(position, 1).trimmed().toInt(&okStart);
        item.length = KevraDMU::ExtractField(position, 2).trimmed().toInt(&okLength);
        // A non-numeric or negative part fails; an empty position gives no number, so it fails
        // too.
        if (!okStart || !okLength || item.start < 0 || item.length < 0) {
            if (!lenient)
                throw DataError(QStringLiteral("Invalid parameter position in item %1: %2").arg(i).arg(field));
            item.valid = false;
            item.start = 0;
            item.length = 0;
        }
        items << item;
    }
    return items;
}

}  // namespace

QList<TReportParamItem> ParseReportParamItems(const QString& sqlparam) { return parseItems(sqlparam, false); }

QList<TReportParamItem> ParseReportParamItemsLenient(const QString& sqlparam) { return parseItems(sqlparam, true); }

// Order matters: CR LF goes to LF first so it is not doubled, then a lone CR to LF, then every LF
// to CR LF; "a\rb\nc\r\nd" becomes "a\r\nb\r\nc\r\nd".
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

namespace {

enum class SqlState : char { Code, Single, Double, Name, LineComment, BlockComment };

// The state before each character of the text, and after the last one.
QList<SqlState> sqlStates(const QString& s)
{
    // One entry more than the text, so a place ending at the text's end still has a state after
    // its last character.
    QList<SqlState> out(s.size() + 1, SqlState::Code);
    SqlState st = SqlState::Code;
    const qsizetype n = s.size();
    // Lookahead past the end yields a null character, so tests near the end need no bounds check.
    auto at = [&](qsizetype i) { return i < n ? s[i] : QChar(); };
    for (qsizetype i = 0; i < n; ++i) {
        out[i] = st;
        const QChar c = s[i];
        switch (st) {
        case SqlState::Code:
            if (c == u'\'') st = SqlState::Single;
            else if (c == u'"') st = SqlState::Double;
            else if (c == u'`') st = SqlState::Name;
            else if (c == u'#') st = SqlState::LineComment;
            else if (c == u'-' && at(i + 1) == u'-' && (i + 2 >= n || at(i + 2).isSpace()))
                st = SqlState::LineComment;
            else if (c == u'/' && at(i + 1) == u'*') {
                st = SqlState::BlockComment;
                out[++i] = st;
            }
            break;
        case SqlState::Single:
        case SqlState::Double: {
            const QChar q = st == SqlState::Single ? QChar(u'\'') : QChar(u'"');
            // The escaped character is skipped with its backslash, so "\'" does not end a '...'
            // literal.
            if (c == u'\\' && i + 1 < n) {
                out[++i] = st;
            } else if (c == q) {
                if (at(i + 1) == q) out[++i] = st;  // a doubled quote stays inside
                else st = SqlState::Code;
            }
            break;
        }
        case SqlState::Name:
            if (c == u'`') {
                if (at(i + 1) == u'`') out[++i] = st;
                else st = SqlState::Code;
            }
            break;
        case SqlState::LineComment:
            if (c == u'\n') st = SqlState::Code;
            break;
        case SqlState::BlockComment:
            if (c == u'*' && at(i + 1) == u'/') {
                out[++i] = st;
                st = SqlState::Code;
            }
            break;
        }
    }
    out[n] = st;
    return out;
}

bool insideLiteral(const QList<SqlState>& states, qsizetype start, qsizetype length)
{
    const SqlState first = states.value(start, SqlState::Code);
    if (first != SqlState::Single && first != SqlState::Double) return false;
    // The check runs through start + length, the state after the place's last character, so a
    // place that includes its closing quote, or spans two literals with code between them, is not
    // inside one literal.
    for (qsizetype i = start; i <= start + length && i < states.size(); ++i)
        if (states[i] != first) return false;
    return true;
}

// The Part's escaping of a typed value: a backslash before each quote and backslash.
QString typedValueText(const QString& value)
{
    QString out;
    for (QChar c : value) {
        if (c == u'\\' || c == u'\'' || c == u'"') out += u'\\';
        out += c;
    }
    return out;
}

QString withoutLineBreaks(QString v)
{
    // Line breaks become blanks so the line count matches the stored text, which SplitReportSql's
    // pattern needs; CR LF becomes a single blank.
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

}  // namespace

QString ApplyReportParams(const QString& sqlText, const QList<TReportParamItem>& items, const QStringList& values,
                          const QList<bool>& typed)
{
    QString s = NormalizeReportSql(sqlText);
    // Where each place lies is decided on the stored text, never on a value put in.
    const QList<SqlState> states = sqlStates(s);
    // Replacing from the last item leaves the offsets of items earlier in the list valid when
    // items come in text order, since every offset refers to the stored text.
    for (qsizetype k = items.size() - 1; k >= 0; --k) {
        const TReportParamItem& item = items[k];
        // A text of 100 characters with an item at 120, length 5, gets start 100 and length 0: the
        // value is appended at the end.
        const qsizetype start = qMin<qsizetype>(item.start, s.size());
        const qsizetype length = qMin<qsizetype>(item.length, s.size() - start);
        // A missing value puts an empty string at the place.
        const QString value = values.value(k);
        QString text;
        if (insideLiteral(states, start, length))
            text = ReportParamValueText(value);
        else
            text = withoutLineBreaks(typed.value(k, false) ? typedValueText(value) : value);
        s.replace(start, length, text);
    }
    return s;
}

ReportSqlParts SplitReportSql(const QString& sqlText, const QString& stored)
{
    ReportSqlParts parts;
    QStringList lines = NormalizeReportSql(sqlText).split(QLatin1String("\r\n"));
    QStringList pattern = stored.isEmpty() ? lines : NormalizeReportSql(stored).split(QLatin1String("\r\n"));
    // With a different line count the stored pattern cannot be matched line by line, so the text
    // judges itself.
    if (pattern.size() != lines.size()) pattern = lines;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString& line = lines[i];
        const QString t = line.trimmed();
        const QString p = pattern[i].trimmed();
        // A line is a statement only when both its current and stored forms end in ";".
        if (!t.isEmpty() && t.endsWith(QLatin1Char(';')) && p.endsWith(QLatin1Char(';'))) {
            parts.statements << t.chopped(1).trimmed();
            // Three blanks keep the query's line count unchanged.
            line = QStringLiteral("   ");
        }
    }
    parts.query = lines.join(QLatin1String("\r\n"));
    return parts;
}

// Shape only: "2024-99-99" passes, unlike the dialog's isIsoDate.
bool LooksLikeIsoDate(const QString& s)
{
    return s.size() == 10 && s[4] == QLatin1Char('-') && s[7] == QLatin1Char('-');
}
