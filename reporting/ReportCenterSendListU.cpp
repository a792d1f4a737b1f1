/*
 * Window that lists the requests addressed to this hospital, with a second tab showing the code a
 * received template would run. Print and Send both go through printbtnClick and differ only by
 * SendMode. That method loads the current row's template, may ask for the date range, asks for
 * consent and prepares the data. It then either previews the report through a report data module
 * or sends the results back. After a send, the window resets SendMode and reloads the list with
 * the default dates.
 */
#include "reporting/ReportCenterSendListU.h"

#include "core/KevraDMU.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WaitStatusForm.h"
#include "reporting/GetDateRangeInputU.h"
#include "reporting/RBuilderDMU.h"
#include "reporting/ReportPrintLogic.h"
#include "reporting/ReportPrintU.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TReportCenterSendListForm::TReportCenterSendListForm(QWidget* parent)
    : ReportCenterListWindow(QStringLiteral("ReportCenterSendListForm"), QStringLiteral(":: ส่งรายงาน :: "), parent)
{
    addDateBar(DateEdit1, DateEdit2, NotSentCheck, ShowButton);
    PrintButton = ReportCenterButton(m_bar, "PrintButton", QStringLiteral("พิมพ์"));
    SendButton = ReportCenterButton(m_bar, "SendButton", QStringLiteral("ส่งรายงานที่เลือก"));
    m_bar->addStretch(1);
    auto* close = ReportCenterButton(m_bar, "CloseButton", QStringLiteral("ปิด"));
    addGrid();
    Grid->setColumns({{QStringLiteral("id"), QStringLiteral("ID"), 6},
                      {QStringLiteral("sender_status"), QStringLiteral("ส่งแล้ว"), 6},
                      {QStringLiteral("name"), QStringLiteral("ชื่อรายงาน"), 34},
                      {QStringLiteral("hospname"), QStringLiteral("หน่วยงานที่ขอ"), 26},
                      {QStringLiteral("sender_datetime"), QStringLiteral("วันที่ขอ"), 22},
                      {QStringLiteral("receive_datetime"), QStringLiteral("วันที่ส่ง"), 22},
                      {QStringLiteral("receive_login"), QStringLiteral("ผู้ส่ง"), 12}});
    Grid->setDataSet(&m_logic.List);
    // The grid and, beside it, the statements and script a received template would run.
    m_layout->removeWidget(Grid);
    PageControl = new QTabWidget;
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->addTab(Grid, QStringLiteral("รายการ"));
    CodeView = new QPlainTextEdit;
    CodeView->setObjectName(QStringLiteral("CodeView"));
    CodeView->setReadOnly(true);
    CodeView->setLineWrapMode(QPlainTextEdit::NoWrap);
    PageControl->addTab(CodeView, QStringLiteral("SQL / Script"));
    m_layout->addWidget(PageControl, 1);
    // Only fills the date edits with the default range. The list itself loads on ShowButtonClick.
    resetDates();

    connect(ShowButton, &QPushButton::clicked, this, &TReportCenterSendListForm::ShowButtonClick);
    connect(PrintButton, &QPushButton::clicked, this, &TReportCenterSendListForm::PrintButtonClick);
    connect(SendButton, &QPushButton::clicked, this, &TReportCenterSendListForm::SendButtonClick);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void TReportCenterSendListForm::resetDates()
{
    m_logic.resetDates();
    DateEdit1->setDate(m_logic.fromDate);
    DateEdit2->setDate(m_logic.toDate);
}

void TReportCenterSendListForm::ShowButtonClick()
{
    try {
        BusyCursor busy;
        // The controls' values are copied into the logic on every click, so the logic never reads
        // widgets.
        m_logic.fromDate = DateEdit1->date();
        m_logic.toDate = DateEdit2->date();
        m_logic.notYetSent = NotSentCheck->isChecked();
        m_logic.show();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TReportCenterSendListForm::PrintButtonClick()
{
    SendMode = false;
    printbtnClick();
}

void TReportCenterSendListForm::SendButtonClick()
{
    // SendMode is cleared however printbtnClick returns. The list is then reloaded with the
    // default 30-day range, which discards any dates the user had typed.
    SendMode = true;
    printbtnClick();
    SendMode = false;
    resetDates();
    ShowButtonClick();
}

bool TReportCenterSendListForm::askDates()
{
    // No dialog is shown when the first two parameters are not dates or when SkipDateRangeDialog
    // is set. printbtnClick clears that flag after every ask.
    if (!m_logic.wantsDateRange() || SkipDateRangeDialog) return true;
    QDate from = QDate::fromString(m_logic.values.value(0), Qt::ISODate);
    QDate to = QDate::fromString(m_logic.values.value(1), Qt::ISODate);
    // A ChooseDateRange hook set on TReportPrintForm takes the place of the dialog.
    const bool chosen = TReportPrintForm::ChooseDateRange ? TReportPrintForm::ChooseDateRange(from, to)
                                                          : TGetDateRangeInputForm::ask(from, to, this);
    // The grid values change only when the user confirms and both dates are valid. In either case
    // the run goes on with whatever values the grid holds.
    if (chosen && from.isValid() && to.isValid()) {
        m_logic.values[0] = from.toString(Qt::ISODate);
        m_logic.values[1] = to.toString(Qt::ISODate);
    }
    return true;
}

bool TReportCenterSendListForm::consent()
{
    if (!m_logic.needsConsent()) return true;
    // Code another hospital wrote runs here only after the user has read it.
    CodeView->setPlainText(m_logic.codeToShow());
    PageControl->setCurrentWidget(CodeView);
    if (!DialogService::instance().askYesNo(
            QStringLiteral("รายงาน \"%1\" ของหน่วยงาน %2 มีคำสั่ง SQL / Script ที่จะทำงานกับฐานข้อมูลนี้\r\n"
                           "แสดงอยู่ที่หน้า SQL / Script  ตรวจสอบแล้ว ต้องการให้ทำงาน ?")
                .arg(m_logic.name(), m_logic.hcode())))
        return false;
    m_logic.approve();
    return true;
}

void TReportCenterSendListForm::printbtnClick()
{
    ClientDataSet& list = m_logic.List;
    // Nothing happens when no list is loaded or it has no rows.
    if (!list.active() || list.isEmpty()) return;
    DialogService& dialogs = DialogService::instance();
    const int id = list.value(QStringLiteral("id")).toInt();
    const int mailId = list.value(QStringLiteral("report_mail_id")).toInt();
    try {
        BusyCursor busy;
        m_logic.LoadWebReport(id);
        // The busy cursor is released before any dialog can appear.
        busy.release();
        askDates();
        // The flag is cleared here and in the catch, so a skip set for one run applies to that run
        // only.
        SkipDateRangeDialog = false;
        if (!consent()) return;
        BusyCursor working;
        if (m_logic.prepareData() == 0) {
            working.release();
            dialogs.showInfo(QStringLiteral("ไม่มีข้อมูลจากรายงาน"));
            return;
        }
        if (!SendMode) {
            m_logic.writeExcel();
            // RBuilderDM points at this stack object only while the preview runs. Clear's
            // destructor sets it back to null on every exit from this block, including exceptions.
            TRBuilderDM dm;
            RBuilderDM = &dm;
            struct Clear {
                ~Clear() { RBuilderDM = nullptr; }
            } clear;
            dm.bindMain(&KevraDM->reportcds);
            dm.loadTemplate(ReportTempFile(QStringLiteral("ZNB-Report.RTM")));
            working.release();
            dm.preview();
            return;
        }
        QStringList warnings;
        WaitStatus wait;
        // Warnings are collected during the send and shown only after the wait form and cursor are
        // gone.
        m_logic.send(mailId, [&](const QString& w) { warnings << w; });
        wait.release();
        working.release();
        for (const QString& w : warnings) dialogs.showWarning(w);
        dialogs.showInfo(QStringLiteral(" ส่งรายงานสำเร็จ "));
    } catch (const std::exception& e) {
        SkipDateRangeDialog = false;
        dialogs.showException(e);
    }
}
