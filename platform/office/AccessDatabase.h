#pragma once
// Reads the tables of a Microsoft Access (Jet 3/4) database file through mdbtools' libmdb.
// Read only: Linux has no Jet engine that writes or compacts these files.
// libmdb trusts the file's pages (a damaged file can crash it, or keep it working for
// minutes while its memory grows), so every call reads in a limited child process
// (ReaderChild); a file the child cannot read is an AccessError "The file … could not be
// read", and the program goes on.
//
//   AccessDatabase db;
//   db.open(path);                       // throws AccessError
//   DataPacket rows = db.read("DBchronic");
//
// Values (DataPacket fields take the column's type): yes/no as Boolean, byte, integer and
// long integer as Integer, currency, single, double and decimal as Float, date/time as
// DateTime (decoded from the stored day count, so years outside 1900..9999 survive), text
// and memo as String/Memo, binary and OLE columns as Bytes. An empty cell is a null of the
// field's type. Table and column names match in any case, as Jet does.
#include "platform/data/DataError.h"
#include "platform/data/DataPacket.h"

#include <QString>
#include <QStringList>

class AccessError : public DataError {
public:
    using DataError::DataError;
};

class AccessDatabase {
public:
    AccessDatabase() = default;
    ~AccessDatabase();
    AccessDatabase(const AccessDatabase&) = delete;
    AccessDatabase& operator=(const AccessDatabase&) = delete;

    // Opens the file; a missing file or one that is not an Access database is an error
    // naming the path.
    void open(const QString& path);
    void close();
    bool isOpen() const { return m_open; }
    const QString& path() const { return m_path; }

    // The user tables (system tables left out), in catalog order (read at open()).
    QStringList tables() const { return m_tables; }
    // A table's column names in table order; throws when there is no such table.
    QStringList columns(const QString& table) const;
    // Every row of a table.
    DataPacket read(const QString& table) const;

private:
    bool m_open = false;
    QString m_path;
    QStringList m_tables;
};
