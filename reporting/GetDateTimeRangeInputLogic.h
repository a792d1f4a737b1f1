#pragma once
// The controller of the GetDateTimeRangeInput window: the dialog only shows values; the report function that opens it checks and hands them back.
#include "reporting/ReportFunctions.h"
