#pragma once
// Upload of a local script (rows "SCRIPT"/"SCRIPT-DFM" of `doraemon`) to the script centre.
// A row of another hospital, or one marked `no_override`, is never overwritten; an existing
// row of this hospital is overwritten only when the caller's question is answered yes.
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ValidationProblem.h"

#include <QString>
#include <functional>
#include <optional>

class TScriptCenterEditLogic {
public:
    // The local script names (column `itemname`).
    void loadLocalNames();
    ClientDataSet Names;

    QString name, module, comment;
    std::optional<ValidationProblem> validate() const;

    enum class Outcome { Uploaded, Declined };
    // Uploads the script `name`. `askOverwrite` is asked when this hospital's row of that name
    // exists. DataError when the row belongs to another hospital, may not be overwritten, the
    // local script is missing or the apply fails.
    Outcome upload(const std::function<bool()>& askOverwrite);
};
