/*
 * A dialog for picking one of a patient's visits by VN. The visits are loaded from HN each time
 * the dialog is shown, so HN must be set before showing it. OK and row activation run the same
 * check. A refused visit leaves the dialog open, an accepted one sets SelectedVN and accepts, and
 * Cancel clears SelectedVN and rejects.
 */
#include "clinical/VNSelectU.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TVNSelectForm::TVNSelectForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("VNSelectForm"));
    setWindowTitle(QStringLiteral("Select Visit Number"));
    RowBuilder rows(new QGridLayout(this));
    m_patient = rows.add(new QLabel, QStringLiteral("PatientLabel"), QStringLiteral("ผู้ป่วย"));
    cxGrid1 = rows.addWide(new DataGrid, QStringLiteral("cxGrid1"));
    cxGrid1->dataModel()->setRowNumberColumn(true);
    cxGrid1->setColumns({{QStringLiteral("vn"), QStringLiteral("VN"), 13},
                         {QStringLiteral("vstdate"), QStringLiteral("วันที่มา"), 11},
                         {QStringLiteral("vsttime"), QStringLiteral("เวลา"), 9},
                         {QStringLiteral("pttypename"), QStringLiteral("สิทธิ"), 25},
                         {QStringLiteral("department"), QStringLiteral("แผนก"), 18},
                         {QStringLiteral("remain_money"), QStringLiteral("ค้างชำระ"), 10,
                          Qt::AlignRight | Qt::AlignVCenter}});
    cxGrid1->setDataSet(&m_logic.rows());
    const QList<QPushButton*> b = rows.addButtons({{QStringLiteral("OkButton"), QStringLiteral("ตกลง")},
                                                   {QStringLiteral("CancelButton"), QStringLiteral("ยกเลิก")}});
    connect(b[0], &QPushButton::clicked, this, &TVNSelectForm::OkButtonClick);
    // Activating a grid row goes through the same check as OK.
    connect(cxGrid1, &DataGrid::rowActivated, this, &TVNSelectForm::OkButtonClick);
    connect(b[1], &QPushButton::clicked, this, [this] {
        // Cleared so that a caller sees "" after a cancel, even if an earlier accept had set it.
        SelectedVN.clear();
        reject();
    });
    resize(760, 380);
}

void TVNSelectForm::OkButtonClick()
{
    // The warning and early return keep the dialog open for another pick.
    if (const auto problem = m_logic.checkCurrent()) {
        DialogService::instance().showWarning(problem->message);
        return;
    }
    SelectedVN = m_logic.currentVN();
    accept();
}

void TVNSelectForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    try {
        // Loading on every show lets a reopened dialog pick up new visits. If the load fails, the
        // error is shown and the label keeps its earlier text.
        m_logic.load(HN);
        m_patient->setText(m_logic.patientName + QStringLiteral("  HN ") + HN);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
