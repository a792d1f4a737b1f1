#include "platform/ui/EraDateEdit.h"

#include "platform/text/DateFormat.h"
#include "platform/ui/Clock.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QSpinBox>
#include <QToolButton>

namespace {

// The era year as a spin box shows it: 2569 for 2026.
class EraYearSpin : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    QString textFromValue(int value) const override { return QString::number(DateFormat::eraYear(value)); }
    int valueFromText(const QString& text) const override { return DateFormat::gregorianYear(text.toInt()); }
    QValidator::State validate(QString& input, int&) const override
    {
        bool ok = false;
        const int y = input.toInt(&ok);
        if (!ok) return input.isEmpty() ? QValidator::Intermediate : QValidator::Invalid;
        const int g = DateFormat::gregorianYear(y);
        return g >= minimum() && g <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
    }
};

void setUpBox(QDateTimeEdit* edit, const QString& format, int width)
{
    // Same length and section places as the era text, so the sections step as usual.
    edit->setDisplayFormat(format);
    edit->setCalendarPopup(true);
    edit->setCalendarWidget(new EraCalendarWidget(edit));
    edit->setMinimumWidth(width);
    edit->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
}

// The empty box (the lowest date shown as its blank special text) reads as the lowest date.
bool isBlank(const QDateTimeEdit* edit, const QString& text)
{
    return !edit->specialValueText().isEmpty() && text == edit->specialValueText();
}

QValidator::State check(const QDateTimeEdit* edit, const QString& input, bool withTime)
{
    if (isBlank(edit, input)) return QValidator::Acceptable;
    const auto d = EraDates::parse(input, withTime);
    if (!d) return QValidator::Intermediate;
    return *d >= edit->minimumDateTime() && *d <= edit->maximumDateTime() ? QValidator::Acceptable
                                                                          : QValidator::Intermediate;
}

}  // namespace

std::optional<QDateTime> EraDates::parse(const QString& text, bool withTime)
{
    const QString t = text.trimmed();
    const int gap = t.indexOf(QLatin1Char(' '));
    const auto d = DateFormat::parseDayMonthYear(gap < 0 ? t : t.left(gap), DateFormat::YearIn::Era);
    if (!d) return std::nullopt;
    if (!withTime) return gap < 0 ? std::optional(QDateTime(*d, QTime(0, 0))) : std::nullopt;
    const QString clock = gap < 0 ? QString() : t.mid(gap + 1).trimmed();
    QTime time = QTime::fromString(clock, QStringLiteral("H:mm"));
    if (!time.isValid()) time = QTime::fromString(clock, QStringLiteral("H:mm:ss"));
    if (!time.isValid()) return std::nullopt;
    return QDateTime(*d, time);
}

EraCalendarWidget::EraCalendarWidget(QWidget* parent) : QCalendarWidget(parent)
{
    setObjectName(QStringLiteral("EraCalendar"));
    setLocale(QLocale(QLocale::Thai, QLocale::Thailand));
    setFirstDayOfWeek(Qt::Sunday);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Qt's own bar names the Christian year; this one the era year.
    setNavigationBarVisible(false);
    auto* bar = m_bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("EraNavigationBar"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 2, 4, 2);
    auto* prev = new QToolButton(bar);
    prev->setObjectName(QStringLiteral("PreviousMonth"));
    prev->setArrowType(Qt::LeftArrow);
    auto* next = new QToolButton(bar);
    next->setObjectName(QStringLiteral("NextMonth"));
    next->setArrowType(Qt::RightArrow);
    m_month = new QComboBox(bar);
    m_month->setObjectName(QStringLiteral("MonthCombo"));
    for (int m = 1; m <= 12; ++m) m_month->addItem(DateFormat::longMonthName(m));
    m_year = new EraYearSpin(bar);
    m_year->setObjectName(QStringLiteral("YearSpin"));
    m_year->setRange(1753, 7999);
    h->addWidget(prev);
    h->addStretch();
    h->addWidget(m_month);
    h->addWidget(m_year);
    h->addStretch();
    h->addWidget(next);
    if (auto* v = qobject_cast<QBoxLayout*>(layout())) v->insertWidget(0, bar);
    connect(prev, &QToolButton::clicked, this, &QCalendarWidget::showPreviousMonth);
    connect(next, &QToolButton::clicked, this, &QCalendarWidget::showNextMonth);
    connect(m_month, &QComboBox::activated, this, [this](int i) { setCurrentPage(yearShown(), i + 1); });
    connect(m_year, &QSpinBox::valueChanged, this, [this](int y) {
        if (y != yearShown()) setCurrentPage(y, monthShown());
    });
    connect(this, &QCalendarWidget::currentPageChanged, this, &EraCalendarWidget::showPage);
    showPage(yearShown(), monthShown());
}

QSize EraCalendarWidget::minimumSizeHint() const
{
    // Qt's hint counts its own (hidden) bar out and knows nothing of this one.
    const QSize weeks = QCalendarWidget::minimumSizeHint();
    const QSize bar = m_bar->sizeHint();
    return QSize(std::max(weeks.width(), bar.width()), weeks.height() + bar.height());
}

QSize EraCalendarWidget::sizeHint() const { return minimumSizeHint(); }

void EraCalendarWidget::showEvent(QShowEvent* event)
{
    QCalendarWidget::showEvent(event);
    // An empty box holds the lowest date: the calendar opens on today's month instead.
    if (selectedDate() == minimumDate()) {
        const QDate today = Clock::instance().today();
        setCurrentPage(today.year(), today.month());
    }
}

void EraCalendarWidget::showPage(int year, int month)
{
    const QSignalBlocker a(m_month), b(m_year);
    m_month->setCurrentIndex(month - 1);
    m_year->setValue(year);
}

EraDateEdit::EraDateEdit(QWidget* parent) : QDateEdit(parent) { setUpBox(this, QStringLiteral("dd/MM/yyyy"), 120); }

EraDateEdit::EraDateEdit(const QDate& date, QWidget* parent) : EraDateEdit(parent) { setDate(date); }

QString EraDateEdit::textFromDateTime(const QDateTime& dateTime) const
{
    return DateFormat::format(QStringLiteral("dd/mm/eeee"), dateTime.date());
}

QDateTime EraDateEdit::dateTimeFromText(const QString& text) const
{
    if (isBlank(this, text)) return minimumDateTime();
    const auto d = EraDates::parse(text, false);
    return d ? *d : dateTime();
}

QValidator::State EraDateEdit::validate(QString& input, int&) const { return check(this, input, false); }

EraDateTimeEdit::EraDateTimeEdit(QWidget* parent) : QDateTimeEdit(parent)
{
    setUpBox(this, QStringLiteral("dd/MM/yyyy HH:mm"), 160);
}

EraDateTimeEdit::EraDateTimeEdit(const QDateTime& dateTime, QWidget* parent) : EraDateTimeEdit(parent)
{
    setDateTime(dateTime);
}

QString EraDateTimeEdit::textFromDateTime(const QDateTime& dateTime) const
{
    return DateFormat::format(QStringLiteral("dd/mm/eeee hh:nn"), dateTime);
}

QDateTime EraDateTimeEdit::dateTimeFromText(const QString& text) const
{
    if (isBlank(this, text)) return minimumDateTime();
    const auto d = EraDates::parse(text, true);
    return d ? *d : dateTime();
}

QValidator::State EraDateTimeEdit::validate(QString& input, int&) const { return check(this, input, true); }
