#pragma once
// Display formats of report components: number patterns ("#,0.00", "0;(0);-")
// and date patterns read with Buddhist-era years.

#include <QString>
#include <QVariant>

namespace report {

// A number through a pattern of 0 # . , with optional ";"-separated sections for
// negative and zero values and literal text around it ("'฿' #,0.00").
QString formatFloat(const QString& pattern, double value);
// A field value as a report prints it: numbers through formatFloat, dates through
// the Buddhist-era date formatter ("dd/mm/eeee" when there is no pattern). A number under a
// pattern of date and time letters without digit places is a day count, as date-times are
// in the report language ("hh:nn" of 0.0625 is "01:30").
QString formatValue(const QVariant& value, const QString& displayFormat);

}  // namespace report
