#pragma once
// The shared templates of the report centre: the list, and deleting one. A template is
// deleted only by its own hospital: the row's hospital must be this one and the login its
// uploader or the configured report-centre administrator; never while this hospital still
// has requests out for it.
#include "platform/data/ClientDataSet.h"

class TReportCenterAddListLogic {
public:
    // This hospital's templates, or every hospital's when `all`.
    void show(bool all);
    ClientDataSet List;

    enum class RemoveOutcome { Removed, NotOwner, OpenRequests };
    // The current row. DataError when the delete cannot be stored.
    RemoveOutcome removeCurrent();
    int currentId() const;
};
