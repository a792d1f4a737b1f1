/*
 * Tests AccessDatabase on a sample .mdb from the test fixtures: listing tables and columns,
 * reading typed rows (integers, dates out to year 9999 and below 1000, short and long text), and
 * the AccessError raised for a missing file, a file that is not a database and an unknown table.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/office/AccessDatabase.h"
#include "tests/support/TestDatabase.h"

namespace {

QString sample() { return TestDatabase::fixturePath(QStringLiteral("access/DateTestDatabase.mdb")); }

TEST(AccessDatabase, ReadsTablesColumnsAndTypedRows)
{
    AccessDatabase db;
    db.open(sample());
    EXPECT_EQ(db.tables(), QStringList{QStringLiteral("DateTest")});
    const QStringList columns{"IDCol", "DateTimeCol", "DateCol", "TimeCol", "LongTextCol", "ShortTextCol"};
    EXPECT_EQ(db.columns(QStringLiteral("datetest")), columns);  // names match in any case

    const DataPacket rows = db.read(QStringLiteral("DateTest"));
    ASSERT_EQ(rows.rowCount(), 6);
    // Integer, date-time, long text and short text columns map to the matching DataPacket field
    // types.
    EXPECT_EQ(rows.fields[0].type, FieldType::Integer);
    EXPECT_EQ(rows.fields[1].type, FieldType::DateTime);
    EXPECT_EQ(rows.fields[4].type, FieldType::Memo);
    EXPECT_EQ(rows.fields[5].type, FieldType::String);
    EXPECT_EQ(rows.value(0, "IDCol").toInt(), 1);
    EXPECT_EQ(rows.value(0, "DateTimeCol").toDateTime(), QDateTime(QDate(2021, 12, 2), QTime(0, 0)));
    EXPECT_EQ(rows.value(0, "ShortTextCol").toString(), "Hello");
    // Dates outside what the C library's calendar handles come from the stored day count.
    EXPECT_EQ(rows.value(1, "DateCol").toDateTime().date().year(), 9999);
    EXPECT_EQ(rows.value(1, "ShortTextCol").toString(), "Year 1999");
    EXPECT_LT(rows.value(3, "DateCol").toDateTime().date().year(), 1000);
    // Line breaks inside a long-text value come back as stored, CR LF.
    EXPECT_EQ(rows.value(5, "LongTextCol").toString(), "New line\r\nin field");
}

TEST(AccessDatabase, RefusesMissingFilesOtherFilesAndUnknownTables)
{
    QTemporaryDir dir;
    AccessDatabase db;
    EXPECT_THROW(db.open(dir.filePath("none.mdb")), AccessError);
    QFile text(dir.filePath("text.mdb"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // 5000 bytes of 'x' under an .mdb name, so the open must fail on the contents, not the
    // extension.
    text.write(QByteArray(5000, 'x'));
    text.close();
    EXPECT_THROW(db.open(text.fileName()), AccessError);
    // A failed open leaves the object closed.
    EXPECT_FALSE(db.isOpen());

    db.open(sample());
    // Caught by hand so the message can be checked to name the table.
    try {
        db.read(QStringLiteral("DBchronic"));
        FAIL() << "no such table";
    } catch (const AccessError& e) {
        EXPECT_TRUE(e.message().contains("DBchronic")) << e.message().toStdString();
    }
}

}  // namespace
