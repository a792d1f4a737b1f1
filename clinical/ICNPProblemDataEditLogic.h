#pragma once
// The controller of the ICNPProblemDataEdit window: the small row dialogs share one controller: each edits one row of its table.
#include "clinical/RowDialogLogic.h"

using ICNPProblemDataEditLogic = RowDialogLogic;
