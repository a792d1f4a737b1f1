#include "platform/ui/EraDateEdit.h"

#include "platform/text/DateFormat.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DesktopRules.h"
#include "platform/ui/DialogService.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QLayout>
#include <QLineEdit>
#include <QRegularExpression>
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

using Kind = EraBoxKind;

// The day a time box keeps its times on. A format without a date pins the box's range to
// the day of its value, so the lowest value, which an empty box stands for, is that day's
// midnight: a time of midnight is kept a millisecond after it (shown and stored as 00:00).
const QDate kTimeDay(2000, 1, 1);

QDateTime onTimeDay(QTime time)
{
    if (time == QTime(0, 0)) time = QTime(0, 0, 0, 1);
    return QDateTime(kTimeDay, time);
}

void setUpBox(QDateTimeEdit* edit, const QString& format, int width)
{
    // Same length and section places as the era text, so the sections step as usual.
    edit->setDisplayFormat(format);
    edit->setCalendarPopup(true);
    edit->setCalendarWidget(new EraCalendarWidget(edit));
    edit->setMinimumWidth(width);
    edit->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
}

Kind kindOf(const QDateTimeEdit* edit)
{
    if (qobject_cast<const EraTimeEdit*>(edit)) return Kind::Time;
    if (qobject_cast<const EraDateTimeEdit*>(edit)) return Kind::DateTime;
    return Kind::Date;
}

// "08:30", "8:30", "08.30", "08:30:15" and "0830".
std::optional<QTime> parseClock(const QString& text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char('.'), QLatin1Char(':'));
    static const QRegularExpression bare(QStringLiteral("^([0-9]{2})([0-9]{2})$"));
    if (const auto m = bare.match(t); m.hasMatch()) t = m.captured(1) + QLatin1Char(':') + m.captured(2);
    QTime time = QTime::fromString(t, QStringLiteral("H:mm"));
    if (!time.isValid()) time = QTime::fromString(t, QStringLiteral("H:mm:ss"));
    if (!time.isValid()) return std::nullopt;
    return time;
}

std::optional<QDateTime> parseAs(Kind kind, const QString& text)
{
    if (kind == Kind::Time) {
        const auto time = parseClock(text);
        if (!time) return std::nullopt;
        return onTimeDay(*time);
    }
    return EraDates::parse(text, kind == Kind::DateTime);
}

// The empty box (the lowest date shown as its blank special text) reads as the lowest date;
// so does a box the user emptied, where the box may be empty.
bool isBlank(const QDateTimeEdit* edit, const QString& text)
{
    return !edit->specialValueText().isEmpty() && (text == edit->specialValueText() || text.trimmed().isEmpty());
}

QValidator::State check(const QDateTimeEdit* edit, const QString& input)
{
    if (isBlank(edit, input)) return QValidator::Acceptable;
    const auto d = parseAs(kindOf(edit), input);
    if (!d) return QValidator::Intermediate;
    return *d >= edit->minimumDateTime() && *d <= edit->maximumDateTime() ? QValidator::Acceptable
                                                                          : QValidator::Intermediate;
}

}  // namespace

std::optional<QTime> EraDates::parseTime(const QString& text) { return parseClock(text); }

std::optional<QDateTime> EraDates::parse(const QString& text, bool withTime)
{
    const QString t = text.trimmed();
    const int gap = t.indexOf(QLatin1Char(' '));
    QString day = gap < 0 ? t : t.left(gap);
    // "31122569" and "311269": the day and month of two digits each, then the year.
    static const QRegularExpression bare(QStringLiteral("^([0-9]{2})([0-9]{2})([0-9]{2}|[0-9]{4})$"));
    if (const auto m = bare.match(day); m.hasMatch())
        day = m.captured(1) + QLatin1Char('/') + m.captured(2) + QLatin1Char('/') + m.captured(3);
    const auto d = DateFormat::parseDayMonthYear(day, DateFormat::YearIn::Era);
    if (!d) return std::nullopt;
    if (!withTime) return gap < 0 ? std::optional(QDateTime(*d, QTime(0, 0))) : std::nullopt;
    const QString clock = gap < 0 ? QString() : t.mid(gap + 1).trimmed();
    QTime time = QTime::fromString(clock, QStringLiteral("H:mm"));
    if (!time.isValid()) time = QTime::fromString(clock, QStringLiteral("H:mm:ss"));
    if (!time.isValid()) return std::nullopt;
    return QDateTime(*d, time);
}

