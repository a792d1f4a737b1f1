/*
 * Shows a read-only week of car trips. The constructor builds a bar with previous and next buttons
 * and a title, above a seven-column table, and starts on the week of today. setEvents keeps a copy
 * of the trips and jumps to the week of the first one. rebuild redraws the chosen week and puts
 * each trip on the first row where it overlaps no other, spanning the days it covers.
 */
#include "registers/CarWeekCalendar.h"

#include "platform/text/DateFormat.h"
#include "platform/ui/Clock.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

CarWeekCalendar::CarWeekCalendar(QWidget* parent) : QWidget(parent)
{
    auto* v = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* prev = new QPushButton(QStringLiteral("<"));
    auto* next = new QPushButton(QStringLiteral(">"));
    prev->setObjectName(QStringLiteral("PriorWeekButton"));
    next->setObjectName(QStringLiteral("NextWeekButton"));
    m_title = new QLabel;
    bar->addWidget(prev);
    bar->addWidget(m_title, 1, Qt::AlignCenter);
    bar->addWidget(next);
    v->addLayout(bar);
    m_table = new QTableWidget(0, 7);
    m_table->setObjectName(QStringLiteral("WeekTable"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(true);
    v->addWidget(m_table, 1);
    // m_start is always a Monday, so stepping by seven days keeps whole weeks.
    connect(prev, &QPushButton::clicked, this, [this] { showWeekOf(m_start.addDays(-7)); });
    connect(next, &QPushButton::clicked, this, [this] { showWeekOf(m_start.addDays(7)); });
    showWeekOf(Clock::instance().today());
}

void CarWeekCalendar::setEvents(const QList<CarEvent>& events)
{
    m_events = events;
    // Without events, or if the first event has no valid start, the week stays as it is and is
    // only redrawn.
    if (!events.isEmpty() && events.first().start.isValid())
        showWeekOf(events.first().start.date());
    else
        rebuild();
}

void CarWeekCalendar::showWeekOf(const QDate& day)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday; a Wednesday (3) moves back 2 days, and a
    // Sunday (7) moves back 6.
    m_start = day.addDays(1 - day.dayOfWeek());
    rebuild();
}

void CarWeekCalendar::rebuild()
{
    const QDate end = m_start.addDays(6);
    m_title->setText(DateFormat::format(QStringLiteral("d mmmm eeee"), m_start) + QStringLiteral(" - ") +
                     DateFormat::format(QStringLiteral("d mmmm eeee"), end));
    QStringList headers;
    for (int d = 0; d < 7; ++d) headers << DateFormat::format(QStringLiteral("ddd d/mm"), m_start.addDays(d));
    // clear() also removes the header labels, so they are set again after it; spans are cleared
    // separately.
    m_table->clear();
    m_table->clearSpans();
    m_table->setHorizontalHeaderLabels(headers);
    // Lanes: each row holds trips that do not overlap within the week.
    QList<QList<std::pair<int, int>>> lanes;
    QList<std::tuple<int, int, int, const CarEvent*>> placed;
    for (const CarEvent& e : m_events) {
        const QDate first = e.start.date();
        // A return earlier than the departure is treated as a one-day trip on the departure day.
        const QDate last = e.finish.date() < first ? first : e.finish.date();
        // Trips without a valid start, or lying wholly outside this week, get no box.
        if (!first.isValid() || last < m_start || first > end) continue;
        // Ranges are clipped to columns 0 to 6. A trip from the Sunday before to this Tuesday
        // gives daysTo values -1 and 1, so it fills columns 0 to 1.
        const int from = int(qMax<qint64>(0, m_start.daysTo(first)));
        const int to = int(qMin<qint64>(6, m_start.daysTo(last)));
        int lane = 0;
        // First fit: with A in columns 0-2, B in columns 2-3 overlaps A and goes to lane 1, while
        // C in columns 3-4 fits in lane 0 next to A.
        for (; lane < lanes.size(); ++lane) {
            bool free = true;
            for (const auto& [a, b] : lanes[lane])
                if (!(to < a || from > b)) free = false;
            if (free) break;
        }
        if (lane == lanes.size()) lanes.append(QList<std::pair<int, int>>());
        lanes[lane].append({from, to});
        // The pointer refers into m_events, which is not changed while the table is filled.
        placed.append({lane, from, to, &e});
    }
    // One table row per lane, so a week with no trips shows no rows.
    m_table->setRowCount(int(lanes.size()));
    for (const auto& [lane, from, to, e] : placed) {
        auto* item =
            new QTableWidgetItem(e->start.time().toString(QStringLiteral("HH:mm")) + QLatin1Char(' ') + e->caption);
        item->setBackground(QColor(255, 240, 120));
        item->setToolTip(e->message);
        m_table->setItem(lane, from, item);
        // Trips covering several days become one merged cell across those columns.
        if (to > from) m_table->setSpan(lane, from, 1, to - from + 1);
    }
    m_table->resizeRowsToContents();
}
