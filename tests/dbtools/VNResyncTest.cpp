/*
 * Tests the visit resync (TVNResync) against a database loaded with a fixture of visits, rights,
 * diagnoses, item lines, receipts, arrears, screening readings and monitor criteria. Execute
 * rebuilds one visit and ExecuteRange a range of them, and the tests then compare the rows
 * written. The fixture's services record every lock, unlock, serial and message call in lists, and
 * foreignLocks makes lockVisit refuse a visit as if another workstation held it. snapshot() turns
 * every table the resync may write into text, so a repeated run or a failed run can be checked by
 * equality. The last test goes through the registered ResyncVN hook instead, with a real main
 * connection and lock table.
 */
#include "core/Hooks.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUAccess.h"
#include "dbtools/DbtoolsModule.h"
#include "dbtools/VNResync.h"
#include "platform/data/DataPacket.h"
#include "platform/ui/WaitStatusForm.h"
#include "tests/support/TestConnection.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>

namespace {

// hn '3''x' puts a quote inside a code, so these rows only load and resync correctly if values are
// bound rather than pasted into SQL. Visit 670105080000 has nine diagnosis rows, three receipts
// (R3 aborted), a paid and an unpaid arrear, a summary row ('gone') for no existing line and two
// monitor rows. Right 30 is a debtor right with a limit of 100, and right 40 has paidst '07'.
const char* kFixture =
    "INSERT INTO income (income, income_group) VALUES ('01','01'), ('02','02'), ('12','12');"
    "INSERT INTO pttype (pttype, pcode, region_type, paidst, debtor, max_debt_money) VALUES"
    " ('10','UA',1,'','Y',NULL), ('20','A1',1,'01','N',NULL), ('30','A2',4,'02','Y',100), ('40','A3',1,'07','N',NULL);"
    "INSERT INTO spclty (spclty, ill_visit) VALUES ('01','');"
    "INSERT INTO patient (hn, sex, chwpart, amppart, tmbpart, birthday, moopart, cid) VALUES"
    " ('1','1','10','01','02','2000-03-15','4','123'), ('2','2','10','01','03','1950-01-01','1',NULL),"
    " ('3''x','1','10','01','02',NULL,'1',NULL);"
    "INSERT INTO ptcardno (hn, cardtype, cardno) VALUES ('1','01','1-1017-00001-22-9');"
    "INSERT INTO clinicmember (hn, clinic) VALUES ('1','001');"
    "INSERT INTO drugitems (icode, income, unitcost) VALUES ('1000001','01',2);"
    "INSERT INTO nondrugitems (icode, income, unitcost) VALUES ('3000001','02',5), ('3000009','02',1);"
    "INSERT INTO nondrug_charge (icode, pttype, charge_icode, charge_money) VALUES ('3000001','10','3000009',10);"
    "INSERT INTO ovst (vn, hn, vstdate, vsttime, pttype, pt_subtype, spclty, doctor, hospmain, hospsub) VALUES"
    " ('661120090000','1','2023-11-20','09:00:00','10',0,'01','D1','10999','10999'),"
    " ('670105070000','1','2024-01-05','07:00:00','10',0,'01','D1','10999','10999'),"
    " ('670105080000','1','2024-01-05','08:31:00','10',1,'01','D2','','10999'),"
    " ('570105080000','2','2014-01-05','08:00:00','20',0,'01','D1','10999',''),"
    " ('670105100000','2','2024-01-05','08:00:00','20',0,'01','D1','10999',''),"
    " ('670106080000','3''x','2024-01-06','08:00:00','30',0,'01','D1','',''),"
    " ('670107080000','3''x','2024-01-07','08:00:00','40',0,'01','D1','','');"
    "INSERT INTO ovstdiag (ovst_diag_id, vn, hn, vstdate, icd10, diagtype) VALUES"
    " (1,'661120090000','1','2023-11-20','J069','1'),"
    " (10,'670105080000','1','2024-01-05','J069','1'), (11,'670105080000','1','2024-01-05','E119','2'),"
    " (12,'670105080000','1','2024-01-05','8952','2'), (13,'670105080000','1','2024-01-05','I10','2'),"
    " (14,'670105080000','1','2024-01-05','Z01','2'), (15,'670105080000','1','2024-01-05','Z02','2'),"
    " (16,'670105080000','1','2024-01-05','Z03','2'), (17,'670105080000','1','2024-01-05','Z04','2'),"
    " (18,'670105080000','1','2024-01-05','Z05','2'),"
    " (20,'570105080000','2','2014-01-05','K30','1'), (21,'670105100000','2','2024-01-05','K30','1');"
    "INSERT INTO vn_stat (vn, hn, pdx) VALUES ('661120090000','1','J069');"
    "INSERT INTO opitemrece (kev_guid, vn, hn, icode, vstdate, pttype, paidst, qty, unitprice, sum_price,"
    " finance_number) VALUES"
    " ('a1','670105080000','1','1000001','2024-01-05','','',3,20.5,0,''),"
    " ('a2','670105080000','1','3000001','2024-01-05','10','01',1,60,0,''),"
    " ('a3','670105080000','1','3000001','2024-01-05','10','01',2,7.25,0,'F1'),"
    " ('b1','670106080000','3''x','3000002','2024-01-06','30','',1,60,0,NULL),"
    " ('b2','670106080000','3''x','3000003','2024-01-06','30','',1,50,0,NULL),"
    " ('b3','670106080000','3''x','3000004','2024-01-06','30','',1,30,0,NULL);"
    "INSERT INTO opitemrece_summary (kev_guid, vn, icode, sum_price) VALUES ('gone','670105080000','x',1);"
    "INSERT INTO ovst_finance (vn, finance_status) VALUES ('670105080000',1);"
    "INSERT INTO rcpt_print (finance_number, rcpno, vn, department, pttype, bill_amount, discount) VALUES"
    " ('F1','R1','670105080000','OPD','10',30,0), ('F2','R2','670105080000','OPD','20',20,0),"
    " ('F3','R3','670105080000','OPD','20',0,0);"
    "INSERT INTO rcpt_abort (rcpno, vn) VALUES ('R3','670105080000');"
    "INSERT INTO rcpt_print_detail (finance_number, income, paidst, rcptamt) VALUES"
    " ('F1','02','01',30), ('F2','02','01',20);"
    "INSERT INTO rcpt_arrear (arrear_id, vn, amount, paid) VALUES (1,'670105080000',15,'N'), (2,'670105080000',7,'Y');"
    "INSERT INTO rcpt_arrear_detail (arrear_id, income, amount) VALUES (1,'12',15), (2,'12',7);"
    "INSERT INTO opdscreen (vn, hn, fbs) VALUES ('670105070000','1',100), ('670105080000','1',120),"
    " ('661201000000','1',90), ('661120090000','1',0);"
    "INSERT INTO monitor_criteria (monitor_criteria_id, monitor_criteria_sql) VALUES"
    " (1,'select count(*) from opitemrece where vn=''[VN]'''), (2,'select 0'), (3,'select -1');"
    "INSERT INTO opd_monitor (monitor_id, vn, monitor_criteria_id, result_count) VALUES"
    " (901,'670105080000',2,4), (902,'670105080000',3,4)";

// Most checks below are about this visit, the one with items, receipts, arrears and diagnoses in
// the fixture.
constexpr auto kVisit = "670105080000";

class VNResyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Everything below needs a database server to talk to.
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("resync"));
        conn = std::make_unique<Connection>(testConnectionParams(db->name()));
        // The fixture is loaded before any resync object exists, so every test starts from the
        // same rows.
        db->exec(QString::fromUtf8(kFixture));
        // 10999 is the hospmain and hospsub of most fixture visits and the hcode the tests expect.
        settings.hospitalCode = settings.visitHospCode = QStringLiteral("10999");
        // Clinic 001 is the clinicmember row of hn 1.
        settings.dmClinicCode = QStringLiteral("001");
        // Income 01 is that of drug item 1000001 and 02 that of the non-drug items; vn_stat's
        // inc_drug of 62 comes from the drug line alone.
        settings.drugIncomeCodes = {QStringLiteral("01")};
        settings.nonDrugIncomeCodes = {QStringLiteral("02")};
        settings.drugIncomeList = settings.nonDrugAccountIncome = QStringLiteral("01");
        settings.group14Income = QStringLiteral("14");
        // Every lock request is recorded, and a visit in foreignLocks is refused, as if another
        // workstation held it.
        services.lockVisit = [this](const QString& vn) {
            locked << vn;
            return !foreignLocks.contains(vn);
        };
        services.unlockVisit = [this](const QString& vn) { unlocked << vn; };
        // Hands out 1, 2, 3, ... whatever counter name is asked for.
        services.serialNumber = [this](const QString&) { return ++serial; };
        // Messages are collected instead of shown, so the range test can check that none were
        // raised.
        services.message = [this](const QString& t) { messages << t; };
    }
    // A new resync object on the same connection, settings and services, so a test can compare a
    // reused instance with a fresh one.
    std::unique_ptr<TVNResync> resync() { return std::make_unique<TVNResync>(*conn, settings, services); }
    // Gives the first value of a query as std::string, for EXPECT_EQ against literals.
    std::string q(const QString& sql) { return db->scalar(sql).toStdString(); }
    // Every row the resync may write, as text (incoth without its generated key).
    QString snapshot()
    {
        QString out;
        // Each query has a fixed order, so equal data always gives equal text whatever order rows
        // were written in.
        for (const char* sql :
             {"select * from vn_stat order by vn", "select * from inc_opd_stat order by vn",
              "select vn,hn,billdate,billtime,incdate,inctime,verify,paidst,pttype,income,rcptamt from incoth order by "
              "vn,paidst,income",
              "select * from opitemrece order by vn,icode,kev_guid",
              "select * from opitemrece_summary order by kev_guid", "select * from opitemrece_charge order by kev_guid",
              "select * from opd_monitor order by monitor_id", "select * from fbshistory order by vn",
              "select * from ovst_seq order by vn", "select * from patient order by hn",
              "select * from ovst order by vn"}) {
            const DataPacket p = conn->query(QString::fromLatin1(sql));
            for (int r = 0; r < p.rowCount(); ++r) {
                // Each value is followed by '|', each row by a newline and each table by "--", so
                // a changed column, an extra row or a missing row all change the text.
                for (int c = 0; c < p.fieldCount(); ++c) out += p.value(r, c).toString() + u'|';
                out += u'\n';
            }
            out += QStringLiteral("--\n");
        }
        return out;
    }
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Connection> conn;
    TVNResync::Settings settings;
    TVNResync::Services services;
    // Filled by the services lambdas, in call order.
    QStringList locked, unlocked, messages;
    // Visits that lockVisit refuses.
    QSet<QString> foreignLocks;
    int serial = 0;
};