// What staff type into an era box. Qt's own section editing reads the year section as a
// Christian year and, on leaving, puts back the old value over a text it cannot read; so the
// box does its own typing on its line: the text is the sections joined by their separators,
// and a digit goes into the section under the cursor (or at the start of the selection).
// The value changes only when a section is full (or ended by a separator, Enter or leaving
// the box) and the whole text is a date; a text that is no date is kept and shown in red.
class EraTyping : public QObject {
public:
    EraTyping(QDateTimeEdit* box, QLineEdit* line, Kind kind)
        : QObject(box)
        , m_box(box)
        , m_line(line)
        , m_kind(kind)
        , m_first(kind == Kind::Time ? 3 : 0)
        , m_count(kind == Kind::Date ? 3 : kind == Kind::DateTime ? 5 : 2)
    {
        line->installEventFilter(this);
        box->installEventFilter(this);
    }

    // True when the key was taken; false leaves it to the box's own handling.
    bool keyPress(QKeyEvent* event)
    {
        if (m_box->isReadOnly()) return false;
        switch (event->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
            return false;  // the key itself types nothing; what it modifies comes next
        default:
            break;
        }
        const bool plain = !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
        if (plain && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)) {
            erase();
            return true;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            finish();
            if (acceptable(m_line->text())) return false;  // the box's own Enter, then the dialog's default button
            // Refused here: the dialog's OK says why (EraDates::checkTypedDates).
            showValidity();
            event->ignore();
            return true;
        }
        const QString text = event->text();
        if (plain && !text.isEmpty()) {
            const QChar c = text.at(0);
            if (c.isDigit() && c.digitValue() >= 0 && c.digitValue() <= 9) {
                digit(c.digitValue());
                return true;
            }
            if (QStringView(u"/.-: ").contains(c)) {
                separator();
                return true;
            }
            if (c.isPrint()) return true;  // nothing else goes into a date
        }
        finish();  // arrows, Tab, Page keys: from the value the text shows
        return false;
    }

    // Ends the section being typed, as leaving the box does.
    void endTyping() { finish(); }

    void focusIn()
    {
        m_section = -1;
        m_digits.clear();
        m_advanced = false;
    }

    // Before the focus leaves: the typing ends; a text that is no date is handed back so it
    // can be put back after the box's own handling (which shows the old value).
    std::optional<QString> leave()
    {
        finish();
        return wrongText();
    }

    // A text that is no date, to be put back after the box's own handling of a focus change
    // (which shows the value).
    std::optional<QString> wrongText() const
    {
        if (!wrong()) return std::nullopt;
        return m_line->text();
    }

    // `select`: coming back into the box, the text is selected to be typed over.
    void keep(const std::optional<QString>& text, bool select)
    {
        if (text) {
            if (m_line->text() != *text) setLine(*text);
            const QSignalBlocker quiet(m_line);
            if (select)
                m_line->selectAll();
            else
                m_line->deselect();
        }
        showValidity();
    }

    // The text is no date and no section is being typed. The box's own handling of a move
    // to another section would then put the old value back over it, so while it is wrong the
    // box's line moves its cursor without telling the box.
    bool wrong() const { return m_section < 0 && !acceptable(m_line->text()); }
    QLineEdit* quietLine() const { return wrong() ? m_line : nullptr; }

    // Tab and Backtab: through the sections of a date, but straight out of a text that is no
    // date (its sections are not the box's to step through), which keeps its mark.
    bool leavesAtOnce() const { return wrong(); }

    void showValidity()
    {
        const bool wrong = this->wrong();
        markUnderSkin(wrong);
        if (wrong == m_box->property("wrongDate").toBool()) return;
        m_box->setProperty("wrongDate", wrong);
        if (wrong) {
            QPalette p = m_line->palette();
            p.setColor(QPalette::Base, QColor(0xFF, 0xD6, 0xD6));
            p.setColor(QPalette::Text, QColor(0xA0, 0x00, 0x00));
            m_line->setPalette(p);
            m_line->setToolTip(EraDates::wrongDateMessage(m_box));
        } else {
            m_line->setPalette(QPalette());
            m_line->setToolTip(QString());
        }
    }

    // A skin's style sheet paints the boxes itself and the palette above does not reach
    // them: under a skin the mark is a style sheet of the box's own, which wins over the
    // skin's rules for these properties (the rest of the skin's look stays). Without a skin
    // the box keeps the platform's drawing, which the palette marks.
    void markUnderSkin(bool wrong)
    {
        static const QString mark = QStringLiteral(
            "QDateEdit, QDateTimeEdit { background: #ffd6d6; color: #a00000; border: 1px solid #d00000; }");
        const bool skinned = qApp && !qApp->styleSheet().isEmpty();
        const QString sheet = m_box->styleSheet();
        const bool marked = sheet.endsWith(mark);
        const bool want = wrong && skinned;
        if (want == marked) return;
        m_box->setStyleSheet(want ? sheet + mark : sheet.chopped(mark.size()));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Whatever set the text (a value from code, a paste), it is shown for what it is; a
        // skin put on or taken off since is followed too.
        if (watched == m_line && event->type() == QEvent::Paint) showValidity();
        if (watched == m_box && event->type() == QEvent::StyleChange) markUnderSkin(wrong());
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            if (watched == m_line && wrong()) {
                const QSignalBlocker quiet(m_line);
                m_line->event(event);
                return true;
            }
            break;
        default:
            break;
        }
        // Tab moves between the sections (or out) before the box sees the key: the section
        // being typed ends first.
        if (watched == m_box && event->type() == QEvent::KeyPress && !m_box->isReadOnly()) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) finish();
        }
        return false;
    }

