#pragma once
// One web appointment request: its status can be changed; the requester is shown.
#include "platform/data/ClientDataSet.h"

#include <QList>

class TKevraDM;

class WebAppointmentDetailLogic {
public:
    explicit WebAppointmentDetailLogic(TKevraDM& dm) : m_dm(dm) {}
    QList<std::pair<int, QString>> statuses() const;
    // Loads the request and its requester; false when the request is gone.
    bool load(const QString& reqId);
    ClientDataSet& request() { return m_request; }
    ClientDataSet& user() { return m_user; }
    // The name of the request's doctor on the web list.
    QString doctorName() const;
    // Stores a changed status; nothing when nothing changed.
    void save();

private:
    TKevraDM& m_dm;
    ClientDataSet m_request;
    ClientDataSet m_user;
    QString m_sql;
};
