#pragma once
// The remote data service test: asks the service whether it is ready.
class DWGetDatasetLogic {
public:
    // The service's readiness answer (0 = ready); errors of the call reach the caller.
    static int GetDW();
};
