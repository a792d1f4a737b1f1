/*
 * Quotes and checks identifiers taken from data, and maps table names to file names and back.
 * decodeFileName accepts only text that encodeFileName would write for the decoded name, in one of
 * its two forms, so each table has a single file spelling.
 */
#include "dbtools/SqlNames.h"

#include <QRegularExpression>

namespace SqlNames {

QString quote(const QString& name)
{
    QString s = name;
    // Example: a`b becomes `a``b`.
    s.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + s + QLatin1Char('`');
}

bool isPlain(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_$]{1,64}$"));
    return re.match(name).hasMatch();
}

namespace {
bool keptAsIs(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$';
}
}  // namespace

QString encodeFileName(const QString& table, bool caseApart)
{
    QString out;
    out.reserve(table.size() * 2);
    for (QChar c : table) {
        // Examples: "a.b" becomes "a@002eb"; with caseApart, "Ab" becomes "@0041b".
        if (keptAsIs(c) && !(caseApart && c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            out += c;
        else
            out += QStringLiteral("@%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}

QString decodeFileName(const QString& encoded)
{
    QString out;
    for (qsizetype i = 0; i < encoded.size();) {
        const QChar c = encoded[i];
        if (keptAsIs(c)) {
            out += c;
            ++i;
            continue;
        }
        // An "@" with fewer than four characters after it, or any character outside the kept set,
        // gives "".
        if (c != QLatin1Char('@') || i + 5 > encoded.size()) return {};
        bool ok = false;
        const QStringView hex = QStringView(encoded).mid(i + 1, 4);
        // Only lower-case hex digits are accepted, matching what encodeFileName writes.
        for (QChar h : hex)
            if (!((h >= QLatin1Char('0') && h <= QLatin1Char('9')) || (h >= QLatin1Char('a') && h <= QLatin1Char('f'))))
                return {};
        const ushort u = ushort(hex.toUInt(&ok, 16));
        // A code of 0 would decode to NUL, so it is refused.
        if (!ok || u == 0) return {};
        out += QChar(u);
        i += 5;
    }
    // The server's own limits: 1 to 64 characters, no trailing blank.
    if (out.isEmpty() || out.size() > 64 || out.endsWith(QLatin1Char(' '))) return {};
    // One spelling per name and form: "@0061" for "a" would be a second file for one table.
    if (encodeFileName(out) != encoded && encodeFileName(out, true) != encoded) return {};
    return out;
}

}  // namespace SqlNames
