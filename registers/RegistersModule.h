#pragma once
// The windows and actions of this folder, registered with the command table at start and
// called from the program's main() in layer order (app/ProgramModules.h). Each window of
// the folder adds one RegisterFormClass<T>() line here.
void RegisterRegistersModule();
