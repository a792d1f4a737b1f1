#pragma once
// One stored sound (table `sound`): its code, name and file. A new sound takes its code from
// the key counter "sid" at save (five digits, skipping codes already in use).
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ValidationProblem.h"

class SoundEditLogic {
public:
    // The largest sound file stored is what the database server accepts in one value (its
    // max_allowed_packet); a larger one is refused whole, never cut. MaxSoundBytes stands
    // where the server sets no limit (SQLite).
    static constexpr qint64 MaxSoundBytes = 16 * 1024 * 1024;
    static qint64 maxSoundBytes();

    ClientDataSet& row() { return m_row; }
    // A blank code means a new sound.
    void load(const QString& sid);
    bool isNew() const { return m_new; }

    // Puts the file's bytes into the sound; throws DataError (the sound unchanged) when the
    // file cannot be read or is too large. Returns the size in bytes.
    qint64 loadFile(const QString& path);
    // The sound's bytes in a new private temporary file (owner-only, in the private temporary
    // folder) that the caller plays and removes; throws DataError.
    QString writePlayFile() const;
    qint64 soundSize() const { return m_row.value("sfile").toByteArray().size(); }

    std::optional<ValidationProblem> validate() const;
    void save();           // throws DataError when it was not stored
    void removeCurrent();  // throws DataError when it stays

private:
    ClientDataSet m_row;
    QString m_sid;
    bool m_new = true;
};

// The next free sound code from the counter: "00001", "00002", ... (codes in use skipped).
QString NextSoundCode();
