/*
 * Tests SerialCheckLogic against a test database made under the name "serial". The fixture fills
 * the definition rows, the key tables and the serial table, then opens the Connection the logic
 * works through, while the fixture's own reads go through TestDatabase. check() is expected to
 * report counters that are below their table's largest key and to write nothing. repair() is
 * expected to raise only those counters, return one line per raise, and leave counters that are
 * equal or ahead untouched. Further tests cover a concurrent write during repair, fields defined
 * in several tables, a missing definition table, letter case and names that need quoting.
 */
#include "dbtools/SerialCheckLogic.h"
#include "tests/support/TestConnection.h"

#include <gtest/gtest.h>

namespace {

// Counters of three definition tables: oapp_id (behind), pcu_dw_track_id (right),
// offline_track_id (ahead), plus village_id, a fixed counter of the second group.
class SerialCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("serial"));
        // The seed gives every case one example. oapp_id is stored as 100 against a largest key of
        // 120, so it is behind. pcu_dw_track_id is 7 against 7, so it is equal. offline_track_id
        // is 200 against 5, so it is ahead. village_id is 4000 against 5000 and has no definition
        // row. drugeval_id has only a serial row.
        db->exec(QStringLiteral(
            "INSERT INTO kevra_ddl_field (table_name, field_name, field_type_mysql, field_number, field_primary) VALUES"
            " ('oapp','oapp_id','int',1,'Y'), ('pcu_dw_track','pcu_dw_track_id','int',1,'Y'),"
            " ('offline_track','offline_track_id','int',1,'Y');"
            "INSERT INTO oapp (oapp_id) VALUES (3),(50),(120);"
            "INSERT INTO pcu_dw_track (pcu_dw_track_id) VALUES (1),(7);"
            "INSERT INTO offline_track (offline_track_id) VALUES (5);"
            "INSERT INTO village (village_id) VALUES (1),(5000);"
            "INSERT INTO serial (name, serial_no) VALUES ('oapp_id',100),('pcu_dw_track_id',7),"
            " ('offline_track_id',200),('village_id',4000),('drugeval_id',3)"));
        // The connection is opened after the seed, so the logic sees the committed rows.
        conn = std::make_unique<Connection>(testConnectionParams(db->name()));
    }
    QString stored(const QString& name)
    {
        // The name is spliced between single quotes, so callers pass only names without a quote.
        return QString::fromUtf8(db->scalar("SELECT serial_no FROM serial WHERE name='" + name + "'"));
    }
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Connection> conn;
};

TEST_F(SerialCheck, CheckReportsOnlyCountersBehindTheirKeysAndChangesNothing)
{
    SerialCheckLogic logic(*conn);
    // Only oapp_id is reported, written as "largest key/stored counter" (120/100). village_id is
    // also behind but does not appear, so check covers only the counters found through the
    // definition rows.
    EXPECT_EQ(logic.check(), QStringList{"Serial not correct oapp_id = 120/100"});
    EXPECT_EQ(stored("oapp_id"), "100");
}

