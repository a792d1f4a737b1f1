// Rows kept by column with edits lying over them: the cases that layout could get wrong.
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "tests/data/DataTestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>

namespace {

// Sets only name and type; width and flags keep their defaults.
FieldDef field(const QString& name, FieldType type)
{
    FieldDef f;
    f.name = name;
    f.type = type;
    return f;
}

// Every cell reads back with its value and meta type, a NULL as a null of its type.
void expectSameRows(const DataPacket& got, const QList<Row>& want)
{
    // Meta type and nullness are checked apart from ==, so a NULL of the wrong type or a value
    // held under another type fails even where == alone would pass.
    ASSERT_EQ(got.rowCount(), want.size());
    for (int r = 0; r < want.size(); ++r) {
        for (int c = 0; c < want[r].size(); ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            const QVariant v = got.value(r, c);
            EXPECT_EQ(v.metaType(), want[r][c].metaType());
            EXPECT_EQ(v.isNull(), want[r][c].isNull());
            EXPECT_TRUE(v == want[r][c]) << v.toString().toStdString();
        }
    }
}

TEST(PacketRows, EveryTypeKeepsItsValuesAndTypedNulls)
{
    struct Case {
        FieldType type;
        QList<QVariant> values;  // stored one per row, then a NULL row
    };
    // Each type's values include extremes or awkward cases: negative zero, 1e308, year 1 and a
    // far-future date, empty strings and bytes, CR LF, and a 1000-byte blob of high bytes.
    const Case cases[] = {
        {FieldType::String, {QStringLiteral("ผู้ป่วย"), QString(""), QStringLiteral("a\r\nb")}},
        {FieldType::Memo, {QStringLiteral("บันทึก\r\n"), QStringLiteral("x"), QString("")}},
        {FieldType::Bytes, {QByteArray("\x00\xff", 2), QByteArray(""), QByteArray("\r\n")}},
        {FieldType::Blob, {QByteArray(1000, '\x80'), QByteArray("b"), QByteArray("")}},
        {FieldType::SmallInt, {-32768, 0, 32767}},
        {FieldType::Integer, {INT_MIN, 0, INT_MAX}},
        {FieldType::LargeInt, {qlonglong(LLONG_MIN), qlonglong(0), qlonglong(LLONG_MAX)}},
        {FieldType::Float, {-0.0, 0.1, 1e308}},
        {FieldType::Decimal, {1234.5, -0.01, 0.0}},
        {FieldType::Boolean, {true, false, true}},
        {FieldType::Date, {QDate(2567, 1, 1), QDate(1, 1, 1), QDate(1899, 12, 30)}},
        {FieldType::Time, {QTime(0, 0), QTime(23, 59, 59, 999), QTime(12, 0)}},
        {FieldType::DateTime,
         {QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15, 16)), QDateTime(QDate(1900, 1, 1), QTime(0, 0)),
          QDateTime(QDate(2100, 12, 31), QTime(23, 59, 59))}},
    };
    DataPacket p;
    QList<Row> want(4);
    for (const Case& k : cases) {
        // One column per case, named after its type, so a failing column index maps back to a
        // type.
        p.fields.append(field(fieldTypeName(k.type), k.type));
        for (int r = 0; r < 3; ++r) want[r].append(k.values[r]);
        // Row 3 is all NULLs, each typed by its column's field.
        want[3].append(p.fields.last().nullValue());
    }
    for (const Row& r : want) p.rows.append(r);
    expectSameRows(p, want);
    // Row access, iteration and copies agree with the cells.
    EXPECT_EQ(p.rows.toList(), want);
    int n = 0;
    for (const Row& r : p.rows) EXPECT_EQ(r, want[n++]);
    const DataPacket copy = p;
    EXPECT_EQ(copy, p);

    // Loaded into a dataset, the same values and nulls; data() gives them back.
    ClientDataSet ds;
    ds.setData(p);
    // The last record is the NULL row, and the dataset must keep each NULL's field type.
    ds.last();
    for (int c = 0; c < ds.fieldCount(); ++c) {
        EXPECT_TRUE(ds.value(c).isNull()) << c;
        EXPECT_EQ(ds.value(c).metaType(), fieldMetaType(p.fields[c].type)) << c;
    }
    // data() must rebuild the exact rows from the dataset's storage.
    expectSameRows(ds.data(), want);
}

