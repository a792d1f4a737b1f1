#include "reporting/LayoutDesigner.h"

#include "platform/ui/DialogService.h"

bool ShowLayoutDesigner(QWidget*, TRBuilderDM&)
{
    DialogService::instance().showWarning(QStringLiteral("The layout designer is not available."));
    return false;
}
