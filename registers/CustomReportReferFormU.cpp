/*
 * Builds the refer report window and runs the report. The constructor lays out the criteria on the
 * Query tab and fills the doctor and ward lists. runClick copies the criteria into the logic's
 * Criteria, writes the workbook to a fixed temporary path and opens it. Each statement the logic
 * ran is appended to the read-only SQL tab.
 */
#include "registers/CustomReportReferFormU.h"

#include "core/KevraDMU.h"
#include "platform/text/AppPaths.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"
#include "registers/CustomReportReferLogic.h"
#include "reporting/ReportDialogParts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TCustomReportReferForm::TCustomReportReferForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("CustomReportReferForm"));
    setCaption(QStringLiteral("Custom Refer form report"));
    resize(560, 340);
    auto* v = new QVBoxLayout(this);
    v->addWidget(ReportDialogHeader(QStringLiteral("Custom Refer form report"), this));
    PageControl = new QTabWidget;
    PageControl->setObjectName(QStringLiteral("PageControl"));
    v->addWidget(PageControl, 1);
    auto* queryPage = new QWidget;
    auto* q = new QVBoxLayout(queryPage);
    auto* grid = new QGridLayout;
    q->addLayout(grid);
    q->addStretch(1);
    PageControl->addTab(queryPage, QStringLiteral("Query"));
    SQLMemo = new QPlainTextEdit;
    SQLMemo->setObjectName(QStringLiteral("SQLMemo"));
    SQLMemo->setReadOnly(true);
    SQLMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    PageControl->addTab(SQLMemo, QStringLiteral("SQL"));
    RowBuilder rows(grid);
    cxDateEdit1 = rows.add(ReportDateEdit(QStringLiteral("cxDateEdit1"), this), "cxDateEdit1", "วันที่จำหน่าย");
    cxDateEdit2 = rows.add(ReportDateEdit(QStringLiteral("cxDateEdit2"), this), "cxDateEdit2", "ถึง");
    // These code range defaults match the defaults of Criteria.
    CodeFromEdit = rows.add(new QLineEdit(QStringLiteral("A00")), "CodeFromEdit", "รหัสโรคตั้งแต่");
    CodeToEdit = rows.add(new QLineEdit(QStringLiteral("Z9999999")), "CodeToEdit", "ถึงรหัสโรค");
    DoctorCombo = rows.add(new QComboBox, "DoctorCombo", "แพทย์");
    WardCombo = rows.add(new QComboBox, "WardCombo", "หอผู้ป่วย");
    StatusLabel = rows.addWide(new QLabel, "StatusLabel", 0);
    const auto b = rows.addButtons({{"RunButton", "Run"}, {"CloseButton", "ปิด"}});
    connect(b[0], &QPushButton::clicked, this, &TCustomReportReferForm::runClick);
    connect(b[1], &QPushButton::clicked, this, &QWidget::close);

    // A short-lived logic object is used only to read the doctor and ward names.
    CustomReportReferLogic logic(GetMainConnection());
    // The leading blank entry is the no-filter choice: an empty name adds no doctor or ward
    // condition to the query.
    DoctorCombo->addItem(QString());
    DoctorCombo->addItems(logic.doctorNames());
    WardCombo->addItem(QString());
    WardCombo->addItems(logic.wardNames());
    const QDate today = Clock::instance().today();
    cxDateEdit1->setDate(today);
    cxDateEdit2->setDate(today);
}

void TCustomReportReferForm::runClick()
{
    CustomReportReferLogic::Criteria c;
    c.first = cxDateEdit1->date();
    c.last = cxDateEdit2->date();
    c.codeFrom = CodeFromEdit->text().trimmed();
    c.codeTo = CodeToEdit->text().trimmed();
    c.doctorName = DoctorCombo->currentText();
    c.wardName = WardCombo->currentText();
    const QString path = AppPaths::tempDir() + QStringLiteral("refer-report.xlsx");
    CustomReportReferLogic logic(GetMainConnection());
    try {
        // The busy cursor lives inside the try, so it is gone before any error dialog appears.
        BusyCursor busy;
        logic.writeWorkbook(path, c);
    } catch (const std::exception& e) {
        // Statements are appended on failure too. Each statement is logged before it runs, so the
        // failing one shows on the SQL tab. The tab is never cleared, so it grows with each run.
        for (const QString& sql : logic.executedSql()) SQLMemo->appendPlainText(sql);
        DialogService::instance().showException(e);
        return;
    }
    for (const QString& sql : logic.executedSql()) SQLMemo->appendPlainText(sql);
    StatusLabel->setText(path);
    // A workbook that was written but cannot be opened still leaves its path in the status label.
    if (!DesktopOpener::instance().open(path))
        DialogService::instance().showError(QStringLiteral("Cannot open ") + path);
}
