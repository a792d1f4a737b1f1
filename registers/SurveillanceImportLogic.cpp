/*
 * Runs the surveillance window's work against the data module and the program's Access files.
 * Paths come from SiteSettings, the backup is copied under a temporary name and then renamed into
 * place, and the code database's three tables are read into memory once at connect so the
 * drop-down lists are served from those copies. Each mapping dataset is loaded and saved through
 * the same statement. runExport sets the order: writer hook check, backup, code database, mapping
 * columns, rows built in memory, rows written, compaction. sendToDW inserts or updates one DW row
 * per clinic member read.
 */
#include "registers/SurveillanceImportLogic.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUCompact.h"
#include "core/KevraDMUHelpers.h"
#include "platform/data/Connection.h"
#include "platform/office/AccessDatabase.h"
#include "platform/text/AppPaths.h"
#include "platform/text/DateFormat.h"
#include "platform/text/SiteSettings.h"
#include "registers/RegisterApply.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace {

// Keys under which SiteSettings keeps the export settings; defaultFiles reads all four, while
// storeFiles writes only the three paths.
const char* kDbKey = "SURVEILLANCE_DB";
const char* kCodeKey = "SURVEILLANCE_CODE_DB";
const char* kFolderKey = "SURVEILLANCE_FOLDER";
const char* kPasswordKey = "SURVEILLANCE_MDB_PASSWORD";

// A null cell becomes an empty string, so a missing code or name shows and compares as "".
QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// One (code, name) pair per packet row, in the packet's order; duplicate codes are kept as they
// are.
QList<QPair<QString, QString>> items(const DataPacket& p, const QString& code, const QString& name)
{
    QList<QPair<QString, QString>> out;
    for (int r = 0; r < p.rowCount(); ++r) out << qMakePair(text(p.value(r, code)), text(p.value(r, name)));
    return out;
}

}  // namespace

// The three tables are copies taken at connect time, so later changes to the file are not seen
// until the next connect.
class SurveillanceImportLogic::CodeDatabase {
public:
    AccessDatabase db;
    DataPacket chronic, occupation, codes;
};

SurveillanceImportLogic::SurveillanceImportLogic(TKevraDM& dm) : m_dm(dm)
{
    // One dataset per Mapping value, indexed by the enum (Clinic 0 to Cormobidity 3); the array
    // size of 4 must match the enum.
    for (auto& ds : m_mappings) ds = std::make_unique<ClientDataSet>();
}

SurveillanceImportLogic::~SurveillanceImportLogic() = default;

SurveillanceFiles SurveillanceImportLogic::defaultFiles()
{
    const QString folder = AppPaths::dataDir() + QStringLiteral("/Surveillance/Database");
    SurveillanceFiles f;
    f.surveillanceDb = SiteSettings::value(kDbKey, folder + QStringLiteral("/DBSurveillance.mdb"));
    f.codeDb = SiteSettings::value(kCodeKey, folder + QStringLiteral("/DBGeneral.mdb"));
    f.exportFolder = SiteSettings::value(kFolderKey, folder);
    f.password = SiteSettings::value(kPasswordKey);
    return f;
}

void SurveillanceImportLogic::storeFiles(const SurveillanceFiles& files)
{
    SiteSettings::setValue(kDbKey, files.surveillanceDb);
    SiteSettings::setValue(kCodeKey, files.codeDb);
    SiteSettings::setValue(kFolderKey, files.exportFolder);
}

QString SurveillanceImportLogic::exportUnavailableMessage()
{
    // Why (no engine on this system writes or compacts those files) is in the README.
    return QStringLiteral("เครื่องนี้ไม่สามารถบันทึกแฟ้มข้อมูลของโปรแกรมเฝ้าระวังได้ "
                          "ส่วนการจับคู่รหัส การส่งข้อมูลออนไลน์ และการอ่านฐานข้อมูลรหัสยังใช้งานได้ตามปกติ");
}

QString SurveillanceImportLogic::backupFileName(const QString& folder, const QString& hospitalCode, const QDate& day)
{
    return folder + QStringLiteral("/BackUp/BackupSVL_") + hospitalCode + u'_' +
           DateFormat::format(QStringLiteral("dd-mm-ee"), day);
}

