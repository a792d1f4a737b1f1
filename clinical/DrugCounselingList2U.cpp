/*
 * The counselling list window has one tab with a date range, a problem filter and a grid over the
 * logic's rows, and an about tab. A change to either date or to the problem reloads the list, and
 * so does showing the window. Send opens a blank referral form, and Service or activating a row
 * opens the service form for the current row. After either dialog closes the list reloads,
 * whatever the dialog's result.
 */
#include "clinical/DrugCounselingList2U.h"

#include "clinical/ClinicGuard.h"
#include "clinical/ClinicWidgets.h"
#include "clinical/DrugCounselingSend2U.h"
#include "clinical/DrugCounselingView2U.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/RowBuilder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TDrugCounselingList2Form::TDrugCounselingList2Form(QWidget* parent) : FormBase(parent)
{
    setFillsWorkArea(true);
    setObjectName(QStringLiteral("DrugCounselingList2Form"));
    setCaption(QStringLiteral(" รายชื่อผู้ป่วยส่ง Counseling"));
    PreferSize(this, QSize(780, 520));
    auto* tabs = new QTabWidget;
    (new QVBoxLayout(this))->addWidget(tabs);
    auto* listPage = new QWidget;
    tabs->addTab(listPage, QStringLiteral("รายชื่อผู้ป่วย"));
    auto* about = new QLabel(QStringLiteral("ระบบงานให้คำปรึกษาด้านยา: ส่งผู้ป่วยพบเภสัชกร บันทึกการให้บริการ"
                                            " ปัญหาจากการใช้ยา คำแนะนำ และอุปกรณ์ที่แจก"));
    about->setWordWrap(true);
    about->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    tabs->addTab(about, QStringLiteral("เกี่ยวกับระบบงาน"));

    RowBuilder rows(new QGridLayout(listPage));
    const QDate today = Clock::instance().today();
    // Both dates start at today, so the first view lists today's referrals.
    DateEdit1 = rows.add(MakeDateEdit("DateEdit1", today), "DateEdit1", "ตั้งแต่วันที่");
    DateEdit2 = rows.add(MakeDateEdit("DateEdit2", today), "DateEdit2", "ถึงวันที่");
    ProblemCombo = rows.add(new QComboBox, "ProblemCombo", "ปัญหา");
    // Adding items here fires currentTextChanged, but the reload connection is made further down,
    // so nothing loads during construction; the first load happens in showEvent.
    Guarded([this] { ProblemCombo->addItems(m_logic.problemNames()); });
    DBGrid1 = rows.addWide(new DataGrid, "DBGrid1");
    DBGrid1->setColumns({{"drug_counseling_id", "ID", 6},
                         {"reg_date", "วันที่ส่ง", 11},
                         {"reg_time", "เวลา", 8},
                         {"hn", "HN", 9},
                         {"patient_name", "ชื่อผู้ป่วย", 22},
                         {"from_doctor_name", "ผู้ส่ง", 16},
                         {"problem_name", "มารับบริการ", 16},
                         {"department_name", "จากแผนก", 14},
                         {"note", "หมายเหตุ", 16},
                         {"doctor_name", "ผู้ให้บริการ", 16},
                         {"appointment_date", "วันที่นัด", 11}});
    DBGrid1->setDataSet(&m_logic.rows());
    const auto b = rows.addButtons(
        {{"SendButton", "ส่งผู้ป่วย Counseling"}, {"ServiceButton", "บันทึกให้บริการ Counseling"}, {"CloseButton", "ปิด"}});
    connect(b[0], &QPushButton::clicked, this, [this] {
        Guarded([this] {
            TDrugCounselingSend2Form send(this);
            // Id 0 is expected to match no row, so the send form starts a new referral.
            send.logic().DrugCounselingID = 0;
            send.exec();
            Reload();
        });
    });
    const auto serve = [this] {
        Guarded([this] {
            // With no rows there is no current id to open.
            if (m_logic.rows().isEmpty()) return;
            TDrugCounselingView2Form view(this);
            // The view form opens the referral of the grid's current row.
            view.logic().DrugCounselingID = m_logic.rows().value("drug_counseling_id").toInt();
            view.exec();
            Reload();
        });
    };
    connect(b[1], &QPushButton::clicked, this, serve);
    connect(DBGrid1, &DataGrid::rowActivated, this, serve);
    connect(b[2], &QPushButton::clicked, this, &QWidget::close);
    const auto reload = [this] { Guarded([this] { Reload(); }); };
    connect(DateEdit1, &QDateEdit::dateChanged, this, reload);
    connect(DateEdit2, &QDateEdit::dateChanged, this, reload);
    connect(ProblemCombo, &QComboBox::currentTextChanged, this, reload);
}

void TDrugCounselingList2Form::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    // The list reloads each time the window is shown, so changes made elsewhere appear.
    Guarded([this] { Reload(); });
}

void TDrugCounselingList2Form::Reload()
{
    // The filters are read straight from the widgets; a problem text of "All" or an empty text
    // lists every problem.
    m_logic.load(DateEdit1->date(), DateEdit2->date(), ProblemCombo->currentText());
}
