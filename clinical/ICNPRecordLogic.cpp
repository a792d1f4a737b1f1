/*
 * Holds the controllers behind the ICNP windows and the shared queries of the Mini row dialogs.
 * ICNPListLogic fetches an AN's register rows with their catalogue names, plus the patient's HN,
 * name and sex. ICNPEditLogic loads one admission's record, problems and per-problem details into
 * client data sets that are linked problem to detail. It adds rows from catalogue codes and writes
 * all five sets in one transaction. ICNPDataLogic is the Mini ICNP side, whose older detail rows
 * may lack an AN and are tied to the admission through detailOfAN. Factory functions build the row
 * dialogs' controllers and fetch their choices and texts.
 */
#include "clinical/ICNPRecordLogic.h"

#include "clinical/ClinicalData.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"
#include "platform/ui/Clock.h"

namespace {
// Thrown by ICNPEditLogic::save when the AN is not found by ANExists.
const QString kInvalidAN = QStringLiteral("Invalid AN");

// Reads a field of the current row as text.
QString str(const ClientDataSet& ds, const char* f) { return ds.value(QLatin1String(f)).toString(); }

// Whether a detail row (of the table or alias `t`) belongs to the admission. The register
// keeps a problem's code in micnp_problemdata_id and the Mini forms a counter value, so one
// number can stand for problems of several admissions. A detail row written with its AN
// belongs to that admission. Older Mini rows carry no AN: such a row belongs to the
// admission whose Mini problem (the one with a problem code of its own) holds its number,
// or to the only admission with a problem of that number. Two values: the AN twice.
QString detailOfAN(const QString& t)
{
    // With t = "d" the test reads "(d.an=? or (d.an is null and exists (...
    // o.micnp_problemdata_id=d.micnp_problemdata_id ...)))". The first ? is matched against the
    // row's own AN and the second against the owning problem's AN.
    const QString c = t + QLatin1Char('.');
    return QStringLiteral("(") + c + QStringLiteral("an=? or (") + c +
           QStringLiteral("an is null and exists (select 1 from micnp_problemdata o where o.an=? and "
                          "o.micnp_problemdata_id=") +
           c +
           QStringLiteral("micnp_problemdata_id and (o.micnp_problem_id is not null or not exists (select 1 from "
                          "micnp_problemdata q where q.micnp_problemdata_id=o.micnp_problemdata_id and "
                          "q.an<>o.an)))))");
}

// For queries where the ownership test is the whole condition. MakeProblemDataLogic adds a
// condition of its own, so it calls detailOfAN directly.
QString miniDetailOfAN(const QString& t) { return QStringLiteral(" where ") + detailOfAN(t); }

// The three detail tables, in the order they are deleted: supporting data, plans, results.
const char* const kDetailTables[] = {"micnp_reasondata", "micnp_plandata", "micnp_resultdata"};
}  // namespace

// Keeps the part before " : ", the separator the choice queries put between code and name. For
// example, "P01 : pain" becomes "P01", and a string without the separator is returned whole,
// trimmed.
QString ChosenCode(const QString& choice) { return choice.section(QStringLiteral(" : "), 0, 0).trimmed(); }

