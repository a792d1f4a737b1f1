/*
 * Registers the office register forms and one command with the application. Each RegisterFormClass
 * call makes one form type known to the command table's registry, including the stock order,
 * receipt and issue lists built on the shared stock windows. Only the population file import is
 * registered as a command action under a button name instead of a form class.
 */
#include "registers/RegistersModule.h"

#include "core/CommandTable.h"
#include "registers/BookU.h"
#include "registers/CarServiceListU.h"
#include "registers/ComServiceListU.h"
#include "registers/CustomReportReferFormU.h"
#include "registers/DcPlanU.h"
#include "registers/Dcplan2SQL.h"
#include "registers/DevToolU.h"
#include "registers/ExportTTMU.h"
#include "registers/FinancePatientListOPDU.h"
#include "registers/FormPlaySoundU.h"
#include "registers/ImportMoiU.h"
#include "registers/PabxReaderListU.h"
#include "registers/ProductGroupU.h"
#include "registers/ProductOrderListU.h"
#include "registers/ProductStockInListU.h"
#include "registers/ProductStockOutListU.h"
#include "registers/SalarySlipListU.h"
#include "registers/SoundPlayEditU.h"
#include "registers/SoundU.h"
#include "registers/StudentU.h"
#include "registers/TTMEntryU.h"
#include "registers/Icd101ListU.h"
#include "registers/TTMImportU.h"
#include "registers/SurveillanceImportU.h"

void RegisterRegistersModule()
{
    RegisterFormClass<TIcd101ListForm>();
    RegisterFormClass<TTTMEntrUForm>();
    RegisterFormClass<TPabxMainListForm>();
    RegisterFormClass<TSalarySlipListForm>();
    RegisterFormClass<TStudentForm>();
    RegisterFormClass<TDevToolForm>();
    RegisterFormClass<TFormPlaySound>();
    RegisterFormClass<TSoundPlayEditForm>();
    RegisterFormClass<TSoundForm>();
    RegisterFormClass<TBookForm>();
    RegisterFormClass<TProductOrderListForm>();
    RegisterFormClass<TProductStockInListForm>();
    RegisterFormClass<TProductStockOutListForm>();
    RegisterFormClass<TProductGroupForm>();
    RegisterFormClass<TCarServiceListForm>();
    RegisterFormClass<TComServiceListForm>();
    RegisterFormClass<TDcPlanForm>();
    RegisterFormClass<TFormDcpan2SQL>();
    RegisterFormClass<TExportTTMForm>();
    RegisterFormClass<TCustomReportReferForm>();
    RegisterFormClass<TFinancePatientOPDListForm>();
    RegisterFormClass<TImportMOIForm>();
    RegisterFormClass<TTMImportForm>();
    // This button runs ImportOnePopulationFile directly and opens no registered form. A different
    // handler name would leave the button with nothing to run.
    RegisterCommandAction(QStringLiteral("dxBarButton117Click"), [] { ImportOnePopulationFile(); });
    RegisterFormClass<TSurveillanceImportForm>();
}
