/*
 * Exercises ClientDataSet, an in-memory table loaded from a DataPacket, through its public calls:
 * cursor moves, edit and insert states, the change log read back as a Delta, merging and
 * cancelling that log, field checks, locating and indexing, master-detail links, signals and
 * hooks, and saving and restoring records. The helpers field(), people() and ids() build the same
 * four-row fixture for each test and read the visible ids in cursor order. Each test owns its own
 * dataset, so no state is shared between tests.
 */
#include "platform/data/ClientDataSet.h"

#include <gtest/gtest.h>


namespace {

// Builds one column whose origin is the column of the same name in table "person"; size 0 means no
// length limit is set.
FieldDef field(const char* name, FieldType type, int size = 0, bool key = false)
{
    FieldDef f;
    f.name = QString::fromUtf8(name);
    f.type = type;
    f.size = size;
    f.key = key;
    f.originTable = "person";
    f.originColumn = f.name;
    return f;
}

// Four rows keyed by id: the second row's age is a typed NULL, and rows 3 and 4 differ in name
// only by letter case, which the locate tests rely on.
DataPacket people()
{
    DataPacket p;
    p.fields = {field("id", FieldType::Integer, 0, true), field("name", FieldType::String, 20),
                field("age", FieldType::SmallInt)};
    p.rows = {{1, QStringLiteral("ดวงใจ"), 30},
              {2, QStringLiteral("ก้อง"), QVariant(QMetaType::fromType<int>())},
              {3, QStringLiteral("Ann"), 25},
              {4, QStringLiteral("ann"), 41}};
    return p;
}

// Moves the cursor to the first record and leaves it on the last one. The loop ends only because
// next() on the last record sets eof, so all four ids are collected.
QList<int> ids(ClientDataSet& ds)
{
    QList<int> out;
    ds.first();
    while (!ds.eof()) {
        out.append(ds.value("id").toInt());
        ds.next();
    }
    return out;
}

TEST(ClientDataSet, CursorAndFieldAccess)
{
    ClientDataSet ds;
    EXPECT_FALSE(ds.active());
    ds.setData(people());
    EXPECT_TRUE(ds.active());
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 1);
    // Field names are looked up without regard to case.
    EXPECT_EQ(ds.fieldByName("NAME").asString(), QStringLiteral("ดวงใจ"));
    ds.next();
    EXPECT_TRUE(ds.fieldByName("age").isNull());
    // A NULL integer field still reads as 0 through asInteger().
    EXPECT_EQ(ds.fieldByName("age").asInteger(), 0);
    ds.last();
    // last() sets eof at once, while stepping onto the last record with next() does not.
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.value("id").toInt(), 4);
    ds.next();
    EXPECT_EQ(ds.value("id").toInt(), 4);  // stays on the last record
    ds.setRecNo(2);
    EXPECT_EQ(ds.value("id").toInt(), 2);
    EXPECT_THROW(ds.fieldByName("missing"), DataError);
    EXPECT_THROW(ds.setValue("name", "x"), DataError);  // not in edit mode
    EXPECT_EQ(ids(ds), (QList<int>{1, 2, 3, 4}));
}

