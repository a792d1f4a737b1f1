#pragma once
// Staff development: the training courses attended in a date range and the training days per
// person, read from the outside personnel database ("dev"). The queries use that database's
// dialect ("||" joins texts).
#include "platform/data/ClientDataSet.h"

#include <QDate>
#include <functional>

class DevToolLogic {
public:
    // Runs one query on the personnel database; throws DataError.
    using Runner = std::function<DataPacket(const QString& sql)>;
    explicit DevToolLogic(Runner runner) : m_run(std::move(runner)) {}

    static QString totalsSql(const QDate& from, const QDate& to);
    static QString attendanceSql(const QDate& from, const QDate& to);

    ClientDataSet& attendance() { return m_attendance; }
    ClientDataSet& totals() { return m_totals; }
    // Both lists for the courses that start between the dates (both included).
    void refresh(const QDate& from, const QDate& to);

private:
    Runner m_run;
    ClientDataSet m_attendance, m_totals;
};

// The personnel database through Qt SQL's ODBC driver: data source, user and password are the
// site settings DEV_ODBC_DSN, DEV_ODBC_USER ("dev" when unset) and DEV_ODBC_PASSWORD. Opened on
// the first query; DataError names what failed.
class DevDatabase {
public:
    // The sentence to show instead of querying while no data source is set; "" when one is.
    static QString notConfigured();
    DevDatabase();
    ~DevDatabase();
    DevDatabase(const DevDatabase&) = delete;
    DevDatabase& operator=(const DevDatabase&) = delete;
    DataPacket query(const QString& sql);

private:
    QString m_name;
};
