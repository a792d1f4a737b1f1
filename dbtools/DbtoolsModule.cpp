#include "dbtools/DbtoolsModule.h"

#include "core/CommandTable.h"

void RegisterDbtoolsModule() {}
