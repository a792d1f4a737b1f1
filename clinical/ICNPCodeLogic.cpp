/*
 * Loads, links, extends and saves the ICNP code tables, and builds the row-dialog controllers for
 * the Mini ICNP problem, reason, plan and result codes and for the nursing-plan catalogue.
 * ICNPConfigLogic and ICNPConfigNewLogic each hold four ClientDataSets read whole from the micnp
 * tables, and tie the three lower sets to the problem set through master links that are set only
 * after the data is in. The Make functions return a RowDialogLogic keyed on the row to edit, with
 * check lambdas that refuse bad codes. For the catalogue, a beforeSave lambda takes a fresh code,
 * so ProposePlanCode runs once when the dialog is made and again when it saves.
 */
#include "clinical/ICNPCodeLogic.h"

#include "clinical/ClinicalData.h"
#include "core/KevraDMU.h"

#include <QRegularExpression>

namespace {
// Reads every row and column of the table with no filter; the master links, not the query, narrow
// what each grid shows.
DataPacket all(const char* table) { return Kevra_GetDataSet(QStringLiteral("select * from ") + QLatin1String(table)); }

// Reads the field from the data set's current row, so callers must position that row first.
QString text(const ClientDataSet& ds, const char* field) { return ds.value(QLatin1String(field)).toString(); }

// The key is fetched before append(), so the new row is created and keyed in one step; the caller
// then fills the foreign keys on the same current row.
void appendWithKey(ClientDataSet& ds, const char* table, const char* keyColumn)
{
    const QString key = NextFreeKey(QLatin1String(keyColumn), QLatin1String(table), QLatin1String(keyColumn));
    ds.append();
    ds.setValue(QLatin1String(keyColumn), key);
}

// Rows appended in a grid that nobody named are dropped before the save.
void dropUnnamed(ClientDataSet& ds, const char* nameField)
{
    // Posting first turns a row still being typed into a stored insert, so its name is part of the
    // check.
    PostIfEditing(ds);
    // Controls are disabled so bound grids do not follow each cursor move of the walk; they are
    // enabled again at the end.
    ds.disableControls();
    ds.first();
    while (!ds.eof()) {
        // Only rows inserted since the load are candidates, and a name of spaces counts as none; a
        // stored row whose name was cleared is kept and saved. After remove() the loop does not
        // call next(): it relies on the removal leaving the cursor on the following row. Example:
        // inserted rows named "", "  " and "x" leave only "x".
        if (ds.recordStatus() == ClientDataSet::RecordStatus::Inserted &&
            ds.value(QLatin1String(nameField)).toString().trimmed().isEmpty())
            ds.remove();
        else
            ds.next();
    }
    ds.enableControls();
}
}  // namespace

ICNPConfigLogic::ICNPConfigLogic() {}

void ICNPConfigLogic::load()
{
    // The detail sets are unlinked before their data is replaced; the links are set again below,
    // once every set holds its fields.
    for (ClientDataSet* d : {&m_reason, &m_plan, &m_result}) d->clearMaster();
    m_problem.setData(all("micnp_problem"));
    m_reason.setData(all("micnp_reason"));
    m_plan.setData(all("micnp_plan"));
    m_result.setData(all("micnp_result"));
    // The links need the loaded fields.
    m_reason.setMaster(&m_problem, QStringLiteral("micnp_problem_id"), QStringLiteral("micnp_problem_id"));
    // Plans and results belong to a problem: the plan grid shows every plan of the current
    // reason's problem, the result grid every result of the current plan's problem.
    m_plan.setMaster(&m_reason, QStringLiteral("micnp_problem_id"), QStringLiteral("micnp_problem_id"));
    // Chained this way, moving to another problem refilters the reasons, and through them the
    // plans and results, all by micnp_problem_id; the current reason and plan rows do not narrow
    // plans or results any further.
    m_result.setMaster(&m_plan, QStringLiteral("micnp_problem_id"), QStringLiteral("micnp_problem_id"));
}

// A problem is a top row, so it gets only its own key and no link.
void ICNPConfigLogic::appendProblem() { appendWithKey(m_problem, "micnp_problem", "micnp_problem_id"); }

void ICNPConfigLogic::appendReason()
{
    // With no problem there is nothing to file the reason under, so the call does nothing.
    if (m_problem.isEmpty()) return;
    // Posting the problem first ends any edit in it, so the id read next is the value the row
    // keeps.
    PostIfEditing(m_problem);
    const QString problem = text(m_problem, "micnp_problem_id");
    appendWithKey(m_reason, "micnp_reason", "micnp_reason_id");
    m_reason.setValue(QStringLiteral("micnp_problem_id"), problem);
}

