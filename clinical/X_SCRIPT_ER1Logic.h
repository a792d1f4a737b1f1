#pragma once
// The ER operation codes of the body areas, edited here and refreshed from the DW server.
#include "platform/data/ClientDataSet.h"

#include <QList>
#include <QPair>
#include <functional>

class TX_SCRIPT_ER1Logic {
public:
    ClientDataSet& rows() { return m_rows; }
    void load();
    QList<QPair<QString, QString>> codes() const;  // (er_oper_code, name)
    void setCode(const QString& code);             // of the current row
    void save();

    struct RefreshResult {
        int rows = 0;        // rows read from the DW
        int written = 0;     // local rows added or changed
        QStringList failed;  // "id: reason" of the rows that could not be stored
    };
    // Copies every DW row into the local table by its id; `progress(row, count)` after each.
    // A DW id that is not a whole number is refused, not used.
    RefreshResult refreshFromDW(const std::function<void(int, int)>& progress = {});

private:
    ClientDataSet m_rows;
};
