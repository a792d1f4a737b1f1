/*
 * Builds the doctor statement from the typed text and loads its result into the row set; any other
 * kind yields no statement, so search just closes the rows and reports success. A std::exception
 * from the query becomes lastError and leaves the rows closed.
 */
#include "core/FindAllItemLogic.h"

#include "platform/ui/DialogService.h"

#include "core/FinderSql.h"
#include "core/KevraDMU.h"

using FinderSql::Like;
using FinderSql::Literal;

QString FindAllItemLogic::statementFor(const QString& text) const
{
    if (Kind != DoctorKind) return {};
    return QStringLiteral("select name as name from doctor where (name like ") +
           Like(text, QStringLiteral("%"), QStringLiteral("%")) + QStringLiteral(" or licenseno like ") +
           Like(text, QStringLiteral("%"), QStringLiteral("%")) + QStringLiteral(" or shortname like ") +
           Like(text, {}, QStringLiteral("%")) + QStringLiteral(" or code = ") + Literal(text) +
           QStringLiteral(") and ((position_id in (1,5,2,9,11,14)) or position_id IS NULL) ");
}

bool FindAllItemLogic::search(const QString& text)
{
    // Cleared first so a success after a failure carries no old message.
    lastError.clear();
    const QString sql = statementFor(text);
    try {
        if (sql.isEmpty()) {
            m_rows.close();
            return true;
        }
        m_rows.setData(Kevra_GetDataSet(sql));
        m_rows.setIndexFieldNames(QStringLiteral("name"));
        if (!m_rows.isEmpty()) m_rows.findNearest({text});
        return true;
    } catch (const std::exception& e) {
        lastError = DialogService::describe(e).message;
        m_rows.close();
        return false;
    }
}
