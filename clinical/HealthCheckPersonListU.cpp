/*
 * Builds the register window as tabs: a visit list with search fields and buttons, and a settings
 * tab holding three mapping pages made by one builder. The grids bind directly to the logic's data
 * sets, and each button action runs through Guarded. Every show reloads the visit list and all
 * maps. The questionnaire dialog opens for the current row's vn, and the list is reloaded after it
 * closes.
 */
#include "clinical/HealthCheckPersonListU.h"

#include "clinical/ClinicGuard.h"
#include "clinical/ClinicWidgets.h"
#include "clinical/HealthCheckPersonU.h"
#include "core/FindWrappers.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/RowBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

THealthCheckPersonListForm::THealthCheckPersonListForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("HealthCheckPersonListForm"));
    setCaption(QStringLiteral(":: ทะเบียนการตรวจสุขภาพประชาชนทั่วไป :: "));
    setWindowState(Qt::WindowMaximized);
    PreferSize(this, QSize(780, 540));
    auto* tabs = new QTabWidget;
    (new QVBoxLayout(this))->addWidget(tabs);
    tabs->addTab(buildListPage(), QStringLiteral("รายชื่อผู้รับบริการ"));
    auto* settings = new QTabWidget;
    // The two relative pages share the clinic layout; only the third page passes lab = true.
    settings->addTab(buildMapPage(m_logic.parentMap(), false), QStringLiteral("MAP CODE โรคเรื้อรัง พ่อแม่"));
    settings->addTab(buildMapPage(m_logic.siblingMap(), false), QStringLiteral("MAP CODE โรคเรื้อรัง พี่น้อง"));
    settings->addTab(buildMapPage(m_logic.labMap(), true), QStringLiteral("MAP CODE ผล LAB"));
    tabs->addTab(settings, QStringLiteral("ตั้งค่า"));
}

QWidget* THealthCheckPersonListForm::buildListPage()
{
    auto* page = new QWidget;
    RowBuilder rows(new QGridLayout(page));
    const QDate today = Clock::instance().today();
    // Both dates start at the clock's today, so the first list covers one day unless an HN is
    // given.
    DateEdit1 = rows.add(MakeDateEdit("DateEdit1", today), "DateEdit1", "ตั้งแต่วันที่");
    DateEdit2 = rows.add(MakeDateEdit("DateEdit2", today), "DateEdit2", "ถึงวันที่");
    HNEdit = rows.add(new QLineEdit, "HNEdit", "HN");
    CheckedOnlyBox = rows.add(new QCheckBox(QStringLiteral("เฉพาะที่ตรวจสุขภาพแล้ว")), "CheckedOnlyBox");
    const auto top = rows.addButtons({{"HNButton", "ค้นหา HN"}, {"ShowButton", "แสดงข้อมูล"}});
    DBGrid1 = rows.addWide(new DataGrid, "DBGrid1");
    DBGrid1->dataModel()->setRowNumberColumn(true);
    DBGrid1->setColumns({{"checkok", "S", 3, Qt::AlignCenter},
                         {"patient_name", "ชื่อผู้รับบริการ", 24},
                         {"hn", "HN", 9},
                         {"vn", "VN", 13},
                         {"vstdate", "วันที่รับบริการ", 11},
                         {"vsttime", "เวลาที่รับบริการ", 9},
                         {"save_date", "วันที่บันทึกการตรวจ", 11},
                         {"healthcheck_id", "เลขที่การตรวจ", 8}});
    DBGrid1->setDataSet(&m_logic.rows());
    const auto b = rows.addButtons({{"CheckButton", "ตรวจสุขภาพ"},
                                    {"Print1Button", "พิมพ์แบบฟอร์ม 1 "},
                                    {"Print2Button", "พิมพ์แบบฟอร์ม 2"},
                                    {"Print3Button", "พิมพ์แบบฟอร์ม 3"},
                                    {"Print4Button", "พิมพ์แบบฟอร์ม 4"},
                                    {"CloseButton", "ปิด"}});
    for (int i = 1; i <= 4; ++i) b[i]->setEnabled(false);  // no form to print yet
    connect(top[0], &QPushButton::clicked, this, [this] { Guarded([this] { FindOPDPatient(HNEdit); }); });
    connect(top[1], &QPushButton::clicked, this, [this] { Guarded([this] { ShowList(); }); });
    // The check button and activating a grid row both run this same action.
    const auto check = [this] {
        Guarded([this] {
            // With an empty list nothing opens. Otherwise the dialog gets the current row's vn
            // before exec, and the list is reloaded after it closes so that checkok and
            // healthcheck_id show the new state.
            if (m_logic.rows().isEmpty()) return;
            THealthCheckPersonForm form(this);
            form.VN = m_logic.rows().value("vn").toString();
            form.exec();
            ShowList();
        });
    };
    connect(b[0], &QPushButton::clicked, this, check);
    connect(DBGrid1, &DataGrid::rowActivated, this, check);
    connect(b[5], &QPushButton::clicked, this, &QWidget::close);
    return page;
}

QWidget* THealthCheckPersonListForm::buildMapPage(ClientDataSet& map, bool lab)
{
    auto* page = new QWidget;
    RowBuilder rows(new QGridLayout(page));
    auto* grid = rows.addWide(new DataGrid, lab ? "LabMapGrid" : "DxMapGrid");
    if (lab)
        grid->setColumns({{"name", "ชื่อ Lab Health Check", 30},
                          {"lab_items_code", "Lab Items Code", 10},
                          {"lab_items_name", "Lab Items", 24}});
    else
        grid->setColumns({{"name", "โรค", 30}, {"clinic_name", "คลีนิคโรคเรื้อรัง", 30}});
    grid->setDataSet(&map);
    auto* choice = rows.add(new QComboBox, lab ? "LabItemCombo" : "ClinicCombo", lab ? "Lab Items" : "คลีนิคโรคเรื้อรัง");
    Guarded([&] { FillCodeCombo(choice, lab ? m_logic.labItems() : m_logic.chronicClinics()); });
    const auto b = rows.addButtons({{"SetButton", "เลือก"}, {"SaveMapButton", "บันทึกรายการ"}});
    // map is captured by reference; it is a member of m_logic, so it lives as long as this form
    // does.
    connect(b[0], &QPushButton::clicked, this, [this, &map, choice, lab] {
        Guarded([&] {
            // The combo's data is taken as the code and its text as the name. With no selection
            // the code is empty, which setLabItem stores as NULL.
            const QString code = choice->currentIndex() >= 0 ? choice->currentData().toString() : QString();
            // The lab page ignores map: setLabItem always edits the logic's lab map, which is the
            // same map bound to this page.
            if (lab)
                m_logic.setLabItem(code, choice->currentText());
            else
                m_logic.setClinic(map, code, choice->currentText());
        });
    });
    // Saving writes this page's map and then reloads all three maps.
    connect(b[1], &QPushButton::clicked, this, [this, &map] { Guarded([&] { m_logic.saveMap(map); }); });
    return page;
}

void THealthCheckPersonListForm::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    // Each show reloads, so a hidden window that is shown again refreshes both the list and the
    // maps.
    Guarded([this] {
        ShowList();
        m_logic.loadMaps();
    });
}

void THealthCheckPersonListForm::ShowList()
{
    // The HN text is passed untrimmed; load trims it and then chooses between the patient and the
    // date range.
    m_logic.load(DateEdit1->date(), DateEdit2->date(), HNEdit->text(), CheckedOnlyBox->isChecked());
}
