#pragma once
// One resuscitation call: completing it with the patient, the diagnosis and the outcome, or
// adding one by hand. The call data (code, way, computer, sound, date and time) can be
// written only on a new call.
#include "platform/data/ClientDataSet.h"

#include <QList>
#include <QPair>

class TCPRCodeEditLogic {
public:
    ClientDataSet& row() { return m_row; }

    int CodeNo = 0;
    void load();  // the call CodeNo, or a new one
    bool exists() const { return m_exists; }
    bool callReadOnly() const { return CodeNo != 0; }

    // The outcome list the window offers (id, name).
    static const QList<QPair<int, QString>>& results();

    QString patientName() const;  // of the row's hn, "" when unknown
    QString dxName() const;       // ICD-10 name of the row's dx

    // Posts and stores; a new call takes the next number after every stored one.
    void save();
    void remove();

private:
    ClientDataSet m_row;
    bool m_exists = false;
};
