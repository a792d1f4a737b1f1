/*
 * Loads the shared allergy rows of this unit's area from the DW server and masks the names and
 * citizen numbers in memory. The masks come from MaskColumn, which rewrites each value while
 * change logging is off.
 */
#include "clinical/PatientAllergyCheckOnlineLogic.h"

#include "clinical/OnlineLookups.h"
#include "core/KevraDMU.h"

void MaskColumn(ClientDataSet& ds, const QString& field, QString (*fn)(const QString&))
{
    if (ds.fieldIndex(field) < 0) return;
    // Change logging is switched off so the masked values are not recorded as edits, and it is
    // then restored to its earlier state.
    const bool logged = ds.logChanges();
    ds.setLogChanges(false);
    for (ds.first(); !ds.eof(); ds.next()) {
        ds.edit();
        ds.setValue(field, fn(ds.value(field).toString()));
        ds.post();
    }
    ds.setLogChanges(logged);
    // Leaves the cursor on the first row for the grid.
    ds.first();
}

bool PatientAllergyCheckOnlineLogic::search()
{
    // AreaList yields the tambon codes of the area, compared with the joined province, district
    // and tambon parts of each row. Rows with an empty agent are left out.
    m_rows.setData(m_dm.GetDataSetDW(QStringLiteral("select * from dw_opd_allergy o where "
                                                    "concat(chwpart,amppart,tmbpart) in (") +
                                     AreaList() + QStringLiteral(") and agent<>\"\" ")));
    MaskColumn(m_rows, QStringLiteral("ptname"), MaskPatientName);
    MaskColumn(m_rows, QStringLiteral("cid"), MaskCid);
    return !m_rows.isEmpty();
}
