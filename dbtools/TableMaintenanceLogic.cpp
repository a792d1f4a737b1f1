/*
 * Maintenance operations on the current database: checking and repairing tables, converting MyISAM
 * tables to another engine, deleting orphan rows, and rebuilding or refreshing the vn_stat summary
 * from visit data. Long operations report through ToolProgress and check for cancellation between
 * steps. The orphan removal and the vn_stat work run inside transactions that are rolled back on
 * any exception. Orphan removal leaves its transaction open on success, so removeOrphansPending
 * must be followed by keepOrphanRemoval or undoOrphanRemoval.
 */
#include "dbtools/TableMaintenanceLogic.h"

#include "dbtools/SqlNames.h"
#include "platform/data/Connection.h"

#include <QSet>

TableMaintenanceLogic::TableMaintenanceLogic(Connection& connection) : m_db(connection) {}

namespace {
QStringList baseTables(Connection& c)
{
    QStringList out;
    // The filter keeps only base tables, so views are never checked, repaired or cleaned.
    const DataPacket p = c.query(QStringLiteral("show full tables where Table_type = 'BASE TABLE'"));
    for (int r = 0; r < p.rowCount(); ++r) out << p.value(r, 0).toString();
    return out;
}
}  // namespace

QStringList TableMaintenanceLogic::checkAndRepair(const ToolProgress& progress)
{
    QStringList repaired;
    const QStringList tables = baseTables(m_db);
    for (int i = 0; i < tables.size(); ++i) {
        if (progress.stopRequested()) throw ToolCancelled();
        progress.step(i + 1, tables.size());
        const QString& t = tables[i];
        progress.say(QStringLiteral("Checking table ") + t);
        const DataPacket r = m_db.query(QStringLiteral("check table ") + SqlNames::quote(t));
        // The message-type column is found by name rather than position.
        const int type = r.indexOf(QStringLiteral("Msg_type"));
        bool error = false;
        // Any row whose message type is "error", in any case, marks the table for repair. Warnings
        // and notes alone do not.
        for (int row = 0; row < r.rowCount(); ++row)
            if (r.value(row, type).toString().compare(QLatin1String("error"), Qt::CaseInsensitive) == 0) error = true;
        if (!error) continue;
        progress.say(QStringLiteral("repair table ") + t);
        try {
            m_db.query(QStringLiteral("repair table ") + SqlNames::quote(t));
            repaired << t;
        } catch (const std::exception& e) {
            progress.say(QString::fromUtf8(e.what()));
        }
    }
    return repaired;
}

QStringList TableMaintenanceLogic::myIsamTables()
{
    QStringList out;
    // Lists only base tables of the current database that use MyISAM, sorted by name.
    const DataPacket p = m_db.query(
        QStringLiteral("select table_name from information_schema.tables where table_schema = database() and "
                       "table_type = 'BASE TABLE' and engine = 'MyISAM' order by table_name"));
    for (int r = 0; r < p.rowCount(); ++r) out << p.value(r, 0).toString();
    return out;
}

QString TableMaintenanceLogic::targetEngine(bool aria)
{
    if (aria) {
        // Aria is chosen only when it was requested and the server lists it with support YES or
        // DEFAULT. For example, a request for Aria on a server without it yields "InnoDB".
        const DataPacket p = m_db.query(QStringLiteral(
            "select count(*) from information_schema.engines where engine = 'Aria' and support in ('YES','DEFAULT')"));
        if (p.rowCount() && p.value(0, 0).toInt() > 0) return QStringLiteral("Aria");
    }
    return QStringLiteral("InnoDB");
}

void TableMaintenanceLogic::convertEngine(const QStringList& tables, const QString& engine,
                                          const ToolProgress& progress)
{
    // Only the two engine names reach the statement; any other value becomes InnoDB.
    const QString e = engine == QLatin1String("Aria") ? QStringLiteral("Aria") : QStringLiteral("InnoDB");
    for (int i = 0; i < tables.size(); ++i) {
        // Tables converted before a cancellation stay converted, because no transaction wraps
        // these statements.
        if (progress.stopRequested()) throw ToolCancelled();
        progress.step(i + 1, tables.size());
        const QString sql =
            QStringLiteral("alter table ") + SqlNames::quote(tables[i]) + QStringLiteral(" engine = ") + e;
        progress.say(sql);
        try {
            m_db.execute(sql);
        } catch (const std::exception& ex) {
            progress.say(QString::fromUtf8(ex.what()));
        }
    }
}

