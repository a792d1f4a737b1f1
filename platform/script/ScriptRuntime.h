#pragma once
// Text, number and date routines of the script runtime that C++ callers can share
// (bridges format values the way scripts expect).
#include <QString>

namespace script {
struct Value;
namespace runtime {

// 15 significant digits, no trailing zeros, "E" exponent: 1.5, 100, 1E20, 1.5E-5.
QString floatToStr(double v);
// The classic picture formats: "0.00", "#,##0.00", "0.###", sections split by ";".
QString formatFloat(const QString& pattern, double v);
// Date-time number to text with the format letters of platform/text/DateFormat.
QString formatDateTime(const QString& pattern, double v);
// The short date format is day/month/Buddhist-era year ("14/12/2569").
QString dateToStr(double v);
QString timeToStr(double v);
QString dateTimeToStr(double v);
// Accepts the short date format (Buddhist era), ISO dates and date-times, and an optional
// time after the date; raises "'x' is not a valid date" otherwise.
double strToDate(const QString& text);
double strToDateTime(const QString& text);
double strToTime(const QString& text);

}  // namespace runtime
}  // namespace script
