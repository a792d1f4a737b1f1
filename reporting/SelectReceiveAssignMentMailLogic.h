#pragma once
// The person responsible for one request at the receiving unit.
#include "platform/data/ClientDataSet.h"

class TSelectReceiveAssignMentMailLogic {
public:
    int ReportMailID = 0;
    // False when the request no longer exists.
    bool load();
    ClientDataSet Mail;
    // Stores assign_to, assign_tel and remark. DataError when the row cannot be stored.
    void save(const QString& assignTo, const QString& assignTel, const QString& remark);

private:
    QString sql() const;
};
