/*
 * Loads one counselling record by DrugCounselingID, its four item lists and at most five earlier
 * services of the same hn. It lets the window add and remove list items in memory, then writes the
 * record and all four lists back in one transaction. load() has to run first: save() throws unless
 * load found the record, and the history query takes hn and reg_date from that record. itemSql
 * builds both the grid query and the apply query for each list from listName, so one naming
 * pattern covers all four tables.
 */
#include "clinical/DrugCounselingView2Logic.h"

#include "clinical/ClinicData.h"
#include "clinical/DrugCounselingSend2Logic.h"
#include "core/KevraDMU.h"

// The array order must match the List enum (Drp, Consult, SpecialUse, FreeDevice), and list must
// be one of those four values. For example, SpecialUse (2) gives "special_use".
QString TDrugCounselingView2Logic::listName(List list)
{
    static const char* names[] = {"drp", "consult", "special_use", "free_device"};
    return QLatin1String(names[list]);
}

// forApply selects every column of the list table with the id written in as a number, for the
// apply step. Otherwise the grid query joins the code table for the names, binds the id as a
// parameter and orders rows by code. For example, Consult reads drug_counseling_list_consult
// joined to drug_counseling_consult.
QString TDrugCounselingView2Logic::itemSql(List list, bool forApply) const
{
    const QString n = listName(list);
    if (forApply)
        return QStringLiteral("select * from drug_counseling_list_%1 where drug_counseling_id = %2")
            .arg(n)
            .arg(DrugCounselingID);
    return QStringLiteral("select l.drug_counseling_id, l.drug_counseling_%1_code, c.drug_counseling_%1_name"
                          " from drug_counseling_list_%1 l left outer join drug_counseling_%1 c"
                          " on c.drug_counseling_%1_code = l.drug_counseling_%1_code"
                          " where l.drug_counseling_id = ? order by l.drug_counseling_%1_code")
        .arg(n);
}

void TDrugCounselingView2Logic::load()
{
    m_record.setData(Kevra_GetDataSet(QStringLiteral("select * from drug_counseling_list where drug_counseling_id = ?"),
                                      {DrugCounselingID}));
    // Only a found record is put into edit mode, so bound widgets write into it; exists() then
    // gates save and delete in the window.
    m_exists = !m_record.isEmpty();
    if (m_exists) m_record.edit();
    // Each list uses the grid form of itemSql with the one id parameter, so each m_items[i]
    // matches List(i).
    for (int i = 0; i < ListCount; ++i)
        m_items[i].setData(Kevra_GetDataSet(itemSql(List(i), false), {DrugCounselingID}));
    // At most five earlier services of the patient, newest first, with names for codes.
    m_history.setData(Kevra_GetDataSet(
        QStringLiteral(
            "select d.drug_counseling_id, d.reg_date, d.reg_time, d.counseling_no, pr.problem_name,"
            " fd.name as from_doctor_name, dd.name as doctor_name, vt.counseling_visit_type_name,"
            " dg.counseling_dx_group_name, d.counseling_dx_group_other, d.counseling_drp_note, d.note,"
            " d.counseling_date, d.appointment_date, d.patient_rank_scale,"
            " d.indication_check, d.dosage_check, d.administration_check, d.duration_check,"
            " d.drug_interaction_check, d.contra_indication_check, d.outcome_measure_check,"
            " d.complication_check, d.adverse_drug_reaction_check, d.patient_care_check, d.patient_problem_check"
            " from drug_counseling_list d"
            " left outer join drug_counseling_problem pr on pr.counseling_problem_id = d.problem_id"
            " left outer join doctor fd on fd.code = d.from_doctor"
            " left outer join doctor dd on dd.code = d.doctor"
            " left outer join drug_counseling_visit_type vt on vt.counseling_visit_type_code = "
            "d.counseling_visit_type_code"
            " left outer join drug_counseling_dx_group dg on dg.counseling_dx_group_code = d.counseling_dx_group_code"
            " where d.hn = ? and d.reg_date < ? order by d.reg_date desc limit 5"),
        {m_record.value("hn"), m_record.value("reg_date")}));
}

// Fills a list tab's combo from that list's code table, ordered by code.
QList<QPair<QString, QString>> TDrugCounselingView2Logic::choices(List list) const
{
    const QString n = listName(list);
    return clinic::CodeNames(
        QStringLiteral("select drug_counseling_%1_code, drug_counseling_%1_name from drug_counseling_%1 order by 1")
            .arg(n));
}
QList<QPair<QString, QString>> TDrugCounselingView2Logic::doctors() const
{
    return clinic::CodeNames(QStringLiteral("select code, name from doctor order by name"));
}
QList<QPair<QString, QString>> TDrugCounselingView2Logic::problems() const
{
    return clinic::CodeNames(QStringLiteral(
        "select counseling_problem_id, problem_name from drug_counseling_problem order by problem_name"));
}
QList<QPair<QString, QString>> TDrugCounselingView2Logic::visitTypes() const
{
    return clinic::CodeNames(QStringLiteral("select counseling_visit_type_code, counseling_visit_type_name"
                                            " from drug_counseling_visit_type order by 1"));
}
QList<QPair<QString, QString>> TDrugCounselingView2Logic::dxGroups() const
{
    return clinic::CodeNames(QStringLiteral(
        "select counseling_dx_group_code, counseling_dx_group_name from drug_counseling_dx_group order by 1"));
}

// An empty code, or one the list already holds, is ignored, so each code appears at most once. The
// new row carries id, code and name so the grid shows the name without reloading, and it is posted
// at once.
void TDrugCounselingView2Logic::addItem(List list, const QString& code, const QString& name)
{
    ClientDataSet& ds = m_items[list];
    const QString codeField = QStringLiteral("drug_counseling_%1_code").arg(listName(list));
    if (code.isEmpty() || ds.locate(codeField, code)) return;
    ds.append();
    ds.setValue("drug_counseling_id", DrugCounselingID);
    ds.setValue(codeField, code);
    ds.setValue(QStringLiteral("drug_counseling_%1_name").arg(listName(list)), name);
    ds.post();
}

void TDrugCounselingView2Logic::removeItem(List list)
{
    ClientDataSet& ds = m_items[list];
    // Deletes the current row of that list; an empty list is left as it is.
    if (!ds.isEmpty()) ds.remove();
}

void TDrugCounselingView2Logic::save()
{
    // Saving needs a record that load() found; without one nothing is written.
    if (!m_exists) throw DataError(QStringLiteral("Counseling record not found"));
    TDrugCounselingSend2Logic::StampNew(m_record);
    // Pending edits are posted before the apply steps are built, so the record's changes are part
    // of the transaction.
    clinic::PostPending(m_record);
    // The record is applied first, then the four lists in enum order, all inside one transaction.
    QList<clinic::ApplyStep> steps{
        {&m_record, QStringLiteral("select * from drug_counseling_list where drug_counseling_id = ") +
                        QString::number(DrugCounselingID)}};
    for (int i = 0; i < ListCount; ++i) {
        clinic::PostPending(m_items[i]);
        steps.append({&m_items[i], itemSql(List(i), true)});
    }
    clinic::ApplyInOneTransaction(steps);
}

void TDrugCounselingView2Logic::remove()
{
    // Without a loaded record there is nothing to delete. Afterwards m_exists is false, so a
    // second call does nothing and save() throws.
    if (!m_exists) return;
    TDrugCounselingSend2Logic::RemoveCounseling(m_record, DrugCounselingID);
    m_exists = false;
}
