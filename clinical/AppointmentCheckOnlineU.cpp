/*
 * Builds a two-tab form. The first tab lists missed appointments in this unit's area between two
 * dates, and the second shows this computer's volume serial and MAC address. The show button
 * passes both dates to the logic object. The grid is bound to that object's row set, so a search
 * refreshes the grid in place. The header gets the hospital text on the first show only.
 */
#include "clinical/AppointmentCheckOnlineU.h"

#include "clinical/OnlineFormParts.h"
#include "clinical/OnlineLookups.h"
#include "core/KevraDMU.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"

#include "platform/ui/EraDateEdit.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TAppointmentCheckOnlineForm::TAppointmentCheckOnlineForm(QWidget* parent)
    : FormBase(parent)
    , m_logic(std::make_unique<AppointmentCheckOnlineLogic>(*KevraDM))
{
    setFillsWorkArea(true);
    setObjectName(QStringLiteral("AppointmentCheckOnlineForm"));
    setCaption(QStringLiteral("ผู้ป่วยผิดนัดในเขตรับผิดชอบ"));
    resize(900, 560);
    auto* outer = new QVBoxLayout(this);
    auto* tabs = new QTabWidget;
    outer->addWidget(tabs);

    auto* listPage = new QWidget;
    auto* v = new QVBoxLayout(listPage);
    Header = AddOnlineHeader(v, QStringLiteral("รายการผู้ป่วยผิดนัด ในเขตรับผิดชอบ : "));
    auto* dates = new QHBoxLayout;
    const QDate today = Clock::instance().today();
    // Both date editors are built alike and start on Clock's today, so a search without changes
    // covers just today.
    for (QDateEdit** edit : {&FromDate, &ToDate}) {
        *edit = new EraDateEdit(today);
        (*edit)->setCalendarPopup(true);
        (*edit)->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    FromDate->setObjectName(QStringLiteral("FromDate"));
    ToDate->setObjectName(QStringLiteral("ToDate"));
    dates->addWidget(new QLabel(QStringLiteral("วันนัด ตั้งแต่")));
    dates->addWidget(FromDate);
    dates->addWidget(new QLabel(QStringLiteral("ถึง")));
    dates->addWidget(ToDate);
    dates->addStretch();
    v->addLayout(dates);
    // Only one button is asked for, so buttons[0] below is the show button.
    const auto buttons = AddOnlineButtons(v, {{"ShowButton", "แสดงรายชื่อผู้ป่วย\r\nที่ไม่มาตามนัด"}});
    cxGrid1 = new DataGrid;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns({{"hospname", "สถานบริการ", 18},
                         {"ptname", "ชื่อผู้ป่วย", 22},
                         {"nextdate", "วันนัด", 11},
                         {"nexttime", "เวลา", 8},
                         {"ptaddress", "ที่อยู่", 26},
                         {"clinic_name", "คลินิก", 14},
                         {"doctor_name", "แพทย์", 18},
                         {"vstdate", "วันที่มา", 11},
                         {"department", "แผนก", 12},
                         {"note", "หมายเหตุ", 16},
                         {"visit_count", "ครั้ง", 5},
                         {"cid", "CID", 15}});
    cxGrid1->setDataSet(&m_logic->rows());
    v->addWidget(cxGrid1, 1);
    tabs->addTab(listPage, QStringLiteral("รายชื่อผู้ป่วยผิดนัด"));

    auto* settings = new QWidget;
    RowBuilder rows(new QGridLayout(settings));
    ComputerIdEdit = rows.add(new QLineEdit, QStringLiteral("ComputerIdEdit"), QStringLiteral("Computer ID"));
    AdapterEdit = rows.add(new QLineEdit, QStringLiteral("AdapterEdit"), QStringLiteral("MAC Address"));
    const auto info =
        rows.addButtons({{QStringLiteral("ComputerInfoButton"), QStringLiteral("Get Computer Infomation")}});
    // Stretch on the row after the last one keeps the fields at the top of the tab.
    rows.layout()->setRowStretch(rows.layout()->rowCount(), 1);
    tabs->addTab(settings, QStringLiteral("ตั้งค่าระบบ Online"));

    connect(buttons[0], &QPushButton::clicked, this, &TAppointmentCheckOnlineForm::ShowListClick);
    connect(info[0], &QPushButton::clicked, this, &TAppointmentCheckOnlineForm::ComputerInfoClick);
}

TAppointmentCheckOnlineForm::~TAppointmentCheckOnlineForm() = default;

void TAppointmentCheckOnlineForm::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    // The hospital text is appended to the header, so without this flag every later show would
    // append it again.
    if (m_loaded) return;
    m_loaded = true;
    try {
        Header->setText(Header->text() + LocalHospitalText());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TAppointmentCheckOnlineForm::ShowListClick()
{
    try {
        // The busy cursor belongs to the try block and ends when it is left, also when search
        // throws.
        BusyCursor busy;
        // An empty result is only reported in a message. The logic has already replaced its rows,
        // so the grid shows none.
        if (!m_logic->search(FromDate->date(), ToDate->date()))
            DialogService::instance().showMessage(QStringLiteral("ไม่พบข้อมูล"));
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TAppointmentCheckOnlineForm::ComputerInfoClick()
{
    // Fills the fields with the serial of drive C and the MAC address. Nothing here stores them.
    ComputerIdEdit->setText(GetVolumeSerial(u'C'));
    AdapterEdit->setText(GetMACAddress());
}
