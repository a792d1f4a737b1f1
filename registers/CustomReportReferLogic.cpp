/*
 * Builds and runs the two grouped refer queries and writes their results as a two-sheet workbook.
 * One query builder serves both sheets, switched by distinctHn. writeWorkbook runs both queries
 * first, then writes the file, giving each sheet the same column headings and date title line.
 * Every statement is logged in m_executed with its values before it runs, for the window's SQL
 * tab.
 */
#include "registers/CustomReportReferLogic.h"

#include "platform/data/Connection.h"
#include "platform/office/XlsxExport.h"
#include "platform/text/DateFormat.h"

namespace {

// The value of a column when every row of the group has the same one, else NULL.
QString shared(const QString& expr, const QString& as)
{
    // COUNT(DISTINCT ...) ignores NULL. So group values D1, D1 give D1; D1 and NULL also give D1;
    // and D1, D2 give NULL.
    return QStringLiteral("IF(COUNT(DISTINCT %1)=1,MIN(%1),NULL) AS %2").arg(expr, as);
}

}  // namespace

const QString& CustomReportReferLogic::sheet1Name()
{
    static const QString n = QStringLiteral("1.รายงานโรคที่ให้การรักษา");
    return n;
}
const QString& CustomReportReferLogic::sheet2Name()
{
    static const QString n = QStringLiteral("2.ตัดHNซ้ำรวมเรียงตามรหัสโรค");
    return n;
}

QList<XlsxColumn> CustomReportReferLogic::columns()
{
    QList<XlsxColumn> out;
    const QString list =
        QStringLiteral("dch_doctor=รหัสแพทย์,doctor_name=แพทย์,ward=รหัสหอผู้ป่วย,ward_name=หอผู้ป่วย,spclty=รหัสแผนก,"
                       "spclty_name=แผนก,icd10=ICD-10,pdx_name=Desc,man=MAN,woman=FMale,totalsex=รวม,los=LOS,cavg=เฉลี่ย,"
                       "dx_avg_price=บาท/โรค");
    // Each entry splits at its first '=' into field name and heading, so "icd10=ICD-10" gives
    // field icd10 with heading ICD-10. The field names are the query's column aliases.
    for (const QString& pair : list.split(u',')) {
        const qsizetype eq = pair.indexOf(u'=');
        out.append({pair.left(eq), pair.mid(eq + 1)});
    }
    return out;
}

QString CustomReportReferLogic::dateLine(const QDate& first, const QDate& last)
{
    const QString p = QStringLiteral("dd/mm/eeee");
    return QStringLiteral("วันที่จำหน่าย : ") + DateFormat::format(p, first) + QStringLiteral("  ถึง ") +
           DateFormat::format(p, last);
}

CustomReportReferLogic::CustomReportReferLogic(Connection& connection) : m_db(connection) {}

QStringList CustomReportReferLogic::names(const QString& sql)
{
    QStringList out;
    const DataPacket p = m_db.query(sql);
    // Only the first column of each row is taken.
    for (int r = 0; r < p.rowCount(); ++r) out << p.value(r, 0).toString();
    return out;
}

QStringList CustomReportReferLogic::doctorNames()
{
    return names(QStringLiteral("select name from doctor where position_id = 1 order by name"));
}
QStringList CustomReportReferLogic::wardNames()
{
    return names(QStringLiteral("select name from ward order by name "));
}

DataPacket CustomReportReferLogic::query(const Criteria& c, bool distinctHn)
{
    // Sheet 2 counts an HN once per diagnosis however often it was admitted.
    const QString man = QStringLiteral("COUNT(%1 CASE WHEN a.sex='1' THEN %2 END)")
                            .arg(distinctHn ? QStringLiteral("DISTINCT") : QString(), distinctHn ? "i.hn" : "i.an");
    // The women count is the same text with the quoted '1' swapped for '2', which appears once in
    // the expression.
    const QString woman = QString(man).replace(QStringLiteral("'1'"), QStringLiteral("'2'"));
    // The iptdiag join is inner, so a discharge without a diagnosis row is left out, and one with
    // several codes counts under each of them. The code range is a text comparison.
    QString sql =
        QStringLiteral("SELECT ") + shared("i.dch_doctor", "dch_doctor") + u',' + shared("d.name", "doctor_name") +
        u',' + shared("i.ward", "ward") + u',' + shared("w.name", "ward_name") + u',' + shared("i.spclty", "spclty") +
        u',' + shared("s.name", "spclty_name") +
        QStringLiteral(",pd.icd10,MIN(c.name) AS pdx_name,%1 AS man,%2 AS woman,%1+%2 AS totalsex,"
                       "SUM(a.admdate) AS los,AVG(a.admdate) AS cavg,AVG(a.income) AS dx_avg_price"
                       " FROM ipt i LEFT JOIN doctor d ON i.dch_doctor=d.code LEFT JOIN ward w ON i.ward=w.ward"
                       " LEFT JOIN spclty s ON i.spclty=s.spclty LEFT JOIN an_stat a ON i.an=a.an"
                       " JOIN iptdiag pd ON i.an=pd.an LEFT JOIN icd101 c ON pd.icd10=c.code"
                       " WHERE i.dchdate BETWEEN ? AND ? AND pd.icd10 BETWEEN ? AND ?")
            .arg(man, woman);
    // The parameters follow the order of the placeholders: dates, then codes, then doctor and ward
    // only when their clauses are added below.
    QVariantList params{c.first, c.last, c.codeFrom, c.codeTo};
    if (!distinctHn) sql += QStringLiteral(" AND i.ivstist='04'");
    if (!c.doctorName.isEmpty()) {
        sql += QStringLiteral(" AND d.name=?");
        params << c.doctorName;
    }
    if (!c.wardName.isEmpty()) {
        sql += QStringLiteral(" AND w.name=?");
        params << c.wardName;
    }
    sql += QStringLiteral(" GROUP BY pd.icd10 ORDER BY pd.icd10");
    QStringList values;
    for (const QVariant& v : params)
        values << (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString());
    // Dates are logged as ISO text and other values in their string form, joined by " | " on a
    // line after the statement.
    m_executed << sql + QStringLiteral("\n-- ? = ") + values.join(QStringLiteral(" | "));
    return m_db.query(sql, params);
}

DataPacket CustomReportReferLogic::sheet1(const Criteria& c) { return query(c, false); }
DataPacket CustomReportReferLogic::sheet2(const Criteria& c) { return query(c, true); }

void CustomReportReferLogic::writeWorkbook(const QString& path, const Criteria& c)
{
    QList<XlsxSheet> sheets;
    // Both queries run before anything is written, so if either one fails, this call writes
    // nothing.
    const QList<std::pair<QString, DataPacket>> parts = {{sheet1Name(), sheet1(c)}, {sheet2Name(), sheet2(c)}};
    for (const auto& [name, packet] : parts) {
        XlsxSheet s = XlsxSheet::fromPacket(packet);
        s.name = name;
        s.columns = columns();
        s.titleLines = {dateLine(c.first, c.last)};
        sheets << s;
    }
    XlsxExport::write(path, sheets);
}
