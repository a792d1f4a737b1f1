/*
 * Implements the report-language functions and registers them on a script interpreter. Each
 * registered lambda turns script arguments into calls on the database helpers, the dialog hooks or
 * the plain functions here, and wraps the result in a script Value. Database reads go through
 * firstValue, which turns an exception into a null value reported to the message memo, so
 * templates get empty text or zero instead of an error. The dialog-opening functions check
 * ReportDialogs first, so a replacement set there takes the place of the program's window.
 * ReportFunctionList gives the same names in the same order for the code editor, so a new function
 * needs adding in both places.
 */
#include "reporting/ReportFunctions.h"

#include "core/KevraDMU.h"
#include "core/FindWrappers.h"
#include "core/KevraDMUHelpers.h"
#include "core/ThaiDate.h"
#include "platform/script/ConfinedFolder.h"
#include "platform/script/ScriptInterpreter.h"
#include "platform/text/Cp874.h"
#include "platform/text/DateFormat.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DialogService.h"
#include "reporting/RBuilderDMU.h"
#include "reporting/ReportPrintLogic.h"
#include "reporting/ScriptHost.h"

#include <QFile>

namespace {

// Day zero of script dates; days count up from it, so noon on the following day is 1.5.
const QDateTime kScriptEpoch(QDate(1899, 12, 30), QTime(0, 0));

// Turns one database value into template text. Null becomes "", byte arrays are decoded through
// Cp874::decode, dates use ISO form and date-times "yyyy-MM-dd hh:mm:ss". Anything else gives its
// QVariant string.
QString cell(const QVariant& v)
{
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QByteArray) return Cp874::decode(v.toByteArray());
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return v.toString();
}

// A failing database function keeps its empty result; the failure goes to the memo (the SQL
// trace sees the statement itself).
void reportFailure(const QString& function, const std::exception& e)
{
    const QString line = function + QStringLiteral(": ") + QString::fromUtf8(e.what());
    // The memo sink is optional; the warning goes out either way.
    if (KevraDMSink.appendMessageLine) KevraDMSink.appendMessageLine(line);
    qWarning("%s", qPrintable(line));
}

// Returns the query's first value, or a null QVariant when GetSQLData throws, which the callers
// turn into "", 0, 0.0 or script date 0.
QVariant firstValue(const QString& function, const QString& sql)
{
    try {
        return GetSQLData(sql);
    } catch (const std::exception& e) {
        reportFailure(function, e);
        return {};
    }
}

// A missing script argument reads as "", so a template that calls with too few arguments gets
// empty text rather than an index error.
QString arg(script::Args& a, size_t i) { return i < a.size() ? a[i].toString() : QString(); }

void loadInto(ClientDataSet& ds, const QString& sql)
{
    // Closed first, so the data set holds no old rows while the new query runs; if the query
    // throws, the data set stays closed and the error reaches the script.
    ds.close();
    ds.setData(Kevra_GetDataSet(sql));
}

}  // namespace

// Milliseconds between the epoch and dt, divided by the 86 400 000 in a day; moments before the
// epoch give negative values.
double ToScriptDate(const QDateTime& dt) { return kScriptEpoch.msecsTo(dt) / 86400000.0; }
// Rounds to the nearest millisecond, away from zero at a half: 1.5 gives 129 600 000 ms, which is
// noon on the day after the epoch.
QDateTime FromScriptDate(double d) { return kScriptEpoch.addMSecs(qint64(d * 86400000.0 + (d >= 0 ? 0.5 : -0.5))); }

