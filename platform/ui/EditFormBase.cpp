/*
 * Lays the bound rows out above a Save/Cancel bar and drives both buttons. trySave runs the date
 * check, then each binding's write, validate() and save(), and closes accepted only if every step
 * passes. reject undoes open edits on the bound datasets before closing.
 */
#include "platform/ui/EditFormBase.h"

#include "platform/ui/DialogService.h"
#include "platform/ui/EraDateEdit.h"
#include "platform/ui/FieldBinding.h"

#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

EditFormBase::EditFormBase(QWidget* parent) : QDialog(parent), m_rows(new QGridLayout)
{
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(m_rows.layout());
    // The stretch keeps the buttons at the bottom when the window is taller than its rows.
    outer->addStretch(1);
    RowBuilder bottom(new QGridLayout);
    outer->addLayout(bottom.layout());
    const QList<QPushButton*> buttons = bottom.addButtons({{QStringLiteral("SaveButton"), QStringLiteral("บันทึก")},
                                                           {QStringLiteral("CancelButton"), QStringLiteral("ยกเลิก")}});
    m_save = buttons[0];
    m_cancel = buttons[1];
    // Enter in a field does not save: only the button does.
    m_save->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &EditFormBase::trySave);
    connect(m_cancel, &QPushButton::clicked, this, &EditFormBase::reject);
}

QWidget* EditFormBase::controlFor(const QString& field) const
{
    // findChild with an empty name matches any widget, so an empty field must name no control.
    if (field.isEmpty()) return nullptr;
    // A binding's field wins over an objectName, and the first matching binding is the one used.
    for (FieldBinding* b : findChildren<FieldBinding*>())
        if (b->control() && b->field().compare(field, Qt::CaseInsensitive) == 0) return b->control();
    return findChild<QWidget*>(field);
}

void EditFormBase::showProblem(const ValidationProblem& problem)
{
    DialogService::instance().showWarning(problem.message);
    if (QWidget* w = controlFor(problem.field)) w->setFocus(Qt::OtherFocusReason);
}

void EditFormBase::trySave()
{
    // A date box holding a text that is no date (bound or not): said, and nothing is saved.
    if (!EraDates::checkTypedDates(this)) return;
    // Bindings before a refused one have already written their values; nothing undoes them here.
    for (FieldBinding* b : findChildren<FieldBinding*>())
        if (!b->write()) {
            if (b->control()) b->control()->setFocus(Qt::OtherFocusReason);
            return;
        }
    // validate() sits inside the try as well, so an exception it throws also reaches the error
    // box.
    try {
        if (const std::optional<ValidationProblem> problem = validate()) {
            showProblem(*problem);
            return;
        }
        save();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        return;
    }
    accept();
}

void EditFormBase::reject()
{
    // Several bindings often share one dataset; the list makes sure each dataset is cancelled only
    // once.
    QList<ClientDataSet*> cancelled;
    for (FieldBinding* b : findChildren<FieldBinding*>()) {
        ClientDataSet* ds = b->dataSet();
        if (!ds || cancelled.contains(ds)) continue;
        cancelled << ds;
        if (ds->state() == ClientDataSet::State::Edit || ds->state() == ClientDataSet::State::Insert) ds->cancel();
    }
    QDialog::reject();
}