// Counts: four loaded rows, plus 5, minus 3, plus 9, minus 9, gives recordCount 4. Only the modify
// of 2, the insert of 5 and the delete of 3 are logged, so changeCount is 3.
TEST(ClientDataSet, EditsBuildTheDeltaInOrder)
{
    ClientDataSet ds;
    ds.setData(people());
    ds.locate("id", 2);
    ds.edit();
    ds.setValue("age", 50);
    ds.post();
    ds.append();
    ds.setValue("id", 5);
    ds.setValue("name", QStringLiteral("ใหม่"));
    ds.post();
    ds.locate("id", 3);
    ds.remove();
    // An edit that changes nothing is no change.
    ds.locate("id", 1);
    ds.edit();
    ds.setValue("name", QStringLiteral("ดวงใจ"));
    ds.post();
    // Insert then delete never reaches the log.
    ds.append();
    ds.setValue("id", 9);
    ds.post();
    ds.remove();
    EXPECT_EQ(ds.changeCount(), 3);
    EXPECT_EQ(ds.recordCount(), 4);

    const Delta d = ds.delta();
    ASSERT_EQ(d.count(), 3);
    EXPECT_EQ(d.rows[0].kind, UpdateKind::Modify);
    // Column 2 is age; id 2 was loaded with a NULL age, and the changed mask marks only that
    // column.
    EXPECT_TRUE(d.rows[0].oldValues[2].isNull());
    EXPECT_EQ(d.rows[0].newValues[2].toInt(), 50);
    EXPECT_EQ(d.rows[0].changed, (QList<bool>{false, false, true}));
    EXPECT_EQ(d.rows[1].kind, UpdateKind::Insert);
    EXPECT_EQ(d.rows[1].newValues[1].toString(), QStringLiteral("ใหม่"));
    // A column left unset on insert stays NULL; no default is filled in.
    EXPECT_TRUE(d.rows[1].newValues[2].isNull());
    EXPECT_EQ(d.rows[2].kind, UpdateKind::Delete);
    EXPECT_EQ(d.rows[2].oldValues[0].toInt(), 3);

    // Modify then delete: the delete carries the values as loaded.
    ds.locate("id", 2);
    ds.remove();
    const Delta d2 = ds.delta();
    // The delete takes over the modify's slot at position 0 instead of being added at the end.
    EXPECT_EQ(d2.rows[0].kind, UpdateKind::Delete);
    EXPECT_TRUE(d2.rows[0].oldValues[2].isNull());

    ds.mergeChangeLog();
    EXPECT_EQ(ds.changeCount(), 0);
    // After merging, ids 2 and 3 are gone and 5 stays, and the log is empty.
    EXPECT_EQ(ids(ds), (QList<int>{1, 4, 5}));
}

TEST(ClientDataSet, MergingSomeRowsKeepsTheOthersInTheLog)
{
    ClientDataSet ds;
    ds.setData(people());
    ds.edit();
    ds.setValue("age", 31);
    ds.post();  // log 0: modify id 1
    ds.next();
    ds.remove();  // log 1: delete id 2
    ds.append();
    ds.setValue("id", 8);
    ds.post();  // log 2: insert id 8
    ds.locate("id", 3);
    ds.remove();  // log 3: delete id 3
    // Entries are given by their position in the log. The two entries left (1 and 2) keep their
    // order.
    ds.mergeChangeLogRows({0, 3});
    const Delta d = ds.delta();
    ASSERT_EQ(d.count(), 2);
    EXPECT_EQ(d.rows[0].kind, UpdateKind::Delete);
    EXPECT_EQ(d.rows[0].oldValues[0].toInt(), 2);
    EXPECT_EQ(d.rows[1].kind, UpdateKind::Insert);
    EXPECT_EQ(d.rows[1].newValues[0].toInt(), 8);
    // The merged modify is now the loaded state: cancelling the rest keeps it.
    ds.cancelUpdates();
    // Cancelling restores id 2 and drops id 8, but id 3's delete was merged, so it stays gone.
    EXPECT_EQ(ids(ds), (QList<int>{1, 2, 4}));
    ds.first();
    EXPECT_EQ(ds.fieldByName("age").asInteger(), 31);
    EXPECT_EQ(ds.recordStatus(), ClientDataSet::RecordStatus::Unmodified);
}

TEST(ClientDataSet, CancelUpdatesRestoresTheLoadedRows)
{
    ClientDataSet ds;
    ds.setData(people());
    ds.edit();
    ds.setValue("name", "changed");
    ds.post();
    ds.next();
    ds.remove();
    ds.append();
    ds.setValue("id", 7);
    ds.post();
    ds.insert();  // pending insert is cancelled too
    ds.setValue("id", 8);
    ds.cancelUpdates();
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(ids(ds), (QList<int>{1, 2, 3, 4}));
    // Cancel also ends the insert in progress (id 8), and the rows match the loaded packet in
    // value and order.
    EXPECT_EQ(ds.data().rows, people().rows);
}

TEST(ClientDataSet, PostChecksRequiredAndLengthAndCancelDiscards)
{
    DataPacket p = people();
    p.fields[1].required = true;
    ClientDataSet ds;
    ds.setData(p);
    ds.append();
    ds.setValue("id", 10);
    // Only post() checks required fields, while setValue() checks length and type at once: 21
    // characters exceeds the size of 20, and "abc" cannot become an Integer.
    EXPECT_THROW(ds.post(), DataError);  // name must have a value
    EXPECT_THROW(ds.setValue("name", QString(21, QChar('x'))), DataError);
    EXPECT_THROW(ds.setValue("id", "abc"), DataError);
    ds.setValue("id", "11");  // converted to the field's type
    EXPECT_EQ(ds.value("id").metaType(), QMetaType::fromType<int>());
    // In insert state, cancel removes the appended row, so nothing reaches the log.
    ds.cancel();
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.changeCount(), 0);
    ds.first();
    ds.edit();
    ds.setValue("name", "zzz");
    ds.cancel();
    EXPECT_EQ(ds.value("name").toString(), QStringLiteral("ดวงใจ"));
    // An empty string is not NULL and passes the required check.
    ds.edit();
    ds.setValue("name", QString(""));
    ds.post();
    EXPECT_FALSE(ds.value("name").isNull());
}

