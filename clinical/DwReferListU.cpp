/*
 * Builds the referral register window: a date range, four buttons and a grid bound directly to the
 * logic's row set, so each search shows in the grid without copying. The show button searches the
 * range. The new-referral button opens the detail dialog and then searches again. The confirm
 * button hands the current row to the logic, which reloads the list on success. Errors from the
 * logic are shown through the dialog service.
 */
#include "clinical/DwReferListU.h"

#include "clinical/DWReferDetailU.h"
#include "clinical/OnlineFormParts.h"
#include "core/KevraDMU.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"

#include "platform/ui/EraDateEdit.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The logic keeps a reference to the global data module, so that module must exist before this
// form is built.
TDwReferListForm::TDwReferListForm(QWidget* parent)
    : FormBase(parent)
    , m_logic(std::make_unique<DwReferListLogic>(*KevraDM))
{
    setFillsWorkArea(true);
    setObjectName(QStringLiteral("DwReferListForm"));
    setCaption(QStringLiteral("ระบบส่งต่อผู้ป่วย"));
    resize(900, 560);
    auto* v = new QVBoxLayout(this);
    AddOnlineHeader(v, QStringLiteral("ทะเบียนส่งต่อผู้ป่วย"));
    auto* dates = new QHBoxLayout;
    // Both dates start at today's date from the shared clock, so the first search covers a single
    // day.
    const QDate today = Clock::instance().today();
    FromDate = new EraDateEdit(today);
    ToDate = new EraDateEdit(today);
    for (QDateEdit* e : {FromDate, ToDate}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    FromDate->setObjectName(QStringLiteral("FromDate"));
    ToDate->setObjectName(QStringLiteral("ToDate"));
    dates->addWidget(new QLabel(QStringLiteral("วันที่ส่งต่อ ตั้งแต่")));
    dates->addWidget(FromDate);
    dates->addWidget(new QLabel(QStringLiteral("ถึง")));
    dates->addWidget(ToDate);
    dates->addStretch();
    v->addLayout(dates);
    // The buttons come back in this order, and the connections below index them: 0 show, 1 new
    // referral, 2 confirm, 3 close.
    const auto buttons = AddOnlineButtons(v, {{"ShowSentButton", "แสดงข้อมูลผู้ป่วยที่ส่งต่อที่อื่น"},
                                              {"NewReferButton", "บันทึกส่งตัว"},
                                              {"ConfirmButton", "ยืนยันการรับตัวผู้ป่วย"},
                                              {"CloseButton", "ปิด"}});
    cxGrid1 = new DataGrid;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns({{"refer_date", "วันที่", 11},
                         {"refer_time", "เวลา", 8},
                         {"cid2", "CID", 15},
                         {"ptname", "ชื่อผู้ป่วย", 22},
                         {"to_hospname", "ส่งต่อไปที่", 24},
                         {"person_refer_cause_name", "สาเหตุ", 16},
                         {"person_refer_type_name", "ประเภท", 14},
                         {"person_refer_status_name", "สถานะ", 12},
                         {"pttype_name", "สิทธิ", 14},
                         {"refer_staff_name", "ผู้ส่ง", 16}});
    cxGrid1->setDataSet(&m_logic->rows());
    v->addWidget(cxGrid1, 1);
    connect(buttons[0], &QPushButton::clicked, this, &TDwReferListForm::ShowSentClick);
    connect(buttons[1], &QPushButton::clicked, this, &TDwReferListForm::NewReferClick);
    connect(buttons[2], &QPushButton::clicked, this, &TDwReferListForm::ConfirmClick);
    connect(buttons[3], &QPushButton::clicked, this, &QWidget::close);
}

TDwReferListForm::~TDwReferListForm() = default;

void TDwReferListForm::ShowSentClick()
{
    try {
        // The busy cursor is restored when the try block ends, so it is already cleared before an
        // exception is shown.
        BusyCursor busy;
        if (!m_logic->search(FromDate->date(), ToDate->date()))
            DialogService::instance().showMessage(QStringLiteral("ไม่พบข้อมูล"));
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TDwReferListForm::NewReferClick()
{
    {
        // The inner block destroys the dialog before the list is searched again, so the new
        // referral is read only after the dialog has closed.
        TDWReferDetailForm detail(this);
        detail.exec();
    }
    ShowSentClick();
}

void TDwReferListForm::ConfirmClick()
{
    try {
        // On success the logic searches the stored range again by itself; refusals and
        // record-changed errors arrive in the catch below.
        m_logic->confirmReceived();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
