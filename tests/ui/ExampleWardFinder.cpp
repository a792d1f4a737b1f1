#include "tests/ui/ExampleWardFinder.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/LookupColumns.h"

ExampleWardFinder::ExampleWardFinder(ExampleWardLogic& logic, QWidget* parent)
    : FinderDialogBase(parent)
    , m_logic(logic)
{
    setObjectName(QStringLiteral("ExampleWardFinder"));
    grid()->setDataSet(&logic.rows());
    logic.search({});
    // The system's look-up column list; it applies by position to the result's fields.
    grid()->setColumns(LookupColumns(
        {QStringLiteral("รหัส:5:L:Y"), QStringLiteral("ชื่อ ตึกผู้ป่วย:40:L:Y"), QStringLiteral("วันที่เปิด:10:C:N")},
        logic.rows().fields()));
}
