// ravelle-file-reader: reads a file through a library that trusts it (libmdb, freexl) in a
// process of its own, under the limits its parent set (ReaderChild), and answers on its
// standard output with an XML data packet. A reader's own refusal is exit code 3 with the
// message as the answer; running out of memory is exit code 4.
//
//   ravelle-file-reader access-tables <file>
//   ravelle-file-reader access-columns <file> <table>
//   ravelle-file-reader access-read <file> <table>
//   ravelle-file-reader xls-sheets <file>
//   ravelle-file-reader xls-read <file> <sheet from 0>
#include "platform/data/PacketFile.h"
#include "platform/office/FreexlBook.h"
#include "platform/office/MdbReader.h"
#include "platform/office/ReaderChild.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <new>
#include <unistd.h>

namespace {

DataPacket names(const QStringList& list)
{
    DataPacket p;
    FieldDef f;
    f.name = QStringLiteral("name");
    f.type = FieldType::Memo;
    p.addField(f);
    for (const QString& n : list) p.rows.append(Row{n});
    return p;
}

DataPacket answer(const QStringList& a)
{
    const QString& command = a[0];
    const QString& file = a[1];
    if (command.startsWith(QLatin1String("access-"))) {
        MdbReader db;
        db.open(file);
        if (command == QLatin1String("access-tables")) return names(db.tables());
        if (command == QLatin1String("access-columns") && a.size() == 3) return names(db.columns(a[2]));
        if (command == QLatin1String("access-read") && a.size() == 3) return db.read(a[2]);
    } else if (command.startsWith(QLatin1String("xls-"))) {
        FreexlBook book;
        book.open(file);
        if (command == QLatin1String("xls-sheets")) return book.sheets();
        if (command == QLatin1String("xls-read") && a.size() == 3) return book.cells(a[2].toInt());
    }
    throw std::invalid_argument("usage");
}

void writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0) _exit(ReaderChild::Usage);
        done += n;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The answer goes to the real standard output; anything the libraries print goes to the
    // error channel, so it cannot spoil the packet.
    const int out = dup(1);
    dup2(2, 1);
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (out < 0 || args.size() < 2) {
        std::fputs("usage: ravelle-file-reader access-tables|access-columns|access-read|xls-sheets|xls-read <file> [table|sheet]\n",
                   stderr);
        return ReaderChild::Usage;
    }
    try {
        writeAll(out, PacketFile::toXml(answer(args)));
        return ReaderChild::Ok;
    } catch (const DataError& e) {  // AccessError and the packet writer's errors
        writeAll(out, e.message().toUtf8());
    } catch (const XlsError& e) {
        writeAll(out, e.message().toUtf8());
    } catch (const std::bad_alloc&) {
        return ReaderChild::OutOfMemory;
    } catch (const std::invalid_argument&) {
        std::fputs("ravelle-file-reader: unknown command\n", stderr);
        return ReaderChild::Usage;
    }
    return ReaderChild::ReaderRefused;
}
