/*
 * Window listing the product groups by code and name in a grid over the logic's dataset, loaded
 * once when it is built; its only button closes it.
 */
#include "registers/ProductGroupU.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "registers/RegisterWindowParts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TProductGroupForm::TProductGroupForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("ProductGroupForm"));
    setCaption(QStringLiteral("กลุ่มสินค้า"));
    resize(480, 420);
    auto* v = new QVBoxLayout(this);
    v->addWidget(RegisterHeader(QStringLiteral(" กลุ่มสินค้า")));
    GroupGrid = new DataGrid;
    GroupGrid->setObjectName(QStringLiteral("GroupGrid"));
    GroupGrid->setDataSet(&m_logic.groups());
    GroupGrid->setColumns({{"gcode", "รหัส", 8}, {"gname", "ชื่อกลุ่ม", 36}});
    v->addWidget(GroupGrid, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    CloseButton = new QPushButton(QStringLiteral("Close"));
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    row->addWidget(CloseButton);
    v->addLayout(row);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    // A failed load is reported and the window is still built.
    try {
        m_logic.load();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