// Fills the grid with the AN's register rows, ordered by found date. Each row is left-joined to
// its catalogue problem, reason, plan and result names, so a code missing from the catalogue still
// shows with an empty name.
void ICNPListLogic::search(const QString& an)
{
    m_rows.setData(
        Kevra_GetDataSet(QStringLiteral("select m.*, p.micnp_problem_name, r.micnp_reason_name, l.micnp_plan_name, "
                                        "s.micnp_result_name from micnp m "
                                        "left outer join micnp_problem p on p.micnp_problem_id=m.micnp_problem_id "
                                        "left outer join micnp_reason r on r.micnp_problem_id=m.micnp_problem_id and "
                                        "r.micnp_reason_id=m.micnp_reason_id "
                                        "left outer join micnp_plan l on l.micnp_problem_id=m.micnp_problem_id and "
                                        "l.micnp_reason_id=m.micnp_reason_id and l.micnp_plan_id=m.micnp_plan_id "
                                        "left outer join micnp_result s on s.micnp_problem_id=m.micnp_problem_id and "
                                        "s.micnp_reason_id=m.micnp_reason_id and s.micnp_plan_id=m.micnp_plan_id and "
                                        "s.micnp_result_id=m.micnp_result_id "
                                        "where m.an=? order by m.found_date"),
                         {an}));
    // The HN is taken from ipt and then drives the patient name and sex lookups, so an unknown AN
    // leaves all three labels empty.
    hn = GetSQLData(QStringLiteral("select hn from ipt where an=?"), {an}).toString();
    // The title and first name are joined directly, and two spaces are put before the last name.
    name = GetSQLData(QStringLiteral("select concat(pname,fname,\"  \",lname) as name from patient where hn=?"), {hn})
               .toString();
    sex = GetSQLData(QStringLiteral("select s.name from patient p, sex s where s.code=p.sex and p.hn=?"), {hn})
              .toString();
}

ICNPEditLogic::ICNPEditLogic() {}

// Loads the register record, problems and the three detail sets for one AN, then links each detail
// set to the current problem.
void ICNPEditLogic::open(const QString& an)
{
    m_an = an;
    // The detail sets are unlinked while all four sets are reloaded, and linked again at the end,
    // so the reload does not run under the previous link.
    for (ClientDataSet* d : {&m_reason, &m_plan, &m_result}) d->clearMaster();
    m_record.setData(Kevra_GetDataSet(QStringLiteral("select * from micnp where an=?"), {an}));
    // An AN with no record gets a new row carrying the AN; an existing row is put into edit mode.
    // Either way, save() has a pending row to post.
    if (m_record.isEmpty()) {
        m_record.append();
        m_record.setValue(QStringLiteral("an"), an);
    } else {
        m_record.edit();
    }
    // Stamped on every open, so saving records the last user and time, not the first.
    m_record.setValue(QStringLiteral("loginname"), CurrentLoginName);
    m_record.setValue(QStringLiteral("save_date"), Clock::instance().now());
    // The register stores the problem's catalogue code in micnp_problemdata_id, so that column is
    // joined to micnp_problem to get the name.
    m_problem.setData(Kevra_GetDataSet(
        QStringLiteral("select d.*, p.micnp_problem_name from micnp_problemdata d left outer join micnp_problem p on "
                       "p.micnp_problem_id=d.micnp_problemdata_id where d.an=?"),
        {an}));
    m_reason.setData(Kevra_GetDataSet(
        QStringLiteral("select d.*, r.micnp_reason_name from micnp_reasondata d left outer join micnp_reason r on "
                       "r.micnp_problem_id=d.micnp_problemdata_id and r.micnp_reason_id=d.micnp_reasondata_id "
                       "where d.an=?"),
        {an}));
    m_plan.setData(Kevra_GetDataSet(
        QStringLiteral("select d.*, l.micnp_plan_name from micnp_plandata d left outer join micnp_plan l on "
                       "l.micnp_problem_id=d.micnp_problemdata_id and l.micnp_plan_id=d.micnp_plandata_id "
                       "where d.an=?"),
        {an}));
    m_result.setData(Kevra_GetDataSet(
        QStringLiteral("select d.*, s.micnp_result_name from micnp_resultdata d left outer join micnp_result s on "
                       "s.micnp_problem_id=d.micnp_problemdata_id and s.micnp_result_id=d.micnp_resultdata_id "
                       "where d.an=?"),
        {an}));
    // The link uses both AN and problem code, so each detail grid shows only the current problem's
    // rows of this admission.
    for (ClientDataSet* d : {&m_reason, &m_plan, &m_result})
        d->setMaster(&m_problem, QStringLiteral("an;micnp_problemdata_id"), QStringLiteral("an;micnp_problemdata_id"));
}

QString ICNPEditLogic::problemChoiceSql() const
{
    return QStringLiteral(
        "select concat(micnp_problem_id,\" : \",coalesce(micnp_problem_name,\"\")) as code from micnp_problem order by "
        "micnp_problem_id");
}