TEST_F(SerialCheck, RepairRaisesCountersThatAreBehindAndNeverLowersOne)
{
    SerialCheckLogic logic(*conn);
    // The definition counter comes first, then village_id, raised from 4000 to its largest key of
    // 5000.
    EXPECT_EQ(logic.repair(), (QStringList{"Update serial oapp_id = 120/100", "Update serial village_id = 5000/4000"}));
    const QList<std::pair<QString, QString>> expected = {
        {"oapp_id", "120"},           // behind: raised to the largest key
        {"pcu_dw_track_id", "7"},     // right already
        {"offline_track_id", "200"},  // ahead of its keys: kept, never lowered
        {"village_id", "5000"},       // fixed counter
        {"drugeval_id", "3"},         // fixed counter of a table this database lacks
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(stored(name), value) << name.toStdString();
    // Once every counter is at or above its key, repair must return an empty list.
    EXPECT_EQ(logic.repair(), QStringList{}) << "a second repair finds nothing to do";
}

TEST_F(SerialCheck, ANumberTakenByAnotherWorkstationDuringTheRepairIsKept)
{
    // The other workstation takes numbers up to 150 after the repair has read the counter.
    Connection other(testConnectionParams(db->name()));
    ToolProgress progress;
    // The callback ignores its two progress numbers. Every call writes the same value, 150, so the
    // number of calls does not change the outcome. Because the expected result is 150 rather than
    // 120, repair must not write over a value raised by another session after its own read.
    progress.overall = [&](qint64, qint64) {
        other.execute("LOCK TABLES serial WRITE");
        other.execute("UPDATE serial SET serial_no = 150 WHERE name = 'oapp_id'");
        other.execute("UNLOCK TABLES");
    };
    SerialCheckLogic(*conn).repair(progress);
    EXPECT_EQ(stored("oapp_id"), "150");
}

TEST_F(SerialCheck, CountersWithSeveralTablesOrWithoutDefinitionsAreSkipped)
{
    // With a second definition row, pcu_dw_track_id is defined in both pcu_dw_track and village,
    // so the counter has no single table to compare with.
    db->exec("INSERT INTO kevra_ddl_field (table_name, field_name, field_type_mysql, field_number, field_primary)"
             " VALUES ('village','pcu_dw_track_id','int',1,'Y')");
    SerialCheckLogic logic(*conn);
    EXPECT_TRUE(logic.check().contains("Serial : pcu_dw_track_id has more than 1 table skip check"));
    logic.repair();
    EXPECT_EQ(stored("pcu_dw_track_id"), "7");

    // village_id was already raised by the repair above, so only oapp_id, reset here to 100, is
    // still behind. The second expected line shows that oapp_id is repaired even with no
    // definition table.
    db->exec("UPDATE serial SET serial_no = 100 WHERE name = 'oapp_id'; DROP TABLE kevra_ddl_field");
    const QStringList lines = logic.repair();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Table kevra_ddl_field not found")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "Update serial oapp_id = 120/100") << "the fixed counters are still repaired";
}

TEST_F(SerialCheck, ACounterFindsItsColumnWhateverTheLetterCase)
{
    // The serial row is renamed to upper case and the definition field to mixed case.
    // offline_track_id is set to 2, so it now falls behind its key of 5.
    db->exec("UPDATE serial SET name = 'OAPP_ID' WHERE name = 'oapp_id';"
             "UPDATE kevra_ddl_field SET field_name = 'Offline_Track_ID' WHERE field_name = 'offline_track_id';"
             "UPDATE serial SET serial_no = 2 WHERE name = 'offline_track_id'");
    SerialCheckLogic logic(*conn);
    EXPECT_EQ(logic.check(),
              (QStringList{"Serial not correct OAPP_ID = 120/100", "Serial not correct offline_track_id = 5/2"}));
    logic.repair();
    EXPECT_EQ(stored("OAPP_ID"), "120");
    EXPECT_EQ(stored("offline_track_id"), "5");
}

TEST_F(SerialCheck, NamesFromTheDefinitionAreQuoted)
{
    // The table and column names contain a space, so the logic's SQL must quote identifiers for
    // the key 9 to be found.
    db->exec("CREATE TABLE `odd name` (`key col` int NOT NULL PRIMARY KEY);"
             "INSERT INTO `odd name` VALUES (9);"
             "INSERT INTO kevra_ddl_field (table_name, field_name, field_type_mysql, field_number, field_primary)"
             " VALUES ('odd name','key col','int',1,'Y');"
             "INSERT INTO serial (name, serial_no) VALUES ('key col', 2)");
    EXPECT_TRUE(SerialCheckLogic(*conn).check().contains("Serial not correct key col = 9/2"));
}

}  // namespace
