#pragma once
// The controller of the ProductStockOut window: receipts and issues are one document shape.
#include "registers/StockDocumentLogic.h"

using ProductStockOutLogic = TStockDocumentLogic;