QString ICNPEditLogic::reasonChoiceSql() const
{
    // The current problem's code is embedded with Quoted, because the pickup list receives only
    // SQL text. The plan and result queries below do the same.
    return QStringLiteral("select concat(micnp_reason_id,\" : \",coalesce(micnp_reason_name,\"\")) as code from "
                          "micnp_reason where "
                          "micnp_problem_id=") +
           Quoted(str(m_problem, "micnp_problemdata_id"));
}

QString ICNPEditLogic::planChoiceSql() const
{
    return QStringLiteral(
               "select concat(micnp_plan_id,\" : \",coalesce(micnp_plan_name,\"\")) as code from micnp_plan where "
               "micnp_problem_id=") +
           Quoted(str(m_problem, "micnp_problemdata_id"));
}

QString ICNPEditLogic::resultChoiceSql() const
{
    return QStringLiteral("select concat(micnp_result_id,\" : \",coalesce(micnp_result_name,\"\")) as code from "
                          "micnp_result where "
                          "micnp_problem_id=") +
           Quoted(str(m_problem, "micnp_problemdata_id"));
}

// An empty code does nothing. A code the admission already has throws a DataError, so no problem
// is added twice.
void ICNPEditLogic::addProblem(const QString& code)
{
    if (code.trimmed().isEmpty()) return;
    if (m_problem.lookup(QStringLiteral("micnp_problemdata_id"), {code}, QStringLiteral("an")).isValid())
        throw DataError(QStringLiteral("ปัญหา ") + code + QStringLiteral(" มีอยู่แล้ว"));
    // The name is copied from the catalogue for display; a code missing there gives an empty name.
    const QString name =
        GetSQLData(QStringLiteral("select micnp_problem_name from micnp_problem where micnp_problem_id=?"), {code})
            .toString();
    m_problem.append();
    m_problem.setValue(QStringLiteral("an"), m_an);
    m_problem.setValue(QStringLiteral("micnp_problemdata_id"), code);
    m_problem.setValue(QStringLiteral("micnp_problem_name"), name);
    m_problem.post();
}

// Shared by addReason, addPlan and addResult. The new row is written under the current problem and
// the AN, and its name is copied from the catalogue table. For example, addReason("R1") with
// problem "P01" reads micnp_reason_name from micnp_reason where micnp_problem_id='P01' and
// micnp_reason_id='R1'.
void ICNPEditLogic::addDetail(ClientDataSet& ds, const char* idField, const char* nameField, const char* table,
                              const char* codeField, const QString& code)
{
    // Nothing is added while no problem exists, because a detail row needs a problem to belong to.
    if (code.trimmed().isEmpty() || m_problem.isEmpty()) return;
    const QString problem = str(m_problem, "micnp_problemdata_id");
    // A code already found in the set throws rather than adding a second row.
    if (ds.locate(QLatin1String(idField), code))
        throw DataError(QStringLiteral("รายการ ") + code + QStringLiteral(" มีอยู่แล้ว"));
    const QString name = GetSQLData(QStringLiteral("select %1 from %2 where micnp_problem_id=? and %3=?")
                                        .arg(QLatin1String(nameField), QLatin1String(table), QLatin1String(codeField)),
                                    {problem, code})
                             .toString();
    ds.append();
    ds.setValue(QStringLiteral("an"), m_an);
    ds.setValue(QStringLiteral("micnp_problemdata_id"), problem);
    ds.setValue(QLatin1String(idField), code);
    ds.setValue(QLatin1String(nameField), name);
    ds.post();
}

void ICNPEditLogic::addReason(const QString& code)
{
    addDetail(m_reason, "micnp_reasondata_id", "micnp_reason_name", "micnp_reason", "micnp_reason_id", code);
}
void ICNPEditLogic::addPlan(const QString& code)
{
    addDetail(m_plan, "micnp_plandata_id", "micnp_plan_name", "micnp_plan", "micnp_plan_id", code);
}
void ICNPEditLogic::addResult(const QString& code)
{
    addDetail(m_result, "micnp_resultdata_id", "micnp_result_name", "micnp_result", "micnp_result_id", code);
}

