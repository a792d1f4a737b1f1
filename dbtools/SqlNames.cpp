#include "dbtools/SqlNames.h"

#include <QRegularExpression>

namespace SqlNames {

QString quote(const QString& name)
{
    QString s = name;
    s.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + s + QLatin1Char('`');
}

bool isPlain(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_$]{1,64}$"));
    return re.match(name).hasMatch();
}

}  // namespace SqlNames
