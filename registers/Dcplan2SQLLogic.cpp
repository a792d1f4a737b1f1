/*
 * Copies the dBase discharge-plan register into dcplan. Each record with a new HHC is appended to
 * the plan data set, with text fields trimmed, blanks stored as null and dates read by DateOf. The
 * new rows and a raise of the hhc counter are applied together, and the local rows are cancelled
 * if that fails. Only after the store succeeds is the whole data set written to the packet file.
 */
#include "registers/Dcplan2SQLLogic.h"

#include "core/KevraDMU.h"
#include "platform/data/BinaryPacketFile.h"
#include "platform/data/Connection.h"
#include "platform/data/PacketFile.h"
#include "platform/office/DbfTable.h"
#include "platform/text/AppPaths.h"
#include "platform/text/DateFormat.h"
#include "registers/RegisterApply.h"

#include <QDir>
#include <QRegularExpression>

void TDcplan2SQLLogic::loadPlans() { m_plans.setData(Kevra_GetDataSet(QStringLiteral("select * from dcplan"))); }

QString TDcplan2SQLLogic::DefaultSourcePath()
{
    return QDir(AppPaths::dataDir()).filePath(QStringLiteral("dcplan.DBF"));
}
QString TDcplan2SQLLogic::DefaultResultPath()
{
    return QDir(AppPaths::dataDir()).filePath(QStringLiteral("dcplan.cds"));
}

// Date and datetime values pass straight through; only text goes through the patterns below.
QDate TDcplan2SQLLogic::DateOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate) return value.toDate();
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().date();
    const QString t = value.toString().trimmed();
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression dmy(QStringLiteral("^(\\d{1,2})[/-](\\d{1,2})[/-](\\d{2}|\\d{4})$"));
    int y = 0, m = 0, d = 0;
    // For example, "25430115" gives y = 2543, m = 1, d = 15.
    if (const auto c = compact.match(t); c.hasMatch()) {
        y = c.captured(1).toInt();
        m = c.captured(2).toInt();
        d = c.captured(3).toInt();
    } else if (const auto c2 = dmy.match(t); c2.hasMatch()) {
        d = c2.captured(1).toInt();
        m = c2.captured(2).toInt();
        y = c2.captured(3).toInt();
        if (c2.captured(3).size() == 2) y += 2500;  // two-digit years of this register are era years
    } else {
        return {};
    }
    // Any year above 2400 is taken as an era year, whichever pattern matched. For example,
    // "15/1/43" gives y = 2543 and is converted, while "15/01/2000" keeps 2000.
    if (y > 2400) y = DateFormat::gregorianYear(y);
    // A month or day out of range, as in "20001340", makes QDate invalid, and the caller stores
    // null.
    return QDate(y, m, d);
}

TDcplan2SQLLogic::Result TDcplan2SQLLogic::convert(const QString& dbfPath, const QString& resultPath)
{
    DbfTable dbf;
    dbf.open(dbfPath, true);
    // Reloading first makes the duplicate check below see the plans stored now, not those from
    // when the window opened.
    loadPlans();
    static const QList<std::pair<const char*, const char*>> texts = {{"HHC", "hhc"},
                                                                     {"HHCREFER", "hhcrefer"},
                                                                     {"HN", "hn"},
                                                                     {"AN", "an"},
                                                                     {"WARD", "ward"},
                                                                     {"DX", "dx"},
                                                                     {"CONT_PHONE", "contact_phone"},
                                                                     {"PROB_CONT", "prob_continue"},
                                                                     {"PROB_OTHER", "prob_other"},
                                                                     {"TOHOSP", "tohosp"},
                                                                     {"TEHOSP", "telhosp"},
                                                                     {"RS_AFTERDX", "result_after_dx"},
                                                                     {"RS_OTHER", "result_other"}};
    Result result;
    qlonglong largest = 0;
    for (dbf.first(); !dbf.eof(); dbf.next()) {
        const QString hhc = dbf.value(QStringLiteral("HHC")).toString().trimmed();
        // A record with no HHC, or one already in dcplan, is counted as skipped and not touched.
        if (hhc.isEmpty() || m_plans.lookup(QStringLiteral("hhc"), {hhc}, QStringLiteral("hhc")).isValid()) {
            ++result.skipped;
            continue;
        }
        m_plans.append();
        for (const auto& [from, to] : texts) {
            // A field missing from the dBase file leaves its column unset instead of failing.
            if (dbf.fieldIndex(QLatin1String(from)) < 0) continue;
            const QString v = dbf.value(QLatin1String(from)).toString().trimmed();
            m_plans.setValue(QLatin1String(to), v.isEmpty() ? QVariant() : QVariant(v));
        }
        for (const auto& [from, to] : {std::pair{"DISC", "disc"}, std::pair{"TEL_DATE", "teldate"}}) {
            if (dbf.fieldIndex(QLatin1String(from)) < 0) continue;
            const QDate d = DateOf(dbf.value(QLatin1String(from)));
            m_plans.setValue(QLatin1String(to), d.isValid() ? QVariant(d) : QVariant());
        }
        m_plans.post();
        // A number that is not all digits gives 0 from toLongLong, so it does not raise the
        // counter.
        largest = qMax(largest, hhc.toLongLong());
        ++result.copied;
    }
    PeekSerialNumber(QStringLiteral("hhc"));  // the counter row exists before the transaction
    try {
        ApplyTogether({{&m_plans, QStringLiteral("select * from dcplan")}}, [&](Connection& c) {
            // greatest never lowers the counter: a stored 120 stays 120 when the largest copied
            // number is 95.
            c.execute(
                QStringLiteral("update serial set serial_no = greatest(coalesce(serial_no, 0), ?) where name = 'hhc'"),
                QVariantList{largest});
        });
    } catch (...) {
        // The appended rows are dropped so the data set matches the stored table again before the
        // error goes on.
        m_plans.cancelUpdates();
        throw;
    }
    // Written only after the store succeeded; a failure here throws with the rows already stored.
    BinaryPacketFile::saveDataSet(m_plans, resultPath);
    return result;
}
