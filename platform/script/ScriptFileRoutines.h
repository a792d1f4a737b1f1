#pragma once
// The file routines of the runtime library that work on handles: FileOpen, FileRead,
// FileWrite, FileClose, with FileExists and DeleteFile. A host decides which files scripts
// reach: `resolve` turns the name a script gives into the path to use, or "" to refuse it (the
// routines then fail as for a missing file: FileOpen gives -1, FileExists and DeleteFile
// false). Texts are read and written as code page 874 bytes; an Integer buffer takes its
// bytes little-endian (at most 8). Files still open when the interpreter goes are closed.
#include <QString>
#include <functional>

namespace script {

class Interpreter;

void registerFileRoutines(Interpreter& in, std::function<QString(const QString&)> resolve);

}  // namespace script
