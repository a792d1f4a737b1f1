/*
 * Builds the drug-allergy register window, which reloads the local list each time it is shown and
 * sends it to the DW server on request. The grid is bound to PatientAllergyListLogic's dataset,
 * and a progress bar follows the send through its callback. Errors from loading or sending are
 * shown in a dialog, so the window stays open.
 */
#include "clinical/PatientAllergyListU.h"

#include "clinical/OnlineFormParts.h"
#include "core/KevraDMU.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"

#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TPatientAllergyListForm::TPatientAllergyListForm(QWidget* parent)
    : FormBase(parent)
    , m_logic(std::make_unique<PatientAllergyListLogic>(*KevraDM))
{
    setFillsWorkArea(true);
    setObjectName(QStringLiteral("PatientAllergyListForm"));
    setCaption(QStringLiteral("รายชื่อผู้ป่วยแพ้ยา"));
    resize(900, 560);
    auto* v = new QVBoxLayout(this);
    AddOnlineHeader(v, QStringLiteral("ทะเบียนผู้ป่วยแพ้ยา"));
    const auto buttons = AddOnlineButtons(v, {{"SendButton", "ส่งรายชื่อให้ PCU"}, {"CloseButton", "ปิด"}});
    cxGrid1 = new DataGrid;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns({{"hn", "HN", 10},
                         {"cid", "เลขประจำตัวประชาชน", 15},
                         {"pname", "คำนำหน้า", 8},
                         {"fname", "ชื่อ", 16},
                         {"lname", "นามสกุล", 16},
                         {"agent", "ยาที่แพ้", 24},
                         {"symptom", "อาการ", 24}});
    // Binds the grid to the logic's rows, so load refreshes what is shown.
    cxGrid1->setDataSet(&m_logic->rows());
    v->addWidget(cxGrid1, 1);
    Progress = new QProgressBar;
    Progress->setObjectName(QStringLiteral("Progress"));
    v->addWidget(Progress);
    connect(buttons[0], &QPushButton::clicked, this, &TPatientAllergyListForm::SendClick);
    connect(buttons[1], &QPushButton::clicked, this, &QWidget::close);
}

TPatientAllergyListForm::~TPatientAllergyListForm() = default;

void TPatientAllergyListForm::showEvent(QShowEvent* event)
{
    // The base class is called first so the window is shown before the possibly slow query runs.
    FormBase::showEvent(event);
    try {
        // Runs on every show, so reopening the window picks up register changes made elsewhere.
        m_logic->load();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TPatientAllergyListForm::SendClick()
{
    try {
        BusyCursor busy;
        // The maximum is set on every call because the total is only known inside send.
        const int sent = m_logic->send([this](int done, int total) {
            Progress->setMaximum(total);
            Progress->setValue(done);
        });
        // The count excludes rows without a citizen number, so it can be lower than the rows in
        // the grid.
        DialogService::instance().showInfo(QStringLiteral("ส่งข้อมูลแล้ว %1 รายการ").arg(sent));
    } catch (const std::exception& e) {
        // A failure partway through shows the error. The bar stays at the last row stored, and the
        // rows before it remain on the server.
        DialogService::instance().showException(e);
    }
}
