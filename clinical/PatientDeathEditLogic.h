#pragma once
// The controller of the PatientDeathEdit window: the death register's list and editor share one file.
#include "clinical/PatientDeathLogic.h"