private:
    static constexpr int kWidth[5] = {2, 2, 4, 2, 2};
    static constexpr int kMax[5] = {31, 12, 9999, 23, 59};
    static constexpr int kYear = 2;

    bool acceptable(const QString& text) const
    {
        return check(m_box, text) == QValidator::Acceptable;
    }

    // The sections of a text the box shows or built; nullopt for any other text.
    std::optional<QStringList> split(const QString& text) const
    {
        // An empty box has no sections (a time box's blank would pass for two empty ones).
        if (text.trimmed().isEmpty()) return std::nullopt;
        QStringList parts{QString()};
        for (const QChar c : text) {
            if (c >= u'0' && c <= u'9')
                parts.last() += c;
            else
                parts << QString();
        }
        if (parts.size() != m_count) return std::nullopt;
        return parts;
    }

    QString join(const QStringList& p) const
    {
        if (m_kind == Kind::Time) return p[0] + u':' + p[1];
        QString t = p[0] + u'/' + p[1] + u'/' + p[2];
        if (m_kind == Kind::DateTime) t += u' ' + p[3] + u':' + p[4];
        return t;
    }

    static int start(const QStringList& p, int section)
    {
        int pos = section;  // one separator before each section but the first
        for (int i = 0; i < section; ++i) pos += int(p[i].size());
        return pos;
    }

    int sectionAt(const QString& text, int pos) const
    {
        int s = 0;
        for (int i = 0; i < pos && i < text.size(); ++i)
            if (!(text[i] >= u'0' && text[i] <= u'9')) ++s;
        return std::min(s, m_count - 1);
    }

    // The sections of the value; an empty box starts from today.
    QStringList valueParts() const
    {
        QDateTime v = m_box->dateTime();
        if (!m_box->specialValueText().isEmpty() && v == m_box->minimumDateTime())
            v = QDateTime(Clock::instance().today(), QTime(0, 0));
        const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
        QStringList p{two(v.date().day()), two(v.date().month()),
                      QString::number(DateFormat::eraYear(v.date().year()))};
        if (m_kind == Kind::DateTime) p << two(v.time().hour()) << two(v.time().minute());
        if (m_kind == Kind::Time) p = QStringList{two(v.time().hour()), two(v.time().minute())};  // empty: 00:00
        return p;
    }

    // Still typing the section of the last digit: nothing has moved the cursor since.
    bool typing() const
    {
        return m_section >= 0 && m_line->text() == m_shown && m_line->cursorPosition() == m_cursor &&
               !m_line->hasSelectedText();
    }

    bool full(int section, const QString& digits) const
    {
        return digits.size() >= kWidth[m_first + section] || digits.toInt() * 10 > kMax[m_first + section];
    }

    void setLine(const QString& text)
    {
        const QSignalBlocker quiet(m_line);
        m_line->setText(text);
    }

    void digit(int d)
    {
        const QString text = m_line->text();
        QStringList p;
        int s = 0;
        if (typing()) {
            p = *split(text);
            s = m_section;
        } else {
            m_digits.clear();
            if (const auto parts = split(text)) {
                p = *parts;
                s = sectionAt(text, m_line->hasSelectedText() ? m_line->selectionStart() : m_line->cursorPosition());
            } else {
                p = valueParts();  // an empty box or a text that is no date: the sections anew
            }
        }
        m_advanced = false;
        m_digits += QChar(u'0' + d);
        p[s] = m_digits;
        if (!full(s, m_digits)) {
            m_section = s;
            setLine(join(p));
            m_line->setCursorPosition(start(p, s) + int(p[s].size()));
            remember();
            return;
        }
        p[s] = padded(s, m_digits);
        m_section = -1;
        m_digits.clear();
        const int next = std::min(s + 1, m_count - 1);
        m_advanced = next != s;
        settle(p, next);
    }

    void separator()
    {
        if (typing()) {
            const auto [p, s] = endSection();
            settle(p, std::min(s + 1, m_count - 1));
            return;
        }
        const QString text = m_line->text();
        if (m_advanced && text == m_shown && m_line->cursorPosition() == m_cursor) {
            m_advanced = false;  // the section was full and moved on already: "31/"
            return;
        }
        m_advanced = false;
        const auto p = split(text);
        if (!p) return;
        const int s = sectionAt(text, m_line->hasSelectedText() ? m_line->selectionStart() : m_line->cursorPosition());
        settle(*p, std::min(s + 1, m_count - 1));
    }

    void erase()
    {
        const QString text = m_line->text();
        const auto parts = split(text);
        const bool all = m_line->hasSelectedText() && m_line->selectedText().size() >= text.size();
        m_advanced = false;
        if (all || !parts) {
            // An empty box: the lowest date where the box may be empty, else no date yet.
            m_section = -1;
            m_digits.clear();
            setLine(QString());
            if (isBlank(m_box, QString())) commit();
            remember();
            return;
        }
        QStringList p = *parts;
        int s;
        if (typing()) {
            s = m_section;
            m_digits.chop(1);
        } else {
            s = sectionAt(text, m_line->hasSelectedText() ? m_line->selectionStart() : m_line->cursorPosition());
            m_digits.clear();
        }
        m_section = s;
        p[s] = m_digits;
        setLine(join(p));
        m_line->setCursorPosition(start(p, s) + int(p[s].size()));
        remember();
    }

    // Ends the section being typed: a day or a month of one digit gets its 0, a year of two
    // digits is 25xx.
    std::pair<QStringList, int> endSection()
    {
        QStringList p = *split(m_line->text());
        const int s = m_section;
        if (m_first + s == kYear && m_digits.size() == 2)
            p[s] = QString::number(2500 + m_digits.toInt());
        else if (m_first + s != kYear && !m_digits.isEmpty())
            p[s] = padded(s, m_digits);
        m_section = -1;
        m_digits.clear();
        return {p, s};
    }

    QString padded(int section, const QString& digits) const
    {
        return m_first + section == kYear ? digits : digits.rightJustified(2, u'0');
    }

    void finish()
    {
        m_advanced = false;
        if (!typing()) {
            m_section = -1;
            return;
        }
        const auto [p, s] = endSection();
        settle(p, s);
    }

    // Shows the sections with `section` selected; the value follows when they make a date.
    void settle(const QStringList& p, int section)
    {
        setLine(join(p));
        if (commit() && m_line->text() != m_box->specialValueText()) {
            // Through the box, so its stepping (arrow keys, wheel) works on this section.
            static constexpr QDateTimeEdit::Section kSections[5] = {
                QDateTimeEdit::DaySection, QDateTimeEdit::MonthSection, QDateTimeEdit::YearSection,
                QDateTimeEdit::HourSection, QDateTimeEdit::MinuteSection};
            m_box->setSelectedSection(kSections[m_first + section]);
        } else if (const auto shown = split(m_line->text())) {
            m_line->setSelection(start(*shown, section), int((*shown)[section].size()));
        }
        remember();
    }

    // The text to the value, when it is a date (or empty where the box may be empty).
    bool commit()
    {
        const QString text = m_line->text();
        if (isBlank(m_box, text)) {
            m_box->setDateTime(m_box->minimumDateTime());
            return true;
        }
        if (check(m_box, text) != QValidator::Acceptable) return false;
        const auto d = parseAs(m_kind, text);
        m_box->setDateTime(*d);  // and the text as the box writes it
        return true;
    }

    void remember()
    {
        m_shown = m_line->text();
        m_cursor = m_line->cursorPosition();
        showValidity();
    }

    QDateTimeEdit* m_box;
    QLineEdit* m_line;
    const Kind m_kind;
    const int m_first;  // the first of the five sections the box has (a time box: the hour)
    const int m_count;
    int m_section = -1;    // the section being typed, -1 for none
    QString m_digits;      // its digits so far
    bool m_advanced = false;  // the last digit filled its section and moved on
    QString m_shown;       // the text and cursor after the last key taken
    int m_cursor = -1;
};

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
    // Qt's hint counts its own (hidden) bar out and knows nothing of this one. Nor does it
    // know the rows' least height a skin gives them (its header padding), which it keeps
    // from before the skin: the day names and six weeks get that height each, else the
    // last week is cut.
    const QSize weeks = QCalendarWidget::minimumSizeHint();
    int weeksHeight = weeks.height();
    if (const auto* view = findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"))) {
        const int row = std::max(view->verticalHeader()->minimumSectionSize(), QFontMetrics(view->font()).height() + 2);
        weeksHeight = std::max(weeksHeight, 7 * row + 2 * view->frameWidth());
    }
    const QSize bar = m_bar->sizeHint();
    return QSize(std::max(weeks.width(), bar.width()), weeksHeight + bar.height());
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

