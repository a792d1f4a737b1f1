#pragma once
// The controller of the ICNPResultEdit window: the small row dialogs share one controller: each edits one row of its table.
#include "clinical/RowDialogLogic.h"

using ICNPResultEditLogic = RowDialogLogic;