QString ICNPEditLogic::currentProblemName() const { return str(m_problem, "micnp_problem_name"); }

// Checks the AN first. It then posts any row still being edited in the record and in each of the
// four sets, and applies all five inside one transaction, so a failure in any of them leaves none
// written.
void ICNPEditLogic::save()
{
    if (!ANExists(m_an)) throw DataError(kInvalidAN);
    PostIfEditing(m_record);
    for (ClientDataSet* d : {&m_problem, &m_reason, &m_plan, &m_result}) PostIfEditing(*d);
    const QString an = Quoted(m_an);
    // Each set is applied against the select of this AN's rows in its table, and the record goes
    // first.
    InMainTransaction([&] {
        ApplyOrThrow(m_record, QStringLiteral("select * from micnp where an=") + an, QStringLiteral("micnp"));
        ApplyOrThrow(m_problem, QStringLiteral("select * from micnp_problemdata where an=") + an,
                     QStringLiteral("micnp_problemdata"));
        ApplyOrThrow(m_reason, QStringLiteral("select * from micnp_reasondata where an=") + an,
                     QStringLiteral("micnp_reasondata"));
        ApplyOrThrow(m_plan, QStringLiteral("select * from micnp_plandata where an=") + an,
                     QStringLiteral("micnp_plandata"));
        ApplyOrThrow(m_result, QStringLiteral("select * from micnp_resultdata where an=") + an,
                     QStringLiteral("micnp_resultdata"));
    });
}

// Deletes the admission's record, the detail rows that detailOfAN attributes to it, and its
// problem rows, all in one transaction.
void ICNPEditLogic::removeRecord()
{
    ClientDataSet row;
    row.setData(Kevra_GetDataSet(QStringLiteral("select * from micnp where an=?"), {m_an}));
    InMainTransaction([&] {
        // Problem rows left without their record are deleted all the same.
        if (!row.isEmpty()) {
            // The row is marked deleted in the client set and then applied, so the deletion is
            // written like any other change.
            row.remove();
            ApplyOrThrow(row, QStringLiteral("select * from micnp where an=") + Quoted(m_an), QStringLiteral("micnp"));
        }
        // The details first: the older Mini rows among them are known by their problems.
        for (const char* t : kDetailTables)
            Kevra_GetDataSet(QStringLiteral("delete from ") + QLatin1String(t) + miniDetailOfAN(QLatin1String(t)),
                             {m_an, m_an});
        // The problem rows go last, after the details whose ownership test reads them.
        Kevra_GetDataSet(QStringLiteral("delete from micnp_problemdata where an=?"), {m_an});
    });
}

// ---- Mini ICNP

ICNPDataLogic::ICNPDataLogic() {}

// Loads the Mini ICNP record and its problems and details for one AN. A new record gets the
// current login; an existing record keeps the login it was saved with.
void ICNPDataLogic::open(const QString& an)
{
    m_an = an;
    m_record.setData(Kevra_GetDataSet(QStringLiteral("select * from micnp where an=?"), {an}));
    if (m_record.isEmpty()) {
        m_record.append();
        m_record.setValue(QStringLiteral("loginname"), CurrentLoginName);
    } else {
        m_record.edit();
    }
    // Set for both new and existing rows, so the record always carries the AN it was opened for.
    m_record.setValue(QStringLiteral("an"), an);
    for (ClientDataSet* d : {&m_reason, &m_plan, &m_result}) d->clearMaster();
    reloadProblems();
    reloadDetails();
    // The link uses only the problem number. Older Mini detail rows carry no AN, and reloadDetails
    // already limits the rows to this admission.
    for (ClientDataSet* d : {&m_reason, &m_plan, &m_result})
        d->setMaster(&m_problem, QStringLiteral("micnp_problemdata_id"), QStringLiteral("micnp_problemdata_id"));
}

