/*
 * Edits one row of the sound table through a one-row ClientDataSet. load() fetches the row or
 * starts a new one, and loadFile() puts a file's bytes into sfile. save() posts and applies the
 * change with a query for that sid, and removeCurrent() deletes the row the same way. m_new and
 * m_sid carry over between these calls, so load() must come first.
 */
#include "registers/SoundEditLogic.h"

#include "core/KevraDMU.h"
#include "platform/data/ConnectionRecovery.h"

#include <QFile>
#include <QTemporaryFile>

namespace {
QString applySql(const QString& sid)
{
    // The statement the change is applied against for one sid, with the sid escaped for a
    // double-quoted literal.
    return QStringLiteral("select * from sound where sid = \"") + EscapeSQLString(sid) + QLatin1Char('"');
}
}  // namespace

QString NextSoundCode()
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // Zero-padded to five digits, so serial 42 gives "00042". A code already in use draws the
        // next serial, up to 1000 tries.
        const QString sid = QStringLiteral("%1").arg(GetSerialNumber(QStringLiteral("sid")), 5, 10, QLatin1Char('0'));
        if (GetSQLData(QStringLiteral("select count(*) from sound where sid = ?"), {sid}).toInt() == 0) return sid;
    }
    throw DataError(QStringLiteral("ไม่มีรหัสเสียงว่าง"));
}

void SoundEditLogic::load(const QString& sid)
{
    m_sid = sid.trimmed();
    m_row.setData(Kevra_GetDataSet(QStringLiteral("select * from sound where sid = ?"), {m_sid}));
    // A blank sid, or one that is not found, starts a new row.
    m_new = m_sid.isEmpty() || m_row.isEmpty();
    if (m_new)
        m_row.append();
    else
        m_row.edit();
}

qint64 SoundEditLogic::maxSoundBytes()
{
    const qint64 server = maxAllowedPacket(GetMainConnection());
    // The server's packet limit bounds what one row can carry; when that limit is 0 or less,
    // MaxSoundBytes is used instead.
    return server > 0 ? server : MaxSoundBytes;
}

qint64 SoundEditLogic::loadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw DataError(QStringLiteral("เปิดแฟ้ม ") + path + QStringLiteral(" ไม่ได้"));
    const qint64 limit = maxSoundBytes();
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (f.size() > limit)
        throw DataError(QStringLiteral("แฟ้มเสียงใหญ่เกิน ") + QString::number(double(limit) / (1024 * 1024), 'g', 4) +
                        QStringLiteral(" MB (ขนาดที่ฐานข้อมูลรับได้): ไม่ได้บันทึก"));
    const QByteArray bytes = f.readAll();
    if (m_row.state() == ClientDataSet::State::Browse) m_row.edit();
    m_row.setValue("sfile", bytes);
    return bytes.size();
}

QString SoundEditLogic::writePlayFile() const
{
    QTemporaryFile file(GetTempDir() + QStringLiteral("sound-XXXXXX.mp3"));
    // The file has to outlive this object so a player can open it; removing it is left to the
    // caller.
    file.setAutoRemove(false);
    const QByteArray bytes = m_row.value("sfile").toByteArray();
    if (!file.open() || file.write(bytes) != bytes.size()) throw DataError(QStringLiteral("เขียนแฟ้มเสียงชั่วคราวไม่ได้"));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.fileName();
}

std::optional<ValidationProblem> SoundEditLogic::validate() const
{
    if (m_row.value("sname").toString().trimmed().isEmpty())
        return ValidationProblem{QStringLiteral("sname"), QStringLiteral("กรุณาระบุชื่อเสียง")};
    return std::nullopt;
}

void SoundEditLogic::save()
{
    // A code is drawn only for a new, inserted row that has none, so a code the user typed is
    // kept.
    if (m_new && m_row.state() == ClientDataSet::State::Insert && m_row.value("sid").toString().trimmed().isEmpty())
        m_row.setValue("sid", NextSoundCode());
    if (m_row.state() != ClientDataSet::State::Browse) m_row.post();
    if (m_row.changeCount() == 0) return;
    const QString sid = m_row.value("sid").toString();
    // A count above 0 from applying the change is treated as a failure and reported with the
    // record-changed message; m_new and m_sid then keep their earlier values.
    if (Kevra_UpdateDelta(m_row, applySql(sid)) > 0)
        throw DataError(QStringLiteral("บันทึกเสียง ") + sid + QStringLiteral(" ไม่สำเร็จ: ") + RecordChangedMessage());
    m_new = false;
    m_sid = sid;
}

void SoundEditLogic::removeCurrent()
{
    if (m_new || m_row.isEmpty()) return;
    if (m_row.state() != ClientDataSet::State::Browse) m_row.post();
    m_row.remove();
    if (Kevra_UpdateDelta(m_row, applySql(m_sid)) > 0) {
        // Puts the deleted row back in the data set, so it is still shown after the error.
        m_row.cancelUpdates();
        throw DataError(QStringLiteral("ลบเสียง ") + m_sid + QStringLiteral(" ไม่สำเร็จ"));
    }
}
