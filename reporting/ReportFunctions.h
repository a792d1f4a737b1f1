#pragma once
// The functions the system adds to the report language, registered on the script
// interpreter that runs a template's code. Database functions keep the empty results
// templates rely on ("" and 0) but report every failure to the message memo.
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QList>
#include <QString>
#include <functional>

namespace script {
class Interpreter;
}

struct ReportFunctionInfo {
    QString name;
    QString declaration;  // as the code editor shows it
    QString category;     // "String", "DateTime" or "Math"
};
// All 39 in registration order.
const QList<ReportFunctionInfo>& ReportFunctionList();

// Registers every function on the interpreter.
void RegisterReportFunctions(script::Interpreter& in);

// Replacements for the dialogs the functions open (tests script them). Unset, the functions
// open their windows: "Choose Date", "Choose datetime range", "Multiple list", the pick-up
// list and the patient search.
struct ReportFunctionDialogs {
    std::function<bool(QDate& from, QDate& to)> dateRange;
    std::function<bool(QDateTime& from, QDateTime& to)> dateTimeRange;
    std::function<QStringList(const QStringList& lines)> multipleList;  // the ticked lines
    std::function<QString(const QString& sql)> pickupList;              // "" on cancel
    std::function<QString()> searchOPDPatient;                          // the hn or ""
};
inline ReportFunctionDialogs ReportDialogs;
// The program's own windows for each of them (defined beside the windows, in
// ReportFunctionWindows.cpp, so that the functions themselves include no widget).
const ReportFunctionDialogs& ReportWindowDialogs();
// One question each: the replacement when set, else the window.
bool AskReportDateRange(QDate& from, QDate& to);
bool AskReportDateTimeRange(QDateTime& from, QDateTime& to);
QStringList AskReportMultipleList(const QStringList& lines);

// Age text between two dates ("1 ปี 2 เดือน", "10 วัน", "แรกเกิด").
QString GetThaiAge(const QDate& birthDay, const QDate& visitDay);
// An ISO date shown with a format text of the date-format letters; "" when not a date.
QString ISO2Date(const QString& d, const QString& f);
// The ticked values, each in double quotes (escaped), joined by ",".
QString QuoteMultipleList(const QStringList& ticked);

// Script dates (days since 1899-12-30) and back.
double ToScriptDate(const QDateTime& dt);
QDateTime FromScriptDate(double d);
