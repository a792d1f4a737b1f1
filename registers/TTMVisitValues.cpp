/*
 * Turns raw visit-file values into typed QVariants, trying each text form in a fixed order and
 * giving a typed null when none fits.
 */
#include "registers/TTMVisitValues.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <limits>

namespace TTMVisitValues {

bool toInteger(const QVariant& v, QVariant& out)
{
    if (v.isNull()) {
        out = QVariant(QMetaType(QMetaType::Int));
        return true;
    }
    bool ok = false;
    // Text is trimmed and read as a double, so " 12 " and "12.0" both give 12.
    const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    // Range first: converting a double outside int's range is undefined.
    if (!ok || !(d >= double(std::numeric_limits<qint32>::min()) && d <= double(std::numeric_limits<qint32>::max())) ||
        d != double(qint32(d)))
        return false;
    out = qint32(d);
    return true;
}

QVariant toDate(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate) return v;
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    const QString t = v.toString().trimmed();
    // The first format that gives a valid date wins.
    for (const char* f : {"yyyyMMdd", "yyyy-MM-dd", "d/M/yyyy"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid()) return d;
    }
    return QVariant(QMetaType(QMetaType::QDate));
}

QVariant toTime(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().time();
    const QString t = v.toString().trimmed();
    // "1305" matches only HHmm and gives 13:05; "13.05" matches H.mm.
    for (const char* f : {"H:mm:ss", "H:mm", "H.mm", "HHmm", "HH:mm:ss.zzz"}) {
        const QTime time = QTime::fromString(t, QString::fromLatin1(f));
        if (time.isValid()) return time;
    }
    return QVariant(QMetaType(QMetaType::QTime));
}

}  // namespace TTMVisitValues
