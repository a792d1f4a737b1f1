/*
 * Checks DataSetModel, the Qt item model over a ClientDataSet. Each test loads a packet into the
 * dataset with setData, wraps the dataset in the model, and reads cells, headers and roles back
 * through the QAbstractItemModel interface. Dates, decimals, booleans and blobs are compared with
 * fixed strings, and plain text and integer cells with DataSetModel::displayText. Declared columns
 * (setColumns) reorder, retitle, hide and drop fields. The model follows appends, deletions,
 * re-sorting and its own edits by emitting the matching model signals.
 */
#include "platform/data/DataSetModel.h"

#include <gtest/gtest.h>

#include <QDate>

namespace {

// Builds two rows over six field types; the second row's date and blob are typed NULLs, so the
// tests can check that NULL cells show as empty text.
DataPacket rows()
{
    DataPacket p;
    FieldDef id, name, born, price, ok, pic;
    id.name = "id";
    id.type = FieldType::Integer;
    name.name = "name";
    name.type = FieldType::String;
    name.size = 10;
    born.name = "born";
    born.type = FieldType::Date;
    price.name = "price";
    price.type = FieldType::Decimal;
    price.scale = 2;
    ok.name = "ok";
    ok.type = FieldType::Boolean;
    pic.name = "pic";
    pic.type = FieldType::Blob;
    p.fields = {id, name, born, price, ok, pic};
    p.rows = {{1, QStringLiteral("ก"), QDate(2024, 1, 5), 12.5, true, QByteArray("x")},
              {2, QStringLiteral("ข"), QVariant(QMetaType::fromType<QDate>()), 3.0, false,
               QVariant(QMetaType::fromType<QByteArray>())}};
    return p;
}

TEST(DataSetModel, ShowsFieldsWithEraDatesAndRowNumbers)
{
    ClientDataSet ds;
    ds.setData(rows());
    DataSetModel m(&ds);
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.columnCount(), 6);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "name");
    // The year shown is 543 above the stored one, in day/month/year order, so 5 January 2024
    // appears as 05/01/2567.
    EXPECT_EQ(m.data(m.index(0, 2)).toString(), "05/01/2567");
    EXPECT_EQ(m.data(m.index(1, 2)).toString(), "");
    // Decimal cells are padded to the field's scale and right-aligned.
    EXPECT_EQ(m.data(m.index(0, 3)).toString(), "12.50");
    EXPECT_EQ(m.data(m.index(0, 3), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(m.data(m.index(0, 4), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(m.data(m.index(0, 5)).toString(), "(BLOB)");

    m.setRowNumberColumn(true);
    // Each entry gives field, title, width in characters, alignment and visibility. The hidden id
    // and the unknown field drop out, so with the row-number column three columns remain.
    m.setColumns({{"name", QStringLiteral("ชื่อ"), 20, Qt::AlignCenter, true},
                  {"id", "", 0, Qt::AlignLeft, false},
                  {"missing", "x", 0, Qt::AlignLeft, true},
                  {"price", "", 8, Qt::AlignLeft, true}});
    EXPECT_EQ(m.columnCount(), 3);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ลำดับ"));
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("ชื่อ"));
    // An empty title falls back to the field name.
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), "price");
    // The row-number column counts from 1, so the second row shows 2.
    EXPECT_EQ(m.data(m.index(1, 0)).toString(), "2");
    EXPECT_EQ(m.data(m.index(1, 1)).toString(), QStringLiteral("ข"));
    EXPECT_EQ(m.data(m.index(0, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(m.widthChars(1), 20);
    // Both lookups return -1 here: the row-number column maps to no field, and a hidden field maps
    // to no column.
    EXPECT_EQ(m.fieldOfColumn(0), -1);
    EXPECT_EQ(m.columnOfField("price"), 2);
    EXPECT_EQ(m.columnOfField("id"), -1);
}

TEST(DataSetModel, AmountsGroupThousandsWithTheColumnsScale)
{
    struct Case {
        double value;
        int scale;
        const char* shown;
    };
    // The scale caps the decimals, and trailing zeros are dropped down to two places (48.23 at
    // scale 4, 2.5 at scale 3 as 2.50). Scale 0 shows no decimals, and thousands are grouped with
    // commas with the sign kept.
    const Case cases[] = {{48.23, 4, "48.23"},       {1234.5, 2, "1,234.50"}, {0.125, 4, "0.125"},
                          {-9876543.2, 2, "-9,876,543.20"}, {1500, 0, "1,500"},  {2.5, 3, "2.50"}};
    for (const Case& c : cases) {
        FieldDef f;
        f.type = FieldType::Decimal;
        f.scale = c.scale;
        EXPECT_EQ(DataSetModel::displayText(c.value, f), QString::fromLatin1(c.shown)) << c.value;
    }
}

TEST(DataSetModel, DeclaredColumnsShowTheirHeadersBeforeTheDataSetOpens)
{
    ClientDataSet ds;  // never opened
    DataSetModel m(&ds);
    // While the dataset has no fields, only the visible declared columns count, and an empty title
    // again shows the field name.
    m.setColumns({{"hn", "HN", 8}, {"hidden", "x", 0, Qt::AlignLeft, false}, {"fname", "", 0}});
    EXPECT_EQ(m.rowCount(), 0);
    ASSERT_EQ(m.columnCount(), 2);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "HN");
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "fname");
    ds.setData(rows());  // opened: the columns the dataset has
    // Once the dataset is opened, declared fields the packet lacks (hn, fname) are dropped, which
    // leaves no columns.
    EXPECT_EQ(m.columnCount(), 0);
}

// Texts and whole numbers are read for display without making the cell's value first: the
// text must be the one displayText gives for that value, wherever the value is kept (a
// column of its own type, a mixed column, a changed row, the row being edited) and for NULL.
TEST(DataSetModel, PlainCellsShowTheTextOfTheirValue)
{
    DataPacket p;
    FieldDef name, wide, small, big, mixed, memo;
    name.name = "name";
    name.type = FieldType::String;
    wide.name = "wide";  // a character without a byte in code page 874 keeps the column in UTF-16
    wide.type = FieldType::String;
    small.name = "small";
    small.type = FieldType::Integer;
    big.name = "big";
    big.type = FieldType::LargeInt;
    mixed.name = "mixed";  // values of other types than the field's
    mixed.type = FieldType::String;
    memo.name = "memo";
    memo.type = FieldType::Memo;
    p.fields = {name, wide, small, big, mixed, memo};
    // A NULL that still carries the QString type, used for the NULL cells of text columns.
    const QVariant nullText(QMetaType::fromType<QString>());
    p.rows = {{QStringLiteral("สมชาย"), QStringLiteral("€ ก"), 7, qlonglong(1) << 40, 12, QString()},
              {nullText, QString(), QVariant(QMetaType::fromType<int>()), QVariant(QMetaType::fromType<qlonglong>()),
               QDate(2024, 2, 29), QStringLiteral("บันทึก")},
              {QString(), nullText, -3, qlonglong(-5), nullText, nullText}};
    ClientDataSet ds;
    ds.setData(p);
    DataSetModel m(&ds);
    // Compares every cell's display role with displayText of the dataset's own value, and requires
    // a QString even for NULLs and non-text values.
    const auto expectShown = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int r = 0; r < m.rowCount(); ++r)
            for (int c = 0; c < m.columnCount(); ++c) {
                const QVariant shown = m.data(m.index(r, c));
                EXPECT_EQ(shown.metaType(), QMetaType::fromType<QString>()) << r << "," << c;
                EXPECT_EQ(shown.toString(), DataSetModel::displayText(ds.valueAt(r, c), ds.fields()[c]))
                    << r << "," << c;
            }
    };
    expectShown("loaded");
    EXPECT_EQ(m.data(m.index(0, 0)).toString(), QStringLiteral("สมชาย"));
    // 2 to the power 40 is beyond 32 bits and is shown in full.
    EXPECT_EQ(m.data(m.index(0, 3)).toString(), "1099511627776");
    EXPECT_EQ(m.data(m.index(1, 2)).toString(), "");
    // Record numbers count from 1, so this is model row 1; the checks run once with the edit
    // buffer open and again after post.
    ds.setRecNo(2);
    ds.edit();
    ds.setValue("name", QStringLiteral("แก้ไข"));
    ds.setValue("small", 42);
    expectShown("editing");
    ds.post();
    expectShown("changed");
    EXPECT_EQ(m.data(m.index(1, 0)).toString(), QStringLiteral("แก้ไข"));
    EXPECT_EQ(m.data(m.index(1, 2)).toString(), "42");
}

