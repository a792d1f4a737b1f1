#include "platform/ui/FieldBinding.h"

#include "platform/data/DataError.h"
#include "platform/text/DateFormat.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/EraDateEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

QString textOf(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) return QString();
    // Dates as users read them: day/month/Buddhist-era year.
    if (v.typeId() == QMetaType::QDate) return DateFormat::format(QStringLiteral("dd/mm/eeee"), v.toDate());
    if (v.typeId() == QMetaType::QDateTime)
        return DateFormat::format(QStringLiteral("dd/mm/eeee hh:nn:ss"), v.toDateTime());
    return v.toString();
}

bool editing(const ClientDataSet* ds)
{
    return ds->state() == ClientDataSet::State::Edit || ds->state() == ClientDataSet::State::Insert;
}

}  // namespace

FieldBinding::FieldBinding(QWidget* control, ClientDataSet* dataSet, const QString& field)
    : QObject(control)
    , m_control(control)
    , m_field(field)
{
    control->installEventFilter(this);
    // Any change but the binding's own display counts, typed or set by code.
    if (auto* e = qobject_cast<QLineEdit*>(control))
        connect(e, &QLineEdit::textChanged, this, &FieldBinding::userChanged);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(control))
        connect(m, &QPlainTextEdit::textChanged, this, &FieldBinding::userChanged);
    else if (auto* b = qobject_cast<QCheckBox*>(control))
        connect(b, &QCheckBox::toggled, this, &FieldBinding::userChanged);
    else if (auto* c = qobject_cast<QComboBox*>(control))
        connect(c, &QComboBox::currentTextChanged, this, &FieldBinding::userChanged);
    else if (auto* d = qobject_cast<QDateTimeEdit*>(control)) {
        connect(d, &QDateTimeEdit::dateTimeChanged, this, &FieldBinding::userChanged);
        // An empty field shows as an empty box: the lowest date stands for "no date".
        if (d->specialValueText().isEmpty()) d->setSpecialValueText(QStringLiteral(" "));
    }
    setDataSet(dataSet);
}

void FieldBinding::setCheckValues(const QString& checked, const QString& unchecked)
{
    m_checked = checked;
    m_unchecked = unchecked;
    refresh();
}

void FieldBinding::setDataSet(ClientDataSet* ds)
{
    if (m_ds != ds) {
        if (m_ds) disconnect(m_ds, nullptr, this, nullptr);
        m_ds = ds;
        if (ds) {
            const auto shown = [this] {
                m_modified = false;
                refresh();
            };
            connect(ds, &ClientDataSet::currentChanged, this, shown);
            connect(ds, &ClientDataSet::reset, this, shown);
            connect(ds, &ClientDataSet::rowChanged, this, [this](int row) {
                // Another control's value went in: what the user typed here stays.
                if (m_ds && row == m_ds->recNo() - 1 && !m_modified) refresh();
            });
            connect(ds, &ClientDataSet::stateChanged, this, [shown](ClientDataSet::State s) {
                if (s == ClientDataSet::State::Browse || s == ClientDataSet::State::Inactive)
                    shown();  // posted or cancelled
            });
            // A post takes what is still typed but not yet written; a value the field refuses
            // refuses the post, so the record is never stored without what the user typed.
            QPointer<FieldBinding> self(this);
            auto previous = ds->beforePost;
            ds->beforePost = [self, previous](ClientDataSet& d) {
                if (self && self->m_ds == &d && self->m_modified) self->store();
                if (previous) previous(d);
            };
        }
    }
    m_modified = false;
    refresh();
}

bool FieldBinding::write()
{
    // A date box whose text is no date: the save stops there, never storing the old date.
    if (m_ds && !m_writing)
        if (auto* d = qobject_cast<QDateTimeEdit*>(m_control.data()); d && EraDates::holdsNoDate(d)) {
            DialogService::instance().showWarning(EraDates::wrongDateMessage(d));
            return false;
        }
    if (!m_modified || !m_ds || m_writing) return true;
    if (m_refused) return false;  // already reported; the user has not changed it since
    try {
        store();
        return true;
    } catch (const std::exception& e) {
        m_refused = true;
        report(e);
        return false;
    }
}

void FieldBinding::store()
{
    ClientDataSet* ds = m_ds;
    m_writing = true;
    try {
        const int f = ds->fieldIndex(m_field);
        if (f < 0) throw DataError(QStringLiteral("Field '%1' not found").arg(m_field));
        if (!editing(ds)) ds->edit();
        ds->setValue(f, controlValue(ds->fields()[f].type));
    } catch (...) {
        m_writing = false;
        throw;
    }
    m_writing = false;
    m_modified = false;
    refresh();
}

void FieldBinding::report(const std::exception& e)
{
    if (m_onError)
        m_onError(e);
    else
        DialogService::instance().showException(e);
}

void FieldBinding::userChanged()
{
    if (m_showing || m_writing || !m_ds) return;
    m_modified = true;
    m_refused = false;
    if (m_ds->state() == ClientDataSet::State::Browse) {
        m_writing = true;  // edit() may signal; the typed text stays
        try {
            m_ds->edit();
        } catch (const std::exception& e) {
            m_writing = false;
            report(e);
            return;
        }
        m_writing = false;
    }
}

bool FieldBinding::isChecked(const QVariant& v) const
{
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    const QString t = textOf(v);
    for (const QString& c : m_checked.split(QLatin1Char(';')))
        if (t.compare(c.trimmed(), Qt::CaseInsensitive) == 0) return true;
    return false;
}

