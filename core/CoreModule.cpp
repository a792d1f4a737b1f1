#include "core/CoreModule.h"

#include "core/CheckNewVersionU.h"
#include "core/CommandTable.h"
#include "core/DebugSQLU.h"
#include "core/OnlineLoginU.h"

void RegisterCoreModule()
{
    RegisterFormClass<TDebugSQLForm>();
    RegisterFormClass<TCheckNewVersionForm>();
    RegisterFormClass<TOnlineLoginForm>();
}
