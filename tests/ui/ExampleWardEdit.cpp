/*
 * Builds the ward edit window: three labelled line edits added through the form's rows, each tied
 * by a FieldBinding to one column of the controller's dataset, so typing changes the current
 * record directly.
 */
#include "tests/ui/ExampleWardEdit.h"

#include "platform/ui/FieldBinding.h"

#include <QLineEdit>

ExampleWardEdit::ExampleWardEdit(ExampleWardLogic& logic, QWidget* parent) : EditFormBase(parent), m_logic(logic)
{
    setObjectName(QStringLiteral("ExampleWardEdit"));
    setWindowTitle(QStringLiteral("ตึกผู้ป่วย"));
    WardEdit = rows().add(new QLineEdit, QStringLiteral("WardEdit"), QStringLiteral("รหัส"));
    NameEdit = rows().add(new QLineEdit, QStringLiteral("NameEdit"), QStringLiteral("ชื่อตึก"));
    OpenedEdit = rows().add(new QLineEdit, QStringLiteral("OpenedEdit"), QStringLiteral("วันที่เปิด"));
    // The field names must match the columns that the controller's query selects: ward, name and
    // opened.
    new FieldBinding(WardEdit, &logic.rows(), QStringLiteral("ward"));
    new FieldBinding(NameEdit, &logic.rows(), QStringLiteral("name"));
    new FieldBinding(OpenedEdit, &logic.rows(), QStringLiteral("opened"));
}