// Each case is qty × price with its expected total; halves go away from zero: 7.5 → 8, −1 × 2.5 =
// −2.5 → −3, 3 × 20.5 = 61.5 → 62, 2 × 7.25 = 14.5 → 15, 1.5 × 3 = 4.5 → 5, while 12.49 → 12.
TEST(VNResyncMoney, LineTotalsRoundHalvesAwayFromZero)
{
    const struct {
        double qty, price, total;
    } cases[] = {{1, 12.49, 12}, {1, 7.5, 8}, {-1, 2.5, -3}, {3, 20.5, 62}, {2, 7.25, 15}, {0, 9, 0}, {1.5, 3, 5}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TVNResync::LineTotal(c.qty, c.price), c.total) << c.qty << "x" << c.price;
}

TEST_F(VNResyncTest, RebuildsTheVisitFactsAndBilling)
{
    ASSERT_TRUE(resync()->Execute(QString::fromLatin1(kVisit)));
    // One lock and one unlock, both of the visit rebuilt.
    EXPECT_EQ(locked, QStringList{kVisit});
    EXPECT_EQ(unlocked, QStringList{kVisit});

    // Visit facts.
    EXPECT_EQ(
        q("select concat_ws('|',pdx,main_pdx,dx0,dx1,dx2,dx3,dx4,dx5,op0,op1) from vn_stat where vn='670105080000'"),
        "J069|J06|E119|I10|Z01|Z02|Z03|Z04|8952|")
        << "a seventh diagnosis is dropped, codes starting with a digit are procedures";
    // The gap is taken from visit 661120090000 (2023-11-20 09:00): 46 days, 1103 h 31 min. Age
    // from 2000-03-15 to 2024-01-05 is 23 years, 9 months (to Dec 15) and 21 days; aid 100102
    // joins chwpart 10, amppart 01 and tmbpart 02; old_diagnosis is Y because J069 was also the
    // pdx of that earlier visit.
    EXPECT_EQ(q("select concat_ws('|',lastvisit,lastvisit_hour,old_diagnosis,age_y,age_m,age_d,count_in_day,"
                "count_in_month,count_in_year,sex,aid,moopart) from vn_stat where vn='670105080000'"),
              "46|1104|Y|23|9|21|1|1|1|1|100102|4")
        << "1103 h 31 min rounds up to 1104 h";
    // cid is the ptcardno number without its dashes, not the patient's '123'; rcpno_list leaves
    // out R3, which has a rcpt_abort row; dx_doctor and pt_subtype are those of the visit row.
    EXPECT_EQ(q("select concat_ws('|',pcode,hospmain,hospsub,hcode,pttype_in_region,pttype_in_chwpart,ill_visit,cid,"
                "rcpno_list,debt_id_list,ym,vstdate,pt_subtype,dx_doctor) from vn_stat where vn='670105080000'"),
              "UC|10999|10999|10999|Y|Y|Y|1101700001229|'R1','R2'||2024-01|2024-01-05|1|D2")
        << "no debt gives an empty list, never a no-row mark";
    // The card number and the visit date are also written back to the patient row.
    EXPECT_EQ(q("select concat_ws('|',cid,last_visit) from patient where hn='1'"), "1101700001229|2024-01-05");
    EXPECT_EQ(q("select concat_ws('|',fbs1mo,fbs2mo,fbs3mo,fbs4mo) from fbshistory where vn='670105080000'"),
              "110|110|90|0");
    EXPECT_EQ(q("select count(*) from ovst_seq where vn='670105080000'"), "1");

    // Item lines: status from the right, income, rounded totals, fee lines (a fee above the
    // price leaves the item at 0, not below).
    EXPECT_EQ(q("select group_concat(concat_ws(':',icode,paidst,income,unitprice,sum_price,ifnull(cost,'-'),"
                "rxdate,node_id) order by icode,sum_price separator ' ') from opitemrece where vn='670105080000'"),
              "1000001:02:01:20.5:62:2:2024-01-05: 3000001:01:02:0:0:5:2024-01-05: "
              "3000001:01:02:50:50:5:2024-01-05: 3000009:03:02:10:10:5:2024-01-05: "
              "3000009:03:02:10:20:5:2024-01-05:");
    EXPECT_EQ(q("select count(*) from opitemrece_charge where vn='670105080000'"), "3");
    EXPECT_EQ(q("select group_concat(concat_ws(':',icode,sum_price,department) order by icode,sum_price) from "
                "opitemrece_summary where vn='670105080000'"),
              "1000001:62:OPD,3000001:0:OPD,3000001:50:OPD,3000009:10:OPD,3000009:20:OPD")
        << "the summary row of a vanished line is deleted";

    // incoth: receipts of one income and status add across rights (the row keeps the last
    // receipt's right, 20); unreceipted paid lines are added without changing that right;
    // unpaid arrears as "00".
    EXPECT_EQ(q("select group_concat(concat_ws(':',paidst,income,rcptamt,ifnull(pttype,'-'),billdate,verify) order "
                "by paidst,income) from incoth where vn='670105080000'"),
              "00:12:15:10:2024-01-05:N,01:02:100:20:2024-01-05:N,02:01:62:10:2024-01-05:N,"
              "03:02:10:10:2024-01-05:N");
    EXPECT_EQ(q("select concat_ws('|',income,uc_money,paid_money,rcpt_money,remain_money,item_money,inc_drug,"
                "inc_nondrug,inc01,inc02,inc12,inc03) from vn_stat where vn='670105080000'"),
              "187|62|80|50|15|142|62|80|62|110|15|0");
    EXPECT_EQ(q("select concat_ws('|',income,uincome,inc02,uinc01,uinc12,inc_drug,inc_nondrug,uinc_drug,uinc_nondrug) "
                "from inc_opd_stat where vn='670105080000'"),
              "80|77|110|62|15|0|110|62|0");

    // Monitoring: a positive result is stored, zero deletes, a negative one leaves the row.
    EXPECT_EQ(q("select group_concat(concat_ws(':',monitor_criteria_id,result_count) order by monitor_criteria_id) "
                "from opd_monitor where vn='670105080000'"),
              "1:5,3:4");
}

