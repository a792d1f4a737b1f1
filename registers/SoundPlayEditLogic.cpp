/*
 * Loads, checks, stores and deletes one soundplay row held in a ClientDataSet. load puts the row
 * into insert or edit state, save posts it and applies the change, and removeCurrent deletes it
 * and applies that. Each apply goes through Kevra_UpdateDelta with a statement for the entry's id.
 */
#include "registers/SoundPlayEditLogic.h"

#include "core/KevraDMU.h"

namespace {
// toLongLong leaves only a number in the statement; an id that is not numeric becomes 0.
QString applySql(const QVariant& id)
{
    return QStringLiteral("select * from soundplay where soundplay_id = ") + QString::number(id.toLongLong());
}
}  // namespace

void SoundPlayEditLogic::load(const QString& id)
{
    bool numeric = false;
    const qlonglong key = id.trimmed().toLongLong(&numeric);
    m_row.setData(Kevra_GetDataSet(QStringLiteral("select * from soundplay where soundplay_id = ?"),
                                   {numeric ? QVariant(key) : QVariant(-1)}));
    // A blank or non-numeric id is always new. For example, " " trims to "" and a row is appended,
    // while "12" edits entry 12 if it is found and appends otherwise.
    m_new = !numeric || m_row.isEmpty();
    if (m_new)
        m_row.append();
    else
        m_row.edit();
}

QStringList SoundPlayEditLogic::soundItems() const
{
    ClientDataSet ds;
    ds.setData(Kevra_GetDataSet(QStringLiteral("select sid, sname from sound order by sid")));
    QStringList items;
    for (ds.first(); !ds.eof(); ds.next())
        items << ds.value("sid").toString() + QStringLiteral(": ") + ds.value("sname").toString();
    return items;
}

QString SoundPlayEditLogic::wardName(const QString& ward) const
{
    return GetSQLData(QStringLiteral("select name from ward where ward = ?"), {ward}).toString().trimmed();
}

std::optional<ValidationProblem> SoundPlayEditLogic::validate() const
{
    const QString sid = m_row.value("sid").toString().trimmed();
    // The sound must still exist in the sound table, not merely be named.
    if (sid.isEmpty() || GetSQLData(QStringLiteral("select count(*) from sound where sid = ?"), {sid}).toInt() == 0)
        return ValidationProblem{QStringLiteral("sid"), QStringLiteral("กรุณาเลือกเสียง")};
    if (m_row.value("ward").toString().trimmed().isEmpty())
        return ValidationProblem{QStringLiteral("ward"), QStringLiteral("กรุณาระบุตึก")};
    if (m_row.value("start_time").isNull())
        return ValidationProblem{QStringLiteral("start_time"), QStringLiteral("กรุณาระบุเวลาเล่น")};
    const QString day = m_row.value("day").toString().trimmed();
    bool ok = false;
    const int d = day.toInt(&ok);
    // The day may be empty (every day); "0", "32" or "5a" are refused, while "31" passes.
    if (!day.isEmpty() && (!ok || d < 1 || d > 31))
        return ValidationProblem{QStringLiteral("day"), QStringLiteral("วันที่เล่นต้องเป็น 1 ถึง 31")};
    return std::nullopt;
}

void SoundPlayEditLogic::save()
{
    if (m_row.state() == ClientDataSet::State::Insert && m_row.value("soundplay_id").toLongLong() == 0)
        m_row.setValue("soundplay_id", GetSerialNumber(QStringLiteral("soundplay_id")));
    if (m_row.state() != ClientDataSet::State::Browse) m_row.post();
    if (m_row.changeCount() == 0) return;
    const QVariant id = m_row.value("soundplay_id");
    // A positive result from Kevra_UpdateDelta is taken as failure.
    if (Kevra_UpdateDelta(m_row, applySql(id)) > 0)
        throw DataError(QStringLiteral("บันทึกตารางเสียง ") + id.toString() + QStringLiteral(" ไม่สำเร็จ"));
    m_new = false;
}

void SoundPlayEditLogic::removeCurrent()
{
    // A new or empty row has nothing stored, so nothing is deleted and no error is raised.
    if (m_new || m_row.isEmpty()) return;
    if (m_row.state() != ClientDataSet::State::Browse) m_row.post();
    const QVariant id = m_row.value("soundplay_id");
    m_row.remove();
    if (Kevra_UpdateDelta(m_row, applySql(id)) > 0) {
        // cancelUpdates undoes the local delete, so the entry is back in the row.
        m_row.cancelUpdates();
        throw DataError(QStringLiteral("ลบตารางเสียง ") + id.toString() + QStringLiteral(" ไม่สำเร็จ"));
    }
}
