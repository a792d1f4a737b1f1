#pragma once
// Reads an Excel 97-2003 workbook in this process through freexl. Only the reader child
// (ravelle-file-reader) and the fuzz target use it: freexl trusts the file, so the program
// reads .xls through XlsReader, which runs this in a limited child.
#include "platform/data/DataPacket.h"
#include "platform/office/XlsReader.h"

class FreexlBook {
public:
    FreexlBook() = default;
    ~FreexlBook();
    FreexlBook(const FreexlBook&) = delete;
    FreexlBook& operator=(const FreexlBook&) = delete;

    void open(const QString& path);  // throws XlsError
    // One row per sheet: "name", "rows" and "columns" (both -1 when the sheet cannot be read).
    DataPacket sheets() const;
    // The cells of a sheet that hold something, one row each: "row" and "col" (from 0) and
    // the value in the field of its kind: "int", "float", "text", "date", "time", "datetime".
    // A sheet larger than the format allows is an XlsError.
    DataPacket cells(int sheet) const;

    // The largest sheet of the .xls format.
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;

private:
    const void* m_handle = nullptr;
    QString m_path;
    int m_sheetCount = 0;
};