QString SurveillanceImportLogic::backup(const SurveillanceFiles& files, const QDate& day)
{
    // The same folder that backupFileName puts the copy in, so the existence check and mkpath
    // apply to the copy's own folder.
    const QString dir = files.exportFolder + QStringLiteral("/BackUp");
    if (!QFileInfo(dir).isDir()) {
        if (!files.createBackupFolder)
            throw DataError(QStringLiteral("The backup folder %1 does not exist (tick \"Backup SVL\" to create it)")
                                .arg(dir));
        if (!QDir().mkpath(dir)) throw DataError(QStringLiteral("Could not create ") + dir);
    }
    // Taken from the first opdconfig row; with no row, FirstValue is null and text gives "", so
    // the name reads "BackupSVL__<date>".
    const QString hospital =
        text(FirstValue(m_dm.GetMainConnection().query(QStringLiteral("select hospitalcode from opdconfig limit 1"))));
    const QString target = backupFileName(files.exportFolder, hospital, day);
    // The copy first goes to a ".part" name. A leftover one is removed because QFile::copy does
    // not overwrite an existing file, so the real backup name only ever appears for a complete
    // copy.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(files.surveillanceDb, partial)) {
        QFile::remove(partial);
        throw DataError(QStringLiteral("Could not back up %1 to %2").arg(files.surveillanceDb, target));
    }
    // std::rename is used because QFile::rename returns false when the target exists, which it
    // does for a second backup on the same day.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(partial);
        throw DataError(QStringLiteral("Could not back up %1 to %2").arg(files.surveillanceDb, target));
    }
    return target;
}

void SurveillanceImportLogic::prepareMappingColumns()
{
    Connection& db = m_dm.GetMainConnection();
    // mappingSql's Clinic, Lab and Occupation statements select these columns by name, and
    // saveMapping writes back through those statements.
    db.execute(QStringLiteral("alter table clinic add column if not exists surveillance_chornic_id integer null"));
    db.execute(QStringLiteral("alter table occupation add column if not exists surveillance_occupation_id integer null"));
    db.execute(QStringLiteral("alter table lab_items add column if not exists surveillance_lab varchar(80)"));
    db.execute(QStringLiteral("alter table clinic_cormobidity add column if not exists idcode integer null"));
}

// ---- code database --------------------------------------------------------------------

void SurveillanceImportLogic::connectCodeDatabase(const QString& path)
{
    // Built in a local object and moved into m_code only after the open and all three reads
    // succeed, so a failing connect leaves the earlier connection, or none, in place.
    auto code = std::make_unique<CodeDatabase>();
    code->db.open(path);
    code->chronic = code->db.read(QStringLiteral("DBchronic"));
    code->occupation = code->db.read(QStringLiteral("DBoccupation"));
    code->codes = code->db.read(QStringLiteral("DBcode"));
    m_code = std::move(code);
}

bool SurveillanceImportLogic::codeDatabaseOpen() const { return m_code != nullptr; }

QList<QPair<QString, QString>> SurveillanceImportLogic::chronicItems() const
{
    if (!m_code) throw DataError(notConnectedMessage());
    return items(m_code->chronic, QStringLiteral("idchronic"), QStringLiteral("Dchronic"));
}

QList<QPair<QString, QString>> SurveillanceImportLogic::occupationItems() const
{
    if (!m_code) throw DataError(notConnectedMessage());
    return items(m_code->occupation, QStringLiteral("idoccupation"), QStringLiteral("Doccupation"));
}

QList<QPair<QString, QString>> SurveillanceImportLogic::codeItems() const
{
    if (!m_code) throw DataError(notConnectedMessage());
    // Chronic names keyed by idchronic as text, to match DBcode's ChronicL read through text().
    QMap<QString, QString> chronic;
    for (const auto& [id, name] : chronicItems()) chronic.insert(id, name);
    // DBcode joined with DBchronic on ChronicL, ordered by the chronic disease's name.
    QList<std::tuple<QString, int, QString, QString>> rows;
    const DataPacket& p = m_code->codes;
    for (int r = 0; r < p.rowCount(); ++r) {
        const QString of = text(p.value(r, QStringLiteral("ChronicL")));
        // DBcode rows whose ChronicL names no DBchronic entry are dropped, as an inner join would
        // drop them.
        if (!chronic.contains(of)) continue;
        // The row index sits second in the tuple, so sorting orders by chronic name and then keeps
        // DBcode's own order within a disease. For example, two codes of one disease at rows 5 and
        // 2 come out as 2 then 5.
        rows << std::make_tuple(chronic.value(of), r, text(p.value(r, QStringLiteral("idcode"))),
                                text(p.value(r, QStringLiteral("Th_code"))));
    }
    std::sort(rows.begin(), rows.end());
    QList<QPair<QString, QString>> out;
    // The stored value is the idcode; the text shown is "<chronic name> : <Th_code>".
    for (const auto& [name, r, id, th] : rows) out << qMakePair(id, name + QStringLiteral(" : ") + th);
    return out;
}

