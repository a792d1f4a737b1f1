#pragma once
// The file routines of the runtime library that work on handles: FileOpen, FileRead,
// FileWrite, FileClose, with DeleteFile. registerFileRoutines also gives the interpreter
// its file gate (ConfinedFolder.h) over `folder` (asked at each use, "" = none), through
// which every file routine of the scripts goes: these, FileExists, DirectoryExists,
// ForceDirectories, string lists' LoadFromFile and SaveToFile, dBase tables, and what hosts
// add. A refused name is a script error naming it and why; a missing file gives -1
// (FileOpen) or False. Texts are read and written as code page 874 bytes; an Integer buffer
// takes its bytes little-endian (at most 8). Files still open when the interpreter goes
// are closed.
#include <QString>
#include <functional>

namespace script {

class Interpreter;
class FileGate;

void registerFileRoutines(Interpreter& in, std::function<QString()> folder);

// The gate of the running script, or a script error naming `name` when it has none.
FileGate& fileGateFor(const QString& name);

}  // namespace script
