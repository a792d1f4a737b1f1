/*
 * Ward list window: the grid shows the controller's rows, which are loaded once when the window is
 * built. Add appends a row and then opens the edit window, and Edit opens it on the current row.
 */
#include "tests/ui/ExampleWardList.h"

#include "tests/ui/ExampleWardEdit.h"

ExampleWardList::ExampleWardList(Connection& connection, QWidget* parent) : ListFormBase(parent), m_logic(connection)
{
    setObjectName(QStringLiteral("ExampleWardList"));
    setCaption(QStringLiteral("ตึกผู้ป่วย"));
    grid()->setColumns({{QStringLiteral("ward"), QStringLiteral("รหัส"), 5},
                        {QStringLiteral("name"), QStringLiteral("ชื่อตึก"), 40},
                        {QStringLiteral("opened"), QStringLiteral("วันที่เปิด"), 10, Qt::AlignCenter}});
    grid()->setDataSet(&m_logic.rows());
    m_logic.load();
}

void ExampleWardList::addRecord()
{
    m_logic.append();
    openEditor();
}

void ExampleWardList::editRecord() { openEditor(); }

void ExampleWardList::openEditor()
{
    ExampleWardEdit editor(m_logic, this);
    // A rejected dialog calls discardChanges, which cancels a pending edit or insert and then
    // drops the logged updates.
    if (editor.exec() != QDialog::Accepted) m_logic.discardChanges();
}