// Looks up the opduser name of the login stored in the record, not of the user now signed in.
QString ICNPDataLogic::recorderName() const
{
    return GetSQLData(QStringLiteral("select name from opduser where loginname=?"), {str(m_record, "loginname")})
        .toString();
}

// Reloads the admission's problem rows and returns to the problem that was current, if it is still
// there.
void ICNPDataLogic::reloadProblems()
{
    const QVariant current = m_problem.isEmpty() ? QVariant() : m_problem.value(QStringLiteral("micnp_problemdata_id"));
    // Adding +0 sorts the numbers as numbers, so "10" comes after "9" rather than after "1".
    m_problem.setData(Kevra_GetDataSet(QStringLiteral("select * from micnp_problemdata where an=? order by "
                                                      "micnp_problemdata_id+0"),
                                       {m_an}));
    if (current.isValid()) m_problem.locate(QStringLiteral("micnp_problemdata_id"), current);
}

// Reloads the three detail sets, each limited to this admission by detailOfAN.
void ICNPDataLogic::reloadDetails()
{
    const auto of = [](const char* alias) { return miniDetailOfAN(QLatin1String(alias)); };
    // Params: the join's AN, then the AN twice for the owner test.
    m_reason.setData(Kevra_GetDataSet(
        QStringLiteral("select d.*, r.micnp_reason_topic from micnp_reasondata d left outer join micnp_problemdata pd "
                       "on pd.an=? and pd.micnp_problemdata_id=d.micnp_problemdata_id left outer join micnp_reason r "
                       "on r.micnp_problem_id=pd.micnp_problem_id and r.micnp_reason_id=d.micnp_reason_id") +
            of("d"),
        {m_an, m_an, m_an}));
    // Plans need no catalogue join, so only the owner test's two AN values are passed.
    m_plan.setData(Kevra_GetDataSet(QStringLiteral("select d.* from micnp_plandata d") + of("d"), {m_an, m_an}));
    m_result.setData(Kevra_GetDataSet(
        QStringLiteral("select d.*, r.micnp_result_name from micnp_resultdata d left outer join micnp_problemdata pd "
                       "on pd.an=? and pd.micnp_problemdata_id=d.micnp_problemdata_id left outer join micnp_result r "
                       "on r.micnp_problem_id=pd.micnp_problem_id and r.micnp_result_id=d.micnp_result_id") +
            of("d"),
        {m_an, m_an, m_an}));
}

// Only the record row (dates, login, AN) is applied here; no problem or detail set is written by
// this method.
void ICNPDataLogic::save()
{
    PostIfEditing(m_record);
    InMainTransaction([&] {
        ApplyOrThrow(m_record, QStringLiteral("select * from micnp  where an=") + Quoted(m_an),
                     QStringLiteral("micnp"));
    });
}

// Throws when the AN has no record. Otherwise it deletes the details, the problem rows and then
// the record in one transaction.
void ICNPDataLogic::removeRecord()
{
    PostIfEditing(m_record);
    ClientDataSet row;
    row.setData(Kevra_GetDataSet(QStringLiteral("select * from micnp where an=?"), {m_an}));
    if (row.isEmpty()) throw DataError(QStringLiteral("ไม่พบข้อมูล ICNP ของ AN ") + m_an);
    InMainTransaction([&] {
        // The details are deleted first for the same reason as in ICNPEditLogic::removeRecord, and
        // the problems second; the record row goes last.
        for (const char* t : kDetailTables)
            Kevra_GetDataSet(QStringLiteral("delete from ") + QLatin1String(t) + miniDetailOfAN(QLatin1String(t)),
                             {m_an, m_an});
        Kevra_GetDataSet(QStringLiteral("delete from micnp_problemdata where an=?"), {m_an});
        row.remove();
        ApplyOrThrow(row, QStringLiteral("select * from micnp  where an=") + Quoted(m_an), QStringLiteral("micnp"));
    });
}

