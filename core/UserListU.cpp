/*
 * Builds the maximized, read-only user list window: a grid bound to UserListLogic's dataset with
 * five fixed columns, and a Close button. The logic is created from the global data module, the
 * grid is attached to its rows before load runs, and a load failure is shown as a dialog while the
 * window still opens with an empty grid.
 */
#include "core/UserListU.h"

#include "core/KevraDMU.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"

#include <QPushButton>
#include <QVBoxLayout>

TOpdUserForm::TOpdUserForm(QWidget* parent) : FormBase(parent), m_logic(std::make_unique<UserListLogic>(*KevraDM))
{
    setObjectName(QStringLiteral("OpdUserForm"));
    setCaption(QStringLiteral("User List"));
    setWindowState(Qt::WindowMaximized);
    auto* layout = new QVBoxLayout(this);
    DBGrid1 = new DataGrid;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setColumns({{QStringLiteral("loginname"), QStringLiteral("Login"), 14},
                         {QStringLiteral("name"), QStringLiteral("ชื่อ"), 30},
                         {QStringLiteral("password"), QStringLiteral("รหัสผ่าน"), 10},
                         {QStringLiteral("groupname"), QStringLiteral("Group"), 14},
                         {QStringLiteral("entryposition"), QStringLiteral("ตำแหน่ง"), 20}});
    // Editing is switched off; the rows are for viewing only.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setDataSet(&m_logic->rows());
    layout->addWidget(DBGrid1, 1);
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("CloseButton"));
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    try {
        m_logic->load();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

TOpdUserForm::~TOpdUserForm() = default;
