#pragma once
// The controller of the ProductStockOutList window: receipt and issue lists are one list shape.
#include "registers/StockListLogic.h"

using ProductStockOutListLogic = TStockListLogic;
