#pragma once
// The visits of one patient, newest first, with the entitlement, the department and what is
// left unpaid; only a visit of today may be picked.
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ValidationProblem.h"

#include <QString>

class VNSelectLogic {
public:
    void load(const QString& hn);
    ClientDataSet& rows() { return m_rows; }
    QString patientName;

    // The current row's visit number, or the problem that forbids taking it: no visit, or a
    // visit of another day than today.
    std::optional<ValidationProblem> checkCurrent() const;
    QString currentVN() const;

private:
    ClientDataSet m_rows;
};