const QList<ReportFunctionInfo>& ReportFunctionList()
{
    // Built once, on the first call. The names and their order match RegisterReportFunctions one
    // for one, 39 entries in all, ten of them from the loop.
    static const QList<ReportFunctionInfo> list = [] {
        QList<ReportFunctionInfo> l;
        // Category defaults to "String"; only the SQL date, integer and double readers pass
        // another.
        auto add = [&](const char* name, const char* decl, const char* cat = "String") {
            l.append({QString::fromLatin1(name), QString::fromLatin1(decl), QString::fromLatin1(cat)});
        };
        add("ThaiDay", "function ThaiDay(x:string): string;");
        add("ISO2Date", "function ISO2Date(d,f:string): string;");
        add("ThaiMoney", "function ThaiMoney(m:double): string;");
        add("GetUserParameter", "function GetUserParameter(i:integer): string;");
        add("GetSQLStringData", "function GetSQLStringData(sql:string): string;");
        add("GetCurrentUser", "function GetCurrentUser: string;");
        add("GetSQLDateData", "function GetSQLDateData(sql:string): TDateTime;", "DateTime");
        add("GetSQLIntegerData", "function GetSQLIntegerData(sql:string): Integer;", "Math");
        add("GetSQLDoubleData", "function GetSQLDoubleData(sql:string): Double;", "Math");
        add("GetSQLSubQueryData", "function GetSQLSubQueryData(sql:string): string;");
        add("GetPickupList", "function GetPickupList(sql:string): string;");
        add("InputQuery", "function InputQuery(title,label:string): string;");
        add("ChangeReportSQL", "function ChangeReportSQL(sql:string): string;");
        for (int i = 1; i <= 10; ++i) {
            const QString n = QStringLiteral("ChangeDBPipeLineLink%1SQL").arg(i);
            l.append({n, QStringLiteral("function %1(sql:string): string;").arg(n), QStringLiteral("String")});
        }
        add("GetDateRangeDialog", "function GetDateRangeDialog(date1,date2:TDateTime): boolean;");
        add("GetDateTimeRangeDialog", "function GetDateTimeRangeDialog(date1,date2:TDateTime): boolean;");
        add("ThaiMonth", "function ThaiMonth(x:string): string;");
        add("ThaiYear", "function ThaiYear(x:string): string;");
        add("HospitalName", "function HospitalName: string;");
        add("SearchOPDPatient", "function SearchOPDPatient: string;");
        add("SearchIPDPatient", "function SearchIPDPatient: string;");
        add("GetPatientAddress", "function GetPatientAddress(hn:string): string;");
        add("GetListFromQuery", "function GetListFromQuery(sql:string): string;");
        add("HospitalDirector", "function HospitalDirector(x:string): string;");
        add("DrugDepCheif", "function DrugDepCheif(x:string): string;");
        add("DrugStockCheif", "function DrugStockCheif(x:string): string;");
        add("UUDecode", "function UUDecode(S:string): string;");
        add("GetThaiAge", "function GetThaiAge(BirthDay,VisitDay:TDateTime): string;");
        add("GetMultipleList", "function GetMultipleList(sql:string): string;");
        add("GetOnlineID", "function GetOnlineID: string;");
        return l;
    }();
    return list;
}

QString GetThaiAge(const QDate& birthDay, const QDate& visitDay)
{
    // Swapped dates give the same age, so the order of the arguments does not matter.
    QDate start = birthDay, end = visitDay;
    if (end < start) std::swap(start, end);
    int years = end.year() - start.year();
    int months = end.month() - start.month();
    // Borrows a year: month 2 against month 3 gives -1, which becomes 11 with one year less.
    if (end.month() < start.month()) {
        months += 12;
        --years;
    }
    int days = end.day() - start.day();
    // Borrows a month using the length of the birth month: birth on the 25th of a 31-day month and
    // a visit on the 10th give -15 + 31 = 16 days. With months already 0, the borrow comes from
    // the years and months become 11.
    if (end.day() < start.day()) {
        days += start.daysInMonth();
        if (months == 0) {
            --years;
            months = 11;
        } else {
            --months;
        }
    }
    // Years and months are shown only when above zero; the months part starts with a space. Days
    // show only when both are zero, and a span of zero or one day reads as แรกเกิด.
    QString s;
    if (years > 0) s = QString::number(years) + QStringLiteral(" ปี");
    if (months > 0) s += QStringLiteral(" ") + QString::number(months) + QStringLiteral(" เดือน");
    if (years == 0 && months == 0)
        s = days > 1 ? QString::number(days) + QStringLiteral(" วัน") : QStringLiteral("แรกเกิด");
    return s;
}

QString ISO2Date(const QString& d, const QString& f)
{
    // Only positions are read: the year at 0, the month at 5 and the day at 8. The characters at 4
    // and 7 are not checked, and anything after the tenth character is ignored.
    if (d.size() < 10) return {};
    bool okY = false, okM = false, okD = false;
    const QDate date(d.mid(0, 4).toInt(&okY), d.mid(5, 2).toInt(&okM), d.mid(8, 2).toInt(&okD));
    // Non-digits, or an impossible day such as the 30th of month 2, give "".
    if (!okY || !okM || !okD || !date.isValid()) return {};
    return DateFormat::format(f, date);
}

QString QuoteMultipleList(const QStringList& ticked)
{
    QStringList quoted;
    // Each value is escaped and wrapped in double quotes, so ticking a and b gives "a","b";
    // ticking nothing gives "".
    for (const QString& v : ticked) quoted << QStringLiteral("\"") + EscapeSQLString(v) + QStringLiteral("\"");
    return quoted.join(QLatin1Char(','));
}