TEST(PacketRows, ValuesThatDoNotFitTheColumnReadBackAsPut)
{
    const QString beyond = QStringLiteral("ไทย \U0001F600 Ωμέγα");  // characters code page 874 lacks
    // Some cells differ from their column: the Integer column holds a 41-bit number and a string,
    // the String column holds characters outside code page 874, one date is invalid but not NULL,
    // one date-time is in UTC and one QDateTime is invalid.
    const QList<Row> want = {
        {1, QStringLiteral("ก"), QDate(2024, 1, 1), QDateTime(QDate(2024, 1, 1), QTime(1, 0))},
        {qlonglong(1) << 40, beyond, QDate(), QDateTime(QDate(2024, 1, 1), QTime(1, 0), Qt::UTC)},
        {QStringLiteral("x"), QStringLiteral("ข\r\n"), QVariant(), QDateTime()},
        {QVariant(), QString(""), QDate(2024, 1, 2), QDateTime(QDate(2024, 1, 3), QTime(2, 0))},
    };
    DataPacket p;
    p.fields = {field("n", FieldType::Integer), field("t", FieldType::String), field("d", FieldType::Date),
                field("s", FieldType::DateTime)};
    for (const Row& r : want) p.rows.append(r);
    expectSameRows(p, want);
    // The UTC time spec itself must survive, not only the instant.
    EXPECT_EQ(p.value(1, 3).toDateTime().timeSpec(), Qt::UTC);
    EXPECT_FALSE(p.value(1, 2).isNull());  // an invalid date that is not a NULL stays so
    // A column copied row by row into another packet keeps the values too.
    DataPacket q;
    q.fields = p.fields;
    // appendRowFrom copies one row across packets and must carry the mismatched values too.
    for (int r = 0; r < p.rowCount(); ++r) q.rows.appendRowFrom(p.rows, r);
    expectSameRows(q, want);
}

class PacketLayoutDbTest : public DataDbTest {
protected:
    // Adds a row with a value in every listed column and a row that sets only must. The swap test
    // expects the second row's other columns to be NULL.
    void SetUp() override
    {
        DataDbTest::SetUp();
        // Stops if the base fixture failed or was skipped, since there is then no database to
        // insert into.
        if (HasFatalFailure() || IsSkipped()) return;
        db->exec("insert into alltypes (name, code, note, tiny, small, big, uint, price, ratio, approx, born, seen, "
                 "at_time, yr, flags, kind, raw, pic, must) values ('ก', 'ab', 'บันทึก', -5, 300, 9000000000, "
                 "4000000000, 1234.50, 0.1, 1.5, '2024-02-29', '2024-02-29 13:14:15', '08:30:00', 2024, b'101', 'ก', "
                 "x'00ff', x'0000', 'm')");
        db->exec("insert into alltypes (must) values ('')");
    }
};

