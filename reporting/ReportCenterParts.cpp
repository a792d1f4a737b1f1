/*
 * Builds the frame shared by the report centre list windows: a header, a button bar that the
 * subclasses fill, an optional date bar, and a grid below. Subclasses call addDateBar and addGrid
 * in the order they want their widgets to appear, since each call appends to the bar or to the
 * layout.
 */
#include "reporting/ReportCenterParts.h"

#include "platform/ui/DataGrid.h"
#include "reporting/ReportDialogParts.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

QPushButton* ReportCenterButton(QBoxLayout* bar, const char* objectName, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(objectName));
    bar->addWidget(b);
    return b;
}

ReportCenterListWindow::ReportCenterListWindow(const QString& objectName, const QString& caption, QWidget* parent)
    : FormBase(parent)
{
    setObjectName(objectName);
    setCaption(caption);
    m_layout = new QVBoxLayout(this);
    m_layout->addWidget(ReportDialogHeader(caption, this));
    m_bar = new QHBoxLayout;
    m_layout->addLayout(m_bar);
}

// The created widgets are handed back through the reference parameters, so the subclass keeps its
// own pointers to them.
void ReportCenterListWindow::addDateBar(QDateEdit*& from, QDateEdit*& to, QCheckBox*& notYetSent, QPushButton*& show)
{
    m_bar->addWidget(new QLabel(QStringLiteral("วันที่")));
    from = ReportDateEdit(QStringLiteral("DateEdit1"), this);
    m_bar->addWidget(from);
    m_bar->addWidget(new QLabel(QStringLiteral("ถึง")));
    to = ReportDateEdit(QStringLiteral("DateEdit2"), this);
    m_bar->addWidget(to);
    notYetSent = new QCheckBox(QStringLiteral("สถานะยังไม่ได้ส่ง"));
    notYetSent->setObjectName(QStringLiteral("NotSentCheck"));
    m_bar->addWidget(notYetSent);
    show = ReportCenterButton(m_bar, "ShowButton", QStringLiteral("แสดงรายงาน"));
}

void ReportCenterListWindow::addGrid()
{
    Grid = new DataGrid;
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->dataModel()->setRowNumberColumn(true);
    Grid->verticalHeader()->hide();
    m_layout->addWidget(Grid, 1);
}

void ReportCenterListWindow::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    // The window is maximised only on the first show. Inside an MDI sub-window the frame is
    // maximised, a top-level window maximises itself, and a window with any other parent is left
    // as it is.
    if (m_maximised) return;
    m_maximised = true;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->showMaximized();
    else if (!parentWidget())
        setWindowState(windowState() | Qt::WindowMaximized);
}
