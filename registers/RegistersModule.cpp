#include "registers/RegistersModule.h"

#include "core/CommandTable.h"
#include "registers/DevToolU.h"
#include "registers/FormPlaySoundU.h"
#include "registers/PabxReaderListU.h"
#include "registers/SalarySlipListU.h"
#include "registers/SoundPlayEditU.h"
#include "registers/SoundU.h"
#include "registers/StudentU.h"
#include "registers/TTMEntryU.h"
#include "registers/icd101ListU.h"

void RegisterRegistersModule()
{
    RegisterFormClass<TIcd101ListForm>();
    RegisterFormClass<TTTMEntrUForm>();
    RegisterFormClass<TPabxMainListForm>();
    RegisterFormClass<TSalarySlipListForm>();
    RegisterFormClass<TStudentForm>();
    RegisterFormClass<TDevToolForm>();
    RegisterFormClass<TFormPlaySound>();
    RegisterFormClass<TSoundPlayEditForm>();
    RegisterFormClass<TSoundForm>();
}
