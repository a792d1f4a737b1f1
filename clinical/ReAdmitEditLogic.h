#pragma once
// The controller of the ReAdmitEdit window: re-admission has one controller.
#include "clinical/ReAdmitLogic.h"

using ReAdmitEditLogic = ReAdmitLogic;