// ---- mapping tables -------------------------------------------------------------------

QString SurveillanceImportLogic::mappingSql(Mapping which)
{
    // Each statement serves both loading and Kevra_UpdateDelta, so the columns it selects are the
    // ones a save can write; Cormobidity takes every column.
    switch (which) {
    case Clinic:
        return QStringLiteral("select clinic,name,surveillance_chornic_id from clinic ");
    case Lab:
        return QStringLiteral("select lab_items_code,lab_items_name,surveillance_lab from lab_items");
    case Occupation:
        return QStringLiteral("select occupation,name,surveillance_occupation_id from occupation ");
    case Cormobidity:
        return QStringLiteral("select * from clinic_cormobidity");
    }
    // Reached only for a value outside the enum.
    return {};
}

void SurveillanceImportLogic::loadMapping(Mapping which)
{
    // Replaces the dataset's rows, discarding any unsaved edits.
    m_mappings[which]->setData(m_dm.Kevra_GetDataSet(mappingSql(which)));
}

void SurveillanceImportLogic::saveMapping(Mapping which)
{
    ClientDataSet& ds = *m_mappings[which];
    // Runs before changeCount so that an edit still open in the grid is counted.
    PostOrDrop(ds);
    // With nothing changed there is no database round trip and no reload.
    if (ds.changeCount() == 0) return;
    const int failed = m_dm.Kevra_UpdateDelta(ds, mappingSql(which));
    if (failed > 0) throw DataError(QStringLiteral("%1 row(s) could not be saved; see the message memo").arg(failed));
    // The reload happens only after every row saved, so the grid shows the stored values.
    loadMapping(which);
}

// ---- export ---------------------------------------------------------------------------

QString SurveillanceImportLogic::recordProblem(const QString& recnum)
{
    bool ok = true;
    // Blank means 0. For example, " 25 " gives 25, "abc" sets ok to false and "-3" fails the n < 0
    // test.
    const int n = recnum.trimmed().isEmpty() ? 0 : recnum.trimmed().toInt(&ok);
    if (!ok || n < 0) return QStringLiteral("Record: a whole number from 0 (0 = all rows)");
    return {};
}

SurveillanceRows SurveillanceImportLogic::runExport(const SurveillanceFiles& files, const SurveillanceOptions& options,
                                                    const QDate& today)
{
    // Without a writer nothing is touched, not even the backup.
    if (!SurveillanceWriterHook) throw DataError(exportUnavailableMessage());
    if (!QFileInfo(files.surveillanceDb).isFile())
        throw DataError(QStringLiteral("File not found: ") + files.surveillanceDb);
    // Nothing outside is touched before its copy is safe.
    const QString copy = backup(files, today);
    if (log) log(QStringLiteral(" Backup : ") + copy);
    if (log) log(QStringLiteral(" Connecting ..."));
    // The code database is opened from the files given here, so an earlier connect from the window
    // is replaced.
    connectCodeDatabase(files.codeDb);
    prepareMappingColumns();
    QMap<int, QString> chronicNames;
    // Ids that are not numbers become key 0 through toInt, and a repeated id keeps the later name.
    for (const auto& [id, name] : chronicItems()) chronicNames.insert(id.toInt(), name);
    // The writer is opened before the rows are built because the builder needs the Visit table's
    // real columns.
    std::unique_ptr<SurveillanceWriter> writer = SurveillanceWriterHook(files.surveillanceDb, files.password);
    SurveillanceExportRows source(m_dm.GetMainConnection(), writer->visitColumns(), chronicNames);
    source.log = log;
    source.progress = progress;
    source.sourceRows = sourceRows;
    // All rows are built in memory before anything is written.
    const SurveillanceRows rows = source.build(options, today);
    writer->replaceRows(rows);
    // The writer is destroyed before compaction runs on the same file.
    writer.reset();
    QString why;
    // A failed compaction is only logged, and not at all without a log callback; the rows already
    // written are still returned.
    if (!CompactAccessDB(files.surveillanceDb, files.password, &why) && log)
        log(QStringLiteral(" Not compacted: ") + why);
    return rows;
}

