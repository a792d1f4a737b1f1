#pragma once
// One schedule entry (table `soundplay`): which sound plays for which ward, on which day of
// the month (empty: every day) and at what time. New entries take their key from the key
// counter "soundplay_id".
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ValidationProblem.h"

class SoundPlayEditLogic {
public:
    ClientDataSet& row() { return m_row; }
    // A blank id means a new entry.
    void load(const QString& id);
    bool isNew() const { return m_new; }
    // "sid: name" of every sound, by code.
    QStringList soundItems() const;
    QString wardName(const QString& ward) const;

    // A sound, a ward and a time are required; the day, when given, is 1 to 31.
    std::optional<ValidationProblem> validate() const;
    void save();           // throws DataError when it was not stored
    void removeCurrent();  // throws DataError when it stays

private:
    ClientDataSet m_row;
    bool m_new = true;
};
