/*
 * A two-grid dialog for choosing the units that must send a report. The left grid shows units of
 * the chosen type; the right grid shows the units already asked, with their assignee. The buttons
 * between the grids call the logic object, whose datasets the grids display, and turn its errors
 * into message boxes. Data loads on the first show, and the assignee button opens the assignee
 * dialog for the current chosen row.
 */
#include "reporting/SelectReceiveMailU.h"

#include "platform/ui/BusyCursor.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "reporting/ReportCenterParts.h"
#include "reporting/ReportDialogParts.h"
#include "reporting/SelectReceiveAssignMentMailU.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
DataGrid* unitGrid(const QString& name, ClientDataSet* data, bool withAssignee)
{
    auto* g = new DataGrid;
    g->setObjectName(name);
    g->dataModel()->setRowNumberColumn(true);
    g->verticalHeader()->hide();
    QList<ColumnSpec> columns{{QStringLiteral("hospcode"), QStringLiteral("รหัส"), 7},
                              {QStringLiteral("hospname"), QStringLiteral("หน่วยงาน"), 30}};
    // Only the chosen grid asks for assign_to and assign_tel, because the available units' query
    // has no such columns.
    if (withAssignee) {
        columns.push_back(ColumnSpec{QStringLiteral("assign_to"), QStringLiteral("ผู้รับผิดชอบ"), 18});
        columns.push_back(ColumnSpec{QStringLiteral("assign_tel"), QStringLiteral("โทร"), 12});
    }
    g->setColumns(columns);
    g->setDataSet(data);
    return g;
}
}  // namespace

TSelectReceiveMailForm::TSelectReceiveMailForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectReceiveMailForm"));
    setWindowTitle(QStringLiteral("เลือกหน่วยงานที่ต้องส่งรายงาน"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ReportDialogHeader(QStringLiteral("เลือกหน่วยงานที่ต้องส่งรายงาน"), this));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("ประเภทหน่วยงาน")));
    TypeBox = new QComboBox;
    TypeBox->setObjectName(QStringLiteral("TypeBox"));
    TypeBox->setMinimumWidth(200);
    top->addWidget(TypeBox);
    top->addStretch(1);
    layout->addLayout(top);
    auto* lists = new QHBoxLayout;
    // Each grid is bound by pointer to one of the logic object's datasets.
    AvailableGrid = unitGrid(QStringLiteral("AvailableGrid"), &m_logic.Receive1CDS, false);
    lists->addWidget(AvailableGrid, 1);
    auto* middle = new QVBoxLayout;
    ChooseButton = ReportCenterButton(middle, "ChooseButton", QStringLiteral("เลือก"));
    ChooseAllButton = ReportCenterButton(middle, "ChooseAllButton", QStringLiteral("เลือกทั้งหมด"));
    RemoveButton = ReportCenterButton(middle, "RemoveButton", QStringLiteral("ลบ"));
    AssignButton = ReportCenterButton(middle, "AssignButton", QStringLiteral("ผู้รับผิดชอบ"));
    middle->addStretch(1);
    lists->addLayout(middle);
    ChosenGrid = unitGrid(QStringLiteral("ChosenGrid"), &m_logic.ReceiveCDS, true);
    lists->addWidget(ChosenGrid, 1);
    layout->addLayout(lists, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* close = ReportCenterButton(bottom, "CloseButton", QStringLiteral("ปิด"));
    layout->addLayout(bottom);
    resize(980, 520);

    connect(TypeBox, &QComboBox::currentTextChanged, this, &TSelectReceiveMailForm::TypeBoxChange);
    connect(ChooseButton, &QPushButton::clicked, this, &TSelectReceiveMailForm::ChooseButtonClick);
    connect(ChooseAllButton, &QPushButton::clicked, this, &TSelectReceiveMailForm::ChooseAllButtonClick);
    connect(RemoveButton, &QPushButton::clicked, this, &TSelectReceiveMailForm::RemoveButtonClick);
    connect(AssignButton, &QPushButton::clicked, this, &TSelectReceiveMailForm::AssignButtonClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TSelectReceiveMailForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Everything below runs only on the first show.
    if (m_loaded) return;
    m_loaded = true;
    try {
        BusyCursor busy;
        // Blocks currentTextChanged while the list is refilled, so the available units load once,
        // through the explicit call below, rather than once per item.
        const QSignalBlocker block(TypeBox);
        TypeBox->clear();
        TypeBox->addItems(m_logic.unitTypes());
        TypeBox->setCurrentIndex(0);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    // Runs even when loading the types failed; the empty box text is then read as "---".
    TypeBoxChange();
    refresh();
}

void TSelectReceiveMailForm::refresh()
{
    try {
        m_logic.refresh();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TSelectReceiveMailForm::TypeBoxChange()
{
    try {
        BusyCursor busy;
        // An empty combo text, meaning no types were loaded, falls back to "---", the no-filter
        // value.
        m_logic.loadAvailable(TypeBox->currentText().isEmpty() ? QStringLiteral("---") : TypeBox->currentText());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TSelectReceiveMailForm::ChooseButtonClick()
{
    try {
        // The result is ignored: an already chosen unit or an empty list simply does nothing.
        m_logic.choose();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TSelectReceiveMailForm::ChooseAllButtonClick()
{
    try {
        BusyCursor busy;
        // The busy cursor covers the whole loop, which stores one row per newly chosen unit.
        m_logic.chooseAll();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TSelectReceiveMailForm::RemoveButtonClick()
{
    if (!m_logic.ReceiveCDS.active() || m_logic.ReceiveCDS.isEmpty()) return;
    DialogService& dialogs = DialogService::instance();
    // Asks first because removal also deletes the results the unit sent.
    if (!dialogs.askYesNo(QStringLiteral("ข้อมูลที่หน่วยงานส่งจะถูกลบ ..ยืนยันการลบ ?"))) return;
    try {
        m_logic.removeChosen();
    } catch (const std::exception& e) {
        dialogs.showException(e);
        // Reloads the chosen list after a failed delete so the grid matches the database, where
        // the transaction was rolled back.
        refresh();
    }
}

void TSelectReceiveMailForm::AssignButtonClick()
{
    if (!m_logic.ReceiveCDS.active() || m_logic.ReceiveCDS.isEmpty()) return;
    {
        TSelectReceiveAssignMentMailForm assign(this);
        // Passes the current chosen row's report_mail_id; the assignee dialog reads its own row
        // when shown.
        assign.setReportMailID(m_logic.ReceiveCDS.value(QStringLiteral("report_mail_id")).toInt());
        assign.exec();
    }
    // Reloads whether or not the assignee was saved, so the grid shows the stored assign_to and
    // assign_tel.
    refresh();
}
