#include "dbtools/DbtoolsModule.h"

#include "core/CommandTable.h"
#include "dbtools/BackupHistoryViewU.h"
#include "dbtools/MySQLBackupU.h"
#include "dbtools/MySQLRestoreU.h"
#include "dbtools/SerialCheckU.h"
#include "dbtools/UpgradeStructureU.h"

void RegisterDbtoolsModule()
{
    RegisterFormClass<TMySQLBackupForm>();
    RegisterFormClass<TMySQLRestoreForm>();
    RegisterFormClass<TBackupHistoryViewForm>();
    RegisterFormClass<TSerialCheckForm>();
    RegisterFormClass<TUpgradeStructureForm>();
}
