#pragma once
// The controller of the ICNPProblemEdit window: the small row dialogs share one controller: each edits one row of its table.
#include "clinical/RowDialogLogic.h"

using ICNPProblemEditLogic = RowDialogLogic;