template <class Box>
EraBox<Box>::EraBox(Kind kind, QWidget* parent)
    : Box(parent), m_kind(kind), m_typing(new EraTyping(this, this->lineEdit(), kind))
{
}

template <class Box>
QString EraBox<Box>::textFromDateTime(const QDateTime& dateTime) const
{
    switch (m_kind) {
    case Kind::Date:
        return DateFormat::format(QStringLiteral("dd/mm/eeee"), dateTime.date());
    case Kind::DateTime:
        return DateFormat::format(QStringLiteral("dd/mm/eeee hh:nn"), dateTime);
    case Kind::Time:
        break;
    }
    return dateTime.time().toString(QStringLiteral("HH:mm"));
}

template <class Box>
QDateTime EraBox<Box>::dateTimeFromText(const QString& text) const
{
    if (isBlank(this, text)) return this->minimumDateTime();
    const auto d = parseAs(m_kind, text);
    return d ? *d : this->dateTime();
}

template <class Box>
QValidator::State EraBox<Box>::validate(QString& input, int&) const
{
    return check(this, input);
}

// Qt's own correction reads the text in its Christian-year format: never used here.
template <class Box>
void EraBox<Box>::fixup(QString&) const
{
}

template <class Box>
void EraBox<Box>::keyPressEvent(QKeyEvent* event)
{
    if (m_typing->keyPress(event)) return;
    const QSignalBlocker quiet(m_typing->quietLine());
    Box::keyPressEvent(event);
}

