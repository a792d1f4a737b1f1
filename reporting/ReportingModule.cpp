#include "reporting/ReportingModule.h"

#include "core/CommandTable.h"
#include "reporting/ReportPrintU.h"

void RegisterReportingModule() { RegisterFormClass<TReportPrintForm>(); }
