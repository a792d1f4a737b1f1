#pragma once
// Runs a file reader that goes through a library we cannot mend (libmdb for Access files,
// freexl for .xls) in a child process of our own: ravelle-file-reader, found beside the
// program (in a build tree, in the build's app folder). The child gets limits on time and
// memory, writes nothing but its answer, and the answer is read back over a pipe, bounded,
// as an XML data packet. A crash, hang or limit in the child ends that child only: the
// caller gets a ReaderChildError saying the file could not be read.
//
// This is not a user-visible program start (the process service in platform/ui starts
// those, and tests replace it with a recorder); the child is part of the reader itself,
// so tests run it for real.
//
//   DataPacket p = ReaderChild::run(path, {"access-read", path, "DBchronic"});
#include "platform/data/DataError.h"
#include "platform/data/DataPacket.h"

#include <QString>
#include <QStringList>

class ReaderChildError : public DataError {
public:
    // `readerError`: the reader itself refused the file (its own message, e.g. "not an
    // Access database"); false when the child crashed, hung or hit a limit.
    ReaderChildError(const QString& message, bool readerError) : DataError(message), m_readerError(readerError) {}
    bool readerError() const { return m_readerError; }

private:
    bool m_readerError;
};

namespace ReaderChild {

struct Limits {
    int seconds = 60;                     // processor time, and twice it in wall time
    qint64 memoryBytes = 1024LL << 20;    // address space of the child
    qint64 outputBytes = 256LL << 20;     // the answer read back
};

Limits limits();
void setLimits(const Limits& limits);  // for the whole program (tests set tighter ones)

// The helper program's path; empty when it cannot be found.
QString helperPath();

// Runs the helper with `args` and returns the packet it answers. `file` names the file
// being read in messages. Throws ReaderChildError.
DataPacket run(const QString& file, const QStringList& args);

// Exit codes of the helper.
enum ExitCode { Ok = 0, Usage = 2, ReaderRefused = 3, OutOfMemory = 4 };

}  // namespace ReaderChild