bool AskReportDateRange(QDate& from, QDate& to)
{
    // A replacement set in ReportDialogs wins over the window; with neither set, the answer is
    // false.
    const auto& ask = ReportDialogs.dateRange ? ReportDialogs.dateRange : ReportWindowDialogs().dateRange;
    return ask && ask(from, to);
}

bool AskReportDateTimeRange(QDateTime& from, QDateTime& to)
{
    const auto& ask = ReportDialogs.dateTimeRange ? ReportDialogs.dateTimeRange : ReportWindowDialogs().dateTimeRange;
    return ask && ask(from, to);
}

QStringList AskReportMultipleList(const QStringList& lines)
{
    const auto& ask = ReportDialogs.multipleList ? ReportDialogs.multipleList : ReportWindowDialogs().multipleList;
    // With no question available the result is an empty list, the same as ticking nothing.
    return ask ? ask(lines) : QStringList();
}

void RegisterReportFunctions(script::Interpreter& in)
{
    using script::Args;
    using script::Value;
    // A template's code reaches files as scripts do: only the folder of script files.
    if (!in.fileGate()) in.setFileGate(std::make_shared<script::FileGate>(ScriptFilesFolder));
    // Registers a function that ignores its arguments and returns the text captured at
    // registration.
    auto constant = [&](const char* name, const QString& result) {
        in.registerFunction(QString::fromLatin1(name), [result](Args&) { return Value(result); });
    };
    constant("ThaiDay", QStringLiteral("วัน"));
    in.registerFunction("ISO2Date", [](Args& a) { return Value(ISO2Date(arg(a, 0), arg(a, 1))); });
    in.registerFunction("ThaiMoney", [](Args& a) {
        try {
            // A missing argument counts as zero; if MoneyToThaiString throws, the script gets ""
            // instead of an error.
            return Value(MoneyToThaiString(a.empty() ? 0.0 : a[0].toFloat()));
        } catch (const std::exception&) {
            return Value(QString());
        }
    });
    in.registerFunction("GetUserParameter", [](Args& a) {
        // The file holds one parameter per line and is decoded through Cp874::decode; a file that
        // cannot be opened gives "".
        QFile f(ReportTempFile(QStringLiteral("ZNB-param.txt")));
        if (!f.open(QIODevice::ReadOnly)) return Value(QString());
        const QStringList lines = Cp874::decode(f.readAll()).split(QStringLiteral("\r\n"));
        const long long i = a.empty() ? 0 : a[0].toInt();
        // A final CRLF leaves an empty last part that is not counted. "A\r\nB\r\n" splits into
        // three parts, but only 0 and 1 are valid, and any other index throws into the script.
        if (i < 0 || i >= lines.size() - (lines.last().isEmpty() ? 1 : 0))
            throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(i).toStdString());
        return Value(lines[qsizetype(i)]);
    });
    in.registerFunction("GetSQLStringData",
                        [](Args& a) { return Value(cell(firstValue("GetSQLStringData", arg(a, 0)))); });
    in.registerFunction("GetCurrentUser", [](Args&) { return Value(CurrentLoginName); });
    in.registerFunction("GetSQLDateData", [](Args& a) {
        const QVariant v = firstValue("GetSQLDateData", arg(a, 0));
        QDateTime dt = v.toDateTime();
        // A value that is not a date-time but converts to a date is taken at midnight. Anything
        // invalid, including a failed query, gives script date 0, the epoch.
        if (!dt.isValid() && v.canConvert<QDate>()) dt = v.toDate().startOfDay();
        return Value::date(dt.isValid() ? ToScriptDate(dt) : 0.0);
    });
    in.registerFunction("GetSQLIntegerData",
                        [](Args& a) { return Value(firstValue("GetSQLIntegerData", arg(a, 0)).toLongLong()); });
    in.registerFunction("GetSQLDoubleData",
                        [](Args& a) { return Value(firstValue("GetSQLDoubleData", arg(a, 0)).toDouble()); });
    in.registerFunction("GetSQLSubQueryData", [](Args& a) { return Value(GetSQLSubQueryData(arg(a, 0))); });
    in.registerFunction("GetPickupList", [](Args& a) {
        // The replacement, when set, answers instead of the pick-up window.
        return Value(ReportDialogs.pickupList ? ReportDialogs.pickupList(arg(a, 0)) : ::GetPickupList(arg(a, 0)));
    });
    in.registerFunction("InputQuery", [](Args& a) {
        // A cancelled input box gives "".
        return Value(DialogService::instance().inputBox(arg(a, 0), arg(a, 1)).value_or(QString()));
    });
    in.registerFunction("ChangeReportSQL", [](Args& a) {
        // Without a current RBuilderDM the script gets an error instead of a reload.
        if (!RBuilderDM) throw std::runtime_error("ChangeReportSQL: no report is being printed");
        loadInto(RBuilderDM->mainDataSet(), arg(a, 0));
        return Value(QString());
    });
    for (int i = 1; i <= 10; ++i) {
        // Captures i by value, so each of the ten functions reloads its own link data set, 1 to
        // 10.
        in.registerFunction(QStringLiteral("ChangeDBPipeLineLink%1SQL").arg(i), [i](Args& a) {
            if (!RBuilderDM) throw std::runtime_error("ChangeDBPipeLineLinkSQL: no report is being printed");
            loadInto(RBuilderDM->linkDataSet(i), arg(a, 0));
            return Value(QString());
        });
    }
    in.registerFunction("GetDateRangeDialog",
                        [](Args& a) {
                            const QDate today = Clock::instance().today();
                            // The dialog opens on the last 30 days up to today; the dates the
                            // script passes are not read, only overwritten.
                            QDate from = today.addDays(-30), to = today;
                            // On cancel the arguments keep their values and the script gets false.
                            if (!AskReportDateRange(from, to)) return Value(false);
                            // Each date goes back as midnight in script-date form; with fewer
                            // arguments, fewer are written.
                            if (a.size() > 0) a[0] = Value::date(ToScriptDate(from.startOfDay()));
                            if (a.size() > 1) a[1] = Value::date(ToScriptDate(to.startOfDay()));
                            return Value(true);
                        },
                        {0, 1});
    in.registerFunction("GetDateTimeRangeDialog",
                        [](Args& a) {
                            const QDate today = Clock::instance().today();
                            // Works as GetDateRangeDialog does, starting both ends at midnight and
                            // returning the chosen times unchanged.
                            QDateTime from(today.addDays(-30), QTime(0, 0)), to(today, QTime(0, 0));
                            if (!AskReportDateTimeRange(from, to)) return Value(false);
                            if (a.size() > 0) a[0] = Value::date(ToScriptDate(from));
                            if (a.size() > 1) a[1] = Value::date(ToScriptDate(to));
                            return Value(true);
                        },
                        {0, 1});
    constant("ThaiMonth", QStringLiteral("เดือน"));
    constant("ThaiYear", QStringLiteral("ปี"));
    in.registerFunction("HospitalName", [](Args&) {
        // A set PrintHospitalName answers without a query; otherwise the name comes from
        // opdconfig, or "" when the query fails.
        if (PrintHospitalName) return Value(*PrintHospitalName);
        return Value(cell(firstValue("HospitalName", QStringLiteral("select hospitalname from opdconfig"))));
    });
    in.registerFunction("SearchOPDPatient", [](Args&) {
        return Value(ReportDialogs.searchOPDPatient ? ReportDialogs.searchOPDPatient() : ::SearchOPDPatient());
    });
    constant("SearchIPDPatient", QString());
    in.registerFunction("GetPatientAddress", [](Args& a) { return Value(GetPatientAddress(arg(a, 0))); });
    in.registerFunction("GetListFromQuery",
                        [](Args& a) { return Value(GetListFromQuery(arg(a, 0)).join(QStringLiteral("\r\n"))); });
    // HospitalDirector and the two Cheif functions, like SearchIPDPatient, return "" whatever the
    // argument.
    constant("HospitalDirector", QString());
    constant("DrugDepCheif", QString());
    constant("DrugStockCheif", QString());
    in.registerFunction("UUDecode", [](Args& a) { return Value(arg(a, 0)); });
    in.registerFunction("GetThaiAge", [](Args& a) {
        // A missing argument reads as 0, the epoch; because GetThaiAge swaps out-of-order dates,
        // the age then runs between the epoch and the other date.
        const QDate b = FromScriptDate(a.size() > 0 ? a[0].toDate() : 0).date();
        const QDate v = FromScriptDate(a.size() > 1 ? a[1].toDate() : 0).date();
        return Value(GetThaiAge(b, v));
    });
    in.registerFunction("GetMultipleList", [](Args& a) {
        const QStringList lines = GetListFromQuery(arg(a, 0));
        // The query's lines are offered for ticking, and the ticked ones come back quoted and
        // comma-joined.
        return Value(QuoteMultipleList(AskReportMultipleList(lines)));
    });
    in.registerFunction("GetOnlineID", [](Args&) { return Value(GetOnlineID()); });
}
