#pragma once
// Rows gathered into multi-row "INSERT ... ON DUPLICATE KEY UPDATE" statements for the
// imports: a statement goes to the server when it reaches about `maxBytes`, so a large file
// costs one round trip per few thousand rows instead of one per row. The caller holds the
// transaction; values are written as escaped literals.
//
// Columns in `keepWhenNull` keep their stored value when the new one is NULL (a date or
// time the file held in a form that could not be read).
#include <QString>
#include <QStringList>
#include <QVariantList>

class Connection;

class BatchUpsert {
public:
    BatchUpsert(Connection& db, const QString& table, const QStringList& columns, const QStringList& keepWhenNull = {},
                qsizetype maxBytes = 2 * 1024 * 1024);

    // " ON DUPLICATE KEY UPDATE ..." of `table` for `columns` (the first is the key).
    static QString updateClause(const QString& table, const QStringList& columns, const QStringList& keepWhenNull);

    void add(const QVariantList& values);  // one value per column, in column order
    void flush();                          // sends what is gathered
    int pendingRows() const { return m_rows; }

private:
    Connection& m_db;
    QString m_head, m_tail;
    QString m_values;
    qsizetype m_maxBytes;
    int m_columns = 0;
    int m_rows = 0;
};