// ---- online send ----------------------------------------------------------------------

QStringList SurveillanceImportLogic::chronicClinics()
{
    // Only chronic clinics with at least one member, ordered by name; sendToDW matches on these
    // names.
    return m_dm.GetListFromQuery(QStringLiteral(
        "select name from clinic where chronic=\"Y\" and clinic in (select clinic from clinicmember) order by name"));
}

int SurveillanceImportLogic::sendToDW(const QString& clinicName, int recnum)
{
    if (log) log(QStringLiteral(" Export Patient ..."));
    Connection& db = m_dm.GetMainConnection();
    Connection& dw = m_dm.DWConnection();
    const QString hospital = text(FirstValue(db.query(QStringLiteral("select hospitalcode from opdconfig limit 1"))));
    // Only the first three characters of the last name go out, followed by x's; the address below
    // is cut to 25 characters and padded the same way.
    const DataPacket p = db.query(
        QStringLiteral("select p.cid,m.hn,m.clinic,"
                       "concat(coalesce(p.pname,''),' ',coalesce(p.fname,''),' ',left(coalesce(p.lname,''),3),"
                       "'xxxxxxx') as ptname,c.surveillance_chornic_id,p.chwpart,p.amppart,p.tmbpart,"
                       "c.name as clinic_name,m.regdate as DateDiag,m.next_app_date"
                       " from clinicmember m join clinic c on c.clinic=m.clinic join patient p on p.hn=m.hn"
                       " where c.chronic='Y' and c.name=? order by m.hn,m.clinic") +
            (recnum > 0 ? QStringLiteral(" limit ") + QString::number(recnum) : QString()),
        {clinicName});
    // The grid's dataset gets the rows read before any send, so it shows them even if a later send
    // throws.
    m_sent.setData(p);
    for (int r = 0; r < p.rowCount(); ++r) {
        const auto v = [&](const char* f) { return p.value(r, QLatin1String(f)); };
        // A member without a citizen number or mapping still finds its own row again.
        const QVariant id = FirstValue(dw.query(QStringLiteral("select id from surveillance_patient where Chornic<=>? and cid<=>?"
                                                    " and mainhospcode<=>? order by id limit 1"),
                                     {v("surveillance_chornic_id"), v("cid"), hospital}));
        QVariantMap values{{"Chornic", v("surveillance_chornic_id")},
                           {"cid", v("cid")},
                           {"DateDiag", v("DateDiag")},
                           {"mainhospcode", hospital},
                           {"clinic_name", v("clinic_name")},
                           {"ptname", v("ptname")},
                           {"chwpart", v("chwpart")},
                           {"amppart", v("amppart")},
                           {"tmbpart", v("tmbpart")},
                           {"Diagnosis", QString()},
                           {"Remark", QString()},
                           {"ptaddress", GetPatientAddress(text(v("hn"))).left(25) + QStringLiteral("xxxxxxxxxxxxxxxx")},
                           {"ReDate", v("next_app_date")}};
        if (id.isNull()) {
            dw.execute(QStringLiteral("insert into surveillance_patient (Chornic,cid,DateDiag,mainhospcode,clinic_name,"
                                      "ptname,chwpart,amppart,tmbpart,Diagnosis,Remark,ptaddress,ReDate) values "
                                      "(:Chornic,:cid,:DateDiag,:mainhospcode,:clinic_name,:ptname,:chwpart,:amppart,"
                                      ":tmbpart,:Diagnosis,:Remark,:ptaddress,:ReDate)"),
                       values);
        } else {
            // Chornic and cid are left out of the update because they are what found the row.
            values["id"] = id;
            // A member without a next appointment keeps the date sent before.
            dw.execute(QStringLiteral("update surveillance_patient set DateDiag=:DateDiag,mainhospcode=:mainhospcode,"
                                      "clinic_name=:clinic_name,ptname=:ptname,chwpart=:chwpart,amppart=:amppart,"
                                      "tmbpart=:tmbpart,Diagnosis=:Diagnosis,Remark=:Remark,ptaddress=:ptaddress,"
                                      "ReDate=coalesce(:ReDate,ReDate) where id=:id"),
                       values);
        }
        if (progress) progress(r + 1, p.rowCount());
    }
    // The count of rows read, which the loop processes fully unless a statement throws.
    return p.rowCount();
}
