/*
 * Wires the request tracking window. The date bar sets the logic's range and filter, Show loads
 * the list, and the buttons and context menu open a request's stored file. openCurrent takes the
 * current row's report_mail_id, and OpenStoredPreview turns the logic's answer into a message or
 * an opened file.
 */
#include "reporting/ReportCenterReceiveListU.h"

#include "platform/ui/BusyCursor.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QPushButton>

TReportCenterReceiveListForm::TReportCenterReceiveListForm(QWidget* parent)
    : ReportCenterListWindow(QStringLiteral("ReportCenterReceiveListForm"),
                             QStringLiteral(":: ติดตามการส่งรายงาน :: "), parent)
{
    addDateBar(DateEdit1, DateEdit2, NotSentCheck, ShowButton);
    ExcelButton = ReportCenterButton(m_bar, "ExcelButton", QStringLiteral("ดูรายงาน Excel"));
    PdfButton = ReportCenterButton(m_bar, "PdfButton", QStringLiteral("ดูรายงาน PDF"));
    m_bar->addStretch(1);
    auto* close = ReportCenterButton(m_bar, "CloseButton", QStringLiteral("ปิด"));
    addGrid();
    Grid->setColumns({{QStringLiteral("id"), QStringLiteral("ID"), 6},
                      {QStringLiteral("sender_status"), QStringLiteral("ส่งแล้ว"), 6},
                      {QStringLiteral("name"), QStringLiteral("ชื่อรายงาน"), 34},
                      {QStringLiteral("hospname"), QStringLiteral("หน่วยงานที่ต้องส่ง"), 26},
                      {QStringLiteral("sender_datetime"), QStringLiteral("วันที่ขอ"), 22},
                      {QStringLiteral("receive_datetime"), QStringLiteral("วันที่ส่ง"), 22},
                      {QStringLiteral("receive_login"), QStringLiteral("ผู้ส่ง"), 12}});
    Grid->setDataSet(&m_logic.List);
    Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The context menu offers jpg as well as the two kinds that have buttons.
    const QList<std::pair<QString, QString>> items{{QStringLiteral("ดูรายงาน Excel"), QStringLiteral("xls")},
                                                   {QStringLiteral("ดูรายงานภาพ JPG"), QStringLiteral("jpg")},
                                                   {QStringLiteral("ดูรายงาน PDF"), QStringLiteral("pdf")}};
    for (const auto& [caption, kind] : items) {
        auto* a = new QAction(caption, Grid);
        Grid->addAction(a);
        // The init-capture copies kind, so each action keeps its own value after the loop ends.
        connect(a, &QAction::triggered, this, [this, kind = kind] { openCurrent(kind); });
    }
    // The date edits start at the last 30 days; nothing is loaded until Show is pressed.
    m_logic.resetDates();
    DateEdit1->setDate(m_logic.fromDate);
    DateEdit2->setDate(m_logic.toDate);

    connect(ShowButton, &QPushButton::clicked, this, &TReportCenterReceiveListForm::ShowButtonClick);
    connect(ExcelButton, &QPushButton::clicked, this, [this] { openCurrent(QStringLiteral("xls")); });
    connect(PdfButton, &QPushButton::clicked, this, [this] { openCurrent(QStringLiteral("pdf")); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void TReportCenterReceiveListForm::ShowButtonClick()
{
    try {
        BusyCursor busy;
        // The boxes are copied into the logic on every Show, so the query uses what is on screen.
        m_logic.fromDate = DateEdit1->date();
        m_logic.toDate = DateEdit2->date();
        m_logic.notYetSent = NotSentCheck->isChecked();
        m_logic.show();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TReportCenterReceiveListForm::openCurrent(const QString& kind)
{
    ClientDataSet& list = m_logic.List;
    // With no loaded list or no rows, nothing opens.
    if (!list.active() || list.isEmpty()) return;
    OpenStoredPreview(list.value(QStringLiteral("report_mail_id")).toInt(), kind);
}

void TReportCenterReceiveListForm::OpenStoredPreview(int reportMailId, const QString& kind)
{
    DialogService& dialogs = DialogService::instance();
    try {
        BusyCursor busy;
        const std::optional<QString> file = m_logic.storedPreviewFile(reportMailId, kind);
        // The busy cursor ends before any message or opened file appears.
        busy.release();
        // No stored row and a row without this file get messages that differ only in their spaces.
        if (!file) {
            dialogs.showInfo(QStringLiteral(" ไม่มีข้อมูล "));
            return;
        }
        if (file->isEmpty()) {
            dialogs.showInfo(QStringLiteral("ไม่มีข้อมูล"));
            return;
        }
        // The written file is handed to DesktopOpener.
        DesktopOpener::instance().open(*file);
    } catch (const std::exception& e) {
        dialogs.showException(e);
    }
}
