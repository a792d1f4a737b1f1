/*
 * Fills the row set with every admission of the given HN, newest registration first, joined to its
 * right's name and outstanding balance, then fetches the patient's name.
 */
#include "clinical/ANSelectLogic.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"

void ANSelectLogic::load(const QString& hn)
{
    m_rows.setData(Kevra_GetDataSet(
        QStringLiteral("select ipt.hn,ipt.regdate,ipt.regtime,ipt.an,ipt.pttype,   pty.name as pttypename , "
                       "an_stat.remain_money  from ipt left outer join an_stat on an_stat.an=ipt.an "
                       "left outer join pttype pty on pty.pttype=ipt.pttype where ipt.hn=? "
                       "order by ipt.regdate desc, ipt.regtime desc"),
        {hn}));
    patientName = GetPatientName(hn);
}
