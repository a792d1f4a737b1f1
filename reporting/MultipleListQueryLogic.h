#pragma once
// The controller of the MultipleListQuery window: the dialog only shows values; the report function that opens it quotes and hands them back.
#include "reporting/ReportFunctions.h"
