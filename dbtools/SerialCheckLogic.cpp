/*
 * Compares each key counter in table `serial` with the largest key of the table it numbers, and
 * either reports the counters that are behind or raises them. run drives both modes.
 * loadDefinitions must come first, because it fills m_tables and m_defs, which targetOf and
 * largestKey then read; counters() supplies the stored values. Repair also walks the fixed list,
 * keeping the values it raised in a local map. Every message goes into the returned lines and to
 * the progress sink as it happens.
 */
#include "dbtools/SerialCheckLogic.h"

#include "dbtools/SqlNames.h"
#include "platform/data/Connection.h"

#include <QSet>

// Built once, on the first call, as a function-local static. Each row is table, key column and
// counter name; the last field marks which of the two groups the row came from.
const QList<SerialCheckLogic::FixedCounter>& SerialCheckLogic::fixedCounters()
{
    static const QList<FixedCounter> list = [] {
        QList<FixedCounter> l;
        const char* first[][3] = {
            {"lab_specimen_items", "specimen_code", "specimen_code"},
            {"lab_items", "lab_items_code", "lab_items_code"},
            {"lab_items_sub_group", "lab_items_sub_group_code", "lab_items_sub_group_code"},
            {"medplan_ipd", "med_plan_number", "med_plan_number"},
            {"rcpt_debt", "debt_id", "debt_id"},
            {"report_access_log", "report_access_id", "report_access_id"},
            {"drug_interaction", "drug_interaction_id", "drug_interaction_id"},
            {"hospital", "auto_pk", "er_is_auto_pk"},
            {"xray_items", "xray_items_code", "xray_items_code"},
            {"ovstdiag", "ovst_diag_id", "ovst_diag_id"},
            {"stock_item", "item_id", "stock_item_id"},
            {"stock_warehouse", "warehouse_id", "warehouse_id"},
            {"stock_department", "department_id", "department_id"},
            {"stock_supplier", "supplier_id", "supplier_id"},
            {"iptdiag", "ipt_diag_id", "ipt_diag_id"},
            {"drugeval", "drugeval_id", "drugeval_id"},
            {"oapp", "oapp_id", "oapp_id"},
            {"surveil_member", "sv_number", "sv_number"},
            {"lab_entry_log", "log_number", "lab_log_number"},
            {"lab_access_log", "log_number", "lab_access_log_number"},
        };
        const char* second[][3] = {
            {"xray_items", "xray_items_code", "xray_items_code"},
            {"lab_items", "lab_items_code", "lab_items_code"},
            {"opitemrece_log", "opitemrece_log_id", "opitemrece_log_id"},
            {"company_contact", "company_id", "company_id"},
            {"stock_supplier_item", "supplier_item_id", "supplier_item_id"},
            {"znblog", "znblog_id", "znblog_id"},
            {"person", "person_id", "person_id"},
            {"village", "village_id", "village_id"},
            {"house", "house_id", "house_id"},
            {"person_wbc_service", "person_wbc_service_id", "person_wbc_service_id"},
        };
        for (auto& r : first) l.append({r[0], r[1], r[2], false});
        for (auto& r : second) l.append({r[0], r[1], r[2], true});
        return l;
    }();
    return list;
}

SerialCheckLogic::SerialCheckLogic(Connection& connection) : m_db(connection) {}

QList<SerialCheckLogic::Counter> SerialCheckLogic::counters()
{
    QList<Counter> out;
    const DataPacket p = m_db.query(QStringLiteral("select name, serial_no from serial order by name"));
    for (int r = 0; r < p.rowCount(); ++r) out.append({p.value(r, 0).toString(), p.value(r, 1).toLongLong()});
    return out;
}

bool SerialCheckLogic::loadDefinitions(QStringList& lines)
{
    m_defs.clear();
    m_tables.clear();
    // Only base tables are collected, lower-cased, so views never count as targets and the lookups
    // in largestKey ignore case.
    const DataPacket t = m_db.query(QStringLiteral("show full tables where Table_type = 'BASE TABLE'"));
    for (int r = 0; r < t.rowCount(); ++r) m_tables.insert(t.value(r, 0).toString().toLower());
    // Without the definition table it returns false. run then skips the per-counter pass, but a
    // repair still walks the fixed list.
    if (!m_tables.contains(QStringLiteral("kevra_ddl_field"))) {
        lines << QStringLiteral("Table kevra_ddl_field not found: run \"Upgrade structure\" first; only the fixed "
                                "counters are looked at");
        return false;
    }
    const DataPacket p = m_db.query(QStringLiteral(
        "select field_name, table_name from kevra_ddl_field where field_primary = 'Y' and field_number = 1 "
        "and field_type_mysql like 'int%'"));
    for (int r = 0; r < p.rowCount(); ++r)
        // Counter names match column names as the server compares them: without regard to case.
        m_defs.insert(p.value(r, 0).toString().toLower(), {p.value(r, 1).toString(), p.value(r, 0).toString()});
    return true;
}