TEST(ClientDataSet, LocateFindKeyAndSort)
{
    ClientDataSet ds;
    ds.setData(people());
    // The first option lets "ann" match "Ann" (id 3 comes before id 4), and the second lets a
    // prefix match.
    EXPECT_TRUE(ds.locate("name", QStringLiteral("ann"), {true, false}));
    EXPECT_EQ(ds.value("id").toInt(), 3);
    EXPECT_TRUE(ds.locate("name", QStringLiteral("ก้"), {false, true}));
    EXPECT_EQ(ds.value("id").toInt(), 2);
    // Several fields are joined with ';'. A failed locate leaves the cursor where it was.
    EXPECT_FALSE(ds.locate("name;age", {QStringLiteral("Ann"), 99}));
    EXPECT_EQ(ds.value("id").toInt(), 2);       // unmoved
    EXPECT_TRUE(ds.locate("age", QVariant()));  // NULL matches NULL
    EXPECT_EQ(ds.lookup("id", {4}, "name").toString(), "ann");

    ds.setIndexFieldNames("age");
    // Ascending by age with NULL first: id 2 (NULL), 3 (25), 1 (30), 4 (41).
    EXPECT_EQ(ids(ds), (QList<int>{2, 3, 1, 4}));  // NULL first
    EXPECT_TRUE(ds.findKey({30}));
    EXPECT_EQ(ds.value("id").toInt(), 1);
    EXPECT_FALSE(ds.findKey({31}));
    // There is no age of 31, so findNearest lands on the next higher key, 41, which is id 4.
    ds.findNearest({31});
    EXPECT_EQ(ds.value("id").toInt(), 4);
    // A posted change moves the record to its place in the index.
    ds.findKey({25});
    ds.edit();
    ds.setValue("age", 99);
    ds.post();
    // With age 99, id 3 sorts after 41 and moves to the fourth position.
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_EQ(ds.value("id").toInt(), 3);
    ds.setIndexFieldNames("");
    EXPECT_EQ(ids(ds), (QList<int>{1, 2, 3, 4}));
    // findKey needs an index; with none set it throws.
    EXPECT_THROW(ds.findKey({1}), DataError);
}

TEST(ClientDataSet, MasterDetailFollowsTheMaster)
{
    ClientDataSet master, detail;
    master.setData(people());
    DataPacket visits;
    visits.fields = {field("vn", FieldType::String, 12, true), field("person_id", FieldType::Integer)};
    visits.rows = {{QStringLiteral("v1"), 1}, {QStringLiteral("v2"), 1}, {QStringLiteral("v3"), 3}};
    detail.setData(visits);
    // The detail shows only rows whose person_id equals the master's current id. For id 1 that is
    // v1 and v2; id 2 has none; id 3 has v3.
    detail.setMaster(&master, "id", "person_id");
    EXPECT_EQ(detail.recordCount(), 2);
    master.next();
    EXPECT_EQ(detail.recordCount(), 0);
    master.next();
    EXPECT_EQ(detail.recordCount(), 1);
    EXPECT_EQ(detail.value("vn").toString(), "v3");
    detail.append();  // a new detail takes the master's key
    EXPECT_EQ(detail.value("person_id").toInt(), 3);
    detail.setValue("vn", "v4");
    detail.post();
    EXPECT_EQ(detail.recordCount(), 2);
    detail.clearMaster();
    // Without the master, all three loaded visits are shown, plus v4.
    EXPECT_EQ(detail.recordCount(), 4);

    // The filter gets each raw Row by column position; passing nullptr removes it.
    detail.setFilter([](const Row& r) { return r[0].toString() != "v2"; });
    EXPECT_EQ(detail.recordCount(), 3);
    detail.setFilter(nullptr);
    EXPECT_EQ(detail.recordCount(), 4);
}

