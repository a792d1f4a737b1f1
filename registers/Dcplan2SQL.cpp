/*
 * Builds the converter window: two path boxes filled with the default paths, a grid over the plans
 * held by TDcplan2SQLLogic, and Convert and Close buttons. The grid shows the plans already
 * stored, loaded when the window opens. Convert copies the dBase file through the logic and
 * reports how many records were copied and skipped.
 */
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
    PlanGrid->setColumns({{"hhc", "เลขทะเบียน HHC Code"},
                          {"hhcrefer", "เลขที่ส่งต่อ"},
                          {"hn", "หมายเลข HN"},
                          {"an", "หมายเลข AN"},
                          {"ward", "หน่วยงาน"},
                          {"dx", "การวินิจฉัย"},
                          {"disc", "วันจำหน่าย"},
                          {"prob_continue", "ปัญหาที่ต้องดูแลต่อเนื่อง"},
                          {"prob_other", "อื่น ๆ ระบุ"},
                          {"contact_phone", "เบอร์โทรญาติผู้ดูแล"},
                          {"tohosp", "สถานีอนามัย/โรงพยาบาลที่ส่งต่อ"},
                          {"telhosp", "เบอร์โทรสถานีอนามัย/โรงพยาบาล"},
                          {"result_after_dx", "ผลการรักษา"},
                          {"result_other", "อื่น ๆ ระบุ"},
                          {"teldate", "วันที่โทรติดตามผล"}});
    connect(ConvertButton, &QPushButton::clicked, this, &TFormDcpan2SQL::ConvertNow);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    try {
        // A failed load is reported and the window still opens, so the paths can be changed and a
        // conversion tried.
        m_logic.loadPlans();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TFormDcpan2SQL::ConvertNow()
{
    BusyCursor busy;
    try {
        // The paths are read when the button is pressed, so edits to either box take effect.
        const auto r = m_logic.convert(SourceEdit->text(), ResultEdit->text());
        // The cursor is released before the message box in both outcomes.
        busy.release();
        DialogService::instance().showInfo(QStringLiteral("Converted %1, skipped %2").arg(r.copied).arg(r.skipped));
    } catch (const std::exception& e) {
        busy.release();
        DialogService::instance().showException(e);
    }
}
