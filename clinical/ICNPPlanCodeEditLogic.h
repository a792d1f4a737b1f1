#pragma once
// The controller of the ICNPPlanCodeEdit window: the small row dialogs share one controller: each edits one row of its table.
#include "clinical/RowDialogLogic.h"

using ICNPPlanCodeEditLogic = RowDialogLogic;