void ICNPConfigLogic::appendPlan()
{
    // A plan needs a current reason; with none, nothing is appended even when a problem exists.
    if (m_reason.isEmpty()) return;
    PostIfEditing(m_reason);
    // The plan stores both the problem id, which the plan grid is filtered on, and the id of the
    // reason that is current at this moment.
    const QString problem = text(m_problem, "micnp_problem_id"), reason = text(m_reason, "micnp_reason_id");
    appendWithKey(m_plan, "micnp_plan", "micnp_plan_id");
    m_plan.setValue(QStringLiteral("micnp_problem_id"), problem);
    m_plan.setValue(QStringLiteral("micnp_reason_id"), reason);
}

void ICNPConfigLogic::appendResult()
{
    // Results hang under the current plan; an empty plan set makes the call do nothing.
    if (m_plan.isEmpty()) return;
    PostIfEditing(m_plan);
    // All three ids come from the current rows of their sets, so the result records the whole
    // chain of problem, reason and plan that was shown when Add was pressed.
    const QString problem = text(m_problem, "micnp_problem_id"), reason = text(m_reason, "micnp_reason_id"),
                  plan = text(m_plan, "micnp_plan_id");
    appendWithKey(m_result, "micnp_result", "micnp_result_id");
    m_result.setValue(QStringLiteral("micnp_problem_id"), problem);
    m_result.setValue(QStringLiteral("micnp_reason_id"), reason);
    m_result.setValue(QStringLiteral("micnp_plan_id"), plan);
}

void ICNPConfigLogic::save()
{
    // Unnamed new rows are dropped from all four sets before the transaction opens, so they never
    // reach the database.
    dropUnnamed(m_problem, "micnp_problem_name");
    dropUnnamed(m_reason, "micnp_reason_name");
    dropUnnamed(m_plan, "micnp_plan_name");
    dropUnnamed(m_result, "micnp_result_name");
    // The four sets are applied parents first inside one transaction; ApplyOrThrow raises on the
    // first failing set, and the sets after it are not applied.
    InMainTransaction([&] {
        ApplyOrThrow(m_problem, QStringLiteral("select * from micnp_problem "), QStringLiteral("micnp_problem"));
        ApplyOrThrow(m_reason, QStringLiteral("select * from micnp_reason "), QStringLiteral("micnp_reason"));
        ApplyOrThrow(m_plan, QStringLiteral("select * from micnp_plan "), QStringLiteral("micnp_plan"));
        ApplyOrThrow(m_result, QStringLiteral("select * from micnp_result "), QStringLiteral("micnp_result"));
    });
}

ICNPConfigNewLogic::ICNPConfigNewLogic() {}

void ICNPConfigNewLogic::load()
{
    // Same reload order as ICNPConfigLogic::load, but each of the three detail sets is tied
    // straight to the problem set.
    for (ClientDataSet* d : {&m_reason, &m_plan, &m_result}) d->clearMaster();
    m_problem.setData(all("micnp_problem"));
    m_reason.setData(all("micnp_reason"));
    m_plan.setData(all("micnp_plan"));
    m_result.setData(all("micnp_result"));
    // With every link on the problem, each tab shows all rows of the current problem, whichever
    // reason or plan is current.
    for (ClientDataSet* d : {&m_reason, &m_plan, &m_result})
        d->setMaster(&m_problem, QStringLiteral("micnp_problem_id"), QStringLiteral("micnp_problem_id"));
}

