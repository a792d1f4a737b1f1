/*
 * Keeps the sound schedule in a client dataset and works out which entries play and when. load
 * reads the soundplay rows with their sound names plus empty counter columns, and resets m_last.
 * tick walks every row: an entry is due when its next play after the previous tick is no later
 * than now, and its counters are rewritten for now. m_last carries the previous tick's time, so
 * the first tick after a load reports nothing due.
 */
#include "registers/FormPlaySoundLogic.h"

#include "core/KevraDMU.h"

namespace {
// Hours are not wrapped at 24: 93784 seconds gives "26:03:04".
QString clockText(qint64 secs)
{
    return QStringLiteral("%1:%2:%3")
        .arg(secs / 3600, 2, 10, QLatin1Char('0'))
        .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(secs % 60, 2, 10, QLatin1Char('0'));
}
}  // namespace

void FormPlaySoundLogic::load()
{
    // The cast columns give the dataset counter fields, char(8) for the "HH:mm:ss" time and
    // char(12) for the time left, which tick fills in.
    m_rows.setData(Kevra_GetDataSet(QStringLiteral(
        "select p.soundplay_id, p.sid, p.ward, s.sname, p.day, p.start_time, "
        "cast(\"\" as char(8)) as time_now, cast(\"\" as char(12)) as lefttime, cast(0 as signed) as left_sec "
        "from soundplay p join sound s on s.sid = p.sid "
        "where p.start_time is not null order by p.start_time, p.soundplay_id")));
    m_last = QDateTime();
}

QDateTime FormPlaySoundLogic::nextPlay(const QDateTime& from, const QTime& at, int dayOfMonth)
{
    if (!at.isValid()) return {};
    // Looks at most 62 days ahead, which always covers a day of the month up to 31; a day of 0 or
    // less matches every day. The result must be strictly after `from`.
    for (QDate d = from.date(); d <= from.date().addDays(62); d = d.addDays(1)) {
        if (dayOfMonth > 0 && d.day() != dayOfMonth) continue;
        const QDateTime when(d, at);
        if (when > from) return when;
    }
    return {};
}

QStringList FormPlaySoundLogic::tick(const QDateTime& now)
{
    QStringList due;
    const int at = m_rows.recNo();
    for (m_rows.first(); !m_rows.eof(); m_rows.next()) {
        const QTime start = m_rows.value("start_time").toTime();
        const int day = m_rows.value("day").toInt();
        // The entry is due when its play falls in (m_last, now]: start 08:00, last tick 07:59:59,
        // now 08:00:00 gives a play at 08:00:00, which is due.
        if (m_last.isValid()) {
            const QDateTime since = nextPlay(m_last, start, day);
            if (since.isValid() && since <= now) due << m_rows.value("sid").toString();
        }
        const QDateTime next = nextPlay(now, start, day);
        // An entry that never plays gets 0 seconds left and an empty time-left text.
        const qint64 left = next.isValid() ? now.secsTo(next) : 0;
        m_rows.edit();
        m_rows.setValue("time_now", now.time().toString(QStringLiteral("HH:mm:ss")));
        m_rows.setValue("lefttime", next.isValid() ? clockText(left) : QString());
        m_rows.setValue("left_sec", left);
        m_rows.post();
    }
    m_rows.mergeChangeLog();  // counters only: nothing to store
    // The cursor is put back so the grid keeps its selection; recNo 0 means there was none to
    // restore.
    if (at > 0) m_rows.setRecNo(at);
    m_last = now;
    return due;
}

QByteArray FormPlaySoundLogic::soundBytes(const QString& sid)
{
    return GetSQLData(QStringLiteral("select sfile from sound where sid = ?"), {sid}).toByteArray();
}
