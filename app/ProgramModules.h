#pragma once
// Registers the windows and actions of every folder, in layer order. The program's main()
// calls this once at start; tests that run the whole program's commands call it too.
#include "clinical/ClinicalModule.h"
#include "core/CoreModule.h"
#include "dbtools/DbtoolsModule.h"
#include "registers/RegistersModule.h"
#include "reporting/ReportingModule.h"

inline void RegisterProgramModules()
{
    RegisterCoreModule();
    RegisterReportingModule();
    RegisterClinicalModule();
    RegisterRegistersModule();
    RegisterDbtoolsModule();
}
