#pragma once
// The controller of the DcPlan window: the discharge-plan list.
#include "registers/DcPlanListLogic.h"

using DcPlanLogic = TDcPlanListLogic;
