/*
 * Builds the modal date-time range dialog from two group boxes, start and end. Each box pairs a
 * report date edit with a time edit that shows hours and minutes, and the shared OK/Cancel buttons
 * sit below. The constructor sets both ends to today at 00:00. ask() presets them from the
 * caller's values, skipping invalid ones, centres the dialog on its owner and returns the combined
 * date-times only on OK.
 */
#include "reporting/GetDateTimeRangeInputU.h"
#include "platform/ui/Clock.h"

#include "reporting/ReportDialogParts.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Lays out one end of the range as a titled box with the date row above the time row, and the form
// layout reparents both edits into the box.
QGroupBox* group(const QString& title, QDateEdit* date, QTimeEdit* time, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* form = new QFormLayout(box);
    form->addRow(QStringLiteral("วันที่"), date);
    form->addRow(QStringLiteral("เวลา"), time);
    return box;
}

QTimeEdit* timeEdit(const QString& name, QWidget* parent)
{
    // Starts at midnight, which is the time an end keeps unless it is preset.
    auto* edit = new QTimeEdit(QTime(0, 0), parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    return edit;
}

}  // namespace

TGetDateTimeRangeInputForm::TGetDateTimeRangeInputForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetDateTimeRangeInputForm"));
    setWindowTitle(QStringLiteral("Choose datetime range"));
    auto* layout = new QVBoxLayout(this);
    cxDateEdit1 = ReportDateEdit(QStringLiteral("cxDateEdit1"), this);
    cxTimeEdit1 = timeEdit(QStringLiteral("cxTimeEdit1"), this);
    cxDateEdit2 = ReportDateEdit(QStringLiteral("cxDateEdit2"), this);
    cxTimeEdit2 = timeEdit(QStringLiteral("cxTimeEdit2"), this);
    auto* groups = new QHBoxLayout;
    groups->addWidget(group(QStringLiteral("วันที่เริ่มต้น"), cxDateEdit1, cxTimeEdit1, this));
    groups->addWidget(group(QStringLiteral("วันที่สิ้นสุด"), cxDateEdit2, cxTimeEdit2, this));
    layout->addLayout(groups);
    auto [ok, cancel] = ReportOkCancel(this, layout);
    OkBtn = ok;
    CancelBtn = cancel;
    const QDate today = Clock::instance().today();
    setDateTimes(QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(0, 0)));
}

QDateTime TGetDateTimeRangeInputForm::fromDateTime() const
{
    // Uses QDateTime's default time spec, so the result is in local time.
    return QDateTime(cxDateEdit1->date(), cxTimeEdit1->time());
}

QDateTime TGetDateTimeRangeInputForm::toDateTime() const { return QDateTime(cxDateEdit2->date(), cxTimeEdit2->time()); }

void TGetDateTimeRangeInputForm::setDateTimes(const QDateTime& from, const QDateTime& to)
{
    // A valid value sets both the date and the time of that end. An invalid one leaves both edits
    // of that end as they were.
    if (from.isValid()) {
        cxDateEdit1->setDate(from.date());
        cxTimeEdit1->setTime(from.time());
    }
    if (to.isValid()) {
        cxDateEdit2->setDate(to.date());
        cxTimeEdit2->setTime(to.time());
    }
}

bool TGetDateTimeRangeInputForm::ask(QDateTime& from, QDateTime& to, QWidget* parent)
{
    QWidget* owner = ReportDialogOwner(parent);
    TGetDateTimeRangeInputForm form(owner);
    form.setDateTimes(from, to);
    CentreOnOwner(&form, owner);
    // A rejected dialog leaves from and to unchanged.
    if (form.exec() != QDialog::Accepted) return false;
    from = form.fromDateTime();
    to = form.toDateTime();
    return true;
}
