#include "dbtools/DbtoolsModule.h"

#include "core/CommandTable.h"
#include "dbtools/SerialCheckU.h"

void RegisterDbtoolsModule() { RegisterFormClass<TSerialCheckForm>(); }
