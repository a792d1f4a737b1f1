#pragma once
// The controller of the ProductStockIn window: receipts and issues are one document shape.
#include "registers/StockDocumentLogic.h"

using ProductStockInLogic = TStockDocumentLogic;
