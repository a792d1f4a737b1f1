#pragma once
// The controller of the CustomReportReferForm window: the refer workbook has one controller.
#include "registers/CustomReportReferLogic.h"

using CustomReportReferFormLogic = CustomReportReferLogic;
