#pragma once
// The controller of the ProductStockInList window: receipt and issue lists are one list shape.
#include "registers/StockListLogic.h"

using ProductStockInListLogic = TStockListLogic;
