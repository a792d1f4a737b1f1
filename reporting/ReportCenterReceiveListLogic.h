#pragma once
// The requests this hospital made and the files the units sent back.
#include "platform/data/ClientDataSet.h"

#include <QDate>
#include <optional>

class TReportCenterReceiveListLogic {
public:
    QDate fromDate, toDate;
    bool notYetSent = false;
    void resetDates();  // today - 30 to today
    void show();
    ClientDataSet List;

    // The stored file of that request ("xls", "pdf" or "jpg") written to a new file of the
    // private temporary folder. nullopt: no stored row (" ไม่มีข้อมูล "); "": the row holds
    // no such file ("ไม่มีข้อมูล"). The workbook is an .xlsx file.
    std::optional<QString> storedPreviewFile(int reportMailId, const QString& kind) const;
};
