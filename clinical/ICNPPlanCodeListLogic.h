#pragma once
// The controller of the ICNPPlanCodeList window: the code tables' controllers share one file: they edit the same four code tables.
#include "clinical/ICNPCodeLogic.h"
