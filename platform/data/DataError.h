#pragma once
// Errors of the data layer. `what()` is UTF-8 of message(); catch DataError for any of them.
#include <QString>
#include <stdexcept>

class DataError : public std::runtime_error {
public:
    explicit DataError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A failure the database server (or SQLite) reported: its own message and error code,
// and the statement that failed (empty for connect errors).
class DatabaseError : public DataError {
public:
    DatabaseError(const QString& message, int code, const QString& sql = {})
        : DataError(message)
        , m_code(code)
        , m_sql(sql)
    {}
    int code() const { return m_code; }
    const QString& sql() const { return m_sql; }

private:
    int m_code;
    QString m_sql;
};
