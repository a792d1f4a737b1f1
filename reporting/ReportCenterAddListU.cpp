/*
 * Wires the shared template list window. The button bar and the grid's context menu call the
 * logic's show and removeCurrent, and open the upload and receiver dialogs. Actions that can
 * change the shared table reload the list afterwards through ShowButtonClick, using the show-all
 * box as it stands.
 */
#include "reporting/ReportCenterAddListU.h"

#include "platform/ui/BusyCursor.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "reporting/ReportCenterAddEditU.h"
#include "reporting/SelectReceiveMailU.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>

TReportCenterAddListForm::TReportCenterAddListForm(QWidget* parent)
    : ReportCenterListWindow(QStringLiteral("ReportCenterAddListForm"), QStringLiteral(":: รายงานในระบบกลาง :: "),
                             parent)
{
    ShowButton = ReportCenterButton(m_bar, "ShowButton", QStringLiteral("แสดง"));
    ShowAllCheck = new QCheckBox(QStringLiteral("แสดงทั้งหมด"));
    ShowAllCheck->setObjectName(QStringLiteral("ShowAllCheck"));
    // The box starts checked, so Show lists every hospital's templates until it is unchecked.
    ShowAllCheck->setChecked(true);
    m_bar->addWidget(ShowAllCheck);
    AddButton = ReportCenterButton(m_bar, "AddButton", QStringLiteral("เพิ่มรายการ"));
    SendButton = ReportCenterButton(m_bar, "SendButton", QStringLiteral("ส่งรายงานนี้ให้หน่วยงาน"));
    DeleteButton = ReportCenterButton(m_bar, "DeleteButton", QStringLiteral("ลบ"));
    m_bar->addStretch(1);
    auto* close = ReportCenterButton(m_bar, "CloseButton", QStringLiteral("ปิด"));
    addGrid();
    Grid->setColumns({{QStringLiteral("id"), QStringLiteral("ID"), 6},
                      {QStringLiteral("name"), QStringLiteral("ชื่อรายงาน"), 36},
                      {QStringLiteral("module"), QStringLiteral("Module"), 14},
                      {QStringLiteral("version"), QStringLiteral("Version"), 9},
                      {QStringLiteral("hospname"), QStringLiteral("หน่วยงานที่ส่ง"), 28},
                      {QStringLiteral("create_date"), QStringLiteral("วันที่"), 22},
                      {QStringLiteral("comment"), QStringLiteral("หมายเหตุ"), 30}});
    Grid->setDataSet(&m_logic.List);
    Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* sendItem = new QAction(QStringLiteral("ส่งรายงานให้หน่วยงาน"), Grid);
    Grid->addAction(sendItem);

    connect(ShowButton, &QPushButton::clicked, this, &TReportCenterAddListForm::ShowButtonClick);
    connect(AddButton, &QPushButton::clicked, this, &TReportCenterAddListForm::AddButtonClick);
    connect(SendButton, &QPushButton::clicked, this, &TReportCenterAddListForm::SendButtonClick);
    // The context-menu item and the Send button run the same handler.
    connect(sendItem, &QAction::triggered, this, &TReportCenterAddListForm::SendButtonClick);
    connect(DeleteButton, &QPushButton::clicked, this, &TReportCenterAddListForm::DeleteButtonClick);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void TReportCenterAddListForm::ShowButtonClick()
{
    try {
        BusyCursor busy;
        m_logic.show(ShowAllCheck->isChecked());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TReportCenterAddListForm::AddButtonClick()
{
    {
        // The dialog lives in this block, so it is destroyed before the list is reloaded.
        TReportCenterAddEditForm edit(this);
        // When there is a current row, its name and module prefill the dialog; otherwise the
        // dialog opens blank.
        if (m_logic.currentId() != 0)
            edit.setInitial(m_logic.List.value(QStringLiteral("name")).toString(),
                            m_logic.List.value(QStringLiteral("module")).toString());
        edit.exec();
    }
    // The list is reloaded whether or not anything was uploaded.
    ShowButtonClick();
}

void TReportCenterAddListForm::SendButtonClick()
{
    if (m_logic.currentId() == 0) return;
    TSelectReceiveMailForm receivers(this);
    // The receivers dialog works on the current row's template id.
    receivers.setReportID(m_logic.currentId());
    receivers.exec();
}

void TReportCenterAddListForm::DeleteButtonClick()
{
    if (m_logic.currentId() == 0) return;
    DialogService& dialogs = DialogService::instance();
    try {
        // Answering no returns before any reload.
        if (!dialogs.askYesNo(QStringLiteral("คุณแน่ใจที่ทำการลบ "))) return;
        switch (m_logic.removeCurrent()) {
        case TReportCenterAddListLogic::RemoveOutcome::NotOwner:
            // Not the owner: a warning only, and the list stays as it is.
            dialogs.showWarning(QStringLiteral("ลบไม่ได้ ..ไม่ใช้ผู้ส่ง "));
            return;
        case TReportCenterAddListLogic::RemoveOutcome::OpenRequests:
            // The pending requests are warned about, then the receivers dialog opens so they can
            // be handled; the list is not reloaded.
            dialogs.showWarning(QStringLiteral("มีรายการส่งไปยังหน่วยงานค้างอยู่ ตองลบก่อน"));
            SendButtonClick();
            return;
        case TReportCenterAddListLogic::RemoveOutcome::Removed:
            break;
        }
    } catch (const std::exception& e) {
        dialogs.showException(e);
    }
    // This is reached after Removed and after a caught error, so the list is refreshed in both
    // cases.
    ShowButtonClick();
}
