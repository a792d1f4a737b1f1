#pragma once
// The controller of the RBuilderDM window: the report data module's controller is TReportPrintLogic.
#include "reporting/ReportPrintLogic.h"
