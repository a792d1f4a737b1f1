/*
 * Shows a list of lines, each with a check box, in a modal dialog and returns the ticked ones. ask
 * builds the form on the stack, fills it, runs exec, and reads the ticks while the form still
 * exists. exec's result is not looked at, so the ticked lines are returned however the dialog was
 * closed.
 */
#include "reporting/MultipleListQueryU.h"

#include "reporting/ReportDialogParts.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TMultipleListQueryForm::TMultipleListQueryForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MultipleListQueryForm"));
    setWindowTitle(QStringLiteral("Multiple list"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ReportDialogHeader(QStringLiteral(" เลือกรายการ"), this));
    ListBox = new QListWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    layout->addWidget(ListBox, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    OkBtn = new QPushButton(QStringLiteral("ตกลง"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    row->addWidget(OkBtn);
    layout->addLayout(row);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    resize(360, 420);
}

void TMultipleListQueryForm::setLines(const QStringList& lines)
{
    // Clearing first lets a second call replace the lines rather than append to them.
    ListBox->clear();
    for (const QString& line : lines) {
        auto* item = new QListWidgetItem(line, ListBox);
        // No ItemIsEditable flag, so the user can tick and select a line but not change its text.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
}

QStringList TMultipleListQueryForm::tickedLines() const
{
    QStringList out;
    for (int i = 0; i < ListBox->count(); ++i)
        if (ListBox->item(i)->checkState() == Qt::Checked) out << ListBox->item(i)->text();
    return out;
}

QStringList TMultipleListQueryForm::ask(const QStringList& lines, QWidget* parent)
{
    TMultipleListQueryForm form(parent);
    form.setLines(lines);
    form.exec();  // closed in any way: the ticked lines count
    return form.tickedLines();
}
