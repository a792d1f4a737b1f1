#include "registers/RegistersModule.h"

#include "core/CommandTable.h"
#include "registers/BookU.h"
#include "registers/CarServiceListU.h"
#include "registers/ComServiceListU.h"
#include "registers/DcPlanU.h"
#include "registers/Dcplan2SQL.h"
#include "registers/ProductGroupU.h"
#include "registers/ProductOrderListU.h"
#include "registers/ProductStockInListU.h"
#include "registers/ProductStockOutListU.h"

void RegisterRegistersModule()
{
    RegisterFormClass<TBookForm>();
    RegisterFormClass<TProductOrderListForm>();
    RegisterFormClass<TProductStockInListForm>();
    RegisterFormClass<TProductStockOutListForm>();
    RegisterFormClass<TProductGroupForm>();
    RegisterFormClass<TCarServiceListForm>();
    RegisterFormClass<TComServiceListForm>();
    RegisterFormClass<TDcPlanForm>();
    RegisterFormClass<TFormDcpan2SQL>();
}