// Rebuilds the report rows of one login in micnp_report1, one row per problem, each with its
// numbered plans and results as text. The login's old rows are deleted first, in the same
// transaction.
void ICNPDataLogic::buildReport(const QString& login)
{
    PostIfEditing(m_record);
    // The rows are keyed by the login passed in (fid), so each user's report table is rebuilt
    // without touching other users' rows.
    const QString select = QStringLiteral("select * from micnp_report1 where fid=") + Quoted(login);
    InMainTransaction([&] {
        Kevra_GetDataSet(QStringLiteral("delete from micnp_report1 where fid=?"), {login});
        ClientDataSet work;
        // Read after the delete, so the set starts empty and only supplies the table's columns for
        // the rows appended below.
        work.setData(Kevra_GetDataSet(select));
        const QString crlf = QStringLiteral("\r\n");
        // The plan and result counters are not reset per problem, so the numbers run on. For
        // example, two plans under problem 1 are "(1)" and "(2)", and the first plan of problem 2
        // is "(3)".
        int no = 0, planNo = 0, resultNo = 0;
        // The detail lists follow the problem's cursor, so the views are not held.
        const int keep = m_problem.recNo();
        for (m_problem.first(); !m_problem.eof(); m_problem.next()) {
            ++no;
            QString plan, result;
            // m_plan and m_result are linked to m_problem, so each inner loop walks only the
            // current problem's rows.
            for (m_plan.first(); !m_plan.eof(); m_plan.next())
                plan += QStringLiteral("(%1) ").arg(++planNo) + str(m_plan, "micnp_plan_id") + QLatin1Char(' ') +
                        str(m_plan, "micnp_plandata_thainame") + crlf;
            for (m_result.first(); !m_result.eof(); m_result.next())
                result += QStringLiteral("(%1) ").arg(++resultNo) + str(m_result, "micnp_result_id") +
                          QLatin1Char(' ') + str(m_result, "micnp_result_name") + crlf;
            work.append();
            work.setValue(QStringLiteral("fid"), login);
            work.setValue(QStringLiteral("an"), m_an);
            work.setValue(QStringLiteral("found_date"), m_record.value(QStringLiteral("found_date")));
            work.setValue(QStringLiteral("end_date"), m_record.value(QStringLiteral("end_date")));
            work.setValue(QStringLiteral("loginname"), m_record.value(QStringLiteral("loginname")));
            work.setValue(QStringLiteral("no"), no);
            work.setValue(QStringLiteral("fsort"), no);
            // The problem cell is the code and the Thai description, each followed by "\r\n".
            work.setValue(QStringLiteral("problem"),
                          str(m_problem, "micnp_problem_id") + crlf + str(m_problem, "micnp_problem_thainame") + crlf);
            work.setValue(QStringLiteral("plan"), plan + crlf);
            work.setValue(QStringLiteral("result"), result + crlf);
            work.post();
        }
        // The problem cursor is moved back to where it was before the loop, when that position is
        // greater than zero.
        if (keep > 0) m_problem.setRecNo(keep);
        // Applied inside the transaction, so the delete and the new rows are written together or
        // not at all.
        ApplyOrThrow(work, select, QStringLiteral("micnp_report1"));
    });
}

// ---- Mini ICNP row dialogs

std::unique_ptr<RowDialogLogic> MakeProblemDataLogic(const QString& an, int problemDataID)
{
    // The controller for one Mini problem row, keyed by AN and problem number; a number of 0 means
    // a new row.
    auto logic =
        std::make_unique<RowDialogLogic>(QStringLiteral("micnp_problemdata"), QStringLiteral("micnp_problemdata_id"),
                                         QStringLiteral("micnp_problemdata_id"));
    logic->setKey(
        {{QStringLiteral("an"), an}, {QStringLiteral("micnp_problemdata_id"), QString::number(problemDataID)}});
    const QString id = QString::number(problemDataID);
    QStringList children;
    // Deleting the problem also deletes its details of this admission. The parameters are {id, an,
    // an}: the problem number first, then the AN twice for the ownership test.
    for (const char* t : kDetailTables)
        children << QStringLiteral("delete from ") + QLatin1String(t) + QStringLiteral(" where ") + QLatin1String(t) +
                        QStringLiteral(".micnp_problemdata_id=? and ") + detailOfAN(QLatin1String(t));
    logic->setChildDeletes(children, {id, an, an});
    return logic;
}