TEST_F(VNResyncTest, ASecondRunChangesNothing)
{
    // The same object runs twice, then a fresh one runs, and each result must equal the first
    // snapshot.
    auto r = resync();
    ASSERT_TRUE(r->Execute(QString::fromLatin1(kVisit)));
    const QString once = snapshot();
    ASSERT_TRUE(r->Execute(QString::fromLatin1(kVisit)));
    EXPECT_EQ(snapshot(), once);
    ASSERT_TRUE(resync()->Execute(QString::fromLatin1(kVisit)));
    EXPECT_EQ(snapshot(), once);
}

TEST_F(VNResyncTest, AFailureLeavesTheVisitAsItWas)
{
    // The last step fails, after items, incoth and the summaries were rewritten.
    db->exec("INSERT INTO monitor_criteria (monitor_criteria_id, monitor_criteria_sql) VALUES"
             " (9,'select nonsense from no_such_table where vn=''[VN]''')");
    // An incoth row the resync would replace, so an unchanged snapshot shows the rewrite was
    // rolled back, not just never reached.
    db->exec("INSERT INTO incoth (vn, paidst, income, rcptamt) VALUES ('670105080000','01','02',1)");
    const QString before = snapshot();
    // Criterion 9 queries a table that does not exist, which fails only after everything else has
    // been rewritten.
    EXPECT_ANY_THROW(resync()->Execute(QString::fromLatin1(kVisit)));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(unlocked, QStringList{kVisit}) << "the visit is unlocked after a failure too";

    // A criterion that gives no whole number is a failure too.
    db->exec("UPDATE monitor_criteria SET monitor_criteria_sql='select ''abc''' WHERE monitor_criteria_id=9");
    EXPECT_ANY_THROW(resync()->Execute(QString::fromLatin1(kVisit)));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(VNResyncTest, LockedOrUnknownVisitsAreNotTouched)
{
    const QString before = snapshot();
    // An unknown visit returns false before any lock is asked for.
    EXPECT_FALSE(resync()->Execute(QStringLiteral("999999999999")));
    EXPECT_TRUE(locked.isEmpty());
    foreignLocks.insert(QString::fromLatin1(kVisit));
    // A refused lock throws, and the snapshot shows nothing was written.
    EXPECT_ANY_THROW(resync()->Execute(QString::fromLatin1(kVisit)));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(VNResyncTest, RangeRunLogsFailuresAndMessagesAndGoesOn)
{
    foreignLocks.insert(QStringLiteral("670105070000"));
    QStringList log;
    ToolProgress progress;
    progress.log = [&](const QString& l) { log << l; };
    // As text, 570105080000 sorts before "58", so the range holds the six visits from 661120090000
    // to 670107080000. The locked one fails and the other five count as done, including
    // 670107080000, whose right 40 with paidst 07 gives the second log line.
    const auto result = resync()->ExecuteRange(QStringLiteral("58"), QStringLiteral("670107999999"), progress);
    EXPECT_EQ(result.done, 5);
    EXPECT_EQ(result.failed, 1);
    EXPECT_TRUE(messages.isEmpty()) << "no box during a range run";
    ASSERT_EQ(log.size(), 2) << log.join('\n').toStdString();
    EXPECT_TRUE(log[0].startsWith("VN:670105070000")) << log[0].toStdString();
    EXPECT_EQ(log[1], "Invalid Paidst 07 pttype=40");
    EXPECT_EQ(q("select count(*) from vn_stat where vn='670105070000'"), "0");
    EXPECT_EQ(q("select count(*) from vn_stat where vn='570105080000'"), "0") << "outside the range: untouched";

    // A gap of ten years is counted in full, not wrapped at 16 bits.
    EXPECT_EQ(q("select concat_ws('|',lastvisit,lastvisit_hour,pttype_in_region) from vn_stat where vn='670105100000'"),
              "3652|87648|Y");
    // Credit limit 100 over debtor lines of 60, 50 and 30 in item order: 50 moves to the
    // patient, the cheaper 30 still fits.
    EXPECT_EQ(q("select group_concat(concat(sum_price,':',paidst) order by icode) from opitemrece where "
                "vn='670106080000'"),
              "60:02,50:01,30:02");
    // uc_money 90 is 60 + 30 and paid_money the moved 50.
    EXPECT_EQ(q("select concat_ws('|',uc_money,paid_money,pttype_in_region) from vn_stat where vn='670106080000'"),
              "90|50|Y");
    EXPECT_EQ(q("select count(*) from vn_stat where hn='3''x'"), "2") << "codes with quotes are bound";
}

}  // namespace


namespace {

// Notes the text of every wait window shown.
struct WaitWindowsSeen : QObject {
    // Label texts of wait windows, in the order they were shown.
    QStringList texts;
    // Installed on the whole application for the object's lifetime, so any wait window created
    // during the test is seen.
    WaitWindowsSeen() { qApp->installEventFilter(this); }
    ~WaitWindowsSeen() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The text is taken when the window is shown, before later updates can change it.
        if (e->type() == QEvent::Show)
            if (auto* w = qobject_cast<TWaitStatusForm*>(o)) texts << w->Label->text();
        // Returning false lets the Show event reach the window as usual.
        return false;
    }
};

// True while any top-level wait window is still visible.
bool waitWindowOpen()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TWaitStatusForm*>(w) && w->isVisible()) return true;
    return false;
}

