/*
 * Wraps the reader child process. Each query runs ReaderChild with a command word and the file
 * path, and rethrows the child's errors as AccessError. Single-column answers are turned into name
 * lists. open() caches the table list, and columns() and read() need an open database.
 */
#include "platform/office/AccessDatabase.h"

#include "platform/office/ReaderChild.h"

#include <QFileInfo>

namespace {

DataPacket runReader(const QString& path, const QStringList& args)
{
    try {
        return ReaderChild::run(path, args);
    } catch (const ReaderChildError& e) {
        // The child's error is rethrown as the type callers of this class catch.
        throw AccessError(e.message());
    }
}

QStringList names(const DataPacket& p)
{
    QStringList out;
    for (int r = 0; r < p.rowCount(); ++r) out << p.value(r, 0).toString();
    return out;
}

}  // namespace

AccessDatabase::~AccessDatabase() { close(); }

void AccessDatabase::open(const QString& path)
{
    // The previous file is closed first, and `m_open` is set only after the table list is read. A
    // failed open therefore leaves the object closed.
    close();
    if (!QFileInfo(path).isFile()) throw AccessError(QStringLiteral("File not found: ") + path);
    m_tables = names(runReader(path, {QStringLiteral("access-tables"), path}));
    m_open = true;
    m_path = path;
}

void AccessDatabase::close()
{
    m_open = false;
    m_path.clear();
    m_tables.clear();
}

QStringList AccessDatabase::columns(const QString& table) const
{
    if (!m_open) throw AccessError(QStringLiteral("No Access database is open"));
    return names(runReader(m_path, {QStringLiteral("access-columns"), m_path, table}));
}

DataPacket AccessDatabase::read(const QString& table) const
{
    if (!m_open) throw AccessError(QStringLiteral("No Access database is open"));
    return runReader(m_path, {QStringLiteral("access-read"), m_path, table});
}
