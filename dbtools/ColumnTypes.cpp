/*
 * Parses MySQL column type text into a base name, size, scale and enum/set flag. That parse is
 * used to build types from definition rows, to judge whether a type change can lose data, and to
 * rebuild the rest of a column definition. Every decision goes through parse. It accepts only a
 * lowercase letter word with an optional (size[,scale]) and the unsigned/zerofill suffixes, or an
 * enum or set list of single-quoted values. Any other text yields an empty base.
 */
#include "dbtools/ColumnTypes.h"

#include <QHash>
#include <QRegularExpression>

namespace ColumnTypes {

namespace {

const QRegularExpression& plainType()
{
    // Matches, for example, "decimal(10,2) unsigned". Group 1 is the base, group 2 the size (up to
    // five digits), group 3 the scale (up to three digits) and group 4 the suffix. The suffix
    // needs single spaces, with unsigned before zerofill.
    static const QRegularExpression re(
        QStringLiteral("^([a-z]+)(?:\\((\\d{1,5})(?:,(\\d{1,3}))?\\))?((?: unsigned)?(?: zerofill)?)$"));
    return re;
}

const QRegularExpression& listType()
{
    // Values are single-quoted, a backslash may not appear inside them, and a quote inside a value
    // is doubled, so 'it''s' is one value. The pattern is case-sensitive and is applied to text
    // that has not been lowercased, so ENUM(...) does not match.
    static const QRegularExpression re(QStringLiteral("^(enum|set)\\('(?:[^'\\\\]|'')*'(?:,'(?:[^'\\\\]|'')*')*\\)$"));
    return re;
}

const QHash<QString, int>& intRank()
{
    // Ranks integer types by width. int and integer share rank 4, so changing one into the other
    // counts as no narrowing.
    static const QHash<QString, int> r = {{"tinyint", 1}, {"smallint", 2}, {"mediumint", 3},
                                          {"int", 4},     {"integer", 4},  {"bigint", 5}};
    return r;
}

const QHash<QString, qint64>& textCapacity()
{
    // Maximum byte lengths. isStringBase uses only the text entries; the blob entries feed the
    // blob-to-blob comparison.
    static const QHash<QString, qint64> c = {
        {"tinytext", 255}, {"text", 65535}, {"mediumtext", 16777215}, {"longtext", 4294967295LL},
        {"tinyblob", 255}, {"blob", 65535}, {"mediumblob", 16777215}, {"longblob", 4294967295LL}};
    return c;
}

bool known(const QString& t)
{
    static const QStringList others = {"char",      "varchar", "binary", "varbinary", "float",    "double",
                                       "decimal",   "numeric", "real",   "date",      "datetime", "time",
                                       "timestamp", "year",    "bit",    "bool",      "boolean"};
    return intRank().contains(t) || textCapacity().contains(t) || others.contains(t);
}

struct Parsed {
    QString base;
    qint64 size = -1;
    int scale = -1;
    bool isList = false;
    QString full;
};

Parsed parse(const QString& type)
{
    Parsed p;
    // Plain types are matched in lowercase, so "INT(11)" parses. A list type keeps its original
    // text in full, so the case of its values is preserved.
    p.full = type.trimmed().toLower();
    const auto m = plainType().match(p.full);
    if (m.hasMatch()) {
        p.base = m.captured(1);
        // An optional group that did not match has length 0 and leaves size or scale at -1. So
        // "int" gives size -1 and "int(11)" gives size 11.
        if (m.capturedLength(2)) p.size = m.captured(2).toLongLong();
        if (m.capturedLength(3)) p.scale = m.captured(3).toInt();
    } else if (listType().match(type.trimmed()).hasMatch()) {
        // The base is the text before the first bracket: enum or set.
        p.base = type.trimmed().section(QLatin1Char('('), 0, 0).toLower();
        p.isList = true;
        p.full = type.trimmed();
    }
    return p;
}

bool isStringBase(const QString& b)
{
    return b == QLatin1String("char") || b == QLatin1String("varchar") ||
           (textCapacity().contains(b) && b.endsWith(QLatin1String("text")));
}

qint64 stringCapacity(const Parsed& p)
{
    // A bare char holds one character. A bare varchar gives -1, which is below every other
    // capacity.
    if (p.base == QLatin1String("char")) return p.size < 0 ? 1 : p.size;
    if (p.base == QLatin1String("varchar")) return p.size;
    // A base that is neither char nor varchar nor a known text or blob type gives -1.
    return textCapacity().value(p.base, -1);
}

}  // namespace

bool IsTextType(const QString& type)
{
    const Parsed p = parse(type);
    // Enum and set count as text here, so KeptAttributes keeps their character set.
    return isStringBase(p.base) || p.isList;
}

std::optional<QString> DefinitionType(const QString& typeName, int width, const QString& precisionText,
                                      const QString& native)
{
    // A valid native type is returned whole, so a full enum list or an unsigned suffix survives.
    // An invalid one falls back to typeName, width and precisionText.
    if (!native.trimmed().isEmpty()) {
        const Parsed n = parse(native);
        if (n.isList || (!n.base.isEmpty() && known(n.base))) return n.full;
    }
    const QString t = typeName.trimmed().toLower();
    // typeName must be a single known word made only of letters. "int unsigned" and "int(11)" are
    // refused here.
    if (!QRegularExpression(QStringLiteral("^[a-z]+$")).match(t).hasMatch() || !known(t)) return std::nullopt;
    if (t == QLatin1String("char") || t == QLatin1String("varchar") || t == QLatin1String("binary") ||
        t == QLatin1String("varbinary")) {
        // A width of 0 or less, or above 65535, refuses the type. A width of 50 with varchar gives
        // varchar(50).
        if (width <= 0 || width > 65535) return std::nullopt;
        return t + QLatin1Char('(') + QString::number(width) + QLatin1Char(')');
    }
    if (t == QLatin1String("double") || t == QLatin1String("decimal") || t == QLatin1String("float")) {
        const QString pt = precisionText.trimmed();
        if (pt.isEmpty()) return t;
        static const QRegularExpression prec(QStringLiteral("^(\\d{1,2}),(\\d{1,2})$"));
        const auto m = prec.match(pt);
        // The precision must be "M,D" with one or two digits each and D no greater than M. "15,3"
        // gives double(15,3); "3,5" and a lone "15" are refused.
        if (!m.hasMatch() || m.captured(2).toInt() > m.captured(1).toInt()) return std::nullopt;
        return t + QLatin1Char('(') + pt + QLatin1Char(')');
    }
    // Any other known type, such as int or date, is returned without a size.
    return t;
}

QString NarrowingReason(const LiveColumn& live, const QString& newType)
{
    const Parsed from = parse(live.columnType);
    const Parsed to = parse(newType);
    const QString change = live.columnType + QStringLiteral(" -> ") + newType;
    // A new type that does not parse is always reported.
    if (to.base.isEmpty()) return QStringLiteral("unknown type ") + newType;
    // The parsed texts are compared, so INT(11) to int(11) is no change.
    if (from.full == to.full) return {};
    if (from.isList || to.isList) {
        // An enum or set may only gain values at its end.
        if (from.base == to.base && to.full.startsWith(from.full.chopped(1))) return {};
        return QStringLiteral("values of ") + change + QStringLiteral(" would be lost");
    }
    if (isStringBase(from.base) && isStringBase(to.base)) {
        // varchar(100) to text passes, because 65535 is at least 100. text to varchar(255) is
        // narrowing. The -1 of a bare varchar source lets any string target pass.
        if (stringCapacity(to) >= stringCapacity(from)) return {};
        return QStringLiteral("narrowing ") + change;
    }
    if (intRank().contains(from.base) && intRank().contains(to.base)) {
        const bool fromUnsigned = from.full.contains(QLatin1String("unsigned"));
        const bool toUnsigned = to.full.contains(QLatin1String("unsigned"));
        const int a = intRank().value(from.base), b = intRank().value(to.base);
        // With the same signedness, the new rank must be equal or higher. Signed to unsigned is
        // always reported. Unsigned to signed needs a strictly higher rank: int unsigned to bigint
        // passes, int unsigned to int does not.
        if (fromUnsigned == toUnsigned ? b >= a : (!fromUnsigned && toUnsigned) ? false : b > a) return {};
        return QStringLiteral("narrowing ") + change;
    }
    if ((from.base == QLatin1String("float") || from.base == QLatin1String("double")) &&
        to.base == QLatin1String("double")) {
        if (to.size < 0) return {};  // plain double holds any float or double
        // The target must keep at least as many digits after the point and before it. double(10,2)
        // to double(12,3) passes, because 9 integer digits is at least 8. double(10,2) to
        // double(10,3) is rounding. An unsized float or double never fits a sized double.
        if (from.size >= 0 && from.scale >= 0 && to.scale >= from.scale && to.size - to.scale >= from.size - from.scale)
            return {};
        return QStringLiteral("rounding ") + change;
    }
    if ((from.base == QLatin1String("decimal") || from.base == QLatin1String("numeric")) &&
        (to.base == QLatin1String("decimal") || to.base == QLatin1String("numeric"))) {
        // A missing precision counts as 10 and a missing scale as 0. decimal to decimal(12,2)
        // passes, because 10 integer digits is at least 10. decimal(10,2) to decimal(10,3) is
        // narrowing, because 7 integer digits is fewer than 8.
        const qint64 fp = from.size < 0 ? 10 : from.size, tp = to.size < 0 ? 10 : to.size;
        const int fs = qMax(0, from.scale), ts = qMax(0, to.scale);
        if (ts >= fs && tp - ts >= fp - fs) return {};
        return QStringLiteral("narrowing ") + change;
    }
    if (textCapacity().contains(from.base) && textCapacity().contains(to.base) &&
        from.base.endsWith(QLatin1String("blob")) && to.base.endsWith(QLatin1String("blob"))) {
        // Blob to blob compares capacities. Text to blob, or blob to text, is not handled here and
        // ends in the final report.
        if (textCapacity().value(to.base) >= textCapacity().value(from.base)) return {};
        return QStringLiteral("narrowing ") + change;
    }
    if ((from.base == QLatin1String("binary") || from.base == QLatin1String("varbinary")) &&
        to.base == QLatin1String("varbinary") && to.size >= from.size)
        return {};
    if (from.base == QLatin1String("date") && to.base == QLatin1String("datetime")) return {};
    // Only types that no branch above handles arrive here. binary(4) to binary(8) passes and
    // bit(16) to bit(8) is reported.
    if (from.base == to.base && (from.size < 0 || to.size >= from.size)) return {};  // int(11) -> int(15) ...
    return QStringLiteral("changing ") + change + QStringLiteral(" could lose data");
}

QString KeptAttributes(const LiveColumn& live, const QString& newType, bool forceNotNull)
{
    QString s;
    // Character set and collation are written only for a text target, and only when the live
    // column has a character set. A collation without a character set is dropped.
    if (IsTextType(newType) && !live.charset.isEmpty()) {
        s += QStringLiteral(" CHARACTER SET ") + live.charset;
        if (!live.collation.isEmpty()) s += QStringLiteral(" COLLATE ") + live.collation;
    }
    // forceNotNull overrides a nullable live column.
    const bool nullable = live.nullable && !forceNotNull;
    s += nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    // DEFAULT NULL is left out when the result is NOT NULL, because NOT NULL DEFAULT NULL is not a
    // valid pair. Any other default is copied exactly as the server wrote it.
    if (live.hasDefault && !(live.defaultSql.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0 && !nullable))
        s += QStringLiteral(" DEFAULT ") + live.defaultSql;
    const QString extra = live.extra.toLower();
    if (extra.contains(QLatin1String("auto_increment"))) s += QStringLiteral(" AUTO_INCREMENT");
    const int onUpdate = extra.indexOf(QLatin1String("on update "));
    // The lowercase copy finds the position, and the original-case text is copied from there to
    // its end, for example "on update current_timestamp()".
    if (onUpdate >= 0) s += QLatin1Char(' ') + live.extra.mid(onUpdate);
    if (!live.comment.isEmpty()) {
        QString c = live.comment;
        // Backslashes are doubled before quotes are escaped. If the order were reversed, the
        // backslash added before each quote would be doubled too. For example, O'Neil becomes
        // O\'Neil.
        c.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
        s += QStringLiteral(" COMMENT '") + c + QLatin1Char('\'');
    }
    return s;
}

}  // namespace ColumnTypes
