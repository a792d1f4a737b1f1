#include "registers/ExportTTMLogic.h"
#include "platform/data/DataError.h"
#include "platform/text/Cp874.h"
#include "tests/support/TestConnection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Two services in the range (one outpatient, one inpatient), one on each edge of it and
// one outside; a drug whose name holds a comma and a line break.
class ExportTTM : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("ttm"));
        db->exec(QStringLiteral(
            "INSERT INTO opdconfig (hospitalcode) VALUES ('10999');"
            "INSERT INTO patient (hn, pname, fname, lname, sex, cid, marrystatus, occupation, birthday) VALUES"
            " ('000001','นาย','สมชาย','ใจดี','1','1234567890123','2','0001','1980-05-01');"
            "INSERT INTO vn_stat (vn, hn, pdx, dx1, pttype) VALUES ('690101080000','000001','U5710','U5720','10');"
            "INSERT INTO an_stat (an, hn, pdx, pttype) VALUES ('690000001','000001','U5730','20');"
            "INSERT INTO health_med_doctor (health_med_doctor_id, pname, fname, lname, cid) VALUES "
            "(1,'นาง','แพทย์','แผนไทย','1');"
            "INSERT INTO health_med_provider (health_med_provider_id, health_med_provider_fname) VALUES (1,'ผู้ช่วย');"
            "INSERT INTO health_med_medication (health_med_medication_code, health_med_medication_name, price, "
            "drugusage)"
            " VALUES ('M01','ยาหอม, ชนิดผง\r\nขวดใหญ่',12.5,'วันละ 2 ครั้ง');"
            "INSERT INTO health_med_provider_service_type (health_med_provider_service_type_id,"
            " health_med_provider_service_type_code) VALUES (1,'S1');"
            "INSERT INTO health_med_provider_service_type_list VALUES (1,1),(2,99);"
            "INSERT INTO health_med_product (health_med_product_id, health_med_product_name) VALUES (1,'ลูกประคบ');"
            "INSERT INTO health_med_organ VALUES (1,'OR','แขน');"
            "INSERT INTO health_med_operation_type VALUES (4,'TY','นวด');"
            "INSERT INTO health_med_operation_item VALUES (7,'IT',4,'นวดแขน');"
            "INSERT INTO health_med_service (health_med_service_id, health_med_service_type_id, service_date,"
            " service_time, hn, vn, an, health_med_doctor_id) VALUES"
            " (1,1,'2026-01-01','09:00:00','000001','690101080000',NULL,1),"
            " (2,2,'2026-01-31','10:00:00','000001',NULL,'690000001',1),"
            " (3,1,'2026-02-01','09:00:00','000001','690101080000',NULL,1);"
            "INSERT INTO health_med_service_operation VALUES (1,1,7,1,200,30),(2,2,7,1,300,45),(3,3,7,1,1,1);"
            "INSERT INTO health_med_service_medication VALUES (1,1,'1000001',5,2,'ทา'),(2,2,'1000002',6,1,'กิน'),"
            " (3,3,'1000003',1,1,'x')"));
        conn = std::make_unique<Connection>(testConnectionParams(db->name()));
        ASSERT_TRUE(out.isValid());
    }
    // The lines of a written file, decoded; every line must end in CR LF.
    QStringList lines(const QString& suffix)
    {
        QFile f(out.path() + "/r/10999" + suffix);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << suffix.toStdString();
        const QString text = Cp874::decode(f.readAll());
        if (text.isEmpty()) return {};
        EXPECT_TRUE(text.endsWith("\r\n")) << suffix.toStdString();
        QStringList l = text.split("\r\n");
        l.removeLast();
        for (const QString& line : l) EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r'));
        return l;
    }
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Connection> conn;
    QTemporaryDir out;
};

