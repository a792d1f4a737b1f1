#pragma once
// The controller of the ICNPEdit window: the record windows' controllers share one file: they read and write the same records.
#include "clinical/ICNPRecordLogic.h"
