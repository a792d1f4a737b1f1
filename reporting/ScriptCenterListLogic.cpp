/*
 * Lists and fetches scripts of `www_scriptcenter`, and keeps the user's consent in FormStorage
 * under group "ScriptCenterListForm" as a list of content hashes. load() must come first:
 * approved() and approve() do nothing while no script is loaded (id 0), and run() refuses. run()
 * checks consent again itself, so skipping approve() cannot run unapproved text.
 */
#include "reporting/ScriptCenterListLogic.h"

#include "core/FormStorage.h"
#include "core/KevraDMU.h"
#include "platform/data/DataError.h"
#include "platform/text/Cp874.h"
#include "reporting/ScriptHost.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

const QString kGroup = QStringLiteral("ScriptCenterListForm");
const QString kApproved = QStringLiteral("ApprovedScripts");

void writeTemp(const QString& name, const QByteArray& bytes)
{
    QFile f(GetTempDir() + name);
    // Both a failed open and a short write throw, naming the file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw DataError(QStringLiteral("Cannot write ") + f.fileName());
}

}  // namespace

void TScriptCenterListLogic::show(bool onlyThisHospital)
{
    QString sql = QStringLiteral("select id, name, comment, hcode, staff, last_update, no_override "
                                 "from www_scriptcenter ");
    // Without this filter, the rows of every hospital are listed.
    if (onlyThisHospital)
        sql += QStringLiteral(" where hcode=\"") + EscapeSQLString(HospitalCode) + QStringLiteral("\"");
    sql += QStringLiteral(" order by name, id");
    WWWScriptCDS.setData(GetDataSetDW(sql));
}

void TScriptCenterListLogic::load(int id)
{
    // The id is cleared first, so a load that throws leaves no script loaded, and run() refuses
    // instead of running the previous texts.
    m_id = 0;
    m_pas.clear();
    m_dfm.clear();
    const DataPacket row = GetDataSetDW(
        QStringLiteral("select id, name, hcode, pas, dfm from www_scriptcenter where id=") + QString::number(id));
    if (row.rowCount() < 1) throw DataError(QStringLiteral("Script %1 not found in the script centre").arg(id));
    const QByteArray pas = row.value(0, QStringLiteral("pas")).toByteArray();
    const QByteArray dfm = row.value(0, QStringLiteral("dfm")).toByteArray();
    writeTemp(QStringLiteral("script.txt"), pas);
    writeTemp(QStringLiteral("script.dfm"), dfm);
    // The kept texts are decoded from code page 874, while the temporary files get the raw bytes.
    m_pas = Cp874::decode(pas);
    m_dfm = Cp874::decode(dfm);
    writeTemp(QStringLiteral("kevra.pas"), pas);
    writeTemp(QStringLiteral("kevra.dfm"), dfm);
    m_hcode = row.value(0, QStringLiteral("hcode")).toString();
    m_name = row.value(0, QStringLiteral("name")).toString();
    // The id is set last, only after every file was written.
    m_id = id;
}

QString TScriptCenterListLogic::contentKey(const QString& pas, const QString& dfm)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    const QByteArray p = pas.toUtf8(), d = dfm.toUtf8();
    // Lengths first, so moving text from one part to the other changes the key.
    h.addData(QByteArray::number(p.size()) + ':' + p + QByteArray::number(d.size()) + ':' + d);
    // The key is the hex form of the SHA-256 digest, 64 characters long.
    return QString::fromLatin1(h.result().toHex());
}

bool TScriptCenterListLogic::approved() const
{
    if (m_id == 0) return false;
    auto s = FormStorage();
    s->beginGroup(kGroup);
    return s->value(kApproved).toStringList().contains(contentKey(m_pas, m_dfm));
}

void TScriptCenterListLogic::approve()
{
    if (m_id == 0) return;
    auto s = FormStorage();
    s->beginGroup(kGroup);
    QStringList keys = s->value(kApproved).toStringList();
    const QString key = contentKey(m_pas, m_dfm);
    // An already stored key is not added again, so the list grows only by new content.
    if (!keys.contains(key)) keys << key;
    s->setValue(kApproved, keys);
    // Syncing writes the consent out before run() reads it back.
    s->sync();
}

void TScriptCenterListLogic::run()
{
    if (m_id == 0) throw DataError(QStringLiteral("No script is loaded"));
    if (!approved()) throw DataError(QStringLiteral("The script has not been approved to run"));
    ScriptHost().RunScriptCenterForm(m_pas, m_dfm);
}
