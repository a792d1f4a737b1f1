#pragma once
// One ICD-10 code: loaded by its code (a blank code means a new one), saved under the code
// typed for it, deleted.
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ValidationProblem.h"

class ICD101EditLogic {
public:
    ClientDataSet& row() { return m_row; }
    // Loads the code; when there is no such code a new row is started whose code is the
    // highest numeric code plus one (a proposal the user types over).
    void load(const QString& code);
    bool isNew() const { return m_new; }

    // A code is required; a new code must not be in use yet.
    std::optional<ValidationProblem> validate() const;
    // Posts and stores the row; throws DataError when it was not stored.
    void save();
    // Deletes the loaded code; throws DataError when it stays (the row comes back).
    void removeCurrent();

private:
    QString applySql(const QString& code) const;

    ClientDataSet m_row;
    QString m_code;
    bool m_new = true;
};