TEST_F(PacketLayoutDbTest, EditsOverLoadedRowsCancelAndMergeForEveryType)
{
    const DataPacket loaded = conn->query("select * from alltypes order by id");
    ASSERT_EQ(loaded.rowCount(), 2);
    const Row full = loaded.rows[0], empty = loaded.rows[1];
    const int id = loaded.indexOf("id"), must = loaded.indexOf("must");
    ClientDataSet ds;
    ds.setData(loaded);
    // Swap the two rows' values field by field: values become NULLs and NULLs values.
    auto swapRows = [&] {
        const Row first = ds.data().rows[0], second = ds.data().rows[1];
        ds.first();
        for (int pass = 0; pass < 2; ++pass) {
            const Row& to = pass == 0 ? second : first;
            ds.edit();
            for (int c = 0; c < ds.fieldCount(); ++c)
                if (c != id && c != must) ds.setValue(c, to[c]);
            ds.post();
            ds.next();
        }
    };
    swapRows();
    // Each record was edited once, giving two changes.
    EXPECT_EQ(ds.changeCount(), 2);
    const Delta d = ds.delta();
    ASSERT_EQ(d.count(), 2);
    for (int c = 0; c < ds.fieldCount(); ++c) {
        if (c == id || c == must) continue;
        SCOPED_TRACE(ds.fields()[c].name.toStdString());
        // Record 1's old values are the full row and its new values typed NULLs, with every
        // swapped field flagged as changed; record 2 mirrors this.
        EXPECT_TRUE(sameValue(d.rows[0].oldValues[c], full[c]));
        EXPECT_TRUE(d.rows[0].newValues[c].isNull());
        EXPECT_EQ(d.rows[0].newValues[c].metaType(), fieldMetaType(ds.fields()[c].type));
        EXPECT_TRUE(d.rows[0].changed[c]);
        EXPECT_TRUE(sameValue(d.rows[1].newValues[c], full[c]));
        EXPECT_TRUE(d.rows[1].oldValues[c].isNull());
    }
    ds.cancelUpdates();
    // Cancelling restores the loaded packet exactly.
    EXPECT_EQ(ds.data(), loaded);

    // Merged edits are the new loaded state: a later cancel goes back to them, not further.
    swapRows();
    // Merging makes the swapped rows the base state, so the next edit's old name is the NULL that
    // was swapped into the first record.
    ds.mergeChangeLog();
    const DataPacket merged = ds.data();
    ds.first();
    ds.edit();
    ds.setValue("name", QStringLiteral("ใหม่"));
    ds.post();
    ds.last();
    ds.remove();
    ASSERT_EQ(ds.changeCount(), 2);
    // The removed last record now holds the full values, so its old name is the one the first row
    // was loaded with.
    EXPECT_TRUE(ds.delta().rows[0].oldValues[loaded.indexOf("name")].isNull());
    EXPECT_TRUE(sameValue(ds.delta().rows[1].oldValues[loaded.indexOf("name")], full[loaded.indexOf("name")]));
    ds.cancelUpdates();
    // Cancel returns to the merged state, where row 1 holds the full row's seen value.
    EXPECT_EQ(ds.data(), merged);
    EXPECT_EQ(ds.data().rows[1][loaded.indexOf("seen")], full[loaded.indexOf("seen")]);
}

TEST_F(PacketLayoutDbTest, SortFilterAndFindSeeEditedRows)
{
    // Three more patients, so the name index has several Thai names to order.
    db->exec("insert into patient values ('0000004', 'ก้อง'), ('0000005', 'ขวัญ'), ('0000006', 'ดวงใจ')");
    ClientDataSet ds;
    ds.setData(conn->query("select hn, name from patient order by hn"));
    // Lists visible records by the last digit of their hn, in the dataset's current order.
    auto order = [&] {
        QStringList hns;
        for (int r = 0; r < ds.recordCount(); ++r) hns.append(ds.valueAt(r, 0).toString().right(1));
        return hns.join(QString());
    };
    ds.setIndexFieldNames("name");
    EXPECT_EQ(order(), "345621");  // NULL first, then Thai order of the loaded names
    // findKey searches the index fields, here name.
    ASSERT_TRUE(ds.findKey({QStringLiteral("ขวัญ")}));
    ds.edit();
    ds.setValue("name", QStringLiteral("ฮ ท้ายสุด"));
    ds.post();
    EXPECT_EQ(order(), "346215");  // the edited record moved to its new place
    // The index holds only the new name now, so the old one is not found and the new one lands on
    // hn 0000005.
    EXPECT_FALSE(ds.findKey({QStringLiteral("ขวัญ")}));
    EXPECT_TRUE(ds.findKey({QStringLiteral("ฮ ท้ายสุด")}));
    EXPECT_EQ(ds.value("hn").toString(), "0000005");
    // The appended record takes its place in the index at once, right after the NULL.
    ds.append();
    ds.setValue("hn", "0000007");
    ds.setValue("name", QStringLiteral("กก"));
    ds.post();
    EXPECT_EQ(order(), "3746215");

    // A filter reads the edited values, and the deleted record is gone from it.
    ds.setFilter([](const Row& r) { return !r[1].isNull() && r[1].toString().startsWith(QStringLiteral("ก")); });
    // The filter tests for NULL before reading the text; only the records ending in 7 and 4 have
    // names starting with ก.
    EXPECT_EQ(order(), "74");
    // Deleting while filtered removes the appended record from the view.
    ds.findKey({QStringLiteral("กก")});
    ds.remove();
    EXPECT_EQ(order(), "4");
    ds.setFilter(nullptr);
    // Clearing the filter and then cancelling undoes the insert, the deletion and the rename
    // together, bringing back the first order.
    ds.cancelUpdates();
    EXPECT_EQ(order(), "345621");
    // The rename is undone, so the old name is found again.
    EXPECT_TRUE(ds.locate("name", QStringLiteral("ขวัญ")));
}

