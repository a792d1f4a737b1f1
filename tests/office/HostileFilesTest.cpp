// Damaged and hostile files through the office readers: each made a reader crash, hang or
// allocate without bound. Each must end in a clear error naming the file (or the right
// rows), and the program goes on reading good files. The libraries' readers run in the
// reader child under the limits set here: 5 s and 512 MB.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include "platform/office/AccessDatabase.h"
#include "platform/office/DbfTable.h"
#include "platform/office/ReaderChild.h"
#include "platform/office/XlsReader.h"
#include "tests/support/TestDatabase.h"

namespace {

QString hostile(const QString& name) { return TestDatabase::fixturePath(QStringLiteral("hostile/") + name); }
QString goodAccessFile() { return TestDatabase::fixturePath(QStringLiteral("access/DateTestDatabase.mdb")); }

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void putLe(QByteArray& b, qsizetype at, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i) b[at + i] = char(quint8(v >> (8 * i)));
}

class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = ReaderChild::limits();
        ReaderChild::setLimits({5, 512LL << 20, 64LL << 20});
    }
    void TearDown() override { ReaderChild::setLimits(saved); }
    ReaderChild::Limits saved;
    QTemporaryDir dir;
};

// The error a read ends in; empty when it gave rows.
template <class Error>
QString errorOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

TEST_F(HostileFiles, AccessFilesThatHangOrBlowUpLibmdbAreClearErrors)
{
    // A table definition claiming 20000 columns and chained to itself, made from the good
    // file as the fixture with 4000 was.
    QByteArray columns20000 = bytesOf(goodAccessFile());
    ASSERT_GT(columns20000.size(), 18 * 4096 + 64);
    putLe(columns20000, 18 * 4096 + 45, 20000, 2);
    putLe(columns20000, 18 * 4096 + 4, 18, 4);
    writeFile(dir.filePath("mdb-columns-20000.mdb"), columns20000);

    struct Case {
        QString file;
        QString says;
    };
    const QList<Case> cases{
        // libmdb works on while its memory grows: the time or the memory limit ends it first.
        {hostile("mdb-catalog-hang.mdb"), "could not be read: "},
        {hostile("mdb-columns-4000.mdb"), "claims 4000 columns, an Access table has at most 255"},
        {dir.filePath("mdb-columns-20000.mdb"), "claims 20000 columns"},
    };
    for (const Case& c : cases) {
        const QString error = errorOf<AccessError>([&] {
            AccessDatabase db;
            db.open(c.file);
            for (const QString& table : db.tables()) db.read(table);
        });
        EXPECT_TRUE(error.contains(c.file)) << error.toStdString();
        EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
    }
    AccessDatabase db;
    db.open(goodAccessFile());
    EXPECT_EQ(db.read(QStringLiteral("DateTest")).rowCount(), 6);
}

TEST_F(HostileFiles, TheReaderChildsLimitsEndItWithAClearError)
{
    // An answer larger than the output limit.
    ReaderChild::setLimits({5, 512LL << 20, 1024});
    AccessDatabase db;
    db.open(goodAccessFile());
    const QString error = errorOf<AccessError>([&] { db.read(QStringLiteral("DateTest")); });
    EXPECT_EQ(error, QStringLiteral("The file %1 could not be read: its reader gave more than 1 KB").arg(goodAccessFile()));
}

TEST_F(HostileFiles, XlsFilesThatOverreadInFreexlEndInTheChild)
{
    // freexl reads outside its stack buffer on this one before it refuses it; in the child
    // that is at worst the child's end (under the address sanitizer it is). Either way the
    // parent gets an error naming the file.
    const QString file = hostile("xlsx-freexl-stack-overread.bin");
    const QString error = errorOf<XlsError>([&] {
        XlsReader x;
        x.open(file);
        x.rows();
    });
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    EXPECT_TRUE(error.contains("is not a readable Excel 97-2003 workbook") || error.contains("could not be read"))
        << error.toStdString();
}

TEST_F(HostileFiles, TheNullFlagsFieldItselfNeverHoldsNull)
{
    // A FoxPro table whose _NullFlags descriptor says the field is nullable: a null written
    // there would clear every other field's flag.
    const QString path = dir.filePath("nullflags.dbf");
    QFile::copy(hostile("dbf-nullflags-field-nullable.bin"), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    DbfTable t;
    t.open(path);
    const int flags = t.fieldIndex(QStringLiteral("_NullFlags"));
    ASSERT_GE(flags, 0);
    EXPECT_FALSE(t.fields()[flags].nullable);
    t.append();
    t.setValue("NAME", QVariant());
    t.setValue("QTY", 12);
    EXPECT_THROW(t.setValue(flags, QVariant()), DbfError);
    t.post();
    const int rec = t.recNo();
    t.close();
    t.open(path, true);
    t.go(rec);
    EXPECT_TRUE(t.value("NAME").isNull());
    EXPECT_EQ(t.value("QTY").toLongLong(), 12);
}

TEST_F(HostileFiles, AMemoFileWhoseNextBlockLiesFarPastItsEndGrowsOnlyByTheMemo)
{
    const QString path = dir.filePath("notes.dbf");
    DbfTable::create(path, {{"NOTE", 'M', 10, 0}});
    const QString memo = dir.filePath("notes.dbt");
    {
        QFile m(memo);
        ASSERT_TRUE(m.open(QIODevice::ReadWrite));
        m.write(QByteArray::fromHex("ffffff7f"));  // next free block 2^31 - 1: a terabyte away
    }
    DbfTable t;
    t.open(path);
    t.append();
    t.setValue("NOTE", QStringLiteral("บันทึก"));
    t.post();
    EXPECT_EQ(QFileInfo(memo).size(), 1024);
    t.close();
    t.open(path, true);
    EXPECT_EQ(t.value("NOTE").toString(), u"บันทึก");
}

}  // namespace
