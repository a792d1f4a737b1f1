#include "platform/script/ScriptFileRoutines.h"

#include "platform/script/ScriptInterpreter.h"
#include "platform/text/Cp874.h"

#include <QFile>
#include <QFileInfo>
#include <map>
#include <memory>

namespace script {

namespace {

struct OpenFile {
    std::unique_ptr<QFile> file;
    bool canRead = false, canWrite = false;
};

struct Files {
    std::function<QString(const QString&)> resolve;
    std::map<long long, OpenFile> open;
    long long next = 1;

    QString path(const Value& name) const
    {
        const QString n = name.toString();
        return n.isEmpty() ? QString() : resolve(n);
    }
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
    return n < 0 ? -1 : std::min<long long>(n, kMaxScriptBytes);
}

}  // namespace

void registerFileRoutines(Interpreter& in, std::function<QString(const QString&)> resolve)
{
    auto files = std::make_shared<Files>();
    files->resolve = std::move(resolve);

    in.registerFunction(QStringLiteral("FileExists"), [files](Args& a) {
        requireArgs(a, 1, QStringLiteral("FileExists"));
        const QString p = files->path(a[0]);
        return Value(!p.isEmpty() && QFileInfo(p).isFile());
    });
    in.registerFunction(QStringLiteral("DeleteFile"), [files](Args& a) {
        requireArgs(a, 1, QStringLiteral("DeleteFile"));
        const QString p = files->path(a[0]);
        return Value(!p.isEmpty() && QFileInfo(p).isFile() && QFile::remove(p));
    });
    in.registerFunction(QStringLiteral("FileOpen"), [files](Args& a) {
        requireArgs(a, 2, QStringLiteral("FileOpen"));
        const QString p = files->path(a[0]);
        // Opening never creates a file.
        if (p.isEmpty() || !QFileInfo(p).isFile()) return Value(-1LL);
        const long long access = a[1].toInt() & 3;  // fmOpenRead, fmOpenWrite, fmOpenReadWrite
        OpenFile f;
        f.file = std::make_unique<QFile>(p);
        f.canRead = access != 1;
        f.canWrite = access != 0;
        // Writing opens read-write, so the file is not emptied.
        if (!f.file->open(f.canWrite ? QIODevice::ReadWrite : QIODevice::ReadOnly)) return Value(-1LL);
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
            const qint64 left = std::max<qint64>(0, f->file->size() - f->file->pos());
            const QByteArray bytes =
                f->file->read(std::min<qint64>(left, a[1].type == VType::Int ? std::min(count, 8LL) : count));
            if (a[1].type == VType::Int) {
                quint64 v = 0;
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
            for (long long i = 0; i < std::min(count, 8LL); ++i) bytes.append(char(quint64(a[1].i) >> (8 * i)));
        } else {
            bytes = Cp874::encode(a[1].toString()).left(count);
        }
        return Value(static_cast<long long>(f->file->write(bytes)));
    });
    in.registerFunction(QStringLiteral("FileClose"), [files](Args& a) {
        requireArgs(a, 1, QStringLiteral("FileClose"));
        files->open.erase(a[0].toInt());
        return Value();
    });
}

}  // namespace script