TEST_F(PacketLayoutDbTest, MasterDetailFollowsEditedLinks)
{
    ClientDataSet master, detail;
    master.setData(conn->query("select hn, name from patient order by hn"));
    detail.setData(conn->query("select vn, hn, name from visit order by vn"));
    // The detail then shows only visits whose hn matches the master's current hn.
    detail.setMaster(&master, "hn", "hn");
    // The first master record has two visits.
    EXPECT_EQ(detail.recordCount(), 2);
    // A detail whose link is edited leaves its master and shows under the other one.
    detail.last();
    detail.edit();
    // Moving the last visit to 0000002 takes it out of the first patient's view.
    detail.setValue("hn", "0000002");
    detail.post();
    EXPECT_EQ(detail.recordCount(), 1);
    master.next();
    // The second patient now shows one visit of its own plus the moved one.
    EXPECT_EQ(detail.recordCount(), 2);
    // An edited master key takes its details' view with it only through their link values.
    master.edit();
    master.setValue("hn", "0000009");
    master.post();
    // The details still hold the old hn, so none match the edited key.
    EXPECT_EQ(detail.recordCount(), 0);
    // Master and detail each cancel their own edits. Afterwards the first patient has both visits
    // again and the detail's log is empty.
    master.cancelUpdates();
    master.locate("hn", "0000001");
    detail.cancelUpdates();
    EXPECT_EQ(detail.recordCount(), 2);
    EXPECT_EQ(detail.changeCount(), 0);
}

TEST_F(PacketLayoutDbTest, LargeThaiTextsWithCrLfStayExact)
{
    // Printable ASCII, every Thai letter and sign, CR LF and tabs, repeated to 300 000 bytes.
    QByteArray bytes;
    for (int b = 0x20; b < 0x7F; ++b) bytes.append(char(b));
    // The loop skips 0xDB to 0xDE within the 0xA1 to 0xFB range.
    for (int b = 0xA1; b <= 0xFB; ++b)
        if (b < 0xDB || b > 0xDE) bytes.append(char(b));
    bytes += "\r\n\t" + Cp874::encode(QStringLiteral("ผู้ป่วยนอก\r\nบรรทัดใหม่\r\n"));
    QByteArray big;
    while (big.size() < 300000) big += bytes;
    // Decoding big must give text that encodes back to the same bytes; the later checks compare
    // encoded values with big.
    const QString text = Cp874::decode(big);
    // A tis620 table stores the text as single bytes, so the database's md5 can be compared with
    // md5 of big.
    db->exec("create table memo_rows (id int primary key, c mediumtext) default charset=tis620");
    // Row 2 is a short CR LF case and row 3 is NULL, so the checks can confirm that edits to row 1
    // leave them alone.
    conn->execute("insert into memo_rows values (1, ?), (2, ?), (3, null)", {text, QStringLiteral("ก\r\n")});
    const DataPacket p = conn->query("select id, c from memo_rows order by id");
    ASSERT_EQ(p.rowCount(), 3);
    EXPECT_EQ(p.value(0, 1).toString(), text);
    EXPECT_EQ(p.value(1, 1).toString(), QStringLiteral("ก\r\n"));
    EXPECT_TRUE(p.value(2, 1).isNull());

    ClientDataSet ds;
    ds.setData(p);
    ds.edit();
    ds.setValue("c", text + QStringLiteral("\r\n"));
    ds.post();
    // The delta's old value is the unedited text in full.
    EXPECT_EQ(ds.delta().rows[0].oldValues[1].toString(), text);
    EXPECT_EQ(Cp874::encode(ds.delta().rows[0].newValues[1].toString()), big + "\r\n");
    const DataPacket after = ds.data();
    EXPECT_EQ(Cp874::encode(after.value(0, 1).toString()), big + "\r\n");
    EXPECT_EQ(after.value(1, 1).toString(), QStringLiteral("ก\r\n"));
    EXPECT_TRUE(after.value(2, 1).isNull());
    // Written back and read again, byte for byte.
    conn->execute("update memo_rows set c = ? where id = 1", {after.value(0, 1)});
    EXPECT_EQ(db->scalar("select md5(c) from memo_rows where id = 1"),
              QCryptographicHash::hash(big + "\r\n", QCryptographicHash::Md5).toHex());
}

}  // namespace
