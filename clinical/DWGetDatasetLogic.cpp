/*
 * Passes the remote service's readiness answer straight to the caller.
 */
#include "clinical/DWGetDatasetLogic.h"

#include "core/RemoteData.h"

int DWGetDatasetLogic::GetDW() { return RemoteServerReady(); }
