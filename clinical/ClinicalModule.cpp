#include "clinical/ClinicalModule.h"

#include "core/CommandTable.h"

void RegisterClinicalModule() {}
