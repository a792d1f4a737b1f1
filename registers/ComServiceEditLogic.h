#pragma once
// One IT maintenance request. A new request carries the logged-in user as the one who took
// it and today's date and time; its number comes from the key counter "maintenance_id" when
// saved.
#include "platform/data/ClientDataSet.h"

#include <QStringList>

class TComServiceEditLogic {
public:
    ClientDataSet& request() { return m_request; }
    // it_maintenance_piority, it_maintenance_importance, it_maintenance_group (shown as
    // group_id, a blank and name): code and name.
    static DataPacket CodeTable(const QString& table);
    // The names of the hospital's departments.
    static QStringList Departments();

    // 0 starts a new request.
    void open(int maintenanceId);
    bool isNew() const { return m_new; }
    void save();
    void remove();
    void discard();

private:
    ClientDataSet m_request;
    bool m_new = false;
};
