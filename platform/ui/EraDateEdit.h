#pragma once
// Date boxes as the hospital's users read and type them: the Buddhist-era year
// ("15/12/2569", "15/12/2569 08:30"), with a calendar pop-up that pages by era year too.
// The value (date(), dateTime()) is the ordinary date; typing 2567 means 2024.
//
//   auto* from = new EraDateEdit(Clock::today());          // a date
//   auto* when = new EraDateTimeEdit(Clock::now());        // a date and a time
//
// FieldBinding binds both to date and date-time fields. Every date box of the program is one
// of these; the window walk of the tests fails on a plain QDateEdit.
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <optional>

class QComboBox;
class QSpinBox;

// The calendar of the pop-up: the month by its Thai name and the Buddhist-era year.
class EraCalendarWidget : public QCalendarWidget {
    Q_OBJECT
public:
    explicit EraCalendarWidget(QWidget* parent = nullptr);
    // Room for the era bar above the weeks: its month name and year whole, and all six
    // week rows under it (the pop-up takes this size).
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showPage(int year, int month);
    QWidget* m_bar;
    QComboBox* m_month;
    QSpinBox* m_year;
};

class EraDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit EraDateEdit(QWidget* parent = nullptr);
    explicit EraDateEdit(const QDate& date, QWidget* parent = nullptr);

protected:
    QString textFromDateTime(const QDateTime& dateTime) const override;
    QDateTime dateTimeFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
};

class EraDateTimeEdit : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit EraDateTimeEdit(QWidget* parent = nullptr);
    explicit EraDateTimeEdit(const QDateTime& dateTime, QWidget* parent = nullptr);

protected:
    QString textFromDateTime(const QDateTime& dateTime) const override;
    QDateTime dateTimeFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
};

namespace EraDates {
// "dd/mm/eeee" or "dd/mm/eeee hh:nn" read back; nullopt when the text is not one.
std::optional<QDateTime> parse(const QString& text, bool withTime);
}  // namespace EraDates