TEST_F(ExportTTM, WritesElevenFilesInOrderWithTheirColumnsForTheRangeBothEndsIncluded)
{
    QStringList log;
    ExportTTMLogic(*conn).run(out.path() + "/r", QDate(2026, 1, 1), QDate(2026, 1, 31),
                              [&](const QString& l) { log << l; });
    struct Expect {
        const char* suffix;
        int rows, columns;
    };
    const QList<Expect> table = {
        {"-Doctor.csv", 1, 21},   {"-Diag.csv", 1, 20},     {"-Drug.csv", 1, 6},    {"-Service.csv", 2, 15},
        {"-PHDrug.csv", 1, 7},    {"-OPDVisit.csv", 1, 46}, {"-OPDDiag.csv", 1, 9}, {"-OPDDrug.csv", 1, 9},
        {"-IPDVisit.csv", 1, 47}, {"-IPDDiag.csv", 1, 10},  {"-IPDDrug.csv", 1, 9},
    };
    ASSERT_EQ(log.size(), table.size());
    for (int i = 0; i < table.size(); ++i) {
        const QString suffix = table[i].suffix;
        EXPECT_TRUE(log[i].endsWith(QStringLiteral("10999%1 : %2 Records ").arg(suffix).arg(table[i].rows)))
            << log[i].toStdString();
        const QStringList l = lines(suffix);
        ASSERT_EQ(l.size(), table[i].rows) << table[i].suffix;
        for (const QString& line : l) {
            EXPECT_EQ(line.split(u',').size(), table[i].columns) << table[i].suffix << " " << line.toStdString();
            EXPECT_TRUE(line.startsWith("10999,")) << table[i].suffix;
        }
    }
    const QStringList doctor = lines("-Doctor.csv")[0].split(u',');
    EXPECT_EQ(doctor[3], "แพทย์");
    EXPECT_EQ(doctor[15], QString(200, u' '));
    EXPECT_EQ(doctor[20], QString(13, u' '));
    const QStringList visit = lines("-OPDVisit.csv")[0].split(u',');
    EXPECT_EQ(visit.mid(16, 3), (QStringList{"690101080000", "09:00:00", "1"}));
    EXPECT_EQ(visit.mid(19, 2), (QStringList{"U5710", "U5720"}));
    EXPECT_EQ(visit[25], "01/01/2569");
    EXPECT_EQ(visit[28], "10");
    EXPECT_EQ(visit.mid(39), (QStringList{"O", "01", "Y", "Y", "0", "0", "0"}));
    const QStringList ipd = lines("-IPDVisit.csv")[0].split(u',');
    EXPECT_EQ(ipd[19], "U5730");
    EXPECT_EQ(ipd.mid(39, 3), (QStringList{"1", "1", "REFER"}));
    EXPECT_EQ(lines("-OPDDiag.csv")[0], "10999,1,OR-TY-IT,200,1,1,30,O,1");
    EXPECT_EQ(lines("-IPDDiag.csv")[0], "10999,2,4,300,1,1,1,45,I,1");
    EXPECT_EQ(lines("-IPDDrug.csv")[0], "10999,2,1000002,6,1,กิน," + QString(20, u' ') + ",1,1");
}

TEST_F(ExportTTM, SeparatorsAndLineBreaksInsideAValueBecomeBlanks)
{
    ExportTTMLogic(*conn).run(out.path() + "/r", QDate(2026, 1, 1), QDate(2026, 1, 1));
    EXPECT_EQ(lines("-Drug.csv"), QStringList{"10999,M01,ยาหอม  ชนิดผง  ขวดใหญ่,12.5,Y,วันละ 2 ครั้ง"});
}

TEST_F(ExportTTM, ARangeWithoutServicesStillWritesEveryFile)
{
    ExportTTMLogic(*conn).run(out.path() + "/r", QDate(2025, 1, 1), QDate(2025, 1, 2));
    EXPECT_EQ(lines("-Doctor.csv").size(), 1);
    for (const char* s :
         {"-OPDVisit.csv", "-OPDDiag.csv", "-OPDDrug.csv", "-IPDVisit.csv", "-IPDDiag.csv", "-IPDDrug.csv"}) {
        EXPECT_TRUE(QFile::exists(out.path() + "/r/10999" + s)) << s;
        EXPECT_EQ(lines(s), QStringList{}) << s;
    }
}

TEST_F(ExportTTM, AFolderThatCannotBeCreatedStopsBeforeAnyFile)
{
    QFile blocker(out.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(ExportTTMLogic(*conn).run(out.path() + "/file/sub", QDate(2026, 1, 1), QDate(2026, 1, 1)), DataError);
}

TEST(ExportTTMFolder, RangeFolderNameUsesEraYears)
{
    EXPECT_EQ(ExportTTMLogic::rangeFolderName(QDate(2026, 2, 1), QDate(2026, 12, 31)),
              QStringLiteral("01-02-2569 ถึง 31-12-2569/"));
}

}  // namespace