TEST(ClientDataSet, SignalsForViewsAndHooks)
{
    ClientDataSet ds;
    QList<int> resets, inserted, removed, changed, moved;
    QObject::connect(&ds, &ClientDataSet::reset, [&] { resets.append(0); });
    QObject::connect(&ds, &ClientDataSet::rowInserted, [&](int r) { inserted.append(r); });
    QObject::connect(&ds, &ClientDataSet::rowRemoved, [&](int r) { removed.append(r); });
    QObject::connect(&ds, &ClientDataSet::rowChanged, [&](int r) { changed.append(r); });
    QObject::connect(&ds, &ClientDataSet::currentChanged, [&](int r) { moved.append(r); });
    int newRecords = 0;
    ds.onNewRecord = [&](ClientDataSet& d) {
        ++newRecords;
        d.setValue("age", 18);
    };
    ds.beforePost = [](ClientDataSet& d) {
        if (d.value("name").toString() == "bad") throw DataError("refused");
    };
    ds.setData(people());
    EXPECT_EQ(resets.count(), 1);
    ds.append();
    EXPECT_EQ(inserted.count(), 1);
    // rowInserted reports a zero-based position, so a row appended after four rows is at 4.
    EXPECT_EQ(inserted.last(), 4);
    EXPECT_EQ(ds.value("age").toInt(), 18);
    ds.setValue("name", "bad");
    EXPECT_THROW(ds.post(), DataError);
    // When beforePost throws, the record stays in insert state with its values, so it can be
    // corrected and posted again.
    EXPECT_EQ(ds.state(), ClientDataSet::State::Insert);
    ds.setValue("name", "good");
    ds.post();
    EXPECT_EQ(newRecords, 1);
    ds.first();
    EXPECT_GE(moved.count(), 1);
    ds.remove();
    EXPECT_EQ(removed.count(), 1);
    // The removed first record is reported at position 0.
    EXPECT_EQ(removed.last(), 0);
    EXPECT_GE(changed.count(), 1);
    ds.disableControls();
    ds.setIndexFieldNames("name");
    ds.setIndexFieldNames("");
    const int before = int(resets.count());
    // While controls are disabled, the two index changes send no reset; enableControls sends a
    // single reset.
    ds.enableControls();
    EXPECT_EQ(resets.count(), before + 1);
}

TEST(ClientDataSet, StoredRecordsRestoreTheChangeLog)
{
    ClientDataSet ds;
    ds.setData(people());
    ds.last();
    ds.remove();  // the log's order is not the records' order
    ds.first();
    ds.edit();
    ds.setValue("age", 31);
    ds.post();
    ds.append();
    ds.setValue("id", 6);
    ds.post();
    ClientDataSet copy;
    // storedRecords() holds enough to rebuild both the current rows and the log, including the
    // values as loaded, as the cancel below shows.
    copy.restoreRecords(ds.fields(), ds.storedRecords());
    EXPECT_EQ(copy.changeCount(), 3);
    EXPECT_EQ(copy.data().rows, ds.data().rows);
    // The order of the log entries is not checked beyond both Deltas being equal, so kinds are
    // checked only by presence.
    EXPECT_EQ(copy.delta(), ds.delta());
    QList<UpdateKind> kinds;
    for (const DeltaRow& r : copy.delta().rows) kinds.append(r.kind);
    EXPECT_TRUE(kinds.contains(UpdateKind::Modify) && kinds.contains(UpdateKind::Delete) &&
                kinds.contains(UpdateKind::Insert));
    copy.cancelUpdates();
    EXPECT_EQ(copy.data().rows, people().rows);
}

}  // namespace

// The required check runs after beforePost, so a value written in the hook is what gets checked.
TEST(ClientDataSet, BeforePostRunsBeforeTheRequiredFieldCheck)
{
    // Data-aware controls write their pending text in the hook; the check must see it.
    FieldDef code;
    code.name = "code";
    code.type = FieldType::String;
    code.size = 10;
    code.required = true;
    ClientDataSet ds;
    // createDataSet() starts an empty dataset from the field list alone.
    ds.createDataSet({code});
    ds.append();
    EXPECT_THROW(ds.post(), DataError);
    ds.beforePost = [](ClientDataSet& d) { d.setValue("code", "A1"); };
    ds.post();
    EXPECT_EQ(ds.value("code").toString(), "A1");
}
