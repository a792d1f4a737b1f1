/*
 * Builds the window that lists allergy rows sent by others for patients of this unit's area. The
 * show button runs PatientAllergyCheckOnlineLogic::search, and the grid is bound to that logic's
 * dataset, so the masked rows appear without any copying. Errors and an empty result are reported
 * in dialogs.
 */
#include "clinical/PatientAllergyCheckOnlineU.h"

#include "clinical/OnlineFormParts.h"
#include "core/KevraDMU.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"

#include <QPushButton>
#include <QVBoxLayout>

TPatientAllergyCheckOnlineForm::TPatientAllergyCheckOnlineForm(QWidget* parent)
    : FormBase(parent)
    , m_logic(std::make_unique<PatientAllergyCheckOnlineLogic>(*KevraDM))
{
    setFillsWorkArea(true);
    setObjectName(QStringLiteral("PatientAllergyCheckOnlineForm"));
    setCaption(QStringLiteral("ตรวจสอบผู้ป่วยแพ้ยาในเขตรับผิดชอบ"));
    resize(900, 560);
    auto* v = new QVBoxLayout(this);
    AddOnlineHeader(v, QStringLiteral("รายชื่อผู้ป่วยแพ้ยา ในเขตรับผิดชอบ"));
    const auto buttons = AddOnlineButtons(v, {{"ShowButton", "แสดงรายชื่อผู้ป่วยแพ้ยา"},
                                              {"UpdateButton", "อัพเดทรายการนี้ มายังสถานบริการตนเอง"},
                                              {"CloseButton", "ปิด"}});
    buttons[1]->setEnabled(false);  // taking rows into the local register is not offered
    cxGrid1 = new DataGrid;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // The columns show only the masked name and citizen number, next to the agent and the address.
    cxGrid1->setColumns(
        {{"ptname", "ชื่อผู้ป่วย", 28}, {"agent", "ยาที่แพ้", 24}, {"ptaddress", "ที่อยู่", 32}, {"cid", "CID", 15}});
    // Binds the grid to the dataset that search refills, so each new search replaces the list.
    cxGrid1->setDataSet(&m_logic->rows());
    v->addWidget(cxGrid1, 1);
    connect(buttons[0], &QPushButton::clicked, this, &TPatientAllergyCheckOnlineForm::ShowListClick);
    connect(buttons[2], &QPushButton::clicked, this, &QWidget::close);
}

TPatientAllergyCheckOnlineForm::~TPatientAllergyCheckOnlineForm() = default;

void TPatientAllergyCheckOnlineForm::ShowListClick()
{
    try {
        // The busy cursor is restored when the try block ends, including when an exception is
        // thrown.
        BusyCursor busy;
        // Rows already in the grid are still replaced when nothing is found, because search resets
        // the dataset before it checks for rows.
        if (!m_logic->search()) DialogService::instance().showMessage(QStringLiteral("ไม่พบข้อมูล"));
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