// Each rule names a child table, the column linking it to its parent, and the parent table. The
// same column name is used in both tables. Each child appears after any rule that deletes from its
// parent, so orphans created by earlier deletes in this pass are removed in the same pass.
const QList<TableMaintenanceLogic::OrphanRule>& TableMaintenanceLogic::OrphanRules()
{
    static const QList<OrphanRule> rules = {
        {"house", "village_id", "village"},
        {"person", "house_id", "house"},
        {"village_club", "village_id", "village"},
        {"village_club_member", "person_id", "person"},
        {"village_club_member", "village_club_id", "village_club"},
        {"village_organization", "village_id", "village"},
        {"village_organization_member", "person_id", "person"},
        {"village_organization_member", "village_organization_id", "village_organization"},
        {"village_temple", "village_id", "village"},
        {"village_priest", "village_temple_id", "village_temple"},
        {"village_priest", "person_id", "person"},
        {"village_school", "village_id", "village"},
        {"village_student", "village_school_id", "village_school"},
        {"village_student", "person_id", "person"},
        {"person_anc", "person_id", "person"},
        {"person_anc_service", "person_anc_id", "person_anc"},
        {"person_anc_service_detail", "person_anc_service_id", "person_anc_service"},
        {"person_anc_labor_detail", "person_anc_id", "person_anc"},
        {"person_anc_screen", "person_anc_service_id", "person_anc_service"},
        {"person_anc_preg_care", "person_anc_id", "person_anc"},
        {"person_anc_lab", "person_anc_service_id", "person_anc_service"},
        {"person_epi", "person_id", "person"},
        {"person_epi_vaccine", "person_epi_id", "person_epi"},
        {"person_epi_nutrition", "person_epi_id", "person_epi"},
        {"person_epi_vaccine_list", "person_epi_vaccine_id", "person_epi_vaccine"},
        {"person_wbc", "person_id", "person"},
        {"person_wbc_post_care", "person_wbc_id", "person_wbc"},
        {"person_wbc_service", "person_wbc_id", "person_wbc"},
        {"person_wbc_vaccine_detail", "person_wbc_service_id", "person_wbc_service"},
        {"person_wbc_service_detail", "person_wbc_service_id", "person_wbc_service"},
        {"person_wbc_post_care_screen", "person_wbc_post_care_id", "person_wbc_post_care"},
    };
    return rules;
}

QList<TableMaintenanceLogic::Orphans> TableMaintenanceLogic::removeOrphansPending(const ToolProgress& progress)
{
    QSet<QString> tables;
    // Names are lowercased to match the lowercase names in the rules.
    for (const QString& t : baseTables(m_db)) tables.insert(t.toLower());
    QList<Orphans> out;
    m_db.begin();
    try {
        int i = 0;
        for (const OrphanRule& r : OrphanRules()) {
            // There is no cancellation check here, so the whole pass runs once started.
            progress.step(++i, OrphanRules().size());
            // A rule whose child or parent table does not exist is skipped instead of failing the
            // pass.
            if (!tables.contains(r.table) || !tables.contains(r.parent)) continue;
            const QString x = SqlNames::quote(r.table), p = SqlNames::quote(r.parent), c = SqlNames::quote(r.column);
            // Rows whose parent is gone; a row without a parent value is no orphan.
            const qint64 n = m_db.execute(QStringLiteral("delete from ") + x + QStringLiteral(" where ") + c +
                                          QStringLiteral(" is not null and not exists (select 1 from ") + p +
                                          QStringLiteral(" where ") + p + QLatin1Char('.') + c + QStringLiteral(" = ") +
                                          x + QLatin1Char('.') + c + QLatin1Char(')'));
            // Only rules that deleted rows are returned. A table with two rules, such as
            // village_club_member, can appear twice.
            if (n > 0) {
                out.append({r.table, n});
                progress.say(QStringLiteral("Remove invalid ") + r.table + QStringLiteral(" entry ") +
                             QString::number(n) + QStringLiteral(" records"));
            }
        }
    } catch (...) {
        // On failure everything is rolled back. On success the transaction stays open for the
        // caller to keep or undo.
        m_db.rollback();
        throw;
    }
    return out;
}

void TableMaintenanceLogic::keepOrphanRemoval() { m_db.commit(); }
void TableMaintenanceLogic::undoOrphanRemoval() { m_db.rollback(); }

bool TableMaintenanceLogic::IsHospitalType(const QString& hospType)
{
    // True when the text starts with any of three fixed prefixes. Anything else, the empty string
    // included, is false.
    return hospType.startsWith(QStringLiteral("รพ")) || hospType.startsWith(QStringLiteral("ร.พ")) ||
           hospType.startsWith(QStringLiteral("โรง"));
}

void TableMaintenanceLogic::rebuildVisitBase()
{
    // The emptying and the refill share one transaction, so a failure never leaves vn_stat empty.
    m_db.begin();
    try {
        m_db.execute(QStringLiteral("delete from vn_stat"));
        // "insert ignore" skips rows that clash with keys already inserted instead of aborting the
        // rebuild.
        m_db.execute(QStringLiteral(
            "insert ignore into vn_stat (vn,hn,vstdate,pttype,spclty) select vn,hn,vstdate,pttype,spclty from ovst"));
        m_db.execute(QStringLiteral("update ignore vn_stat set aid = (select concat(chwpart,amppart,tmbpart) as aid "
                                    "from patient where patient.hn = vn_stat.hn)"));
        // pdx is taken from a row of ovstdiag for the visit with diagtype '1'; limit 1 keeps a
        // single value when several match.
        m_db.execute(QStringLiteral("update ignore vn_stat set pdx = (select icd10 from ovstdiag where ovstdiag.vn = "
                                    "vn_stat.vn and ovstdiag.diagtype = '1' limit 1)"));
        m_db.commit();
    } catch (...) {
        m_db.rollback();
        throw;
    }
}

