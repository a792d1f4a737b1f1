#include "reporting/ReportingModule.h"

#include "core/CommandTable.h"

void RegisterReportingModule() {}
