/*
 * Holds the local er_oper_code_area rows. load reads the whole table ordered by area name. setCode
 * changes the current row, and save applies pending changes in one transaction and reloads.
 * refreshFromDW reads the same select from the DW server and inserts or updates each row by id. It
 * uses a separate transaction per row and collects failures instead of stopping, so rows already
 * stored stay stored.
 */
#include "clinical/X_SCRIPT_ER1Logic.h"

#include "clinical/ClinicData.h"
#include "core/KevraDMU.h"

namespace {
// The same select is used for loading, applying local changes and reading the DW server, so both
// sides have the same columns.
const QString kSelect = QStringLiteral("select * from er_oper_code_area order by area_name");
}

void TX_SCRIPT_ER1Logic::load() { m_rows.setData(Kevra_GetDataSet(kSelect)); }

QList<QPair<QString, QString>> TX_SCRIPT_ER1Logic::codes() const
{
    return clinic::CodeNames(QStringLiteral("select er_oper_code, name from er_oper_code order by er_oper_code"));
}

void TX_SCRIPT_ER1Logic::setCode(const QString& code)
{
    if (m_rows.isEmpty()) return;
    // Edit mode is entered only when it is not already on, so earlier pending edits on the row are
    // kept.
    if (!clinic::IsEditing(m_rows)) m_rows.edit();
    m_rows.setValue("er_oper_code", code);
    m_rows.post();
}

void TX_SCRIPT_ER1Logic::save()
{
    clinic::PostPending(m_rows);
    // With nothing changed there is no database call and no reload.
    if (m_rows.changeCount() == 0) return;
    clinic::ApplyInOneTransaction({{&m_rows, kSelect}});
    load();
}

TX_SCRIPT_ER1Logic::RefreshResult TX_SCRIPT_ER1Logic::refreshFromDW(const std::function<void(int, int)>& progress)
{
    RefreshResult result;
    const DataPacket dw = GetDataSetDW(kSelect);
    result.rows = dw.rowCount();
    // If the DW lacks the id column this is -1, every id text is empty, and each row is reported
    // as not a number.
    const int idColumn = dw.indexOf(QStringLiteral("er_oper_code_area_id"));
    for (int r = 0; r < dw.rowCount(); ++r) {
        const QString idText = idColumn >= 0 ? dw.value(r, idColumn).toString().trimmed() : QString();
        bool isNumber = false;
        // The text is trimmed first, so " 12 " gives 12, while "" or "12a" fails.
        const qlonglong id = idText.toLongLong(&isNumber);
        if (!isNumber) {
            result.failed << idText + QStringLiteral(": not a number");
        } else {
            ClientDataSet local;
            local.setData(Kevra_GetDataSet(
                QStringLiteral("select * from er_oper_code_area where  er_oper_code_area_id=?"), {id}));
            // A missing local row is appended with the DW id and counts as changed even if no
            // other field differs.
            bool changed = local.isEmpty();
            if (changed) {
                local.append();
                local.setValue("er_oper_code_area_id", id);
            } else {
                local.edit();
            }
            for (int f = 0; f < dw.fieldCount(); ++f) {
                const QString name = dw.fields[f].name;
                // Only fields the local table also has are copied; the other DW fields are
                // skipped.
                if (local.fieldIndex(name) < 0) continue;
                const QVariant v = dw.value(r, f);
                const QVariant now = local.value(name);
                // Values are compared by null-ness and text, so 5 and "5" count as equal, while
                // null and an empty string differ.
                if (now.isNull() == v.isNull() && now.toString() == v.toString()) continue;
                local.setValue(name, v);
                changed = true;
            }
            if (changed) {
                local.post();
                // A DataError is recorded for this id and the loop goes on; other exceptions leave
                // the function, and rows applied before them stay stored.
                try {
                    clinic::ApplyInOneTransaction(
                        {{&local, QStringLiteral("select * from er_oper_code_area where er_oper_code_area_id=") +
                                      QString::number(id)}});
                    ++result.written;
                } catch (const DataError& e) {
                    result.failed << idText + QStringLiteral(": ") + e.message();
                }
            } else {
                // Nothing differs, so the edit is dropped and nothing is written.
                local.cancel();
            }
        }
        // Called after every DW row, failed ones included, as (row number from 1, total).
        if (progress) progress(r + 1, dw.rowCount());
    }
    return result;
}
