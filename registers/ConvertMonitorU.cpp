/*
 * Builds a window that is not an MDI child, holding one grid inside the source group box. The grid
 * is bound once to the owned row data set, so showRows only has to swap the data. Each call
 * retitles the group with the step name, replaces all rows and refits the columns to the new
 * content.
 */
#include "registers/ConvertMonitorU.h"

#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"
#include "reporting/ReportDialogParts.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

TConvertMonitorForm::TConvertMonitorForm(QWidget* parent)
    : FormBase(parent)
    , m_rows(std::make_unique<ClientDataSet>())
{
    setObjectName(QStringLiteral("ConvertMonitorForm"));
    setCaption(QStringLiteral("Convert Monitor"));
    setMdiChild(false);  // beside the export window, which stays usable
    resize(760, 420);
    auto* v = new QVBoxLayout(this);
    TitlePanel = ReportDialogHeader(QStringLiteral("Convert Monitor"), this);
    v->addWidget(TitlePanel);
    SourceGroup = new QGroupBox(QStringLiteral("ต้นทาง"));
    SourceGroup->setObjectName(QStringLiteral("SourceGroup"));
    auto* g = new QVBoxLayout(SourceGroup);
    cxGrid1 = new DataGrid;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setDataSet(m_rows.get());
    g->addWidget(cxGrid1);
    v->addWidget(SourceGroup, 1);
}

TConvertMonitorForm::~TConvertMonitorForm() = default;

void TConvertMonitorForm::showRows(const QString& step, const DataPacket& rows)
{
    SourceGroup->setTitle(QStringLiteral("ต้นทาง : ") + step);
    m_rows->setData(rows);
    cxGrid1->resizeColumnsToContents();
}
