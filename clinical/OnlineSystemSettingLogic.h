#pragma once
// The online account request: the DW server's `opduser` row of this login and hospital, and
// a new one (status 1) stored only when the user asks for it.
#include "platform/data/ClientDataSet.h"

#include <QMap>

class TKevraDM;

class OnlineSystemSettingLogic {
public:
    explicit OnlineSystemSettingLogic(TKevraDM& dm) : m_dm(dm) {}

    // Status names by id (`online_status`).
    QMap<int, QString> statusNames() const;
    // Loads the account row; without one, a new row is started in memory with this
    // computer's identity. True when the account exists.
    bool check(const QString& computerName, const QString& localIp);
    bool hasAccount() const { return m_exists; }
    ClientDataSet& row() { return m_row; }
    // Stores the pending row with status 1 (nothing when the account exists), then checks again.
    void request(const QString& computerName, const QString& localIp);

private:
    QString select() const;

    TKevraDM& m_dm;
    ClientDataSet m_row;
    bool m_exists = false;
};
