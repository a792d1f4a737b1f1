#pragma once
// The re-admission record of one admission: whether it counts as a re-admission, its type
// and the earlier admission it follows.
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ValidationProblem.h"

#include <QString>
#include <QStringList>

class ReAdmitLogic {
public:
    QStringList types() const;
    // Loads the record (a new one with status 1), stamps recorder and time, and lists the
    // patient's earlier discharged admissions, newest discharge first.
    void open(const QString& an, const QString& hn);
    ClientDataSet& record() { return m_record; }
    ClientDataSet& earlier() { return m_earlier; }
    bool found() const { return m_found; }
    // The row clicked in the earlier admissions becomes the record's last AN.
    void takeEarlier();
    // "Invalid AN"; for status 3 " Invalid Last AN" (the earlier AN must be an admission of
    // the same patient, discharged before this one began) and " Invalid Readmit Type AN".
    std::optional<ValidationProblem> validate(const QString& type) const;
    // Saves with the type; a record that is no re-admission keeps no last AN or type.
    void save(const QString& type);
    void remove();

private:
    QString m_an, m_hn;
    ClientDataSet m_record, m_earlier;
    bool m_found = false;
};
