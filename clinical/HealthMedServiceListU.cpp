/*
 * Shows the Thai traditional medicine register in two tabs: patients waiting in the queue, and
 * services given between two dates. Both grids read data sets owned by the controller. The queue
 * is loaded on each show and by its Refresh button. The services reload whenever either date
 * changes, and once when the form is built. Accepting a patient and removing a queue entry are
 * shown but stay disabled.
 */
#include "clinical/HealthMedServiceListU.h"

#include "clinical/ClinicGuard.h"
#include "clinical/ClinicWidgets.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/RowBuilder.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

THealthMedServiceListForm::THealthMedServiceListForm(QWidget* parent) : FormBase(parent)
{
    setFillsWorkArea(true);
    setObjectName(QStringLiteral("HealthMedServiceListForm"));
    setCaption(QStringLiteral("ทะเบียนงานให้บริการแพทย์แผนไทย"));
    PreferSize(this, QSize(780, 520));
    auto* tabs = new QTabWidget;
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(tabs);

    auto* waiting = new QWidget;
    RowBuilder w(new QGridLayout(waiting));
    QueueGrid = w.addWide(new DataGrid, "QueueGrid");
    QueueGrid->setColumns({{"health_med_queue_id", "ลำดับที่", 6},
                           {"pt_type", "ประเภท", 5},
                           {"hn", "HN", 9},
                           {"queue_date", "วันที่", 11},
                           {"queue_time", "เวลา", 9},
                           {"patient_name", "ชื่อผู้ป่วย", 24},
                           {"ward_name", "ตึก", 14},
                           {"service_text", "บริการที่สั่ง", 18},
                           {"department_name", "ส่งจากห้อง", 16},
                           {"staff_name", "ผู้ส่ง", 16},
                           {"accept_queue", "รับตัวแล้ว", 6}});
    QueueGrid->setDataSet(&m_logic.queue());
    // Accepting a patient and removing a queue entry have no screen yet: their buttons stay off.
    const auto qb =
        w.addButtons({{"AcceptButton", "รับตัวผู้ป่วย"}, {"RemoveQueueButton", "ลบ Queue"}, {"RefreshButton", "Refresh"}});
    qb[0]->setEnabled(false);
    qb[1]->setEnabled(false);
    // Refresh reloads the queue only; the services tab keeps its own dates.
    connect(qb[2], &QPushButton::clicked, this, [this] { Guarded([this] { m_logic.loadQueue(); }); });
    tabs->addTab(waiting, QStringLiteral("ผู้ป่วยรอรับบริการ"));

    auto* served = new QWidget;
    RowBuilder s(new QGridLayout(served));
    // Both dates start at today, so the first load lists today's services.
    const QDate today = Clock::instance().today();
    DateEdit1 = s.add(MakeDateEdit("DateEdit1", today), "DateEdit1", "ตั้งแต่วันที่");
    DateEdit2 = s.add(MakeDateEdit("DateEdit2", today), "DateEdit2", "ถึงวันที่");
    ServiceGrid = s.addWide(new DataGrid, "ServiceGrid");
    ServiceGrid->setColumns({{"service_date", "วันที่", 11},
                             {"service_time", "เวลา", 9},
                             {"hn", "HN", 9},
                             {"pateint_name", "ชื่อผู้ป่วย", 24},
                             {"health_med_service_type_name", "บริการ", 16},
                             {"health_med_doctor_name", "ผู้ให้บริการ", 18},
                             {"health_med_treatment_type_name", "ประเภทการรักษา", 16},
                             {"vn", "VN", 13}});
    ServiceGrid->setDataSet(&m_logic.served());
    tabs->addTab(served, QStringLiteral("ผู้ที่รับบริการแล้ว"));
    // Either date edit reloads the list using both current dates.
    const auto reload = [this] { Guarded([this] { m_logic.loadServed(DateEdit1->date(), DateEdit2->date()); }); };
    connect(DateEdit1, &QDateEdit::dateChanged, this, reload);
    connect(DateEdit2, &QDateEdit::dateChanged, this, reload);
    auto* close = new QPushButton(QStringLiteral("ออก"));
    close->setObjectName(QStringLiteral("CloseButton"));
    outer->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // The services are loaded once while the form is built. The queue waits for showEvent.
    reload();
}

void THealthMedServiceListForm::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    // The queue is reloaded on every show, so entries accepted elsewhere drop off the list.
    Guarded([this] { m_logic.loadQueue(); });
}
