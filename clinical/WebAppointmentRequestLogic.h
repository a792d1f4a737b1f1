#pragma once
// Appointment requests patients made on the web for this hospital, and the publishing of
// the hospital's doctors to the web list (`www_doctor`).
#include "platform/data/ClientDataSet.h"

#include <QDate>
#include <functional>

class TKevraDM;

class WebAppointmentRequestLogic {
public:
    explicit WebAppointmentRequestLogic(TKevraDM& dm) : m_dm(dm) {}
    void loadDoctors();
    ClientDataSet& doctors() { return m_doctors; }
    // Loads the requests of the period; returns the SQL text run (the window logs it).
    QString search(const QDate& from, const QDate& to);
    ClientDataSet& requests() { return m_requests; }
    // Publishes the local doctors of position 1: active ones are added or updated, and a
    // doctor made inactive here is made inactive on the web too (never added as a new row).
    // `progress` gets (done, total). Returns the rows written.
    int syncDoctors(const std::function<void(int, int)>& progress = {});

private:
    TKevraDM& m_dm;
    ClientDataSet m_doctors;
    ClientDataSet m_requests;
};