template <class Box>
bool EraBox<Box>::focusNextPrevChild(bool next)
{
    if (m_typing->leavesAtOnce()) return QWidget::focusNextPrevChild(next);
    const QSignalBlocker quiet(m_typing->quietLine());
    return Box::focusNextPrevChild(next);
}

template <class Box>
void EraBox<Box>::focusInEvent(QFocusEvent* event)
{
    m_typing->focusIn();
    const auto wrong = m_typing->wrongText();
    Box::focusInEvent(event);
    m_typing->keep(wrong, true);
}

template <class Box>
void EraBox<Box>::focusOutEvent(QFocusEvent* event)
{
    const auto wrong = m_typing->leave();
    Box::focusOutEvent(event);
    m_typing->keep(wrong, false);
}

template class EraBox<QDateEdit>;
template class EraBox<QDateTimeEdit>;

EraDateEdit::EraDateEdit(QWidget* parent) : EraBox(Kind::Date, parent)
{
    setUpBox(this, QStringLiteral("dd/MM/yyyy"), 120);
}

EraDateEdit::EraDateEdit(const QDate& date, QWidget* parent) : EraDateEdit(parent) { setDate(date); }

EraDateTimeEdit::EraDateTimeEdit(QWidget* parent) : EraBox(Kind::DateTime, parent)
{
    setUpBox(this, QStringLiteral("dd/MM/yyyy HH:mm"), 160);
}

