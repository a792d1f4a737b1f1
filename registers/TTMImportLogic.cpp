/*
 * Copies the OPDVISIT rows of the outside TTM program into health_med_service. connectSource()
 * finds OPDVISIT.DBF in the folder regardless of case, reads it, checks the needed columns and
 * resets the position to the first row. transfer() then maps every row from that position inside
 * one transaction. A row whose VID, DOCCODE or SERVICE is not a whole number is counted as
 * skipped. The position moves to the end only after a commit, so a cancelled or failed transfer
 * can be run again from the same row.
 */
#include "registers/TTMImportLogic.h"

#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "registers/BatchUpsert.h"
#include "registers/DbfPacket.h"
#include "registers/TTMVisitValues.h"

#include <QDir>
#include <QTime>

namespace {

using TTMVisitValues::toDate;
using TTMVisitValues::toInteger;
using TTMVisitValues::toTime;

}  // namespace

QString TTMImportLogic::sourcePath(const QString& folder)
{
    const QDir dir(folder);
    // An empty folder text returns early, so QDir never resolves it as the current directory.
    if (folder.isEmpty() || !dir.exists()) return {};
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.compare(QStringLiteral("OPDVISIT.DBF"), Qt::CaseInsensitive) == 0) return dir.filePath(name);
    return {};
}

TTMImportLogic::TTMImportLogic(Connection& connection) : m_db(connection) {}

void TTMImportLogic::connectSource(const QString& folder)
{
    // The previous source is cleared before any check can throw, so a failed connect leaves
    // nothing to transfer.
    m_source = DataPacket();
    m_pos = 0;
    if (folder.trimmed().isEmpty())
        throw DataError(QStringLiteral("The TTM database folder is not set (setting %1)").arg(folderSetting()));
    const QString path = sourcePath(folder);
    if (path.isEmpty()) throw DataError(QStringLiteral("Table OPDVISIT not found in %1").arg(folder));
    DataPacket p = ReadDbfPacket(path, true);
    for (const char* need : {"VID", "HN", "DOV", "DTIME", "DOCCODE", "SERVICE"})
        if (p.indexOf(QString::fromLatin1(need)) < 0)
            throw DataError(QStringLiteral("Table %1 has no column %2").arg(path, QString::fromLatin1(need)));
    // The packet is kept only after every required column is found.
    m_source = std::move(p);
}

TTMImportLogic::Result TTMImportLogic::transfer(const std::function<void(const QString&)>& log,
                                                const std::function<bool(int, int)>& progress)
{
    Result result;
    const int count = m_source.rowCount();
    // With no source, or with every row already transferred, this returns a Result with all counts
    // at zero.
    if (m_source.isNull() || m_pos >= count) return result;
    const auto say = [&](const QString& l) {
        if (log) log(l);
    };
    const int cVid = m_source.indexOf("VID"), cHn = m_source.indexOf("HN"), cDov = m_source.indexOf("DOV"),
              cTime = m_source.indexOf("DTIME"), cDoc = m_source.indexOf("DOCCODE"),
              cService = m_source.indexOf("SERVICE");
    BatchUpsert out(m_db, QStringLiteral("health_med_service"),
                    {"health_med_service_id", "hn", "health_med_service_type_id", "service_date", "service_time",
                     "health_med_doctor_id", "health_med_treatment_type_id"},
                    {"service_time"});
    m_db.begin();
    try {
        for (int r = m_pos; r < count; ++r) {
            // The counts are relative to the starting position. Example: with position 50 and 200
            // rows, the first call is (1, 150) and the last is (150, 150).
            if (progress && !progress(r - m_pos + 1, count - m_pos)) {
                m_db.rollback();
                result.cancelled = true;
                // The rollback discards every row added so far, so stored is reset to zero. The
                // position stays where it was.
                result.stored = 0;
                say(QStringLiteral("Cancelled: nothing was stored"));
                return result;
            }
            ++result.rows;
            QVariant vid, doctor, service;
            const auto bad = [&](const char* column, const QVariant& v) {
                ++result.skipped;
                say(QStringLiteral("Row %1: %2 \"%3\" is not a whole number; skipped")
                        .arg(r + 1)
                        .arg(QLatin1String(column), v.isNull() ? QString() : v.toString()));
            };
            // VID is the row key, so a null VID is refused even when the conversion succeeds.
            // DOCCODE and SERVICE only need the conversion to succeed.
            if (!toInteger(m_source.value(r, cVid), vid) || vid.isNull()) {
                bad("VID", m_source.value(r, cVid));
                continue;
            }
            if (!toInteger(m_source.value(r, cDoc), doctor)) {
                bad("DOCCODE", m_source.value(r, cDoc));
                continue;
            }
            if (!toInteger(m_source.value(r, cService), service)) {
                bad("SERVICE", m_source.value(r, cService));
                continue;
            }
            // Each stored row gets service type id 1, and the HN is trimmed of the padding its
            // file field keeps.
            out.add({vid, m_source.value(r, cHn).toString().trimmed(), 1, toDate(m_source.value(r, cDov)),
                     toTime(m_source.value(r, cTime)), doctor, service});
            ++result.stored;
        }
        // Writes the rows still held by the batch before the commit.
        out.flush();
        m_db.commit();
    } catch (...) {
        m_db.rollback();
        throw;
    }
    m_pos = count;
    return result;
}