void TableMaintenanceLogic::quickResync(const QString& hospitalCode, const ToolProgress& progress)
{
    QStringList s;
    // Deletes vn_stat rows whose visit is gone from ovst, then adds visits not yet present. The
    // later updates rely on this order, because they refresh every row left.
    s << QStringLiteral("delete from vn_stat where vn not in (select vn from ovst)")
      << QStringLiteral("insert ignore into vn_stat (vn,hn,vstdate,pttype,spclty) select vn,hn,vstdate,pttype,spclty "
                        "from ovst");
    // Each %1 is filled with the same column name, so the same column is copied from ovst by vn.
    for (const char* col : {"hn", "vstdate", "spclty", "pttype", "hospmain", "hospsub"})
        s << QStringLiteral("update ignore vn_stat set %1 = (select %1 from ovst where ovst.vn = vn_stat.vn)")
                 .arg(QLatin1String(col));
    // The hospital code is quoted once and inserted as a literal into both region statements.
    const QString code = m_db.quoteString(hospitalCode);
    // Both region rules apply only to pttypes whose region_type is 1 or null, and other pttypes
    // are left unchanged. ifnull makes a null hospmain or hospsub count as different from the
    // code, so such a visit gets 'N'.
    s << QStringLiteral("update ignore vn_stat set pttype_in_region = 'Y' where (hospmain = %1 or hospsub = %1) and "
                        "pttype in (select pttype from pttype where region_type = 1 or region_type is null)")
             .arg(code)
      << QStringLiteral("update ignore vn_stat set pttype_in_region = 'N' where not (ifnull(hospmain,'') = %1 or "
                        "ifnull(hospsub,'') = %1) and pttype in (select pttype from pttype where region_type = 1 or "
                        "region_type is null)")
             .arg(code)
      << QStringLiteral(
             "update ignore vn_stat set pdx = (select icd10 from ovstdiag where ovstdiag.vn = vn_stat.vn and "
             "ovstdiag.diagtype = '1' limit 1)")
      << QStringLiteral("update ignore vn_stat set main_pdx = left(pdx, 3)")
      << QStringLiteral("update ignore vn_stat set income = (select sum(sum_price) as income from opitemrece where "
                        "opitemrece.vn = vn_stat.vn)")
      << QStringLiteral("update ignore vn_stat set sex = (select sex from patient where patient.hn = vn_stat.hn)")
      << QStringLiteral("update ignore vn_stat set cid = (select replace(cardno,'-','') from ptcardno where "
                        "ptcardno.hn = vn_stat.hn and ptcardno.cardtype = '01' limit 1)")
      << QStringLiteral("update ignore vn_stat set pcode = (select pcode from pttype where pttype.pttype = "
                        "vn_stat.pttype)")
      << QStringLiteral("update ignore vn_stat set aid = (select concat(chwpart,amppart,tmbpart) from patient where "
                        "patient.hn = vn_stat.hn)");
    // Builds one statement per income group. For example, g = 3 gives "03", which fills inc03 from
    // income items in group '03', or 0 when there are none.
    for (int g = 1; g <= 17; ++g) {
        const QString nn = QStringLiteral("%1").arg(g, 2, 10, QLatin1Char('0'));
        s << QStringLiteral("update ignore vn_stat set inc%1 = (select ifnull(sum(sum_price),0) from opitemrece where "
                            "opitemrece.vn = vn_stat.vn and opitemrece.income in (select income from income where "
                            "income_group = '%1'))")
                 .arg(nn);
    }
    // Counts earlier visits of the same patient whose vn shares its first 2, 4 or 6 characters.
    // For example, a patient's third vn with the same 4-character prefix gets count_in_month 2.
    s << QStringLiteral(
             "update ignore vn_stat set count_in_year = (select count(*) from ovst o where o.hn = vn_stat.hn "
             "and o.vn < vn_stat.vn and left(o.vn,2) = left(vn_stat.vn,2))")
      << QStringLiteral("update ignore vn_stat set count_in_month = (select count(*) from ovst o where o.hn = "
                        "vn_stat.hn and o.vn < vn_stat.vn and left(o.vn,4) = left(vn_stat.vn,4))")
      << QStringLiteral("update ignore vn_stat set count_in_day = (select count(*) from ovst o where o.hn = vn_stat.hn "
                        "and o.vn < vn_stat.vn and left(o.vn,6) = left(vn_stat.vn,6))");
    // All statements share one transaction, so a cancellation or a failure rolls back every
    // refresh, including the delete.
    m_db.begin();
    try {
        for (int i = 0; i < s.size(); ++i) {
            if (progress.stopRequested()) throw ToolCancelled();
            progress.step(i + 1, s.size());
            progress.say(s[i]);
            m_db.execute(s[i]);
        }
        m_db.commit();
    } catch (...) {
        m_db.rollback();
        throw;
    }
}
