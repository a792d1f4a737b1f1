#pragma once
// Choosing the units that must run a shared template: each choice is a request row of
// `www_report_mail`, stored at once; a unit is chosen once. Removing a unit removes its
// request and the results it sent, together.
#include "platform/data/ClientDataSet.h"

#include <QStringList>

class TSelectReceiveMailLogic {
public:
    int ReportID = 0;

    // "---" and the unit types of the hospital's province.
    QStringList unitTypes() const;
    // The units of the province, of that type unless it is "---".
    void loadAvailable(const QString& type);
    ClientDataSet Receive1CDS;
    // The units this login of this hospital asked to run the template.
    void refresh();
    ClientDataSet ReceiveCDS;

    // The current available unit; false when it was already chosen.
    bool choose();
    // Every available unit; returns how many were added.
    int chooseAll();
    // The current chosen unit with what it sent. DataError when the delete fails.
    void removeChosen();

private:
    bool chosen(const QString& hospcode) const;
};
