/*
 * Tests TableMaintenanceLogic on a test database made under the name "maint". Orphan removal
 * happens in two steps: a pending step that reports counts, then a keep step or an undo step. The
 * tests also cover quickResync rebuilding vn_stat from the visit tables, and listing and
 * converting MyISAM tables.
 */
#include "dbtools/TableMaintenanceLogic.h"
#include "tests/support/TestConnection.h"

#include <gtest/gtest.h>

namespace {

class TableMaintenance : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("maint"));
        conn = std::make_unique<Connection>(testConnectionParams(db->name()));
    }
    QString scalar(const QString& sql) { return QString::fromUtf8(db->scalar(sql)); }
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Connection> conn;
};

// The house rule runs before the person rule. Removing house 2 (village 99 does not exist) in the
// pending step is what turns persons 2 and 3 into orphans.
TEST_F(TableMaintenance, OrphansAreRemovedOnlyWhenKeptAndCascadeInOrder)
{
    // House 2 lost its village; its persons become orphans in the next rule. A person
    // without a house value is no orphan.
    db->exec("INSERT INTO village (village_id) VALUES (1);"
             "INSERT INTO house (house_id, village_id) VALUES (1, 1), (2, 99);"
             "INSERT INTO person (person_id, house_id) VALUES (1, 1), (2, 2), (3, 2), (4, NULL)");
    TableMaintenanceLogic logic(*conn);
    // One entry per rule that found rows, in rule order: house with 1 row, then person with 2.
    // Person 4's NULL house is not counted.
    auto found = logic.removeOrphansPending();
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].table, "house");
    EXPECT_EQ(found[0].count, 1);
    EXPECT_EQ(found[1].table, "person");
    EXPECT_EQ(found[1].count, 2);
    // Undo must bring back every row the pending step removed.
    logic.undoOrphanRemoval();
    EXPECT_EQ(scalar("SELECT count(*) FROM person"), "4") << "nothing deleted without the user's yes";

    logic.removeOrphansPending();
    // Keep makes the removal final, leaving persons 1 and 4 and house 1.
    logic.keepOrphanRemoval();
    EXPECT_EQ(scalar("SELECT group_concat(person_id ORDER BY person_id) FROM person"), "1,4");
    EXPECT_EQ(scalar("SELECT group_concat(house_id) FROM house"), "1");
}

TEST_F(TableMaintenance, QuickResyncRebuildsTheVisitSummaries)
{
    // Two income codes map to income groups 01 and 02. There are three visits of patient 1, two of
    // them on the same day. The second visit has two diagnoses and three charges. vn_stat starts
    // with a stale row and a row with the wrong hn.
    db->exec(
        "INSERT INTO income (income, income_group) VALUES ('03','01'), ('05','02');"
        "INSERT INTO pttype (pttype, pcode, region_type) VALUES ('10','UC',1);"
        "INSERT INTO patient (hn, sex, chwpart, amppart, tmbpart) VALUES ('1','2','10','01','02');"
        "INSERT INTO ptcardno (hn, cardtype, cardno) VALUES ('1','01','3-1006-00001-11-1');"
        "INSERT INTO ovst (vn, hn, vstdate, pttype, spclty, hospmain) VALUES"
        " ('670105080000','1','2024-01-05','10','01','10999'), ('670105090000','1','2024-01-05','10','01','11000'),"
        " ('670210080000','1','2024-02-10','10','02','10999');"
        "INSERT INTO ovstdiag (ovst_diag_id, vn, icd10, diagtype) VALUES (1,'670105090000','J069','1'),"
        " (2,'670105090000','Z000','2');"
        "INSERT INTO opitemrece (kev_guid, vn, income, sum_price) VALUES ('a','670105090000','03',10),"
        " ('b','670105090000','03',5.5), ('c','670105090000','05',7);"
        "INSERT INTO vn_stat (vn, hn) VALUES ('gone','1'), ('670105080000','x')");
    // The argument is the hospital code that the expected pttype_in_region values are compared
    // against.
    TableMaintenanceLogic(*conn).quickResync("10999");
    // The stale vn 'gone' is dropped, and every ovst visit gets one row.
    EXPECT_EQ(scalar("SELECT group_concat(vn ORDER BY vn) FROM vn_stat"), "670105080000,670105090000,670210080000");
    // Charges 10 + 5.5 + 7 give 22.5. Income 03 belongs to group 01, so inc01 is 15.5, and income
    // 05 gives inc02 = 7. pdx comes from diagtype 1, J069, and main_pdx is its first three
    // characters. cid is the card number without dashes. aid is chwpart, amppart and tmbpart
    // joined, giving 100102. hospmain 11000 differs from 10999, giving N.
    EXPECT_EQ(
        scalar("SELECT concat_ws('|', hn, pdx, main_pdx, sex, cid, pcode, aid, pttype_in_region, income, inc01,"
               " inc02, inc03, count_in_day, count_in_month, count_in_year) FROM vn_stat WHERE vn='670105090000'"),
        "1|J069|J06|2|3100600001111|UC|100102|N|22.5|15.5|7|0|1|1|1");
    // hospmain 10999 matches, giving Y. The counts 0, 0, 2 here, and 1, 1, 1 above, equal the
    // patient's earlier visits on the same day, in the same month and in the same year.
    EXPECT_EQ(scalar("SELECT concat_ws('|', hn, pttype_in_region, count_in_day, count_in_month, count_in_year) FROM "
                     "vn_stat WHERE vn='670210080000'"),
              "1|Y|0|0|2");
}

TEST_F(TableMaintenance, CheckFindsNothingToRepairAndListsMyIsamTablesWithoutConvertingThem)
{
    db->exec("CREATE TABLE old_store (a int) ENGINE=MyISAM; INSERT INTO old_store VALUES (1)");
    TableMaintenanceLogic logic(*conn);
    // On a healthy database, checkAndRepair returns no lines.
    EXPECT_EQ(logic.checkAndRepair(), QStringList{});
    EXPECT_EQ(logic.myIsamTables(), QStringList{"old_store"});
    EXPECT_EQ(scalar("SELECT engine FROM information_schema.tables WHERE table_schema=database() AND "
                     "table_name='old_store'"),
              "MyISAM");
    // The conversion must keep the table's row.
    logic.convertEngine(logic.myIsamTables(), logic.targetEngine(false));
    EXPECT_EQ(logic.myIsamTables(), QStringList{});
    EXPECT_EQ(scalar("SELECT a FROM old_store"), "1");
}

}  // namespace