EraDateTimeEdit::EraDateTimeEdit(const QDateTime& dateTime, QWidget* parent) : EraDateTimeEdit(parent)
{
    setDateTime(dateTime);
}

EraTimeEdit::EraTimeEdit(QWidget* parent) : EraBox(Kind::Time, parent)
{
    setDisplayFormat(QStringLiteral("HH:mm"));
    setDateTime(onTimeDay(QTime(0, 0)));
    setMinimumWidth(80);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
}

EraTimeEdit::EraTimeEdit(const QTime& time, QWidget* parent) : EraTimeEdit(parent) { setTimeOfDay(time); }

void EraTimeEdit::setTimeOfDay(const QTime& time) { setDateTime(onTimeDay(time)); }

void EraTimeEdit::stepBy(int steps)
{
    // Stepped down onto midnight: midnight, never the empty box.
    const bool empty = dateTime() == minimumDateTime();
    QDateTimeEdit::stepBy(steps);
    if (!empty && dateTime() == minimumDateTime()) setTimeOfDay(QTime(0, 0));
}

void EraDates::finishTyping(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (!qobject_cast<QDateTimeEdit*>(w)) continue;
        for (QObject* child : w->children())
            if (auto* typing = dynamic_cast<EraTyping*>(child)) typing->endTyping();
        return;
    }
}

bool EraDates::holdsNoDate(const QDateTimeEdit* box)
{
    return (qobject_cast<const EraDateEdit*>(box) || qobject_cast<const EraDateTimeEdit*>(box) ||
            qobject_cast<const EraTimeEdit*>(box)) &&
           !box->isReadOnly() && !box->hasAcceptableInput();
}

