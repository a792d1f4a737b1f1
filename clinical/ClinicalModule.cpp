#include "clinical/ClinicalModule.h"

#include "clinical/AppointmentCheckOnlineU.h"
#include "clinical/AppointmentQueueViewU.h"
#include "clinical/DWGetDatasetU.h"
#include "clinical/DwReferListU.h"
#include "clinical/OnlineSystemSettingU.h"
#include "clinical/PatientAllergyCheckOnlineU.h"
#include "clinical/PatientAllergyListU.h"
#include "clinical/SurveillanceOnlineListU.h"
#include "clinical/WebAppointmentRequestU.h"
#include "clinical/ICNPConfigNewU.h"
#include "clinical/ICNPConfigU.h"
#include "clinical/ICNPListU.h"
#include "clinical/ICNPPlanCodeListU.h"
#include "clinical/IPtDiag2U.h"
#include "clinical/PatientDeathU.h"
#include "core/CommandTable.h"

void RegisterClinicalModule()
{
    RegisterFormClass<TAppointmentViewForm>();
    RegisterFormClass<TOnlineSystemSettingForm>();
    RegisterFormClass<TPatientAllergyListForm>();
    RegisterFormClass<TPatientAllergyCheckOnlineForm>();
    RegisterFormClass<TSurveillanceOnlineListForm>();
    RegisterFormClass<TAppointmentCheckOnlineForm>();
    RegisterFormClass<TDwReferListForm>();
    RegisterFormClass<TDWGetDatasetForm>();
    RegisterFormClass<TWebAppointmentRequestForm>();
    RegisterFormClass<TICNPConfigForm>();
    RegisterFormClass<TICNPConfigNewForm>();
    RegisterFormClass<TICNPPlanCodeListForm>();
    RegisterFormClass<TICNPListForm>();
    RegisterFormClass<TIPtDiag2Form>();
    RegisterFormClass<TPatientDeathForm>();
}
