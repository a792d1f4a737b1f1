#pragma once
// Chronic-clinic patients of this unit's area, by clinic, from the DW server.
#include "platform/data/ClientDataSet.h"

#include <QStringList>

class TKevraDM;

class SurveillanceOnlineListLogic {
public:
    explicit SurveillanceOnlineListLogic(TKevraDM& dm) : m_dm(dm) {}
    // Remembers the area; the clinic names of the area, and the SQL that found them.
    QStringList clinics(QString* sql = nullptr);
    // The patients of a clinic (false when none); `sql` receives the text run.
    bool search(const QString& clinic, QString* sql = nullptr);
    ClientDataSet& rows() { return m_rows; }

private:
    TKevraDM& m_dm;
    QString m_area;
    ClientDataSet m_rows;
};
