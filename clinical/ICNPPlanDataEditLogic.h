#pragma once
// The controller of the ICNPPlanDataEdit window: the small row dialogs share one controller: each edits one row of its table.
#include "clinical/RowDialogLogic.h"

using ICNPPlanDataEditLogic = RowDialogLogic;