QVariant FieldBinding::controlValue(FieldType type) const
{
    QString text;
    if (auto* d = qobject_cast<QDateTimeEdit*>(m_control.data())) {
        if (!d->specialValueText().isEmpty() && d->dateTime() == d->minimumDateTime()) return QVariant();
        if (type == FieldType::Date) return d->date();
        if (type == FieldType::DateTime) return d->dateTime();
        if (type == FieldType::Time) {
            const QTime t = d->time();
            return QTime(t.hour(), t.minute(), t.second());
        }
        return d->text();
    }
    if (auto* b = qobject_cast<QCheckBox*>(m_control.data())) {
        if (type == FieldType::Boolean) return b->isChecked();
        return (b->isChecked() ? m_checked : m_unchecked).section(QLatin1Char(';'), 0, 0).trimmed();
    }
    if (auto* e = qobject_cast<QLineEdit*>(m_control.data()))
        text = e->text();
    else if (auto* m = qobject_cast<QPlainTextEdit*>(m_control.data()))
        text = m->toPlainText();
    else if (auto* c = qobject_cast<QComboBox*>(m_control.data())) {
        // Nothing chosen is no value: NULL, or "" where the column takes no NULL.
        if (c->currentIndex() < 0 && !c->isEditable())
            return type == FieldType::String && m_ds && m_ds->fields()[m_ds->fieldIndex(m_field)].required
                       ? QVariant(QString())
                       : QVariant();
        text = c->currentText();
    }
    const bool textual = type == FieldType::String || type == FieldType::Memo || type == FieldType::Unknown;
    if (text.trimmed().isEmpty() && !textual) return QVariant();
    // A plain box bound to a date or time (a script form's data edit) reads what is typed as
    // the era date box does: "01/12/2569", "01122569", "1/12/69", "01/12/2569 08:30".
    if (type == FieldType::Date) {
        if (const auto d = EraDates::parse(text, false)) return d->date();
        if (const auto d = DateFormat::parseIsoDate(text.trimmed())) return *d;
        throw DataError(QStringLiteral("\"%1\" ไม่ใช่วันที่: พิมพ์เป็น วัน/เดือน/ปี พ.ศ. เช่น 31/12/2569").arg(text.trimmed()));
    }
    if (type == FieldType::DateTime) {
        // As shown: day/month/era year, then the time (seconds and the time itself optional).
        if (const auto d = EraDates::parse(text, false)) return *d;
        if (const auto d = EraDates::parse(text, true)) return *d;
        if (const auto d = DateFormat::parseIsoDateTime(text.trimmed())) return *d;
        throw DataError(
            QStringLiteral("\"%1\" ไม่ใช่วันที่: พิมพ์เป็น วัน/เดือน/ปี พ.ศ. เวลา เช่น 31/12/2569 08:30").arg(text.trimmed()));
    }
    if (type == FieldType::Time) {
        if (const auto t = EraDates::parseTime(text)) return *t;
        throw DataError(QStringLiteral("\"%1\" ไม่ใช่เวลา: พิมพ์เป็น ชั่วโมง:นาที เช่น 08:30").arg(text.trimmed()));
    }
    return text;
}

void FieldBinding::refresh()
{
    if (!m_control || m_writing) return;
    QVariant v;
    if (m_ds && m_ds->active() && !m_ds->isEmpty()) {
        const int f = m_ds->fieldIndex(m_field);
        if (f >= 0) v = m_ds->value(f);
    }
    const QString t = textOf(v);
    m_showing = true;
    QWidget* w = m_control;
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (e->text() != t) e->setText(t);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
        if (m->toPlainText() != t) m->setPlainText(t);
    } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
        b->setChecked(isChecked(v));
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->isEditable())
            c->setEditText(t);
        else
            ShowChoice(c, t);
    } else if (auto* d = qobject_cast<QDateTimeEdit*>(w)) {
        if (v.isNull() || !v.isValid())
            d->setDateTime(d->minimumDateTime());
        else if (v.typeId() == QMetaType::QDate)
            d->setDate(v.toDate());
        else if (v.typeId() == QMetaType::QDateTime)
            d->setDateTime(v.toDateTime());
        else if (auto* t = qobject_cast<EraTimeEdit*>(d); t && v.typeId() == QMetaType::QTime)
            t->setTimeOfDay(v.toTime());
        else if (v.typeId() == QMetaType::QTime)
            d->setTime(v.toTime());
        else if (const auto parsed = DateFormat::parseIsoDateTime(v.toString()))
            d->setDateTime(*parsed);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(t);
    }
    m_showing = false;
}

void ShowChoice(QComboBox* combo, const QString& text)
{
    if (combo->isEditable()) {
        combo->setEditText(text);
        return;
    }
    // A value the list does not hold (or none) shows as nothing chosen, never as the item that
    // happened to be selected before.
    combo->setCurrentIndex(combo->findText(text));
}

bool FieldBinding::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_control && event->type() == QEvent::FocusOut) {
        // A date or time box left with a text that is no date keeps it, marked, and writes
        // nothing: the user moves on; the save (write()) refuses it with a warning naming it.
        auto* d = qobject_cast<QDateTimeEdit*>(m_control.data());
        if (!(d && EraDates::holdsNoDate(d))) write();
    }
    return false;
}
