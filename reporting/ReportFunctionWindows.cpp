// The windows behind the report functions' questions: "Choose Date", "Choose datetime
// range" and "Multiple list", each shown modally over the active window.
#include "reporting/GetDateRangeInputU.h"
#include "reporting/GetDateTimeRangeInputU.h"
#include "reporting/MultipleListQueryU.h"
#include "reporting/ReportFunctions.h"

#include <QApplication>

const ReportFunctionDialogs& ReportWindowDialogs()
{
    static const ReportFunctionDialogs windows = [] {
        ReportFunctionDialogs d;
        d.dateRange = [](QDate& from, QDate& to) {
            return TGetDateRangeInputForm::ask(from, to, QApplication::activeWindow());
        };
        d.dateTimeRange = [](QDateTime& from, QDateTime& to) {
            return TGetDateTimeRangeInputForm::ask(from, to, QApplication::activeWindow());
        };
        d.multipleList = [](const QStringList& lines) {
            return TMultipleListQueryForm::ask(lines, QApplication::activeWindow());
        };
        return d;
    }();
    return windows;
}
