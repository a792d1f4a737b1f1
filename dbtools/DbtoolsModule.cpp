#include "dbtools/DbtoolsModule.h"

#include "core/CommandTable.h"
#include "dbtools/BackupHistoryViewU.h"
#include "dbtools/MySQLBackupU.h"
#include "dbtools/MySQLRestoreU.h"
#include "dbtools/SerialCheckU.h"
#include "dbtools/UpgradeStructureU.h"
#include "dbtools/VNResync.h"
#include "core/Hooks.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WaitStatusForm.h"

#include <optional>

void RegisterDbtoolsModule()
{
    RegisterFormClass<TMySQLBackupForm>();
    RegisterFormClass<TMySQLRestoreForm>();
    RegisterFormClass<TBackupHistoryViewForm>();
    RegisterFormClass<TSerialCheckForm>();
    RegisterFormClass<TUpgradeStructureForm>();
    // One visit (the script function, other callers): the wait window names the visit while
    // it is rebuilt; its messages are shown; errors reach the caller.
    ResyncVNHook = [](const QString& VN) {
        std::unique_ptr<Connection> connection;
        std::optional<WaitStatus> wait;
        auto resync = MakeVNResync(
            connection, [](const QString& text) { DialogService::instance().showMessage(text); },
            [&wait](const QString& vn) { wait.emplace(QStringLiteral("Resync VN : ") + vn); });
        resync->Execute(VN);
    };
}
