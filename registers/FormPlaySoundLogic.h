#pragma once
// The sound schedule while the program runs: the entries of `soundplay` with their sounds,
// the time left until each plays next, and which are due at each tick of the clock.
#include "platform/data/ClientDataSet.h"

#include <QDateTime>

class FormPlaySoundLogic {
public:
    // The schedule rows: soundplay_id, sid, ward, sname, day, start_time and the counters
    // time_now ("hh:mm:ss"), lefttime ("hh:mm:ss", hours past 24 when the next play is days
    // away) and left_sec (whole seconds).
    ClientDataSet& rows() { return m_rows; }
    void load();

    // The next time at or after `from` (exclusive) that an entry plays: every day at its time,
    // or on its day of the month; invalid when it never plays.
    static QDateTime nextPlay(const QDateTime& from, const QTime& at, int dayOfMonth);

    // Recomputes the counters for `now` and gives the sound codes whose play time came since
    // the previous tick (none on the first tick).
    QStringList tick(const QDateTime& now);

    // The stored sound of a code; empty when there is none.
    static QByteArray soundBytes(const QString& sid);

private:
    ClientDataSet m_rows;
    QDateTime m_last;
};
