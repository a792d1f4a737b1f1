#pragma once
// The one-time copy of the earlier dBase register of discharge plans into dcplan. Dates are
// stored as dates (a text date in the era calendar is read as such), plans already present
// are left alone, everything is stored in one transaction, and the key counter "hhc" is
// raised past the largest number copied so new plans never take one of them.
#include "platform/data/ClientDataSet.h"

#include <QDate>

class TDcplan2SQLLogic {
public:
    ClientDataSet& plans() { return m_plans; }
    void loadPlans();

    // "dcplan.DBF" and "dcplan.cds" in the data folder.
    static QString DefaultSourcePath();
    static QString DefaultResultPath();

    struct Result {
        int copied = 0, skipped = 0;
    };
    // Copies the records of the dBase file, then writes the plans to the packet file.
    // Throws (nothing stored) when the file cannot be read or the rows cannot be stored.
    Result convert(const QString& dbfPath, const QString& resultPath);

    // A date of a dBase field: a date, or a text "yyyymmdd", "dd/mm/yyyy" or "dd-mm-yy"
    // whose year may be an era year; invalid when empty or unreadable.
    static QDate DateOf(const QVariant& value);

private:
    ClientDataSet m_plans;
};
