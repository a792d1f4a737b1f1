#include "registers/RegistersModule.h"

#include "core/CommandTable.h"
#include "registers/CustomReportReferFormU.h"
#include "registers/ExportTTMU.h"
#include "registers/FinancePatientListOPDU.h"
#include "registers/ImportMoiU.h"

void RegisterRegistersModule()
{
    RegisterFormClass<TExportTTMForm>();
    RegisterFormClass<TCustomReportReferForm>();
    RegisterFormClass<TFinancePatientOPDListForm>();
    RegisterFormClass<TImportMOIForm>();
}