namespace {

// A page of a stack (a tab page) the user has left is hidden by the stack, not by the
// window: its boxes still belong to what the window's commands run on.
bool onAPage(const QWidget* box, const QWidget* root)
{
    for (const QWidget* w = box; w && w != root; w = w->parentWidget())
        if (w->isHidden() && !qobject_cast<const QStackedWidget*>(w->parentWidget())) return false;
    return true;
}

// Shows the pages (tabs) that hold `box`, outermost first.
void bringForward(QWidget* box)
{
    QList<QWidget*> pages;
    for (QWidget* w = box; w && !w->isWindow(); w = w->parentWidget())
        if (qobject_cast<QStackedWidget*>(w->parentWidget())) pages.prepend(w);
    for (QWidget* page : pages) {
        auto* stack = static_cast<QStackedWidget*>(page->parentWidget());
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()); tabs && tabs->indexOf(page) >= 0)
            tabs->setCurrentWidget(page);
        else
            stack->setCurrentWidget(page);
    }
}

QString plainCaption(QString text)
{
    text.remove(QLatin1Char('&'));
    text = text.simplified();
    while (text.endsWith(QLatin1Char(':'))) text.chop(1);
    return text.trimmed();
}

}  // namespace

QDateTimeEdit* EraDates::firstWrongDate(const QWidget* root)
{
    if (!root) return nullptr;
    // Boxes of another window held by root (a dialog it owns, a child window of its work
    // area) are that window's. A box on a tab page not shown counts: the page's text is
    // still what a command of the window would take.
    const QWidget* window = DesktopRules::windowOf(root);
    for (QDateTimeEdit* box : root->findChildren<QDateTimeEdit*>())
        if (onAPage(box, root) && box->isEnabled() && holdsNoDate(box) && DesktopRules::windowOf(box) == window)
            return box;
    return nullptr;
}

bool EraDates::checkTypedDates(QWidget* root)
{
    QDateTimeEdit* box = firstWrongDate(root);
    if (!box) return true;
    const QString message = wrongDateMessage(box);
    DialogService::instance().showWarning(message);
    bringForward(box);
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    return false;
}

QString EraDates::boxCaption(const QDateTimeEdit* box)
{
    QWidget* parent = box->parentWidget();
    if (!parent) return {};
    // The label that names it (a form row's label has it as its buddy) ...
    for (QLabel* label : box->window()->findChildren<QLabel*>())
        if (label->buddy() == box) return plainCaption(label->text());
    // ... else the label just left of it on its line.
    const QRect at = box->geometry();
    QLabel* nearest = nullptr;
    for (QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const QRect l = label->geometry();
        if (label->isHidden() || label->text().trimmed().isEmpty() || l.right() > at.left() ||
            l.center().y() < at.top() || l.center().y() > at.bottom())
            continue;
        if (!nearest || l.right() > nearest->geometry().right()) nearest = label;
    }
    return nearest ? plainCaption(nearest->text()) : QString();
}

QString EraDates::wrongDateMessage(const QDateTimeEdit* box)
{
    const QString text = box->text().trimmed();
    const QString caption = boxCaption(box);
    const QString named = caption.isEmpty() ? QString() : caption + QStringLiteral(": ");
    if (qobject_cast<const EraTimeEdit*>(box))
        return named + QStringLiteral("\"%1\" ไม่ใช่เวลา: พิมพ์เป็น ชั่วโมง:นาที เช่น 08:30").arg(text);
    const bool withTime = qobject_cast<const EraDateTimeEdit*>(box) != nullptr;
    return named + QStringLiteral("\"%1\" ไม่ใช่วันที่: พิมพ์เป็น วัน/เดือน/ปี พ.ศ.%2 เช่น %3")
                       .arg(text, withTime ? QStringLiteral(" เวลา") : QString(),
                            withTime ? QStringLiteral("31/12/2569 08:30") : QStringLiteral("31/12/2569"));
}