TEST(DataSetModel, FollowsTheDataSetAndEdits)
{
    ClientDataSet ds;
    ds.setData(rows());
    DataSetModel m(&ds);
    int inserted = 0, removed = 0, changed = 0, resets = 0;
    // Counters for the model signals raised as the dataset changes underneath the model.
    QObject::connect(&m, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(&m, &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
    QObject::connect(&m, &QAbstractItemModel::dataChanged, [&] { ++changed; });
    QObject::connect(&m, &QAbstractItemModel::modelReset, [&] { ++resets; });
    ds.append();
    ds.setValue("id", 3);
    ds.post();
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(m.rowCount(), 3);
    ds.remove();
    EXPECT_EQ(removed, 1);
    // Changing the sort order resets the model rather than moving rows.
    ds.setIndexFieldNames("name");
    EXPECT_GE(resets, 1);

    // Editing through the model is off until setEditable(true).
    EXPECT_FALSE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.setData(m.index(0, 1), "x"));
    m.setEditable(true);
    EXPECT_TRUE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
    // A model edit moves the dataset to that row (record 2) and writes the value, which counts as
    // one change.
    EXPECT_TRUE(m.setData(m.index(1, 1), QStringLiteral("ค")));
    EXPECT_EQ(ds.changeCount(), 1);
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(ds.value("name").toString(), QStringLiteral("ค"));
    EXPECT_GE(changed, 1);
    QString warning;
    QObject::connect(&m, &DataSetModel::editFailed, [&](const QString& w) { warning = w; });
    // The name field holds 10 characters, so 11 fail: setData returns false, editFailed carries
    // the reason, and the dataset is left browsing.
    EXPECT_FALSE(m.setData(m.index(0, 1), QString(11, QChar('x'))));  // longer than the field
    EXPECT_TRUE(warning.contains("too long"));
    EXPECT_EQ(ds.state(), ClientDataSet::State::Browse);
}

}  // namespace
