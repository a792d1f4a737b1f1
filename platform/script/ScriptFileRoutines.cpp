/*
 * Gives scripts file handles on top of a FileGate, through which every open and delete goes. A
 * single Files object is shared by all the registered routines: FileOpen asks the gate for a
 * descriptor, wraps it in an unbuffered QFile and files it under a new number. FileRead, FileWrite
 * and FileClose look that number up. Handles count up from 1 and are not reused. Closing erases
 * the entry, and the QFile closes its descriptor when it is destroyed.
 */
#include "platform/script/ScriptFileRoutines.h"

#include "platform/script/ConfinedFolder.h"
#include "platform/script/ScriptInterpreter.h"
#include "platform/text/Cp874.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>
#include <map>
#include <memory>

namespace script {

namespace {

// The flags come from FileOpen's access mode. The QFile sits behind a unique_ptr so the entry can
// be moved into the map.
struct OpenFile {
    std::unique_ptr<QFile> file;
    bool canRead = false, canWrite = false;
};

// Captured by every routine's lambda, so the open handles live as long as the interpreter keeps
// those functions.
struct Files {
    std::shared_ptr<FileGate> gate;
    std::map<long long, OpenFile> open;
    long long next = 1;

    // A handle that was never issued, or has been closed, gives nullptr, which each routine turns
    // into -1.
    OpenFile* find(const Value& handle)
    {
        auto it = open.find(handle.toInt());
        return it == open.end() ? nullptr : &it->second;
    }
};

// The count a script asks for, within what a script may hold.
long long boundedCount(const Value& v)
{
    const long long n = v.toInt();
    // A negative count gives -1, which the callers treat as failure. A count above kMaxScriptBytes
    // is cut down to kMaxScriptBytes.
    return n < 0 ? -1 : std::min<long long>(n, kMaxScriptBytes);
}

}  // namespace

FileGate& fileGateFor(const QString& name)
{
    // The gate comes from FileGate::current. Without one, refuse reports the error for `name`.
    FileGate* gate = FileGate::current();
    if (!gate) FileGate::refuse(name, QStringLiteral("this script reaches no files"));
    return *gate;
}

void registerFileRoutines(Interpreter& in, std::function<QString()> folder)
{
    auto files = std::make_shared<Files>();
    // The same gate is held by Files and handed to the interpreter, so these routines and the
    // interpreter's other file users share one gate.
    files->gate = std::make_shared<FileGate>(std::move(folder));
    in.setFileGate(files->gate);

    in.registerFunction(QStringLiteral("DeleteFile"), [files](Args& a) {
        requireArgs(a, 1, QStringLiteral("DeleteFile"));
        return Value(files->gate->deleteFile(a[0].toString()));
    });
    in.registerFunction(QStringLiteral("FileOpen"), [files](Args& a) {
        requireArgs(a, 2, QStringLiteral("FileOpen"));
        const QString name = a[0].toString();
        // Example: 0 gives read only, 1 write only, and 2 or 3 give read and write.
        const long long access = a[1].toInt() & 3;  // fmOpenRead, fmOpenWrite, fmOpenReadWrite
        OpenFile f;
        f.canRead = access != 1;
        f.canWrite = access != 0;
        if (name.isEmpty()) return Value(-1LL);
        // Opening never creates a file; writing opens read-write, so the file is not emptied.
        const int fd = files->gate->open(name, f.canWrite ? O_RDWR : O_RDONLY);
        if (fd < 0) return Value(-1LL);
        f.file = std::make_unique<QFile>();
        // Unbuffered, so FileWrite's count is what reached the file (a full disk gives -1,
        // never a count for bytes that are later lost).
        const QIODevice::OpenMode mode = (f.canWrite ? QIODevice::ReadWrite : QIODevice::ReadOnly) | QIODevice::Unbuffered;
        // If QFile does not take the descriptor, it is closed here so it is not left open.
        if (!f.file->open(fd, mode, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return Value(-1LL);
        }
        // Example: open, close, open gives handle 1 and then handle 2.
        const long long h = files->next++;
        files->open.emplace(h, std::move(f));
        return Value(h);
    });
    in.registerFunction(
        QStringLiteral("FileRead"),
        [files](Args& a) {
            requireArgs(a, 3, QStringLiteral("FileRead"));
            OpenFile* f = files->find(a[0]);
            const long long count = boundedCount(a[2]);
            if (!f || !f->canRead || count < 0) return Value(-1LL);
            // Never negative. Example: size 10, position 7, count 100 reads 3 bytes.
            const qint64 left = std::max<qint64>(0, f->file->size() - f->file->pos());
            const QByteArray bytes =
                f->file->read(std::min<qint64>(left, a[1].type == VType::Int ? std::min(count, 8LL) : count));
            if (a[1].type == VType::Int) {
                quint64 v = 0;
                // Little-endian: the bytes 0x01 0x02 give 0x0201, which is 513.
                for (qsizetype i = 0; i < bytes.size(); ++i) v |= quint64(quint8(bytes[i])) << (8 * i);
                a[1] = Value(static_cast<long long>(v));
            } else {
                a[1] = Value(Cp874::decode(bytes));
            }
            return Value(static_cast<long long>(bytes.size()));
        },
        {1});
    in.registerFunction(QStringLiteral("FileWrite"), [files](Args& a) {
        requireArgs(a, 3, QStringLiteral("FileWrite"));
        OpenFile* f = files->find(a[0]);
        const long long count = boundedCount(a[2]);
        if (!f || !f->canWrite || count < 0) return Value(-1LL);
        QByteArray bytes;
        if (a[1].type == VType::Int) {
            // Writes the low `count` bytes, at most 8, lowest first. Example: 513 with count 2
            // writes 0x01 0x02, and count 0 writes nothing and returns 0.
            for (long long i = 0; i < std::min(count, 8LL); ++i) bytes.append(char(quint64(a[1].i) >> (8 * i)));
        } else {
            // The encoded text is cut to `count` bytes. A larger count writes all of it.
            bytes = Cp874::encode(a[1].toString()).left(count);
        }
        return Value(static_cast<long long>(f->file->write(bytes)));
    });
    in.registerFunction(QStringLiteral("FileClose"), [files](Args& a) {
        requireArgs(a, 1, QStringLiteral("FileClose"));
        // Erasing destroys the QFile, which closes the descriptor. An unknown handle erases
        // nothing.
        files->open.erase(a[0].toInt());
        return Value();
    });
}

}  // namespace script
