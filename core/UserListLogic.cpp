/*
 * Fills the list from opduser in login order, the password column being the select's fixed mask,
 * then moves to the last row.
 */
#include "core/UserListLogic.h"

#include "core/KevraDMU.h"

void UserListLogic::load()
{
    m_rows.setData(m_dm.Kevra_GetDataSet(
        QStringLiteral("select loginname, name, \"********\" as password, groupname, entryposition from opduser "
                       "order by loginname")));
    m_rows.last();
}
