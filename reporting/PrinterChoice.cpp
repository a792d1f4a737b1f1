/*
 * Combines an editable printer name, a hidden printer list and a "เปลี่ยน" button. change fills
 * the list from the main window's printer names, or from PrinterList when there is no main window,
 * and drops it down; choose copies the picked name back into the edit. printer() reads the edit,
 * so a typed name is used as it stands.
 */
#include "reporting/PrinterChoice.h"

#include "core/MainU.h"
#include "platform/ui/PrinterList.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

PrinterChoice::PrinterChoice(const QString& textName, QWidget* parent) : QWidget(parent)
{
    m_text = new QLineEdit(QStringLiteral("Default"));
    m_text->setObjectName(textName);
    m_list = new QComboBox;
    m_list->setObjectName(textName + QStringLiteral("List"));
    m_list->hide();
    m_change = new QPushButton(QStringLiteral("เปลี่ยน"));
    m_change->setObjectName(textName + QStringLiteral("Change"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_text, 1);
    row->addWidget(m_list, 1);
    row->addWidget(m_change);
    connect(m_change, &QPushButton::clicked, this, &PrinterChoice::change);
    connect(m_list, &QComboBox::activated, this, &PrinterChoice::choose);
}

QString PrinterChoice::printer() const { return m_text->text(); }

void PrinterChoice::change()
{
    m_list->clear();
    m_list->addItems(MainForm ? MainForm->PrinterNames : PrinterList::instance().choices());
    // findText gives -1 when the current name, such as "Default", is not among the printers, so no
    // entry is selected.
    m_list->setCurrentIndex(m_list->findText(m_text->text()));
    m_list->show();
    m_list->showPopup();
}

void PrinterChoice::choose(int index)
{
    // An index of -1 leaves the name as it was.
    if (index >= 0) m_text->setText(m_list->itemText(index));
    m_list->hidePopup();
    m_list->hide();
}
