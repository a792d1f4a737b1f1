/*
 * Tests the chronic-disease surveillance export against a main test database loaded from
 * surveillance.sql and a separate warehouse database. The fixture points a TKevraDM at both,
 * installs it as the global KevraDM for the duration of each test, and puts the previous one back
 * afterwards. build() runs SurveillanceExportRows over the main connection with a fixed date of 5
 * March 2026, and the tests check the key-patient, patient and visit rows it produces. The
 * remaining tests cover the mapping columns, the online send to the warehouse, the order of backup
 * and writing in the file export, and database compaction, using the writer and engine hooks.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/KevraDMU.h"
#include "core/KevraDMUCompact.h"
#include "platform/data/Connection.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ScriptedDialogService.h"
#include "registers/SurveillanceImportLogic.h"
#include "tests/support/DataFolderScope.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

namespace {

// The visit columns handed to the row builder, and returned by the test writer's visitColumns.
const QStringList kVisitColumns{"ID",     "VisitDate", "DIAGICD10", "DIAGCLINIC", "DATEAPP",   "WT",
                                "BMI",    "HT",        "Temp",      "BPH",        "BPL",       "WAISTCM",
                                "PR",     "R",         "FBS",       "INSCL",      "Expense",   "OPD/IPD",
                                "DrugUseI", "DrugUseII", "DrugUseIII", "DrugUseIV", "DrugUseV", "DrugUseVI",
                                "DrugUseVII", "HbA1c", "LDL"};
// Chronic codes and their clinic names; the visit rows expect 2 as the hypertension name and 3 as
// the heart name.
const QMap<int, QString> kChronic{{1, "เบาหวาน"}, {2, "ความดันโลหิตสูง"}, {3, "หัวใจ"}};

class Surveillance : public ::testing::Test {
protected:
    // The databases are created only after the server check.
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("surv"), QStringList{QStringLiteral("surveillance.sql")});
        dw = std::make_unique<TestDatabase>(QStringLiteral("survdw"), QStringList{}, TestSchema::Dw);
        dm = std::make_unique<TKevraDM>();
        dm->GetMainConnection().setParams(testConnectionParams(db->name()));
        dm->DWConnection().setParams(testConnectionParams(dw->name()));
        // Saves the global so TearDown can restore it once this test's instance is gone.
        previous = KevraDM;
        KevraDM = dm.get();
    }
    void TearDown() override
    {
        // The global is restored before dm is freed, and both hooks are cleared so a writer or
        // engine installed by one test never reaches the next.
        KevraDM = previous;
        dm.reset();
        SurveillanceWriterHook = nullptr;
        AccessCompactEngineHook = nullptr;
    }
    // The log callback is attached only when the caller asks for the lines; the date matches the
    // fixture clock.
    SurveillanceRows build(const SurveillanceOptions& options = {}, QStringList* log = nullptr)
    {
        SurveillanceExportRows rows(dm->GetMainConnection(), kVisitColumns, kChronic);
        if (log) rows.log = [log](const QString& l) { *log << l; };
        return rows.build(options, QDate(2026, 3, 5));
    }
    // Rows as the writer sees them: a missing column and a null one are the same.
    static void expectRow(const QVariantMap& actual, const QVariantMap& expected)
    {
        // Takes the keys of both maps; a key absent from one side reads as an invalid QVariant
        // there and is compared to the other side through sameValue.
        QStringList keys = actual.keys() + expected.keys();
        keys.removeDuplicates();
        for (const QString& k : keys)
            EXPECT_TRUE(sameValue(actual.value(k), expected.value(k)))
                << k.toStdString() << ": " << actual.value(k).toString().toStdString() << " != "
                << expected.value(k).toString().toStdString();
    }
    // A row without the column contributes an empty string.
    static QStringList column(const QList<QVariantMap>& rows, const QString& name)
    {
        QStringList out;
        for (const QVariantMap& r : rows) out << r.value(name).toString();
        return out;
    }

    DataFolderScope dataFolder;
    ScriptedDialogService dialogs;
    // Fixed at 10:00 on the same day that build() passes to the builder.
    FixedClock clock{QDateTime(QDate(2026, 3, 5), QTime(10, 0))};
    std::unique_ptr<TestDatabase> db, dw;
    std::unique_ptr<TKevraDM> dm;
    TKevraDM* previous = nullptr;
};

// Options are hn, visitOnly and recnum; each case lists the expected key-patient HNs, patient-row
// keys and visit IDs, with no filter giving three patients, five patient rows and two visits.
TEST_F(Surveillance, SourceSelectionTakesQualifyingPatientsAndHonoursHnVisitOnlyAndRecordLimit)
{
    struct Case {
        SurveillanceOptions options;
        QStringList keyHns, patientKeys, visitIds;
    } cases[] = {
        {{}, {"000000001", "000000002", "000000003"}, {"1/1/3", "1/1/1", "1/2/9", "2/3/15", "3/1/1"}, {"1", "2"}},
        {{"000000002", false, 0}, {"000000002"}, {"1/3/15"}, {"1"}},
        // Patients seen at the card room: 1 and 3 (3's visit has no diagnosis).
        {{"", true, 0}, {"000000001", "000000003"}, {"1/1/3", "1/1/1", "1/2/9", "2/1/1"}, {"1"}},
        {{"", false, 1}, {"000000001"}, {"1/1/3"}, {"1"}},
    };
    for (const Case& c : cases) {
        // Labels each failure with the options of its case.
        SCOPED_TRACE(c.options.hn.toStdString() + (c.options.visitOnly ? " visit-only" : "") + " recnum " +
                     std::to_string(c.options.recnum));
        const SurveillanceRows rows = build(c.options);
        EXPECT_EQ(column(rows.keyPatients, "HN"), c.keyHns);
        EXPECT_EQ(column(rows.patients, "Chk_KCh"), c.patientKeys);
        EXPECT_EQ(column(rows.visits, "ID"), c.visitIds);
    }
}

// Expected values for the first, second and third key patient, one line per column; an invalid
// QVariant means the column must be null or absent.
TEST_F(Surveillance, KeyPatientColumnsMapOccupationScreeningHeightAndDeath)
{
    const SurveillanceRows rows = build();
    ASSERT_EQ(rows.keyPatients.size(), 3);
    struct Expect {
        const char* column;
        QVariant p1, p2, p3;
    } table[] = {
        {"idKey", 1, 2, 3},
        {"Hospital", "10999", "10999", "10999"},
        {"SelA", "4001", "4001", "4001"},
        {"SelD", "400101", "400101", "400101"},
        {"DateRec", QDate(2019, 6, 1), QDate(2020, 1, 2), QVariant()},
        {"Age", 65, 55, 75},
        {"Sex", 1, 2, 1},
        {"Occupation", 2, 10, 10},  // mapped; no mapping; mapping below 1
        {"Weight", 70.5, QVariant(), 60.0},
        {"BMI", 27.5, QVariant(), 20.8},
        {"Effect", "135/85", QVariant(), "120/80"},
        {"High", 160.0, 155.0, 170},  // the patient's height, else the screening's as a whole number
        {"Death", QVariant(), QVariant(), QDate(2026, 1, 20)},
        {"Casue", QVariant(), QVariant(), 12},
        {"Lane", " ", " ", " "},
        {"RelaT", 1, 2, 3},
    };
    // Every column is checked for all three patients, each with the actual value printed on
    // failure.
    for (const Expect& e : table) {
        SCOPED_TRACE(e.column);
        EXPECT_TRUE(sameValue(rows.keyPatients[0].value(e.column), e.p1)) << rows.keyPatients[0].value(e.column).toString().toStdString();
        EXPECT_TRUE(sameValue(rows.keyPatients[1].value(e.column), e.p2)) << rows.keyPatients[1].value(e.column).toString().toStdString();
        EXPECT_TRUE(sameValue(rows.keyPatients[2].value(e.column), e.p3)) << rows.keyPatients[2].value(e.column).toString().toStdString();
    }
}

// Each pair of idcode and chronic code is listed with the code it must store; pair 1/6 stores
// none.
TEST_F(Surveillance, EnrolmentCodesAndRowsAreKeyedByTheStoredCode)
{
    struct {
        int idcode, chornic;
        QVariant code;
    } codes[] = {{1, 1, 1}, {0, 2, 9}, {1, 3, 15}, {1, 4, 19}, {1, 5, 24}, {1, 6, QVariant()}, {7, 3, 7}, {2, 1, 2}};
    for (const auto& c : codes)
        EXPECT_EQ(SurveillanceExportRows::enrolmentCode(c.idcode, c.chornic), c.code) << c.idcode << "/" << c.chornic;

    // Co-morbidities 2 and 3 of patient 1's diabetes clinic both store code 1: one row.
    const SurveillanceRows rows = build();
    // patients[1] is patient 1's diabetes clinic row, and patients[2] is a row without a next
    // appointment.
    ASSERT_EQ(rows.patients.size(), 5);
    const QVariantMap& diabetes = rows.patients[1];
    EXPECT_EQ(diabetes.value("Code"), 1);
    EXPECT_EQ(diabetes.value("ReDate"), QDate(2026, 4, 1));
    EXPECT_EQ(diabetes.value("Diagnosis").toString(), "คุมน้ำตาลได้");
    EXPECT_EQ(rows.patients[2].value("ReDate"), QDate(2021, 2, 2));  // no next appointment: registration date
    EXPECT_EQ(rows.patients[2].value("DateDiag"), QDate(2021, 2, 2));
    // The same rows again: the export is repeatable.
    EXPECT_EQ(build().patients, rows.patients);
}

// Patient 1 has a January visit with drugs and labs and a March visit without them; the row must
// show March alone.
TEST_F(Surveillance, VisitRowHoldsTheLatestVisitClearedOfTheEarlierOnesDrugsAndLabs)
{
    QStringList log;
    const SurveillanceRows rows = build({}, &log);
    ASSERT_EQ(rows.visits.size(), 2);
    const QVariantMap& p1 = rows.visits[0];
    const QVariantMap expected1{{"ID", 1},          {"VisitDate", QDate(2023, 3, 1)}, {"DIAGICD10", "I10"},
                                {"DIAGCLINIC", "ความดันโลหิตสูง"}, {"DATEAPP", QVariant()}, {"WT", 70.5},
                                {"BMI", 27.5},      {"HT", 160},      {"Temp", 37},      {"BPH", 135},
                                {"BPL", 85},        {"WAISTCM", 91},  {"PR", 80},        {"R", 18},
                                {"FBS", 110},       {"INSCL", "UCS"}, {"Expense", 351},  {"OPD/IPD", "OPD"},
                                {"DrugUseI", "Enalapril 5"}};
    // Because expectRow treats a missing column as null, any drug or HbA1c value carried over from
    // January fails here.
    expectRow(p1, expected1);  // nothing of the January visit (drugs, HbA1c) is left

    const QVariantMap& p2 = rows.visits[1];
    EXPECT_EQ(p2.value("OPD/IPD"), "IPD");
    EXPECT_EQ(p2.value("DIAGCLINIC"), "หัวใจ");
    EXPECT_EQ(p2.value("DATEAPP"), QDate(2023, 5, 10));
    EXPECT_EQ(p2.value("HbA1c"), 6.2);
    EXPECT_TRUE(p2.value("WT").isNull());
    // Exactly one log line must contain this fixture text.
    EXPECT_TRUE(log.filter("Chol] = 1; drop table Visit").size() == 1) << log.join("\n").toStdString();

    // The first visit alone (one row per step): seven of its nine active drugs, its labs.
    const QVariantMap first = build({"", false, 1}).visits.value(0);
    // With a limit of one row, only the January visit is read.
    EXPECT_EQ(first.value("VisitDate"), QDate(2023, 1, 5));
    QStringList drugs;
    for (const char* c : {"DrugUseI", "DrugUseII", "DrugUseIII", "DrugUseIV", "DrugUseV", "DrugUseVI", "DrugUseVII"})
        drugs << first.value(c).toString();
    // Only the seven DrugUse columns exist, so the test checks these seven of the nine drugs.
    EXPECT_EQ(drugs, (QStringList{"Metformin 500", "Glipizide 5", "Enalapril 5", "Amlodipine 5", "Simvastatin 20",
                                  "Aspirin 81", "Losartan 50"}));
    EXPECT_EQ(first.value("HbA1c"), 7.1);
    EXPECT_FALSE(first.contains("LDL"));  // "pending" is no number
    // The January visit's appointment is the date of the March visit.
    EXPECT_EQ(first.value("DATEAPP"), QDate(2023, 3, 1));
}

// With the four mapping columns dropped, preparing twice must leave each column present exactly
// once, with no error on the second call.
TEST_F(Surveillance, MappingColumnsAreAddedOnceAndTheMappingSaves)
{
    db->exec("ALTER TABLE clinic DROP COLUMN surveillance_chornic_id; ALTER TABLE occupation DROP COLUMN "
             "surveillance_occupation_id; ALTER TABLE lab_items DROP COLUMN surveillance_lab;"
             "ALTER TABLE clinic_cormobidity DROP COLUMN idcode");
    SurveillanceImportLogic logic(*dm);
    logic.prepareMappingColumns();
    logic.prepareMappingColumns();
    for (const auto& [table, col] : {std::pair{"clinic", "surveillance_chornic_id"},
                                    {"occupation", "surveillance_occupation_id"},
                                    {"lab_items", "surveillance_lab"},
                                    {"clinic_cormobidity", "idcode"}}) {
        // Counts the column in information_schema for this test database alone.
        EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from information_schema.columns where table_schema='%1'"
                                            " and table_name='%2' and column_name='%3'")
                                 .arg(db->name(), table, col)),
                  "1")
            << table;
    }
    // Editing the loaded mapping and saving it must write the chronic code back to clinic 002.
    logic.loadMapping(SurveillanceImportLogic::Clinic);
    ClientDataSet& clinics = logic.mapping(SurveillanceImportLogic::Clinic);
    ASSERT_TRUE(clinics.locate("clinic", "002"));
    clinics.edit();
    clinics.setValue("surveillance_chornic_id", 2);
    logic.saveMapping(SurveillanceImportLogic::Clinic);
    EXPECT_EQ(db->scalar("select surveillance_chornic_id from clinic where clinic='002'"), "2");
}

// The warehouse already holds the same cid for another hospital, 10888; that row must survive both
// sends untouched.
TEST_F(Surveillance, OnlineSendWritesMaskedRowsOnceAndUpdatesThemTheSecondTime)
{
    dw->exec("INSERT INTO surveillance_patient (cid, mainhospcode, Chornic, ptname) "
             "VALUES ('1100000000011', '10888', 1, 'other hospital')");
    SurveillanceImportLogic logic(*dm);
    EXPECT_EQ(logic.chronicClinics(), (QStringList{"คลินิกความดัน", "คลินิกเบาหวาน", "คลินิกหัวใจ"}));
    // Sending with 0 sends all four rows; the second send after the name change again reports
    // four.
    EXPECT_EQ(logic.sendToDW("คลินิกเบาหวาน", 0), 4);
    db->exec("UPDATE patient SET fname='สมชัย' WHERE hn='000000001'");
    EXPECT_EQ(logic.sendToDW("คลินิกเบาหวาน", 0), 4);
    // Four rows plus the other hospital's make five, so the second send updated the rows instead
    // of adding new ones.
    EXPECT_EQ(dw->scalar("select count(*) from surveillance_patient"), "5");
    // Name and address are stored partly masked, and the name shows the change made before the
    // second send.
    EXPECT_EQ(QString::fromUtf8(dw->scalar("select concat_ws('|', ptname, ptaddress, clinic_name, DateDiag, ReDate, "
                                           "Diagnosis, Remark, chwpart) from surveillance_patient "
                                           "where cid='1100000000011' and mainhospcode='10999'")),
              "นาย สมชัย ใจดxxxxxxx|12/3 หมู่ 4 ต.ในเมือง  อ.xxxxxxxxxxxxxxxx|คลินิกเบาหวาน|2020-01-05|2026-04-01|||40");
    EXPECT_EQ(dw->scalar("select ptname from surveillance_patient where mainhospcode='10888'"), "other hospital");
    EXPECT_EQ(logic.sent().recordCount(), 4);
    // With 2, two rows are sent.
    EXPECT_EQ(logic.sendToDW("คลินิกเบาหวาน", 2), 2);
}

TEST_F(Surveillance, BackupComesFirstAndAFailedBackupStopsTheExport)
{
    // The date 5 March 2026 appears as day-month-two-digit year, 2026 giving 69.
    EXPECT_EQ(SurveillanceImportLogic::backupFileName("/x", "10999", QDate(2026, 3, 5)),
              "/x/BackUp/BackupSVL_10999_05-03-69");

    QTemporaryDir dir;
    SurveillanceFiles files;
    files.surveillanceDb = dir.filePath("DBSurveillance.mdb");
    files.codeDb = dir.filePath("DBGeneral.mdb");
    files.exportFolder = dir.filePath("export");
    QFile::copy(TestDatabase::fixturePath("access/DateTestDatabase.mdb"), files.surveillanceDb);
    SurveillanceImportLogic logic(*dm);
    const QString copy = files.exportFolder + "/BackUp/BackupSVL_10999_05-03-69";

    // No Jet writer on this system: the export says so and touches nothing.
    try {
        logic.runExport(files, {}, QDate(2026, 3, 5));
        FAIL();
    } catch (const DataError& e) {
        EXPECT_EQ(e.message(), SurveillanceImportLogic::exportUnavailableMessage());
    }
    EXPECT_FALSE(QFile::exists(copy));

    // Test writer: records the number of key patients and whether the backup existed at write
    // time.
    struct Writer : SurveillanceWriter {
        QStringList* events;
        QString copy;
        QStringList visitColumns() override { return kVisitColumns; }
        void replaceRows(const SurveillanceRows& rows) override
        {
            *events << QStringLiteral("write %1 backup %2").arg(rows.keyPatients.size()).arg(QFile::exists(copy));
        }
    };
    QStringList events;
    // Every writer the export opens is logged as open before it is returned.
    SurveillanceWriterHook = [&](const QString&, const QString&) {
        auto w = std::make_unique<Writer>();
        w->events = &events;
        w->copy = copy;
        events << "open";
        return w;
    };
    // A backup folder that is missing and may not be created: nothing is opened or written.
    EXPECT_THROW(logic.runExport(files, {}, QDate(2026, 3, 5)), DataError);
    EXPECT_EQ(events, QStringList{});

    // The code database is not there, but the backup is already safe when that fails.
    files.createBackupFolder = true;
    EXPECT_THROW(logic.runExport(files, {}, QDate(2026, 3, 5)), DataError);
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_EQ(events, QStringList{});
}

// Each engine outcome must leave the file with its original bytes and no file named with an
// appended x.
TEST_F(Surveillance, CompactionReplacesTheFileOnlyWithAGoodCopy)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("DBSurveillance.mdb");
    QFile::copy(TestDatabase::fixturePath("access/DateTestDatabase.mdb"), file);
    // Reads a whole file; an unopened file reads as empty.
    const auto bytes = [](const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    const QByteArray original = bytes(file);
    QString why;
    // Without an engine hook, compaction fails and the reason says the engine is not available.
    EXPECT_FALSE(CompactAccessDB(file, "pw", &why));  // no engine here
    EXPECT_TRUE(why.contains("not available"));

    struct {
        const char* name;
        std::function<bool(const QString&, const QString&)> engine;
        bool ok;
    } cases[] = {
        {"engine fails", [](const QString&, const QString& t) { QFile(t).open(QIODevice::WriteOnly); return false; }, false},
        {"copy is not a database",
         [](const QString&, const QString& t) {
             QFile f(t);
             f.open(QIODevice::WriteOnly);
             f.write(QByteArray(4096, 'x'));
             return true;
         },
         false},
        {"good copy", [](const QString& s, const QString& t) { return QFile::copy(s, t); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The hook captures c by reference, which is valid for the iteration in which it is
        // called.
        AccessCompactEngineHook = [&](const QString& s, const QString& t, const QString&, QString*) {
            return c.engine(s, t);
        };
        // Called without a reason pointer; only the returned result is checked.
        EXPECT_EQ(CompactAccessDB(file, "pw"), c.ok);
        // The good copy is byte-identical, so the file reads as the original even in the case that
        // succeeds.
        EXPECT_EQ(bytes(file), original);
        EXPECT_FALSE(QFile::exists(file + "x"));
    }
}

}  // namespace