std::unique_ptr<RowDialogLogic> MakeICNPProblemLogic(const QString& problemID)
{
    // The problem's id is the key column and is typed by the user rather than drawn from a
    // counter; the check below guards it.
    auto logic = std::make_unique<RowDialogLogic>(QStringLiteral("micnp_problem"), QStringLiteral("micnp_problem_id"));
    logic->setKey({{QStringLiteral("micnp_problem_id"), problemID}});
    // The three delete statements share the one bound value problemID, so they remove the reasons,
    // plans and results filed under the problem the dialog was opened for, not under a code typed
    // later.
    logic->setChildDeletes({QStringLiteral("delete from micnp_reason where micnp_problem_id=?"),
                            QStringLiteral("delete from micnp_plan where micnp_problem_id=?"),
                            QStringLiteral("delete from micnp_result where micnp_problem_id=?")},
                           {problemID});
    // Runs on the dialog's values; the first rule that fails is returned, and std::nullopt accepts
    // the row.
    logic->check = [problemID](const RowDialogLogic& l) -> std::optional<ValidationProblem> {
        const QString code = l.value(QStringLiteral("micnp_problem_id")).toString().trimmed();
        if (code.isEmpty()) return ValidationProblem{QStringLiteral("micnp_problem_id"), QStringLiteral("ระบุ รหัส")};
        // Its reasons, plans and results are filed under the code: a stored problem keeps it.
        if (l.found() && code != problemID)
            return ValidationProblem{QStringLiteral("micnp_problem_id"), QStringLiteral("แก้ไขรหัสปัญหาที่บันทึกแล้วไม่ได้")};
        // The duplicate query runs only for a new row; for a stored row the rule above already
        // pins the code to problemID. Example: with P01 stored, a new problem typed as " P01" is
        // trimmed to P01 and refused, while editing P01 itself passes.
        if (!l.found() &&
            GetSQLData(QStringLiteral("select count(*) from micnp_problem where micnp_problem_id=?"), {code})
                    .toLongLong() > 0)
            return ValidationProblem{QStringLiteral("micnp_problem_id"), QStringLiteral("รหัสปัญหานี้มีอยู่แล้ว")};
        return std::nullopt;
    };
    return logic;
}

std::unique_ptr<RowDialogLogic> MakeICNPReasonLogic(const QString& problemID, int reasonID)
{
    auto logic = std::make_unique<RowDialogLogic>(QStringLiteral("micnp_reason"), QStringLiteral("micnp_reason_id"),
                                                  QStringLiteral("micnp_reason_id"));
    // The row is found by the problem code and the reason id together; the int is turned into text
    // for the key.
    logic->setKey({{QStringLiteral("micnp_problem_id"), problemID},
                   {QStringLiteral("micnp_reason_id"), QString::number(reasonID)}});
    return logic;
}

QStringList ICNPPlanListCodes()
{
    QStringList codes;
    // Codes come back in the order set by the query, and only the first column is read.
    const DataPacket p =
        Kevra_GetDataSet(QStringLiteral("select micnp_plan_id from micnp_plan_list order by micnp_plan_id"));
    for (int r = 0; r < p.rowCount(); ++r) codes << p.value(r, 0).toString();
    return codes;
}

QString ICNPPlanListName(const QString& planID)
{
    return GetSQLData(QStringLiteral("select micnp_plan_name from micnp_plan_list where micnp_plan_id=?"), {planID})
        .toString();
}

std::unique_ptr<RowDialogLogic> MakeICNPPlanLogic(const QString& problemID, const QString& planID)
{
    auto logic = std::make_unique<RowDialogLogic>(QStringLiteral("micnp_plan"), QStringLiteral("micnp_plan_id"));
    logic->setKey({{QStringLiteral("micnp_problem_id"), problemID}, {QStringLiteral("micnp_plan_id"), planID}});
    // planID is the code the dialog opened with; comparing against it lets an edited plan keep its
    // own code without counting itself as a duplicate.
    logic->check = [problemID, planID](const RowDialogLogic& l) -> std::optional<ValidationProblem> {
        const QString code = l.value(QStringLiteral("micnp_plan_id")).toString().trimmed();
        // A code is accepted only when the catalogue gives it a non-empty name, so a plan code
        // must be in micnp_plan_list first.
        if (ICNPPlanListName(code).isEmpty())
            return ValidationProblem{QStringLiteral("micnp_plan_id"), QStringLiteral("ระบุ รหัส อีกครั้ง ")};
        // Example: problem P01 holds plans A-0001 and A-0002; editing A-0001 and changing it to
        // A-0002 finds one row and is refused, while keeping A-0001 skips the query.
        if (code != planID &&
            GetSQLData(QStringLiteral("select count(*) from micnp_plan where micnp_problem_id=? and micnp_plan_id=?"),
                       {problemID, code})
                    .toLongLong() > 0)
            return ValidationProblem{QStringLiteral("micnp_plan_id"),
                                     QStringLiteral("ปัญหานี้มีแผนการพยาบาลรหัส ") + code + QStringLiteral(" แล้ว")};
        return std::nullopt;
    };
    return logic;
}

