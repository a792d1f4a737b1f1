/*
 * A date box that shows and reads years in the era form through DateFormat, while keeping an
 * ordinary dd/MM/yyyy section layout.
 */
#include "clinical/EraDateEdit.h"

#include "platform/text/DateFormat.h"

EraDateEdit::EraDateEdit(QWidget* parent) : QDateEdit(parent)
{
    // Same length and section places as the era text, so the sections step as usual.
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
    setMinimumWidth(120);
}

QString EraDateEdit::textFromDateTime(const QDateTime& dateTime) const
{
    return DateFormat::format(QStringLiteral("dd/mm/eeee"), dateTime.date());
}

QDateTime EraDateEdit::dateTimeFromText(const QString& text) const
{
    const auto d = DateFormat::parseDayMonthYear(text, DateFormat::YearIn::Era);
    // Text that does not parse keeps the current value.
    return d ? QDateTime(*d, QTime(0, 0)) : dateTime();
}

QValidator::State EraDateEdit::validate(QString& input, int&) const
{
    const auto d = DateFormat::parseDayMonthYear(input, DateFormat::YearIn::Era);
    // Text that does not parse or lies out of range is Intermediate, never Invalid, so typing can
    // continue.
    if (!d) return QValidator::Intermediate;
    return *d >= minimumDate() && *d <= maximumDate() ? QValidator::Acceptable : QValidator::Intermediate;
}
