#pragma once
// Uploading a local template to the report centre. A name already shared is overwritten only
// by this hospital's configured report-centre administrator, and only over this hospital's
// own row; a name with no local template uploads nothing.
#include "platform/data/ClientDataSet.h"

#include <QStringList>
#include <functional>

class TReportCenterAddEditLogic {
public:
    // The modules of the shared templates.
    QStringList modules() const;
    // The local templates (name, module).
    void loadLocal();
    ClientDataSet Local;
    // Moves to the next row (after the current one; from the second when at the end) whose
    // name contains `text` (case-sensitive); without a match the list ends on its last row.
    bool search(const QString& text);

    QString name, module, comment;

    enum class Outcome { Uploaded, Declined };
    // DataError "No Report Name !!!", "Report Exists !!!" or the reason the template could
    // not be uploaded; `askOverwrite` is asked only when the administrator may overwrite.
    Outcome upload(const std::function<bool()>& askOverwrite);
};