// The program's own path: the hook set by the tools folder, the visit lock of this
// workstation and the key counters on the main connection.
TEST(VNResyncHook, LocksTheVisitAndTakesKeysOnTheMainConnection)
{
    REQUIRE_TEST_SERVER();
    TestDatabase db(QStringLiteral("resynchook"));
    db.exec(
        "INSERT INTO pttype (pttype, pcode, paidst) VALUES ('10','UC','02');"
        "INSERT INTO patient (hn) VALUES ('1');"
        "INSERT INTO ovst (vn, hn, vstdate, vsttime, pttype) VALUES ('670105080000','1','2024-01-05','08:00:00','10');"
        "INSERT INTO opitemrece (kev_guid, vn, icode, qty, unitprice, vstdate) VALUES"
        " ('g1','670105080000','3000001',2,10,'2024-01-05')");
    // The global data module is swapped for one on the test database and restored at the end.
    TKevraDM* previous = KevraDM;
    auto dm = std::make_unique<TKevraDM>();
    dm->GetMainConnection().setParams(testConnectionParams(db.name(), QStringLiteral("mysql")));
    KevraDM = dm.get();
    // Registering the tools module sets ResyncVNHook, which ResyncVN calls.
    RegisterDbtoolsModule();
    ASSERT_TRUE(ResyncVNHook);

    WaitWindowsSeen seen;
    ResyncVN(QStringLiteral("670105080000"));
    ResyncVN(QStringLiteral("999999999999"));  // no such visit: nothing shown
    // Only the existing visit shows a wait window, with the visit number in its text.
    EXPECT_EQ(seen.texts, QStringList{"Resync VN : 670105080000"});
    EXPECT_FALSE(waitWindowOpen()) << "closed at the end";
    // item_money 20 is 2 × 10 from the single line g1.
    EXPECT_EQ(db.scalar("select concat_ws('|',hn,item_money,uc_money) from vn_stat").toStdString(), "1|20|20");
    EXPECT_EQ(db.scalar("select seq_id > 0 from ovst_seq").toStdString(), "1");
    // An empty vn_lock shows this workstation's lock was released after the rebuild.
    EXPECT_EQ(db.scalar("select count(*) from vn_lock").toStdString(), "0") << "the lock is given back";

    // Another workstation holds the visit: nothing is rebuilt, its lock stays.
    auto other = std::make_unique<TKevraDM>();
    other->GetMainConnection().setParams(testConnectionParams(db.name(), QStringLiteral("mysql")));
    // A second data module takes the lock under the name WARD2.
    ASSERT_TRUE(LockVN(*other, QStringLiteral("WARD2"), QStringLiteral("670105080000")));
    // New prices would change item_money if the visit were rebuilt, so an unchanged 20 below
    // proves it was not.
    db.exec("UPDATE opitemrece SET unitprice=30");
    EXPECT_ANY_THROW(ResyncVN(QStringLiteral("670105080000")));
    EXPECT_FALSE(waitWindowOpen()) << "closed when the resync fails";
    EXPECT_EQ(db.scalar("select item_money from vn_stat").toStdString(), "20");
    EXPECT_EQ(db.scalar("select lock_computer from vn_lock").toStdString(), "WARD2");

    // Hooks are cleared and both modules destroyed before the saved global comes back, so later
    // tests start as before this one.
    ResetHooks();
    other.reset();
    dm.reset();
    KevraDM = previous;
}

}  // namespace
