/*
 * Reads every cpr_log row by code_no and writes that list to export.xlsx in the data folder.
 */
#include "clinical/CPRCodeListLogic.h"

#include "clinical/ClinicData.h"
#include "core/KevraDMU.h"

void TCPRCodeListLogic::load()
{
    m_rows.setData(Kevra_GetDataSet(QStringLiteral("select * from cpr_log order by code_no")));
}

QString TCPRCodeListLogic::exportToExcel() const
{
    return clinic::ExportToDataFolder(m_rows, QStringLiteral("export"));
}
