/*
 * Hands each clinical form class, one per included header, to RegisterFormClass from the command
 * table.
 */
#include "clinical/ClinicalModule.h"

#include "clinical/AppointmentCheckOnlineU.h"
#include "clinical/AppointmentQueueViewU.h"
#include "clinical/CPRCodeListU.h"
#include "clinical/DWGetDatasetU.h"
#include "clinical/DrugCounselingList2U.h"
#include "clinical/DrugInformationListU.h"
#include "clinical/DwReferListU.h"
#include "clinical/HealthCheckPersonListU.h"
#include "clinical/HealthMedServiceListU.h"
#include "clinical/ICNPConfigNewU.h"
#include "clinical/ICNPConfigU.h"
#include "clinical/ICNPListU.h"
#include "clinical/ICNPPlanCodeListU.h"
#include "clinical/IPtDiag2U.h"
#include "clinical/LabPrinOpdStrickerU.h"
#include "clinical/NutriUpdateU.h"
#include "clinical/OnlineSystemSettingU.h"
#include "clinical/PatientAllergyCheckOnlineU.h"
#include "clinical/PatientAllergyListU.h"
#include "clinical/PatientDeathU.h"
#include "clinical/RiskReportU.h"
#include "clinical/SurveillanceOnlineListU.h"
#include "clinical/SurveillanceScreenU.h"
#include "clinical/WebAppointmentRequestU.h"
#include "clinical/X_SCRIPT_ER1.h"
#include "core/CommandTable.h"

// Each call registers one form type, twenty-five in all, TCPRCodeListForm among them; a new window
// needs both its header included above and a line here.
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
    RegisterFormClass<TRiskReportForm>();
    RegisterFormClass<TCPRCodeListForm>();
    RegisterFormClass<TDrugCounselingList2Form>();
    RegisterFormClass<TDrugInformationListForm>();
    RegisterFormClass<THealthCheckPersonListForm>();
    RegisterFormClass<TX_SCRIPT_ER1Form>();
    RegisterFormClass<TSurveillanceScreenForm>();
    RegisterFormClass<TNutriUpdateForm>();
    RegisterFormClass<TLabPrinOpdStrickerForm>();
    RegisterFormClass<THealthMedServiceListForm>();
}
