/*
 * Loads a patient's visits with the entitlement, department and unpaid balance joined in. It also
 * checks that the current row is a visit of today before its VN may be taken.
 */
#include "clinical/VNSelectLogic.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"
#include "platform/ui/Clock.h"

void VNSelectLogic::load(const QString& hn)
{
    m_rows.setData(Kevra_GetDataSet(
        QStringLiteral("select o.vn, o.hn, o.vstdate, o.vsttime, o.pttype, pty.name as pttypename, "
                       "k.department, v.remain_money from ovst o "
                       "left outer join vn_stat v on v.vn = o.vn "
                       "left outer join pttype pty on pty.pttype = o.pttype "
                       "left outer join znbdepartment k on k.depcode = o.main_dep "
                       "where o.hn = ? order by o.vstdate desc, o.vsttime desc, o.vn desc"),
        {hn}));
    // The name is set only after the visit query succeeds; if that query throws, the previous name
    // stays.
    patientName = GetPatientName(hn);
}

QString VNSelectLogic::currentVN() const
{
    // Both an unopened dataset and an empty one give "", which checkCurrent counts as a problem.
    if (!m_rows.active() || m_rows.isEmpty()) return {};
    return m_rows.value(QStringLiteral("vn")).toString();
}

std::optional<ValidationProblem> VNSelectLogic::checkCurrent() const
{
    // A current row dated any day other than Clock's today fails this check, and so does having no
    // row at all. Both give the "vn" problem.
    if (currentVN().isEmpty() || m_rows.value(QStringLiteral("vstdate")).toDate() != Clock::instance().today())
        return ValidationProblem{QStringLiteral("vn"), QStringLiteral("Invalid vn selected")};
    return std::nullopt;
}
