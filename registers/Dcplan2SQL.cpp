#include "registers/Dcplan2SQL.h"

#include "platform/ui/BusyCursor.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

TFormDcpan2SQL::TFormDcpan2SQL(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("FormDcpan2SQL"));
    setCaption(QStringLiteral("Dcplan2Sql"));
    setMinimumSize(760, 460);
    RowBuilder rows(new QGridLayout(this));
    SourceEdit = rows.add(new QLineEdit(TDcplan2SQLLogic::DefaultSourcePath()), QStringLiteral("SourceEdit"),
                          QStringLiteral("dBase file"));
    ResultEdit = rows.add(new QLineEdit(TDcplan2SQLLogic::DefaultResultPath()), QStringLiteral("ResultEdit"),
                          QStringLiteral("Result file"));
    PlanGrid = rows.addWide(new DataGrid, QStringLiteral("PlanGrid"));
    const auto b = rows.addButtons({{QStringLiteral("ConvertButton"), QStringLiteral("Convert Now !!")},
                                    {QStringLiteral("CloseButton"), QStringLiteral("Close")}});
    ConvertButton = b[0];
    CloseButton = b[1];
    PlanGrid->setDataSet(&m_logic.plans());
    connect(ConvertButton, &QPushButton::clicked, this, &TFormDcpan2SQL::ConvertNow);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    try {
        m_logic.loadPlans();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TFormDcpan2SQL::ConvertNow()
{
    BusyCursor busy;
    try {
        const auto r = m_logic.convert(SourceEdit->text(), ResultEdit->text());
        busy.release();
        DialogService::instance().showInfo(QStringLiteral("Converted %1, skipped %2").arg(r.copied).arg(r.skipped));
    } catch (const std::exception& e) {
        busy.release();
        DialogService::instance().showException(e);
    }
}
