#pragma once
// Date boxes as the hospital's users read and type them: the Buddhist-era year
// ("15/12/2569", "15/12/2569 08:30"), with a calendar pop-up that pages by era year too;
// and a time box typed the same way (EraTimeEdit, "08:30").
// The value (date(), dateTime()) is the ordinary date; typing 2567 means 2024.
//
//   auto* from = new EraDateEdit(Clock::today());          // a date
//   auto* when = new EraDateTimeEdit(Clock::now());        // a date and a time
//
// FieldBinding binds both to date and date-time fields. Every date box of the program is one
// of these; the window walk of the tests fails on a plain QDateEdit.
//
// Typing: a digit goes into the section (day, month, year, hour, minute) under the cursor or
// the selection and replaces what it held; once the section is full it moves on to the next.
// So a whole date typed over the selection is taken as it stands: "31/12/2569", "31122569",
// "31/12/69" (a two-digit year is 25xx), and "31/12/2569 08:30" in a date-time box. "/", ".",
// "-", " " and ":" end a section early. A text that is no date (31/11, or a partial year) is
// kept as typed and marked (red, under every skin): it never silently falls back to the old
// value. Tab leaves such a box at once (the mark stays); on a date Tab steps through the
// sections first. Its hasAcceptableInput() is false until corrected;
// EraDates::checkTypedDates() is what a dialog's OK asks before it closes.
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <optional>

class QComboBox;
class QSpinBox;
class EraTyping;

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

// What a box holds.
enum class EraBoxKind { Date, DateTime, Time };

// What the three era boxes share: the typing on their line, their text read and written in
// the era, and Tab leaving a box that holds no date. Box is QDateEdit or QDateTimeEdit.
template <class Box>
class EraBox : public Box {
protected:
    EraBox(EraBoxKind kind, QWidget* parent);

    QString textFromDateTime(const QDateTime& dateTime) const override;
    QDateTime dateTimeFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    const EraBoxKind m_kind;
    EraTyping* m_typing;  // a child of the box
};
extern template class EraBox<QDateEdit>;
extern template class EraBox<QDateTimeEdit>;

class EraDateEdit : public EraBox<QDateEdit> {
    Q_OBJECT
public:
    explicit EraDateEdit(QWidget* parent = nullptr);
    explicit EraDateEdit(const QDate& date, QWidget* parent = nullptr);
};

class EraDateTimeEdit : public EraBox<QDateTimeEdit> {
    Q_OBJECT
public:
    explicit EraDateTimeEdit(QWidget* parent = nullptr);
    explicit EraDateTimeEdit(const QDateTime& dateTime, QWidget* parent = nullptr);
};

// A time of day typed as "08:30" (or "0830", "8.30"), by the same rules as the date boxes: a
// text that is no time stays as typed, marked, and holds the window's commands. Bound to a
// time field by FieldBinding (an empty field: an empty box). Its value is the time on a
// day of its own; time() is what it holds, to the minute.
class EraTimeEdit : public EraBox<QDateTimeEdit> {
    Q_OBJECT
public:
    explicit EraTimeEdit(QWidget* parent = nullptr);
    explicit EraTimeEdit(const QTime& time, QWidget* parent = nullptr);
    // The time shown and held (midnight too: never the empty box).
    void setTimeOfDay(const QTime& time);
    void stepBy(int steps) override;
};

namespace EraDates {
// "dd/mm/eeee" or "dd/mm/eeee hh:nn" read back; nullopt when the text is not one. The date
// may also be written without separators ("31122569", "311269"), and the year with two
// digits (25xx).
std::optional<QDateTime> parse(const QString& text, bool withTime);
// A time of day as the time box reads it: "08:30", "8:30", "08.30", "0830", "08:30:15".
std::optional<QTime> parseTime(const QString& text);

// Ends the section being typed in the era date box that holds `widget` (the box or its
// line), as leaving the box would: "08:3" becomes 08:03 before anything reads the box.
void finishTyping(QWidget* widget);
// An era date or time box whose text is no date (as typed; its value is still the last date).
bool holdsNoDate(const QDateTimeEdit* box);
// The first era date box in `root` (enabled, of root's own window, and shown or on a tab
// page the user has left) whose text is no date, else nullptr.
QDateTimeEdit* firstWrongDate(const QWidget* root);
// What a dialog's OK asks before it takes the dates (and every button of a window asks
// before it runs, DesktopRules.h): true when every date box in `root`
// holds a date; otherwise it says which box holds which text that is no date, brings its
// tab page forward, puts the focus on it and returns false, and the dialog stays open.
bool checkTypedDates(QWidget* root);
// The warning for a date box whose text is no date, headed by the box's caption.
QString wrongDateMessage(const QDateTimeEdit* box);
// The caption a user knows the box by: its label (the label whose buddy it is, else the
// label just left of it); empty when it has none.
QString boxCaption(const QDateTimeEdit* box);
}  // namespace EraDates
