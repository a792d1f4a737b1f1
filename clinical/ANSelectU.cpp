/*
 * Builds the admission picker: a patient label, a grid bound to the logic's row set, and OK and
 * Cancel buttons. Rows are loaded each time the dialog is shown, for the HN set beforehand. OK or
 * activating a grid row stores the current row's AN in SelectedAN and accepts. Cancel clears it
 * and rejects.
 */
#include "clinical/ANSelectU.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TANSelectForm::TANSelectForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ANSelectForm"));
    setWindowTitle(QStringLiteral("Select Admit Number"));
    RowBuilder rows(new QGridLayout(this));
    m_patient = rows.add(new QLabel, QStringLiteral("PatientLabel"), QStringLiteral("ผู้ป่วย"));
    m_grid = rows.addWide(new DataGrid, QStringLiteral("cxGrid1"));
    m_grid->dataModel()->setRowNumberColumn(true);
    m_grid->setColumns(
        {{QStringLiteral("an"), QStringLiteral("AN"), 10},
         {QStringLiteral("regdate"), QStringLiteral("วันที่ Admit"), 11},
         {QStringLiteral("regtime"), QStringLiteral("เวลา"), 9},
         {QStringLiteral("pttype"), QStringLiteral("สิทธิ"), 5},
         {QStringLiteral("pttypename"), QStringLiteral("ชื่อสิทธิ"), 25},
         {QStringLiteral("remain_money"), QStringLiteral("ค้างชำระ"), 10, Qt::AlignRight | Qt::AlignVCenter}});
    // The grid holds a pointer to the logic's row set, so load() in showEvent refills what it
    // shows without binding it again.
    m_grid->setDataSet(&m_logic.rows());
    const QList<QPushButton*> b = rows.addButtons({{QStringLiteral("OkButton"), QStringLiteral("ตกลง")},
                                                   {QStringLiteral("CancelButton"), QStringLiteral("ยกเลิก")}});
    const auto take = [this] {
        // An empty list still accepts, but with an empty SelectedAN, which callers read as
        // cancelled.
        SelectedAN = m_logic.rows().isEmpty() ? QString() : m_logic.rows().value(QStringLiteral("an")).toString();
        accept();
    };
    connect(b[0], &QPushButton::clicked, this, take);
    connect(m_grid, &DataGrid::rowActivated, this, take);
    connect(b[1], &QPushButton::clicked, this, [this] {
        SelectedAN.clear();
        reject();
    });
    resize(650, 350);
}

void TANSelectForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The query runs before the row set is given new data, so a failure is reported and the
    // earlier rows stay.
    try {
        m_logic.load(HN);
        m_patient->setText(m_logic.patientName + QStringLiteral("  HN ") + HN);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
