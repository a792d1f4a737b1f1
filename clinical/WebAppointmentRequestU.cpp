/*
 * Lists this hospital's web appointment requests for a chosen date range and the doctors published
 * to the web, with the work done by WebAppointmentRequestLogic. The two grids are bound to the
 * logic's data sets, so when the logic reloads a set, its grid shows the new rows. Doctors reload
 * every time the window is shown, but requests load only when their button is pressed. Doctor sync
 * drives the progress bar, writes its row count to the memo and then reloads the doctors. Each
 * handler that calls the logic catches std::exception and shows it through DialogService.
 */
#include "clinical/WebAppointmentRequestU.h"

#include "clinical/OnlineFormParts.h"
#include "clinical/WebAppointmentDetailU.h"
#include "core/KevraDMU.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"

#include "platform/ui/EraDateEdit.h"

#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

// KevraDM is dereferenced here, so it must already exist when this window is built.
TWebAppointmentRequestForm::TWebAppointmentRequestForm(QWidget* parent)
    : FormBase(parent)
    , m_logic(std::make_unique<WebAppointmentRequestLogic>(*KevraDM))
{
    setObjectName(QStringLiteral("WebAppointmentRequestForm"));
    setCaption(QStringLiteral("การขอนัดผ่านเว็บ"));
    setMdiChild(false);  // a normal window, not one of the work area
    auto* v = new QVBoxLayout(this);
    AddOnlineHeader(v, QStringLiteral("รายการขอนัดผ่านเว็บ"));
    auto* dates = new QHBoxLayout;
    // Both dates start at the clock's today, so a search run without changing them covers a single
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
    dates->addWidget(new QLabel(QStringLiteral("ตั้งแต่")));
    dates->addWidget(FromDate);
    dates->addWidget(new QLabel(QStringLiteral("ถึง")));
    dates->addWidget(ToDate);
    dates->addStretch();
    v->addLayout(dates);
    // The returned buttons are in the order listed, and the connections below pick them by index,
    // so inserting a button in the middle changes which slot each one calls.
    const auto buttons = AddOnlineButtons(v, {{"ShowRequestsButton", "แสดงข้อมูลการขอนัด"},
                                              {"ShowDoctorsButton", "แสดงข้อมูลแพทย์"},
                                              {"DetailButton", "รายละเอียดการนัด"},
                                              {"ConfirmButton", "ยืนยันนัด"},
                                              {"RefuseButton", "ปฏิเสธนัด"},
                                              {"OtherDoctorButton", "ใช้แพทย์อื่นแทน"},
                                              {"DoctorSyncButton", "Doctor Sync Web"}});
    auto* split = new QSplitter(Qt::Vertical);
    RequestGrid = new DataGrid;
    RequestGrid->setObjectName(QStringLiteral("RequestGrid"));
    RequestGrid->setColumns({{"hospcode", "สถานบริการ", 8},
                             {"doctor_name", "แพทย์", 20},
                             {"user_name", "ผู้ขอนัด", 20},
                             {"from_date", "ตั้งแต่วันที่", 11},
                             {"from_time", "เวลา", 7},
                             {"to_date", "ถึงวันที่", 11},
                             {"to_time", "เวลา", 7},
                             {"comment", "หมายเหตุ", 30},
                             {"req_date", "วันที่ขอ", 11}});
    // The grid keeps a pointer to the logic's data set; m_logic lives as long as the form, so that
    // address stays valid.
    RequestGrid->setDataSet(&m_logic->requests());
    DoctorGrid = new DataGrid;
    DoctorGrid->setObjectName(QStringLiteral("DoctorGrid"));
    DoctorGrid->setColumns({{"code", "รหัส", 8}, {"name", "ชื่อแพทย์", 30}, {"active", "ใช้งาน", 6}});
    DoctorGrid->setDataSet(&m_logic->doctors());
    split->addWidget(RequestGrid);
    split->addWidget(DoctorGrid);
    v->addWidget(split, 1);
    // A read-only log that collects the SQL of each search and the count from each doctor sync.
    Memo = new QPlainTextEdit;
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setMaximumHeight(70);
    v->addWidget(Memo);
    Progress = new QProgressBar;
    Progress->setObjectName(QStringLiteral("Progress"));
    v->addWidget(Progress);

    connect(buttons[0], &QPushButton::clicked, this, &TWebAppointmentRequestForm::ShowRequestsClick);
    connect(buttons[1], &QPushButton::clicked, this, &TWebAppointmentRequestForm::ShowDoctorsClick);
    connect(buttons[2], &QPushButton::clicked, this, &TWebAppointmentRequestForm::DetailClick);
    // The confirm, refuse and other-doctor buttons all share one slot.
    for (int i : {3, 4, 5})
        connect(buttons[i], &QPushButton::clicked, this, &TWebAppointmentRequestForm::NotReadyClick);
    connect(buttons[6], &QPushButton::clicked, this, &TWebAppointmentRequestForm::DoctorSyncClick);
    resize(900, 600);
}

TWebAppointmentRequestForm::~TWebAppointmentRequestForm() = default;

// Runs on every show, not just the first, so reopening the window refreshes the doctor list.
void TWebAppointmentRequestForm::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    ShowDoctorsClick();
}

void TWebAppointmentRequestForm::ShowDoctorsClick()
{
    try {
        m_logic->loadDoctors();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TWebAppointmentRequestForm::ShowRequestsClick()
{
    try {
        // The cursor object lives inside the try block, so it is destroyed during unwinding before
        // the catch shows the error.
        BusyCursor busy;
        Memo->appendPlainText(m_logic->search(FromDate->date(), ToDate->date()));
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TWebAppointmentRequestForm::NotReadyClick()
{
    // With no requests loaded the button does nothing, and otherwise it only shows a message.
    if (!m_logic->requests().isEmpty()) DialogService::instance().showMessage(QStringLiteral("กำลังจัดทำ"));
}

void TWebAppointmentRequestForm::DetailClick()
{
    if (m_logic->requests().isEmpty()) return;
    // Opens a modal detail window for the current request row, passing its req_id as text; nothing
    // happens when the list is empty.
    TWebAppointmentDetailForm detail(m_logic->requests().value(QStringLiteral("req_id")).toString(), this);
    detail.exec();
}

void TWebAppointmentRequestForm::DoctorSyncClick()
{
    try {
        BusyCursor busy;
        // Each callback sets the maximum before the value, so (3, 10) shows 3 of 10 even on the
        // first call.
        const int written = m_logic->syncDoctors([this](int done, int total) {
            Progress->setMaximum(total);
            Progress->setValue(done);
        });
        Memo->appendPlainText(QStringLiteral("Doctor Sync Web : %1").arg(written));
        // Reloads after the sync so the grid shows the stored rows; if the sync throws, no count
        // is logged and no reload happens.
        m_logic->loadDoctors();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
