#pragma once
// The core's windows and actions, registered with the command table at start. Each folder
// with windows has one such function; the program's main() calls them in layer order
// (app/ProgramModules.h), and the folder's smoke test calls its own.
void RegisterCoreModule();
