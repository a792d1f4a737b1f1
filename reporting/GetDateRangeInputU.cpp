/*
 * Builds the modal date-range dialog: a header, two report date edits joined by a "to" label, and
 * the shared OK/Cancel buttons. Both dates start at today. ask() presets them from the caller's
 * values, skipping invalid ones, centres the dialog on its owner and copies the edits back only
 * when the user accepts.
 */
#include "reporting/GetDateRangeInputU.h"
#include "platform/ui/Clock.h"

#include "reporting/ReportDialogParts.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TGetDateRangeInputForm::TGetDateRangeInputForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetDateRangeInputForm"));
    setWindowTitle(QStringLiteral("Choose Date"));
    // No border icons: only the two buttons close it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ReportDialogHeader(QStringLiteral(" เลือกช่วงวันที่"), this));
    auto* rows = new QGridLayout;
    dxDateEdit1 = ReportDateEdit(QStringLiteral("dxDateEdit1"), this);
    dxDateEdit2 = ReportDateEdit(QStringLiteral("dxDateEdit2"), this);
    rows->addWidget(new QLabel(QStringLiteral("ช่วงวันที่"), this), 0, 0);
    rows->addWidget(dxDateEdit1, 0, 1);
    rows->addWidget(new QLabel(QStringLiteral("ถึง"), this), 0, 2);
    rows->addWidget(dxDateEdit2, 0, 3);
    layout->addLayout(rows);
    auto [ok, cancel] = ReportOkCancel(this, layout);
    OkBtn = ok;
    CancelBtn = cancel;
    // Both edits need a starting value, because a caller that presets an invalid date keeps
    // whatever the edit already shows, which here is today.
    setDates(Clock::instance().today(), Clock::instance().today());
}

QDate TGetDateRangeInputForm::fromDate() const { return dxDateEdit1->date(); }
QDate TGetDateRangeInputForm::toDate() const { return dxDateEdit2->date(); }

void TGetDateRangeInputForm::setDates(const QDate& from, const QDate& to)
{
    // Each end is checked on its own, so a caller can preset just one end by passing an invalid
    // date for the other.
    if (from.isValid()) dxDateEdit1->setDate(from);
    if (to.isValid()) dxDateEdit2->setDate(to);
}

bool TGetDateRangeInputForm::ask(QDate& from, QDate& to, QWidget* parent)
{
    // Over the window that asked (or the main window when that one is not on screen yet).
    QWidget* owner = ReportDialogOwner(parent);
    TGetDateRangeInputForm form(owner);
    form.setDates(from, to);
    CentreOnOwner(&form, owner);
    // On any result other than Accepted, from and to keep the caller's values and false is
    // returned.
    if (form.exec() != QDialog::Accepted) return false;
    from = form.fromDate();
    to = form.toDate();
    return true;
}
