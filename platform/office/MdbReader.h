#pragma once
// Reads an Access (Jet 3/4) file in this process through mdbtools' libmdb. Only the reader
// child (ravelle-file-reader) and the fuzz target use it: libmdb trusts the file's pages,
// so the program itself reads Access files through AccessDatabase, which runs this in a
// limited child. Same values and errors as AccessDatabase (see there).
#include "platform/office/AccessDatabase.h"

class MdbReader {
public:
    MdbReader() = default;
    ~MdbReader();
    MdbReader(const MdbReader&) = delete;
    MdbReader& operator=(const MdbReader&) = delete;

    void open(const QString& path);  // throws AccessError
    void close();
    QStringList tables() const;
    QStringList columns(const QString& table) const;
    DataPacket read(const QString& table) const;

    // Jet keeps at most 255 columns in a table; a definition claiming more is damaged.
    static constexpr unsigned kMaxColumns = 255;

private:
    void* m_handle = nullptr;  // MdbHandle
    QString m_path;
};
