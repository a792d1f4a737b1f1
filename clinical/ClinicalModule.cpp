#include "clinical/ClinicalModule.h"

#include "clinical/AppointmentQueueViewU.h"
#include "core/CommandTable.h"

void RegisterClinicalModule() { RegisterFormClass<TAppointmentViewForm>(); }
