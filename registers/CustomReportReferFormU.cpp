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
#include <QPushButton>
#include <QVBoxLayout>

TCustomReportReferForm::TCustomReportReferForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("CustomReportReferForm"));
    setCaption(QStringLiteral("Custom Refer form report"));
    resize(560, 320);
    auto* v = new QVBoxLayout(this);
    v->addWidget(ReportDialogHeader(QStringLiteral("Custom Refer form report"), this));
    auto* grid = new QGridLayout;
    v->addLayout(grid);
    RowBuilder rows(grid);
    cxDateEdit1 = rows.add(ReportDateEdit(QStringLiteral("cxDateEdit1"), this), "cxDateEdit1", "วันที่จำหน่าย");
    cxDateEdit2 = rows.add(ReportDateEdit(QStringLiteral("cxDateEdit2"), this), "cxDateEdit2", "ถึง");
    CodeFromEdit = rows.add(new QLineEdit(QStringLiteral("A00")), "CodeFromEdit", "รหัสโรคตั้งแต่");
    CodeToEdit = rows.add(new QLineEdit(QStringLiteral("Z9999999")), "CodeToEdit", "ถึงรหัสโรค");
    DoctorCombo = rows.add(new QComboBox, "DoctorCombo", "แพทย์");
    WardCombo = rows.add(new QComboBox, "WardCombo", "หอผู้ป่วย");
    StatusLabel = rows.addWide(new QLabel, "StatusLabel", 0);
    v->addStretch(1);
    const auto b = rows.addButtons({{"RunButton", "Run"}, {"CloseButton", "ปิด"}});
    connect(b[0], &QPushButton::clicked, this, &TCustomReportReferForm::runClick);
    connect(b[1], &QPushButton::clicked, this, &QWidget::close);

    CustomReportReferLogic logic(GetMainConnection());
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
    try {
        BusyCursor busy;
        CustomReportReferLogic(GetMainConnection()).writeWorkbook(path, c);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        return;
    }
    StatusLabel->setText(path);
    if (!DesktopOpener::instance().open(path))
        DialogService::instance().showError(QStringLiteral("Cannot open ") + path);
}
