#pragma once
// The key-counter check and repair: finds counters of table `serial` that fell behind the
// largest key stored in their table (so the next number would collide with a stored row)
// and raises them to that key. A counter is never lowered, and each raise is one statement
// that cannot undo a number another workstation took meanwhile.
//
// A counter belongs to a table when exactly one row of the structure definition
// (`kevra_ddl_field`) names it as the first, integer, primary-key column of a table; a
// fixed list covers counters whose name differs from their column.
#include "dbtools/ToolProgress.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class Connection;

class SerialCheckLogic {
public:
    struct FixedCounter {
        QString table, column, counter;
        bool onlyAboveZero;  // second group: set only when the largest key is above 0
    };
    static const QList<FixedCounter>& fixedCounters();

    explicit SerialCheckLogic(Connection& connection);

    // Reports the counters that are behind; changes nothing. Returns the memo lines.
    QStringList check(const ToolProgress& progress = {});
    // Raises every counter that is behind; returns the memo lines.
    QStringList repair(const ToolProgress& progress = {});

private:
    struct Counter {
        QString name;
        qint64 stored = 0;
    };
    struct Target {
        int matches = 0;  // definition rows naming the counter
        QString table, column;
    };
    QList<Counter> counters();
    bool loadDefinitions(QStringList& lines);
    Target targetOf(const QString& counter) const;
    std::optional<qint64> largestKey(const QString& table, const QString& column);
    // Raises `counter` to `key` when it is below; true when it changed.
    bool raise(const QString& counter, qint64 key);
    QStringList run(bool repair, const ToolProgress& progress);

    Connection& m_db;
    QMultiHash<QString, std::pair<QString, QString>> m_defs;  // counter -> (table, column)
    QSet<QString> m_tables;                                   // lower-cased tables present
};
