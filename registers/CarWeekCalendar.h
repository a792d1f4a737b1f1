#pragma once
// A read-only week view of car trips: seven day columns, each trip a yellow box across the
// days it covers (a trip whose return lies before its departure shows on its departure day),
// its caption in the box and its message as the tool tip.
#include "registers/CarServiceListLogic.h"

#include <QWidget>

class QLabel;
class QTableWidget;

class CarWeekCalendar : public QWidget {
    Q_OBJECT
public:
    explicit CarWeekCalendar(QWidget* parent = nullptr);
    void setEvents(const QList<CarEvent>& events);
    // Shows the week (Monday to Sunday) holding `day`.
    void showWeekOf(const QDate& day);
    QDate weekStart() const { return m_start; }
    QTableWidget* table() const { return m_table; }

private:
    void rebuild();

    QList<CarEvent> m_events;
    QDate m_start;
    QTableWidget* m_table;
    QLabel* m_title;
};
