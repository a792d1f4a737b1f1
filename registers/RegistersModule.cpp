#include "registers/RegistersModule.h"

#include "core/CommandTable.h"

void RegisterRegistersModule() {}