namespace {
// A new detail row is written with its admission, so it is never taken for another
// admission's row of the same problem number.
std::unique_ptr<RowDialogLogic> detailLogic(const char* table, const char* key, const QString& an, int problemDataID,
                                            int id)
{
    auto logic = std::make_unique<RowDialogLogic>(QLatin1String(table), QLatin1String(key), QLatin1String(key));
    // The key is the problem number and the detail's own number; the AN is not part of the key.
    logic->setKey({{QStringLiteral("micnp_problemdata_id"), QString::number(problemDataID)},
                   {QLatin1String(key), QString::number(id)}});
    // The AN is put only into new rows, and only when one is given.
    if (!an.isEmpty()) logic->setNewRowValues({{QStringLiteral("an"), an}});
    return logic;
}
}  // namespace

std::unique_ptr<RowDialogLogic> MakeReasonDataLogic(const QString& an, int problemDataID, int reasonDataID)
{
    return detailLogic("micnp_reasondata", "micnp_reasondata_id", an, problemDataID, reasonDataID);
}
std::unique_ptr<RowDialogLogic> MakePlanDataLogic(const QString& an, int problemDataID, int planDataID)
{
    return detailLogic("micnp_plandata", "micnp_plandata_id", an, problemDataID, planDataID);
}
std::unique_ptr<RowDialogLogic> MakeResultDataLogic(const QString& an, int problemDataID, int resultDataID)
{
    return detailLogic("micnp_resultdata", "micnp_resultdata_id", an, problemDataID, resultDataID);
}

namespace {
// Column 0 of each result row is the stored code and column 1 is the text shown for it.
CodeChoices choices(const QString& sql, const QVariantList& params)
{
    CodeChoices list;
    const DataPacket p = Kevra_GetDataSet(sql, params);
    for (int r = 0; r < p.rowCount(); ++r) list.append({p.value(r, 0).toString(), p.value(r, 1).toString()});
    return list;
}
}  // namespace

CodeChoices MiniProblemChoices()
{
    // The code is selected twice, so the text shown for each problem is its code.
    return choices(QStringLiteral("select micnp_problem_id, micnp_problem_id from micnp_problem order by "
                                  "micnp_problem_id"),
                   {});
}
CodeChoices MiniReasonChoices(const QString& problemID)
{
    // Reasons are shown and sorted by topic. The chosen topic is what MiniReasonText looks up.
    return choices(QStringLiteral("select micnp_reason_id, micnp_reason_topic from micnp_reason where "
                                  "micnp_problem_id=? order by micnp_reason_topic"),
                   {problemID});
}
CodeChoices MiniPlanChoices(const QString& problemID)
{
    return choices(QStringLiteral("select micnp_plan_id, micnp_plan_id from micnp_plan where micnp_problem_id=? "
                                  "order by micnp_plan_id"),
                   {problemID});
}
CodeChoices MiniResultChoices(const QString& problemID)
{
    return choices(QStringLiteral("select micnp_result_id, micnp_result_name from micnp_result where "
                                  "micnp_problem_id=? order by micnp_result_name"),
                   {problemID});
}
QString MiniProblemText(const QString& problemID)
{
    return GetSQLData(QStringLiteral("select micnp_problem_thainame from micnp_problem where micnp_problem_id=?"),
                      {problemID})
        .toString();
}
// Finds the reason by topic, not by reason code, because the reason dialog passes the text it
// shows.
QString MiniReasonText(const QString& problemID, const QString& topic)
{
    return GetSQLData(QStringLiteral("select micnp_reason_thainame from micnp_reason where micnp_problem_id=? and "
                                     "micnp_reason_topic=?"),
                      {problemID, topic})
        .toString();
}
QString MiniPlanText(const QString& problemID, const QString& planID)
{
    return GetSQLData(QStringLiteral("select micnp_plan_name from micnp_plan where micnp_problem_id=? and "
                                     "micnp_plan_id=?"),
                      {problemID, planID})
        .toString();
}
