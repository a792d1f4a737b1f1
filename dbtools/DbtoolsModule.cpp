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

void RegisterDbtoolsModule()
{
    RegisterFormClass<TMySQLBackupForm>();
    RegisterFormClass<TMySQLRestoreForm>();
    RegisterFormClass<TBackupHistoryViewForm>();
    RegisterFormClass<TSerialCheckForm>();
    RegisterFormClass<TUpgradeStructureForm>();
    // One visit (the script function, other callers): its messages are shown; errors reach
    // the caller.
    ResyncVNHook = [](const QString& VN) {
        std::unique_ptr<Connection> connection;
        auto resync =
            MakeVNResync(connection, [](const QString& text) { DialogService::instance().showMessage(text); });
        resync->Execute(VN);
    };
}
