/*
 * Small widget helpers: a preset date box, code combos that keep codes as item data, and a
 * one-shot event filter that sizes a window when it first shows.
 */
#include "clinical/ClinicWidgets.h"

#include "platform/data/ClientDataSet.h"

#include <QComboBox>
#include <QEvent>
#include <QMdiSubWindow>

EraDateEdit* MakeDateEdit(const QString& objectName, const QDate& date)
{
    auto* edit = new EraDateEdit;
    edit->setObjectName(objectName);
    edit->setMinimumWidth(120);
    edit->setDate(date);
    return edit;
}

void FillCodeCombo(QComboBox* combo, const QList<QPair<QString, QString>>& codeNames)
{
    combo->clear();
    for (const auto& [code, name] : codeNames) combo->addItem(name, code);
    // Starts with nothing selected, so an empty field shows blank.
    combo->setCurrentIndex(-1);
}

void ShowCode(QComboBox* combo, const QVariant& code)
{
    // A null code clears the selection; an unknown code also clears it, since findData gives -1.
    combo->setCurrentIndex(code.isNull() ? -1 : combo->findData(code.toString()));
}

void WriteCode(QComboBox* combo, ClientDataSet& ds, const QString& field)
{
    const QVariant code = combo->currentIndex() >= 0 ? combo->currentData() : QVariant();
    // Nothing is written when text and nullness both match, so an unchanged choice does not put
    // the row into edit; null and "" count as different.
    if (ds.value(field).toString() == code.toString() && ds.value(field).isNull() == code.isNull()) return;
    if (ds.state() != ClientDataSet::State::Edit && ds.state() != ClientDataSet::State::Insert) ds.edit();
    ds.setValue(field, code);
}

namespace {
class FirstShowSizer : public QObject {
public:
    FirstShowSizer(QWidget* form, const QSize& size) : QObject(form), m_size(size) { form->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show) return false;
        auto* form = static_cast<QWidget*>(watched);
        QWidget* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget());
        // The filter removes itself and is deleted later on the first show, so the sizing happens
        // once.
        form->removeEventFilter(this);
        deleteLater();
        // A working list opened to fill the work area keeps filling it: its preferred size
        // is for where it opens on its own.
        if (frame && frame->property("fillsWorkArea").toBool()) return false;
        QWidget* target = frame ? frame : form;
        QSize size = m_size;
        // Inside an MDI area the frame is capped at the area's size and never made smaller than
        // its minimum size hint.
        if (frame && frame->parentWidget()) size = size.boundedTo(frame->parentWidget()->size());
        target->resize(size.expandedTo(target->minimumSizeHint()));
        return false;
    }

private:
    QSize m_size;
};
}  // namespace

void PreferSize(QWidget* form, const QSize& size) { new FirstShowSizer(form, size); }
