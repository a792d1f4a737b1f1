/*
 * Lists the nursing-plan catalogue one group letter at a time. A combo of letters A to Z selects
 * the group, and each change reloads the grid. Add opens the code dialog with an empty code and
 * edit opens it with the current row's code. Both pass the group the controller proposes for a new
 * code, then reload.
 */
#include "clinical/ICNPPlanCodeListU.h"

#include "clinical/ICNPPlanCodeEditU.h"
#include "platform/ui/DialogService.h"

#include <QComboBox>

TICNPPlanCodeListForm::TICNPPlanCodeListForm(QWidget* parent)
    : ListFormBase(parent, {AddButton | EditButton | CloseButton})
{
    setObjectName(QStringLiteral("ICNPPlanCodeListForm"));
    setCaption(QStringLiteral("รายการตั้งค่าแผนการพยาบาล"));
    GroupCombo = rows().add(new QComboBox, QStringLiteral("GroupCombo"), QStringLiteral("กลุ่ม"));
    // Adds the 26 letters A to Z. This runs before the change signal is connected, so adding the
    // items triggers no load.
    for (char c = 'A'; c <= 'Z'; ++c) GroupCombo->addItem(QString(QLatin1Char(c)));
    grid()->setColumns({{QStringLiteral("micnp_plan_id"), QStringLiteral("รหัสแผน"), 8},
                        {QStringLiteral("micnp_plan_name"), QStringLiteral("ชื่อแผนการรักษา"), 60}});
    grid()->setDataSet(&m_logic.rows());
    connect(GroupCombo, &QComboBox::currentTextChanged, this, &TICNPPlanCodeListForm::reload);
    // Because the signal was connected after the items were added, the first group ("A") is loaded
    // here explicitly.
    reload();
}

void TICNPPlanCodeListForm::editRecord() { openCode(m_logic.rows().value(QStringLiteral("micnp_plan_id")).toString()); }

void TICNPPlanCodeListForm::openCode(const QString& planID)
{
    TICNPPlanCodeForm dialog(this);
    dialog.PlanID = planID;
    // The group is passed even when an existing code is edited; the dialog only displays it.
    dialog.PlanGroup = m_logic.groupForNew(GroupCombo->currentText());
    dialog.exec();
    reload();
}

// A load error is shown, and the grid keeps whatever data it already held.
void TICNPPlanCodeListForm::reload()
{
    try {
        m_logic.load(GroupCombo->currentText());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