std::unique_ptr<RowDialogLogic> MakeICNPResultLogic(const QString& problemID, int resultID)
{
    auto logic = std::make_unique<RowDialogLogic>(QStringLiteral("micnp_result"), QStringLiteral("micnp_result_id"),
                                                  QStringLiteral("micnp_result_id"));
    logic->setKey({{QStringLiteral("micnp_problem_id"), problemID},
                   {QStringLiteral("micnp_result_id"), QString::number(resultID)}});
    return logic;
}

void ICNPPlanCodeListLogic::load(const QString& group)
{
    // Only the first character of group is used, matched against the first character of each code.
    // Example: "A" and "A-0003" both list the A codes, in code order.
    m_rows.setData(Kevra_GetDataSet(
        QStringLiteral("select * from micnp_plan_list where substr(micnp_plan_id,1,1)=? order by micnp_plan_id"),
        {group.left(1)}));
}

QString ICNPPlanCodeListLogic::groupForNew(const QString& shownGroup) const
{
    // With no rows there is no current code to read a letter from, so the shown group is passed
    // through unchanged.
    if (m_rows.isEmpty()) return shownGroup;
    // Otherwise the letter of the current row wins: a current A-0005 gives "A", whatever
    // shownGroup holds.
    return m_rows.value(QStringLiteral("micnp_plan_id")).toString().left(1);
}

QString ProposePlanCode(const QString& group)
{
    // The letter is upper-cased both for the query and for the code returned.
    const QString letter = group.left(1).toUpper();
    // Only codes of the form letter, "-", four digits count; others are no numbers.
    const QStringList codes = [&] {
        QStringList list;
        const DataPacket p = Kevra_GetDataSet(
            QStringLiteral("select micnp_plan_id from micnp_plan_list where substr(micnp_plan_id,1,1)=?"), {letter});
        for (int r = 0; r < p.rowCount(); ++r) list << p.value(r, 0).toString();
        return list;
    }();
    // The pattern takes any one character, a dash and exactly four digits; A-12 or A-00012 don't
    // match and are skipped.
    static const QRegularExpression form(QStringLiteral("^.-(\\d{4})$"));
    // Starts at zero, so a group with no matching code gets number 1.
    qint64 highest = 0;
    for (const QString& c : codes) {
        const auto m = form.match(c);
        if (m.hasMatch()) highest = qMax(highest, m.captured(1).toLongLong());
    }
    // Example: A-0001, A-0007 and a hand-typed A-7 give highest 7 and the proposal A-0008; with no
    // codes the proposal is A-0001.
    return letter + QLatin1Char('-') + KevraDMU::ZeroPadLeft(int(highest + 1), 4);
}

std::unique_ptr<RowDialogLogic> MakeICNPPlanCodeLogic(const QString& planID, const QString& planGroup)
{
    auto logic = std::make_unique<RowDialogLogic>(QStringLiteral("micnp_plan_list"), QStringLiteral("micnp_plan_id"));
    logic->setKey({{QStringLiteral("micnp_plan_id"), planID}});
    // The row is loaded here so found() can tell an existing code from a new one before any
    // proposal is made.
    logic->load();
    // The proposal reserves nothing, so a cancelled dialog uses up no number. A proposal
    // left as it was is taken anew when the row is saved: a code another workstation has
    // saved meanwhile is not proposed twice.
    const QString proposed = logic->found() ? QString() : ProposePlanCode(planGroup);
    // proposed stays empty for a found row, so neither this assignment nor the beforeSave step
    // touches its code.
    if (!proposed.isEmpty()) logic->setValue(QStringLiteral("micnp_plan_id"), proposed);
    logic->beforeSave = [proposed, planGroup](RowDialogLogic& l) {
        // A code the user changed is kept as typed; only the untouched proposal is replaced.
        // Example: A-0008 is proposed, another workstation saves A-0008, and this dialog then
        // saves A-0009.
        if (!proposed.isEmpty() && l.value(QStringLiteral("micnp_plan_id")).toString().trimmed() == proposed)
            l.setValue(QStringLiteral("micnp_plan_id"), ProposePlanCode(planGroup));
    };
    // Only emptiness is checked here; this check applies no format or duplicate rule.
    logic->check = [](const RowDialogLogic& l) -> std::optional<ValidationProblem> {
        if (l.value(QStringLiteral("micnp_plan_id")).toString().trimmed().isEmpty())
            return ValidationProblem{QStringLiteral("micnp_plan_id"), QStringLiteral("ระบุ รหัส")};
        return std::nullopt;
    };
    return logic;
}
