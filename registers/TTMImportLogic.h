#pragma once
// The TTM import: the visits of the outside Thai traditional medicine program's table
// OPDVISIT copied into `health_med_service` (row key = the visit id VID).
//
// That program keeps its tables as dBase/FoxPro files in one folder (the folder its
// database alias "TTM" names). The folder is the site setting TTM_FOLDER; the table is
// the file OPDVISIT.DBF in it (any case), read through DbfTable.
//
// A transfer runs in one transaction: a row that cannot be mapped is logged with its
// number and skipped, a cancel or a failure leaves `health_med_service` as it was.
#include "platform/data/DataPacket.h"

#include <QString>
#include <functional>

class Connection;

class TTMImportLogic {
public:
    static QString folderSetting() { return QStringLiteral("TTM_FOLDER"); }
    // The OPDVISIT table file in `folder`; empty when there is none.
    static QString sourcePath(const QString& folder);

    explicit TTMImportLogic(Connection& connection);

    // "เชื่อมต่อฐานข้อมูล TTM": reads the source table (every column, for the grid) and puts
    // the transfer at its first row. DataError when the folder or table is missing or the
    // table cannot be read.
    void connectSource(const QString& folder);
    const DataPacket& source() const { return m_source; }
    int position() const { return m_pos; }  // the next source row a transfer takes

    struct Result {
        int rows = 0, stored = 0, skipped = 0;
        bool cancelled = false;
    };
    // Copies the source rows from the current one to the end. `log` gets lines for the log;
    // `progress` gets (rows done, row count) and returns false to cancel. After a transfer
    // the source stands at its end (connect again to transfer again).
    Result transfer(const std::function<void(const QString&)>& log = {},
                    const std::function<bool(int, int)>& progress = {});

private:
    Connection& m_db;
    DataPacket m_source;
    int m_pos = 0;
};
