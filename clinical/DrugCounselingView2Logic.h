#pragma once
// The counselling service of one referral: the record, its four lists (drug-related
// problems, advice given, drugs with a special use, devices handed out) and the patient's
// earlier services.
#include "platform/data/ClientDataSet.h"

#include <QList>
#include <QPair>
#include <array>

class TDrugCounselingView2Logic {
public:
    enum List { Drp, Consult, SpecialUse, FreeDevice };
    static constexpr int ListCount = 4;
    static QString listName(List list);  // "drp", "consult", ...

    ClientDataSet& record() { return m_record; }
    ClientDataSet& items(List list) { return m_items[list]; }
    ClientDataSet& history() { return m_history; }

    int DrugCounselingID = 0;
    void load();
    bool exists() const { return m_exists; }

    // (code, name) of a list's code table.
    QList<QPair<QString, QString>> choices(List list) const;
    QList<QPair<QString, QString>> doctors() const;
    QList<QPair<QString, QString>> problems() const;
    QList<QPair<QString, QString>> visitTypes() const;
    QList<QPair<QString, QString>> dxGroups() const;

    // Adds a code to a list (once); removes the current item.
    void addItem(List list, const QString& code, const QString& name);
    void removeItem(List list);

    // The record and its lists in one transaction.
    void save();
    // The record and its lists go together (the right and the question are the window's).
    void remove();

private:
    QString itemSql(List list, bool forApply) const;

    ClientDataSet m_record, m_history;
    std::array<ClientDataSet, ListCount> m_items;
    bool m_exists = false;
};
