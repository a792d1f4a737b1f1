/*
 * Holds one drug_counseling_list row for the send form. load opens the row with DrugCounselingID
 * for editing or appends a blank one. save checks the HN, stamps a new row's key and time once,
 * then posts the row and applies it in one transaction. remove deletes the row together with its
 * four child lists; StampNew and RemoveCounseling are static and work on whatever record set they
 * are given.
 */
#include "clinical/DrugCounselingSend2Logic.h"

#include "clinical/ClinicData.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"
#include "platform/ui/Clock.h"

namespace {
QString applySql(int id)
{
    return QStringLiteral("select * from drug_counseling_list where drug_counseling_id = ") + QString::number(id);
}
}  // namespace

void TDrugCounselingSend2Logic::load()
{
    m_record.setData(Kevra_GetDataSet(QStringLiteral("select * from drug_counseling_list where drug_counseling_id = ?"),
                                      {DrugCounselingID}));
    // m_exists shows whether the row is stored on the server; save sets it and remove clears it.
    m_exists = !m_record.isEmpty();
    if (m_exists)
        m_record.edit();
    else
        m_record.append();
}

QList<QPair<QString, QString>> TDrugCounselingSend2Logic::doctors() const
{
    return clinic::CodeNames(QStringLiteral("select code, name from doctor order by name"));
}
QList<QPair<QString, QString>> TDrugCounselingSend2Logic::problems() const
{
    return clinic::CodeNames(QStringLiteral(
        "select counseling_problem_id, problem_name from drug_counseling_problem order by problem_name"));
}
QList<QPair<QString, QString>> TDrugCounselingSend2Logic::pttypes() const
{
    return clinic::CodeNames(QStringLiteral(
        "select counseling_pttype, counseling_pttype_name from drug_counseling_pttype order by counseling_pttype"));
}

QString TDrugCounselingSend2Logic::patientName(const QString& hn)
{
    if (hn.trimmed().isEmpty()) return {};
    return GetSQLData(QStringLiteral("select concat(pname, fname, '  ', lname) from patient where hn = ?"), {hn})
        .toString();
}

std::optional<ValidationProblem> TDrugCounselingSend2Logic::validate() const
{
    const QString hn = m_record.value("hn").toString().trimmed();
    if (hn.isEmpty() || !HNExists(hn)) return ValidationProblem{QStringLiteral("hn"), QStringLiteral(" HN Not Found")};
    return std::nullopt;
}

void TDrugCounselingSend2Logic::StampNew(ClientDataSet& record)
{
    // A row that already has a non-zero id is left alone, so later saves keep the original key,
    // date, time and staff.
    if (record.value("drug_counseling_id").toInt() != 0) return;
    if (!clinic::IsEditing(record)) record.edit();
    const QDateTime now = Clock::instance().now();
    // The key comes from the serial counter before the row is posted.
    record.setValue("drug_counseling_id", GetSerialNumber(QStringLiteral("drug_counseling_id")));
    record.setValue("reg_date", now.date());
    record.setValue("reg_time", now.time());
    record.setValue("staff", CurrentLoginName);
}

void TDrugCounselingSend2Logic::save()
{
    if (const auto problem = validate()) throw DataError(problem->message);
    StampNew(m_record);
    clinic::PostPending(m_record);
    // The stamped id is taken up here so that the apply statement and later loads use it.
    DrugCounselingID = m_record.value("drug_counseling_id").toInt();
    clinic::ApplyInOneTransaction({{&m_record, applySql(DrugCounselingID)}});
    m_exists = true;
}

void TDrugCounselingSend2Logic::RemoveCounseling(ClientDataSet& record, int id)
{
    // Pending edits are dropped first so that only the delete is sent.
    if (clinic::IsEditing(record)) record.cancel();
    // With no row, or a row that was appended but never stored, there is nothing to delete on the
    // server.
    if (record.isEmpty() || record.recordStatus() == ClientDataSet::RecordStatus::Inserted) return;
    record.remove();
    QList<std::pair<QString, QVariantList>> children;
    for (const char* list : {"drp", "consult", "special_use", "free_device"})
        children.append({QStringLiteral("delete from drug_counseling_list_%1 where drug_counseling_id = ?")
                             .arg(QLatin1String(list)),
                         QVariantList{id}});
    try {
        // The row delete and the four child deletes run in one transaction. If it fails,
        // cancelUpdates restores the removed row locally before the error is rethrown.
        clinic::ApplyInOneTransaction({{&record, applySql(id)}}, children);
    } catch (...) {
        record.cancelUpdates();
        throw;
    }
}

void TDrugCounselingSend2Logic::remove()
{
    if (!m_exists) return;
    RemoveCounseling(m_record, DrugCounselingID);
    m_exists = false;
}
