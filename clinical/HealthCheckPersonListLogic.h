#pragma once
// The health-check register: visits of a date range or of one patient with their
// health-check state, and the three mapping tables (parents' and siblings' chronic clinics,
// laboratory items).
#include "platform/data/ClientDataSet.h"

#include <QDate>
#include <QList>
#include <QPair>

class THealthCheckPersonListLogic {
public:
    ClientDataSet& rows() { return m_rows; }
    ClientDataSet& parentMap() { return m_parent; }
    ClientDataSet& siblingMap() { return m_sibling; }
    ClientDataSet& labMap() { return m_lab; }

    // The visits of one patient when `hn` belongs to one, else of the date range; with
    // onlyChecked only those that have a record.
    void load(const QDate& from, const QDate& to, const QString& hn, bool onlyChecked);

    void loadMaps();
    QList<QPair<QString, QString>> chronicClinics() const;  // (clinic, name)
    QList<QPair<QString, QString>> labItems() const;        // (lab_items_code, lab_items_name)
    // Sets the current mapping row's clinic (or lab item) and the name shown beside it.
    void setClinic(ClientDataSet& map, const QString& clinic, const QString& name);
    void setLabItem(const QString& code, const QString& name);
    void saveMap(ClientDataSet& map);

private:
    ClientDataSet m_rows, m_parent, m_sibling, m_lab;
};
