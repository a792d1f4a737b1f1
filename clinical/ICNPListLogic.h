#pragma once
// The controller of the ICNPList window: the record windows' controllers share one file: they read and write the same records.
#include "clinical/ICNPRecordLogic.h"
