#pragma once
// The file routines of the runtime library that work on handles: FileOpen, FileRead,
// FileWrite, FileClose, with FileExists and DeleteFile. A host decides which files scripts
// reach: `folder` gives the one folder they live in (asked at each call, "" = none) and
// `name` turns the name a script gives into a name inside it, or "" to refuse it. Files are
// opened beneath that folder only, never through a symbolic link (ConfinedFolder); a
// refused name fails as a missing file (FileOpen gives -1, FileExists and DeleteFile
// false). Texts are read and written as code page 874 bytes; an Integer buffer takes its
// bytes little-endian (at most 8). Files still open when the interpreter goes are closed.
#include <QString>
#include <functional>

namespace script {

class Interpreter;

struct FileArea {
    std::function<QString()> folder;
    std::function<QString(const QString&)> name;
};

void registerFileRoutines(Interpreter& in, FileArea area);

}  // namespace script
