/*
 * Lists the chronic-clinic patients of the unit's area from the DW server. On its first show the
 * window appends the hospital text to the header and fills the clinic combo. "แสดงรายชื่อ" runs
 * the search for the chosen clinic into the dataset that the grid is bound to. The grid's context
 * menu opens the LAB layout dialog modally. Data errors are caught in each handler and shown
 * through DialogService, not propagated.
 */
#include "clinical/SurveillanceOnlineListU.h"

#include "clinical/OnlineFormParts.h"
#include "clinical/OnlineLookups.h"
#include "core/KevraDMU.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TSurveillanceOnlineListForm::TSurveillanceOnlineListForm(QWidget* parent)
    : FormBase(parent)
    , m_logic(std::make_unique<SurveillanceOnlineListLogic>(*KevraDM))
{
    setFillsWorkArea(true);
    setObjectName(QStringLiteral("SurveillanceOnlineListForm"));
    setCaption(QStringLiteral("ผู้ป่วยคลีนิคโรคเรื้อรังในเขตรับผิดชอบ"));
    resize(900, 560);
    auto* v = new QVBoxLayout(this);
    Header = AddOnlineHeader(v, QStringLiteral("รายการผู้ป่วยคลีนิคโรคเรื้อรัง ที่อยู่ในเขตรับผิดชอบของ  : "));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("คลินิก")));
    ClinicCombo = new QComboBox;
    ClinicCombo->setObjectName(QStringLiteral("ClinicCombo"));
    ClinicCombo->setMinimumWidth(240);
    row->addWidget(ClinicCombo);
    row->addStretch();
    v->addLayout(row);
    // The buttons are used by index in the order listed: [0] shows the list and [1] closes.
    const auto buttons = AddOnlineButtons(v, {{"ShowButton", "แสดงรายชื่อ"}, {"CloseButton", "ปิด"}});
    cxGrid1 = new DataGrid;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns({{"clinic_name", "คลินิก", 18},
                         {"ptname", "ชื่อผู้ป่วย", 26},
                         {"DateDiag", "วันที่วินิจฉัย", 12},
                         {"ptaddress", "ที่อยู่", 30},
                         {"note", "หมายเหตุ", 20}});
    // The grid is bound to the logic's dataset, which search() refills on each run.
    cxGrid1->setDataSet(&m_logic->rows());
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(cxGrid1, 1);
    connect(buttons[0], &QPushButton::clicked, this, &TSurveillanceOnlineListForm::ShowListClick);
    connect(buttons[1], &QPushButton::clicked, this, &QWidget::close);
    // The menu is built on each request and opened at the clicked point, mapped from viewport to
    // screen coordinates; exec blocks until the menu closes.
    connect(cxGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu;
        menu.addAction(QStringLiteral("แสดงรายการ LAB"), this, &TSurveillanceOnlineListForm::ShowLabClick);
        menu.exec(cxGrid1->viewport()->mapToGlobal(at));
    });
}

TSurveillanceOnlineListForm::~TSurveillanceOnlineListForm() = default;

void TSurveillanceOnlineListForm::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    // Without this flag, showing the window again after a hide would append the hospital text and
    // the clinic names a second time.
    if (m_loaded) return;
    m_loaded = true;
    try {
        Header->setText(Header->text() + LocalHospitalText());
        QString sql;
        ClinicCombo->addItems(m_logic->clinics(&sql));
        DialogService::instance().showMessage(sql);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TSurveillanceOnlineListForm::ShowListClick()
{
    try {
        QString sql;
        // BusyCursor lives until the end of the try block, so the busy cursor covers the query and
        // the messages that follow it.
        BusyCursor busy;
        const bool found = m_logic->search(ClinicCombo->currentText(), &sql);
        DialogService::instance().showMessage(sql);
        // The SQL message always comes first; "ไม่พบข้อมูล" follows only when the clinic has no
        // patients.
        if (!found) DialogService::instance().showMessage(QStringLiteral("ไม่พบข้อมูล"));
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TSurveillanceOnlineListForm::ShowLabClick()
{
    // The dialog lives on the stack and runs modally, so it is destroyed as soon as exec returns.
    TSurveillanceOnlineVisitDetailForm detail(this);
    detail.exec();
}

TSurveillanceOnlineVisitDetailForm::TSurveillanceOnlineVisitDetailForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SurveillanceOnlineVisitDetailForm"));
    setWindowTitle(QStringLiteral("รายการ LAB"));
    auto* v = new QVBoxLayout(this);
    auto* visits = new QTableWidget(0, 3);
    visits->setObjectName(QStringLiteral("VisitGrid"));
    visits->setHorizontalHeaderLabels({QStringLiteral("วันที่"), QStringLiteral("สถานบริการ"), QStringLiteral("การวินิจฉัย")});
    v->addWidget(visits, 1);
    auto* labs = new QGridLayout;
    // The names are laid out three per grid row. Item i gets grid row i/3 and label column
    // (i%3)*2, with its read-only box at the next column. For example, i=4 ("Chol") lands in row
    // 1, with its label in column 2 and its box in column 3.
    const QStringList names = {"FBS", "CB",        "HBA1C", "TG",  "Chol", "LDL", "HDL", "BUN",
                               "CR",  "Potassium", "URIC",  "CXR", "EKG",  "CR",  "UA"};
    for (int i = 0; i < names.size(); ++i) {
        labs->addWidget(new QLabel(names[i]), i / 3, (i % 3) * 2);
        auto* box = new QLineEdit;
        box->setReadOnly(true);
        labs->addWidget(box, i / 3, (i % 3) * 2 + 1);
    }
    v->addLayout(labs);
    resize(640, 460);
}
