/*
 * Loads the counselling referrals whose registration date falls in a range into the data set the
 * list window shows. The rows are joined to the patient, doctor, department and problem names, and
 * can be limited to one problem by its name.
 */
#include "clinical/DrugCounselingList2Logic.h"

#include "clinical/ClinicData.h"
#include "core/KevraDMU.h"

QStringList TDrugCounselingList2Logic::problemNames() const
{
    // "All" comes first so that the filter combo starts on it.
    return QStringList{QStringLiteral("All")} +
           GetListFromQuery(QStringLiteral("select problem_name from drug_counseling_problem order by problem_name"));
}

void TDrugCounselingList2Logic::load(const QDate& from, const QDate& to, const QString& problem)
{
    QString sql = QStringLiteral(
        "select d.drug_counseling_id, d.reg_date, d.reg_time, d.hn,"
        " concat(p.pname, p.fname, '  ', p.lname) as patient_name, fd.name as from_doctor_name,"
        " pr.problem_name, k.department as department_name, d.note, dd.name as doctor_name, d.appointment_date"
        " from drug_counseling_list d"
        " left outer join patient p on p.hn = d.hn"
        " left outer join doctor fd on fd.code = d.from_doctor"
        " left outer join doctor dd on dd.code = d.doctor"
        " left outer join znbdepartment k on k.depcode = d.from_department"
        " left outer join drug_counseling_problem pr on pr.counseling_problem_id = d.problem_id"
        " where d.reg_date between ? and ?");
    // Both dates go in as ISO text for the two placeholders, and between includes both ends.
    QVariantList params{clinic::IsoDate(from), clinic::IsoDate(to)};
    if (!problem.isEmpty() && problem != QLatin1String("All")) {
        // By name through the join, so a name without a problem row simply matches nothing.
        sql += QStringLiteral(" and d.problem_id in (select counseling_problem_id from drug_counseling_problem"
                              " where problem_name = ?)");
        params << problem;
    }
    sql += QStringLiteral(" order by d.drug_counseling_id");
    // Each load replaces the whole row set.
    m_rows.setData(Kevra_GetDataSet(sql, params));
}