SerialCheckLogic::Target SerialCheckLogic::targetOf(const QString& counter) const
{
    Target t;
    // Every definition row that names the counter is counted. The last one seen is kept, but run
    // skips any counter with more than one match.
    const auto range = m_defs.equal_range(counter.toLower());
    for (auto it = range.first; it != range.second; ++it) {
        ++t.matches;
        t.table = it->first;
        t.column = it->second;
    }
    return t;
}

std::optional<qint64> SerialCheckLogic::largestKey(const QString& table, const QString& column)
{
    // An empty table (no definition) or one not among the base tables gives nothing, without
    // sending a query.
    if (table.isEmpty() || !m_tables.contains(table.toLower())) return std::nullopt;
    try {
        const DataPacket p = m_db.query(QStringLiteral("select max(") + SqlNames::quote(column) +
                                        QStringLiteral(") from ") + SqlNames::quote(table));
        if (p.rowCount() == 0 || p.value(0, 0).isNull()) return std::nullopt;
        bool ok = false;
        // Read through the text, so any integer type the driver returns converts; text that is not
        // a whole number gives nothing.
        const qint64 v = p.value(0, 0).toString().trimmed().toLongLong(&ok);
        if (!ok) return std::nullopt;
        return v;
    } catch (const std::exception&) {
        return std::nullopt;  // no such column: the counter is left alone
    }
}

// Example: stored 40 and key 57 sets 57 and returns true. Stored 60 matches no row, so nothing
// changes and false comes back; the same happens when the counter was raised between the read and
// this update.
bool SerialCheckLogic::raise(const QString& counter, qint64 key)
{
    // GREATEST keeps a number that another workstation took after the counter was read.
    return m_db.execute(QStringLiteral("update serial set serial_no = greatest(coalesce(serial_no, 0), ?) "
                                       "where name = ? and coalesce(serial_no, 0) < ?"),
                        {key, counter, key}) > 0;
}

QStringList SerialCheckLogic::run(bool repair, const ToolProgress& progress)
{
    QStringList lines;
    // Collects each line for the return value and passes it to the progress sink at once.
    auto say = [&](const QString& line) {
        lines << line;
        progress.say(line);
    };
    QStringList first;
    const bool haveDefs = loadDefinitions(first);
    for (const QString& l : first) say(l);

    const QList<Counter> all = counters();
    // The progress total counts each counter once, plus the 30 fixed entries only when repairing;
    // for example, 120 counters give 150 steps.
    const qint64 total = all.size() + (repair ? fixedCounters().size() : 0);
    qint64 done = 0;
    if (haveDefs) {
        for (const Counter& c : all) {
            // Cancellation is checked before each step. ToolCancelled leaves run, so the caller
            // gets no lines, only what progress.say already passed on.
            if (progress.stopRequested()) throw ToolCancelled();
            progress.step(++done, total);
            const Target t = targetOf(c.name);
            // An ambiguous counter is named by check only; repair passes over it silently.
            if (t.matches > 1) {
                if (!repair)
                    say(QStringLiteral("Serial : ") + c.name + QStringLiteral(" has more than 1 table skip check"));
                continue;
            }
            if (t.matches != 1) continue;
            const auto key = largestKey(t.table, t.column);
            // Skipped when the column gives no value, the key is not above 0, or the counter
            // already reaches it. For example, key 57 with stored 40 goes on and prints "57/40".
            if (!key || *key <= 0 || *key <= c.stored) continue;
            const QString numbers = QString::number(*key) + QLatin1Char('/') + QString::number(c.stored);
            if (!repair) {
                say(QStringLiteral("Serial not correct ") + c.name + QStringLiteral(" = ") + numbers);
            } else if (raise(c.name, *key)) {
                say(QStringLiteral("Update serial ") + c.name + QStringLiteral(" = ") + numbers);
            }
        }
    } else {
        // Counts the skipped pass as done, so the progress steps of the fixed list still end at
        // total.
        done = all.size();
    }
    // check stops here; only repair walks the fixed list.
    if (!repair) return lines;

    QHash<QString, qint64> stored;
    for (const Counter& c : all) stored.insert(c.name, c.stored);
    for (const FixedCounter& f : fixedCounters()) {
        if (progress.stopRequested()) throw ToolCancelled();
        progress.step(++done, total);
        // A fixed entry never creates a counter that `serial` lacks.
        if (!stored.contains(f.counter)) continue;  // only existing counters are set
        const auto key = largestKey(f.table, f.column);
        if (!key || *key <= 0) continue;
        const qint64 before = stored.value(f.counter);
        if (*key > before && raise(f.counter, *key)) {
            say(QStringLiteral("Update serial ") + f.counter + QStringLiteral(" = ") + QString::number(*key) +
                QLatin1Char('/') + QString::number(before));
            // Keeps the snapshot current. A later entry for the same counter (xray_items_code and
            // lab_items_code appear in both groups) whose key is not above the one just set
            // therefore logs nothing.
            stored[f.counter] = *key;
        }
    }
    return lines;
}

QStringList SerialCheckLogic::check(const ToolProgress& progress) { return run(false, progress); }

QStringList SerialCheckLogic::repair(const ToolProgress& progress) { return run(true, progress); }
