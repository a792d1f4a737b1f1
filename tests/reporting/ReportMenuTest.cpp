// The report menu, the letter print and the family folder print on a real server: their
// lists, the decision rules of the family folder, the prints as they leave the print
// pipeline (template, values, printer), and the send to the central service's store.
#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"
#include "core/RemoteData.h"
#include "platform/data/DataError.h"
#include "platform/report/ReportDevice.h"
#include "platform/text/Cp874.h"
#include "platform/ui/ScriptedDialogService.h"
#include "reporting/FamilyFolderPrintLogic.h"
#include "reporting/LetterPrintLogic.h"
#include "reporting/RBuilderDMU.h"
#include "reporting/ReportMainLogic.h"
#include "reporting/ReportPrintLogic.h"
#include "tests/support/DataFolderScope.h"
#include "tests/support/RemoteDataPeer.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Builds a single-quoted SQL literal by doubling backslashes and single quotes, so typed names
// reach the server as written; for example, O'Neil becomes 'O''Neil' and a\b becomes 'a\\b'.
QString lit(const QString& s)
{
    QString r = s;
    r.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    r.replace(QLatin1String("'"), QLatin1String("''"));
    return QStringLiteral("'") + r + QStringLiteral("'");
}

// One line showing the query's `rec`.
const QString kRecordLayout = QStringLiteral(R"(object ppReport1: TppReport
  DataPipeline = ppDBPipeline
  PrinterSetup.mmPaperHeight = 100000
  PrinterSetup.mmPaperWidth = 150000
  Units = utMillimeters
  DataPipelineName = 'ppDBPipeline'
  object ppDetailBand1: TppDetailBand
    mmHeight = 8000
    object ppDBText1: TppDBText
      UserName = 'Rec'
      DataField = 'rec'
      DataPipeline = ppDBPipeline
      Font.Name = 'Tahoma'
      Font.Size = 10
      mmHeight = 5000
      mmLeft = 0
      mmTop = 0
      mmWidth = 140000
    end
  end
end
)");

// Hands what a printer job drew to the test, with the printer's name.
class JobRecorder : public report::RecordingDevice {
public:
    // The output list is not owned, so it must outlive the recorder; the fixture points it at its
    // own prints member.
    JobRecorder(QString printer, QStringList* out) : m_printer(std::move(printer)), m_out(out) {}
    // Records one line per finished job: the drawn texts joined by spaces, then " @ " and the
    // printer name, for example "FF-ALL|1|3| @ Laser". The line is added before the base class
    // closes the job.
    bool endJob() override
    {
        *m_out << texts().join(QLatin1Char(' ')) + QStringLiteral(" @ ") + m_printer;
        return RecordingDevice::endJob();
    }

private:
    QString m_printer;
    QStringList* m_out;
};

// Each test needs the test server and gets a fresh database loaded from report_menu.sql. It also
// gets its own data module, installed as the global KevraDM for the duration of the test. Previews
// and print jobs are redirected into prints, so tests compare text lines instead of paper.
class ReportMenuDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("menu"), QStringList{QStringLiteral("report_menu.sql")});
        dm = std::make_unique<TKevraDM>();
        dm->GetMainConnection().setParams(testConnectionParams(db->name()));
        // The global is saved here so TearDown can put it back after the test's module is
        // destroyed.
        previous = KevraDM;
        KevraDM = dm.get();
        LastReportName.clear();
        // All pages of one preview go into one recording device, so a whole preview becomes a
        // single line ending in "@ preview".
        TRBuilderDM::PreviewHook = [this](report::Report&, const QList<report::ReportPage>& pages) {
            report::RecordingDevice rec;
            for (const auto& p : pages) rec.drawPage(p);
            prints << rec.texts().join(QLatin1Char(' ')) + QStringLiteral(" @ preview");
        };
        // Every print job gets its own recorder, tagged with the printer it was sent to.
        TRBuilderDM::DeviceFactory = [this](const QString& printer) {
            return std::make_unique<JobRecorder>(printer, &prints);
        };
    }
    void TearDown() override
    {
        // Both hooks capture this fixture, so they are cleared before it goes away.
        TRBuilderDM::PreviewHook = nullptr;
        TRBuilderDM::DeviceFactory = nullptr;
        LastReportName.clear();
        // Cleared before KevraDM is restored and dm is destroyed, so the next test starts without
        // this test's data set.
        ReportDataSet.reset();
        KevraDM = previous;
        dm.reset();
    }
    // A template that prints "<name>|P1|P2|P3" (the values it was given).
    void addEchoTemplate(const QString& name)
    {
        // The query returns the template name followed by the placeholders "a", "b" and "c",
        // separated by "|". After the placeholders are replaced by the values passed in, the
        // printed line shows which template ran and with which values.
        const QString sql = QStringLiteral("select concat(\"%1\",\"|\",\"a\",\"|\",\"b\",\"|\",\"c\") as rec").arg(name);
        // Each parameter item reads P^<pos>-1^<placeholder>, where pos is one more than the index
        // of the quoted placeholder in the query. For the name FF-ALL, the quoted "a" starts at
        // index 27, so the item is P^28-1^a.
        QStringList items;
        for (const QString& v : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
            items << QStringLiteral("P^%1-1^%2").arg(sql.indexOf(QLatin1Char('"') + v + QLatin1Char('"')) + 1).arg(v);
        // The layout is stored as the hex of its Cp874 bytes under module FAMILY-FOLDER. The items
        // go into sqlparam, joined by ':'. The name and query pass through lit.
        db->exec(QStringLiteral("INSERT INTO reporttemplate (name, module, template, sqltext, sqlparam, script, "
                                "script_dfm, last_update) VALUES (%1, 'FAMILY-FOLDER', X'%2', %3, %4, '', '', "
                                "'2024-01-01 10:00:00')")
                     .arg(lit(name), QString::fromLatin1(Cp874::encode(kRecordLayout).toHex()), lit(sql),
                          lit(items.join(QLatin1Char(':')))));
    }

    // The templates the fixture's settings print (the skipped ones need none).
    void addFamilyFolderTemplates()
    {
        // Because every template echoes its own name first, the expected lines below can tell
        // which settings row led to each print.
        for (const char* t : {"FF-HOUSE", "FF-GIRL", "FF-MAN", "FF-ALL"}) addEchoTemplate(QString::fromLatin1(t));
    }

    DataFolderScope dataFolder;
    ScriptedDialogService dialogs;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TKevraDM> dm;
    TKevraDM* previous = nullptr;
    // One line per finished print job or preview, in the order they happened; tests clear it
    // before each case.
    QStringList prints;
};

// An inactive data set yields an empty list, so a list that failed to load compares equal to an
// empty expectation. Rows are read by 0-based index.
QStringList column(const ClientDataSet& ds, const QString& field)
{
    QStringList out;
    if (!ds.active()) return out;
    for (int r = 0; r < ds.recordCount(); ++r) out << ds.valueAt(r, ds.fieldIndex(field)).toString();
    return out;
}

// Walks records 1 to recordCount, leaving the cursor on the match. Values are compared as strings,
// so an int 1 finds the text "1". With no match, the result is false and the cursor stays on the
// last record; an empty set returns false at once.
bool locate(ClientDataSet& ds, const QString& field, const QVariant& value)
{
    for (int r = 1; r <= ds.recordCount(); ++r) {
        ds.setRecNo(r);
        if (ds.value(field).toString() == value.toString()) return true;
    }
    return false;
}

}  // namespace

// ---- the report menu

TEST_F(ReportMenuDb, ModulesTemplatesAndTheCustomSearchTakeTypedTextLiterally)
{
    TReportMainLogic menu;
    menu.loadModules();
    EXPECT_EQ(column(menu.ReportModuleCDS, "module"), (QStringList{"Appointment", "CUSTOM"}));
    menu.loadTemplates(QStringLiteral("CUSTOM"));
    // The module list holds four names, including the OTHER- row, but the searches below only ever
    // find the three CUSTOM- ones.
    EXPECT_EQ(column(menu.ReportCDS, "name"),
              (QStringList{"CUSTOM-50% ส่วนลด", "CUSTOM-500 รายชื่อ", "CUSTOM-O'Neil รายงาน", "OTHER-50% ส่วนลด"}));

    struct Case {
        QString typed;
        QStringList found;
    };
    // Besides "%", the "_" in "5_0" is also taken literally, so "500" does not match it. An empty
    // search lists every CUSTOM- template, and a quoted OR clause matches nothing.
    const QList<Case> cases = {
        {"50%", {"CUSTOM-50% ส่วนลด"}},  // "%" is a character, not "anything"; OTHER- is not searched
        {"O'Neil", {"CUSTOM-O'Neil รายงาน"}},
        {"5_0", {}},
        {"", {"CUSTOM-50% ส่วนลด", "CUSTOM-500 รายชื่อ", "CUSTOM-O'Neil รายงาน"}},
        {"\" or 1=1 or \"", {}},
    };
    for (const Case& c : cases) {
        menu.search(c.typed);
        QStringList got = column(menu.ReportCDS, "name");
        // Only the set of names found is checked, not their order.
        got.sort();
        EXPECT_EQ(got, c.found) << c.typed.toStdString();
    }
    // The last search found nothing, so no template is current.
    EXPECT_EQ(menu.currentName(), QString());
    // A list that fails stays empty and says nothing.
    db->exec(QStringLiteral("DROP TABLE reporttemplate"));
    menu.loadModules();
    EXPECT_EQ(column(menu.ReportModuleCDS, "module"), QStringList{});
    EXPECT_TRUE(dialogs.problems().isEmpty());
}

TEST_F(ReportMenuDb, SendingTemplatesNumbersThemFromTheServiceCounterFromTheFirstOn)
{
    // The function creates a missing counter at 0 and then adds 1, so the first key handed out for
    // a name is 1.
    TestDatabase central(QStringLiteral("menudw"), {}, TestSchema::Dw);
    central.exec(QStringLiteral(
        "CREATE FUNCTION get_serialnumber(param1 varchar(150)) RETURNS int BEGIN DECLARE n int; "
        "IF (SELECT count(*) FROM serial WHERE name = param1) = 0 THEN "
        "INSERT INTO serial (name, serial_no) VALUES (param1, 0); END IF; "
        "UPDATE serial SET serial_no = serial_no + 1 WHERE name = param1; "
        "SELECT serial_no INTO n FROM serial WHERE name = param1; RETURN n; END"));
    // The peer answers remote calls against the central database, at the host and port given to
    // the data module.
    Connection peerDb(testConnectionParams(central.name()));
    RemoteDataPeer peer(peerDb);
    dm->RemoteHost = peer.host();
    dm->RemotePort = peer.port();
    dm->RemoteSecureKey = QStringLiteral("peer-key");
    // These are process-wide settings. The pauses are zeroed so retries and waits do not slow the
    // test.
    UseSOAP = false;
    RemoteCallTimeoutMs = 5000;
    RemoteReadyRetryPauseMs = 0;
    RemoteWaitPauseMs = 0;

    TReportMainLogic menu;
    // The table is empty: the first key is 1 and the counter has moved past it, so the
    // second template gets 2 rather than 1 again.
    EXPECT_EQ(menu.sendToDatacenter(QStringLiteral("CUSTOM-O'Neil รายงาน")), 1);
    // The counter is named pcu_report_id, and after one send it reads 1.
    EXPECT_EQ(QString::fromUtf8(central.scalar("select serial_no from serial where name='pcu_report_id'")), "1");
    EXPECT_EQ(menu.sendToDatacenter(QStringLiteral("CUSTOM-50% ส่วนลด")), 2);
    // Sending again updates the template's own row.
    db->exec(QStringLiteral("UPDATE reporttemplate SET sqltext='select 2' WHERE name='CUSTOM-O''Neil รายงาน'"));
    // The template already has key 1 in the store, so its row is updated and the counter is not
    // used.
    EXPECT_EQ(menu.sendToDatacenter(QStringLiteral("CUSTOM-O'Neil รายงาน")), 1);
    // Two rows in key order; key 1 carries the changed query "select 2".
    EXPECT_EQ(QString::fromUtf8(central.scalar(
                  "select concat(count(*), ':', group_concat(concat(pcu_report_id, '=', name, '=', sqltext, '=', "
                  "module) order by pcu_report_id separator ', ')) from pcu_report")),
              "2:1=CUSTOM-O'Neil รายงาน=select 2=CUSTOM, 2=CUSTOM-50% ส่วนลด=select 1=CUSTOM");
    // A template that is not there is an error, and nothing is sent.
    EXPECT_THROW(menu.sendToDatacenter(QStringLiteral("nothing")), DataError);
    // The failed lookup leaves the store at two rows.
    EXPECT_EQ(QString::fromUtf8(central.scalar("select count(*) from pcu_report")), "2");
    // A row the service refuses (its key is taken) is an error, never "Done.".
    central.exec(QStringLiteral("INSERT INTO pcu_report (pcu_report_id, name) VALUES (3, 'elsewhere')"));
    EXPECT_THROW(menu.sendToDatacenter(QStringLiteral("CUSTOM-500 รายชื่อ")), DataError);
    EXPECT_EQ(QString::fromUtf8(central.scalar("select count(*) from pcu_report where name like 'CUSTOM-500%'")), "0");
}

// ---- the letter print

TEST_F(ReportMenuDb, LetterPrintListsOfficesAndSendsTheFixedTemplates)
{
    // Echo templates under the four fixed names, so every print line starts with the template it
    // used.
    for (const QString& t : {TLetterPrintLogic::EnvelopeTemplate, TLetterPrintLogic::LetterTemplate,
                             TLetterPrintLogic::AllEnvelopesTemplate, TLetterPrintLogic::AllLettersTemplate})
        addEchoTemplate(t);
    TLetterPrintLogic letters;
    letters.loadChoices();
    EXPECT_EQ(letters.hosptypeItems(), (QStringList{"รพท.", "สถานีอนามัย"}));
    EXPECT_EQ(letters.chwItems(), (QStringList{"40:ขอนแก่น", "50:เชียงใหม่"}));
    // The code is the text before the ':', so "40:ขอนแก่น" gives "40".
    EXPECT_EQ(TLetterPrintLogic::choiceCode("40:ขอนแก่น"), "40");

    // show returns the number of offices listed.
    ASSERT_EQ(letters.show(QStringLiteral("สถานีอนามัย"), QStringLiteral("40")), 2);
    EXPECT_EQ(column(letters.hospcodeCDS, "name"), (QStringList{"บ้านโคก", "บ้านสำราญ"}));
    // Moves the cursor to office 03001, the row the "selected" prints below use; its address
    // fields are checked from this row.
    ASSERT_TRUE(locate(letters.hospcodeCDS, "hospcode", "03001"));
    EXPECT_EQ(letters.hospcodeCDS.value("full_name").toString(), "ต.สำราญ อ.เมืองขอนแก่น จ.ขอนแก่น");
    EXPECT_EQ(letters.hospcodeCDS.value("chwname").toString(), "ขอนแก่น");
    EXPECT_EQ(letters.hospcodeCDS.value("ampname").toString(), "เมืองขอนแก่น");
    EXPECT_EQ(letters.hospcodeCDS.value("tmbname").toString(), "สำราญ");
    EXPECT_EQ(letters.hospcodeCDS.value("post").toString(), "40000");

    struct Case {
        const char* what;
        std::function<void()> print;
        QStringList expected;
    };
    const QString env = TLetterPrintLogic::EnvelopeTemplate, letter = TLetterPrintLogic::LetterTemplate;
    const QString allEnv = TLetterPrintLogic::AllEnvelopesTemplate, allLetters = TLetterPrintLogic::AllLettersTemplate;
    // The selected prints pass the office code with the other two values empty. The "all" prints
    // pass the type and province. One job is recorded per copy, so 3 copies give three identical
    // lines and 0 copies give none.
    const QList<Case> cases = {
        {"envelope of the row", [&] { letters.printSelectedEnvelope("Envelopes"); }, {env + "|03001|| @ Envelopes"}},
        {"letter of the row", [&] { letters.printSelectedLetter("Letters"); }, {letter + "|03001|| @ Letters"}},
        {"all envelopes three times",
         [&] { TLetterPrintLogic::printAllEnvelopes("สถานีอนามัย", "40", 3, "Envelopes"); },
         QStringList(3, allEnv + "|สถานีอนามัย|40| @ Envelopes")},
        {"all letters once", [&] { TLetterPrintLogic::printAllLetters("สถานีอนามัย", "40", 1, "Letters"); },
         {allLetters + "|สถานีอนามัย|40| @ Letters"}},
        {"no copies", [&] { TLetterPrintLogic::printAllLetters("สถานีอนามัย", "40", 0, "Letters"); }, {}},
    };
    for (const Case& c : cases) {
        prints.clear();
        // Each case starts from an empty prints, so it is checked on its own.
        c.print();
        EXPECT_EQ(prints, c.expected) << c.what;
    }
    // An empty list prints nothing.
    letters.show(QStringLiteral("none"), QStringLiteral("40"));
    prints.clear();
    letters.printSelectedEnvelope("Envelopes");
    EXPECT_TRUE(prints.isEmpty());
}

// ---- the family folder print

TEST(FamilyFolderRules, PersonRowsApplyBySexAndAgeBothEndsIncluded)
{
    struct Case {
        const char* group;
        const char* forsex;
        QVariant from, to;
        const char* sex;
        QVariant age;
        const char* tag;
    };
    // A null QVariant stands both for an empty age bound and for an unknown age.
    const QVariant none;
    // The tag is "P-" plus F or M when the row is limited to one sex, then "-->". An empty tag
    // means the row does not apply. Only PERSON rows can apply; an unknown sex fails the
    // single-sex rows.
    const QList<Case> cases = {
        {"PERSON", "ทั้งหมด", 0, 120, "1", 30, "P-->"},
        {"PERSON", "หญิง", 0, 5, "2", 5, "P-F-->"},  // upper bound included
        {"PERSON", "หญิง", 0, 5, "2", 0, "P-F-->"},  // lower bound included
        {"PERSON", "หญิง", 0, 5, "2", 6, ""},
        {"PERSON", "หญิง", 0, 5, "1", 3, ""},  // a boy
        {"PERSON", "ชาย", 6, 150, "1", 6, "P-M-->"},
        {"PERSON", "ชาย", 6, 150, "2", 40, ""},
        {"PERSON", "ชาย", 6, 150, "", 40, ""},  // sex unknown
        {"HOUSE", "ทั้งหมด", 0, 120, "1", 30, ""},
        {"PERSON", "ทั้งหมด", none, none, "2", 99, "P-->"},  // empty ends are open
        {"PERSON", "ทั้งหมด", 18, none, "2", 99, "P-->"},
        {"PERSON", "ทั้งหมด", none, none, "2", none, "P-->"},  // unknown age, no bounds
        {"PERSON", "ทั้งหมด", 0, 5, "2", none, ""},          // unknown age is not 0
        {"PERSON", "อื่น ๆ", 0, 120, "1", 30, ""},
    };
    // The failure message names the group, the sex rule, the person's sex and the age.
    for (const Case& c : cases)
        EXPECT_EQ(TFamilyFolderPrintLogic::personRuleTag(c.group, c.forsex, c.from, c.to, c.sex, c.age),
                  QString::fromUtf8(c.tag))
            << c.group << " " << c.forsex << " " << c.sex << " " << c.age.toString().toStdString();
}

TEST_F(ReportMenuDb, FamilyFolderListsVillagesHousesAndLivingPersons)
{
    TFamilyFolderPrintLogic ff;
    // Loads villages, then the houses of the current village and the persons of the current house,
    // plus the settings rows.
    ff.load();
    EXPECT_EQ(column(ff.VillageCDS, "village_name"), (QStringList{"บ้านสำราญ", "บ้านหนองแวง"}));
    // Village 1: two houses, two families, four persons of whom one died.
    EXPECT_EQ(column(ff.VillageCDS, "house_count"), (QStringList{"2", "1"}));
    EXPECT_EQ(column(ff.VillageCDS, "family_count"), (QStringList{"2", "1"}));
    EXPECT_EQ(column(ff.VillageCDS, "person_count"), (QStringList{"4", "2"}));
    EXPECT_EQ(column(ff.VillageCDS, "male_count"), (QStringList{"1", "1"}));
    EXPECT_EQ(column(ff.VillageCDS, "female_count"), (QStringList{"2", "1"}));
    EXPECT_EQ(column(ff.VillageCDS, "death_count"), (QStringList{"1", "0"}));
    // Moving to the first village fills HouseCDS with that village's houses.
    ff.VillageCDS.first();
    EXPECT_EQ(column(ff.HouseCDS, "house_id"), (QStringList{"1", "2"}));
    // House 1 counts four persons, but the person list below shows three: the person who died is
    // not listed.
    EXPECT_EQ(column(ff.HouseCDS, "person_count"), (QStringList{"4", "0"}));
    ff.HouseCDS.first();
    EXPECT_EQ(column(ff.PersonCDS, "fname"), (QStringList{"มะลิ", "ก้อง", "บุญมา"}));
    EXPECT_EQ(column(ff.PersonCDS, "age_y"), (QStringList{"3", "5", "40"}));
    EXPECT_EQ(column(ff.PersonCDS, "family_no"), (QStringList{"1", "1", "2"}));
    // The fixture holds six settings rows.
    EXPECT_EQ(column(ff.FFPrintCDS, "report_name").size(), 6);
}

TEST_F(ReportMenuDb, FamilyFolderGivesTheVillageOnlyToThePreview)
{
    addFamilyFolderTemplates();
    TFamilyFolderPrintLogic ff;
    QStringList log;
    // Collects every log line the print writes, for the checks after the cases.
    ff.Log = [&](const QString& l) { log << l; };
    ff.load();
    ff.VillageCDS.first();
    // House 1 has the three persons of the earlier test: ages 3, 5 and 40.
    ASSERT_TRUE(locate(ff.HouseCDS, "house_id", 1));

    struct Case {
        const char* what;
        bool preview;
        std::function<void()> print;
        QStringList expected;
    };
    // House templates (printyn 1 only), then each person by the rules: the girl of 3 gets the
    // girls' form, the boy of 5 none of the men's (6 and up), everyone the general one. In
    // preview the values are village, house and person; on paper house and person.
    const QStringList paper{"FF-HOUSE|1|1| @ Laser", "FF-GIRL|1|1| @ Laser", "FF-ALL|1|1| @ Laser",
                            "FF-ALL|1|2| @ Laser", "FF-ALL|1|3| @ Laser"};
    // In preview, each value list starts with the village id (1), which paper prints leave out.
    const QStringList preview{"FF-HOUSE|1|1|1 @ preview", "FF-GIRL|1|1|1 @ preview", "FF-ALL|1|1|1 @ preview",
                              "FF-ALL|1|1|2 @ preview", "FF-ALL|1|1|3 @ preview"};
    const QList<Case> cases = {
        {"house on paper", false, [&] { ff.printHouse(); }, paper},
        {"house in preview", true, [&] { ff.printHouse(); }, preview},
        {"one person on paper", false,
         [&] {
             // Person 3 stays current after this case, so the preview case after it prints the
             // same person without moving the cursor.
             locate(ff.PersonCDS, "person_id", 3);
             ff.printPerson();
         },
         {"FF-ALL|1|3| @ Laser"}},
        {"one person in preview", true, [&] { ff.printPerson(); }, {"FF-ALL|1|1|3 @ preview"}},
    };
    // Preview and Printer are set before each print, so every case gets the mode it names.
    for (const Case& c : cases) {
        prints.clear();
        ff.Preview = c.preview;
        ff.Printer = QStringLiteral("Laser");
        c.print();
        EXPECT_EQ(prints, c.expected) << c.what;
    }
    // Prints that fail would show as problem dialogs; the join puts them into the failure message.
    EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join("\n").toStdString();

    // The log of one person: logged rows include those not printed; the skipped house row is
    // neither logged nor printed.
    log.clear();
    // Preview is still on from the last case. The log starts with the person line, then one
    // "tag-->template" line for each rule that applies, including FF-ALL-LOG, which has no
    // template and prints nothing.
    ff.printPerson();
    EXPECT_EQ(log, (QStringList{"รายการที่พิมพ์ของ นาง บุญมา ใจงาม", "P-->FF-ALL", "P-->FF-ALL-LOG"}));
    log.clear();
    // House 2 has no persons, so only house rows apply; the line still ends "@ preview" because
    // Preview was left on.
    ASSERT_TRUE(locate(ff.HouseCDS, "house_id", 2));
    prints.clear();
    ff.printHouse();
    // A house without persons prints with its own ids.
    EXPECT_EQ(prints, (QStringList{"FF-HOUSE|1|2| @ preview"}));
    EXPECT_EQ(log, (QStringList{"บ้านเลขที่->2", "House->FF-HOUSE"}));
}

TEST_F(ReportMenuDb, FamilyFolderVillagePrintGoesThroughEveryHouseWithProgress)
{
    addFamilyFolderTemplates();
    TFamilyFolderPrintLogic ff;
    QStringList bar;
    // Records each progress call as pos/max.
    ff.Progress = [&](int pos, int max) { bar << QStringLiteral("%1/%2").arg(pos).arg(max); };
    int pumps = 0;
    // The village print pumps events once. The nested printVillage is refused, so pumps stays 1
    // and no house prints twice.
    ff.Pump = [&] {
        ++pumps;
        ff.printVillage();  // entered again from the event loop: refused
    };
    ff.load();
    // Village 2 has one house (house 3), so progress goes 0/1, then 1/1, and is then reset to 0/0.
    ASSERT_TRUE(locate(ff.VillageCDS, "village_id", 2));
    ff.Printer = QStringLiteral("Laser");
    ff.printVillage();
    // House 3: the man of 6 gets the men's form; the woman of unknown age only rows
    // without bounds (none here).
    EXPECT_EQ(prints, (QStringList{"FF-HOUSE|3|5| @ Laser", "FF-MAN|3|5| @ Laser", "FF-ALL|3|5| @ Laser"}));
    EXPECT_EQ(bar, (QStringList{"0/1", "1/1", "0/0"}));
    EXPECT_EQ(pumps, 1);
}

TEST_F(ReportMenuDb, FamilyFolderSettingsSaveNewRowsWithKeysAndDropUntouchedOnes)
{
    TFamilyFolderPrintLogic ff;
    ff.load();
    // The first appended row is filled in and posted; the second is left untouched.
    ff.appendSetting();
    ff.FFPrintCDS.setValue("print_sort", 7);
    ff.FFPrintCDS.setValue("ffgroup", "PERSON");
    ff.FFPrintCDS.setValue("report_name", "FF-NEW");
    ff.FFPrintCDS.setValue("forsex", "ชาย");
    ff.FFPrintCDS.setValue("printyn", 1);
    ff.FFPrintCDS.post();
    ff.appendSetting();  // entered and left without typing
    ff.saveSettings();
    // Six stored rows plus the one new row give 7, and the new row took key 7. The untouched row
    // was not saved.
    EXPECT_EQ(QString::fromUtf8(db->scalar("select concat(count(*), ':', max(pcu_family_folder_print_id)) "
                                           "from pcu_family_folder_print")),
              "7:7");
    EXPECT_EQ(QString::fromUtf8(db->scalar("select report_name from pcu_family_folder_print where "
                                           "pcu_family_folder_print_id = 7")),
              "FF-NEW");
    // The untouched row is also gone from the client, leaving 7 records. After the save, the data
    // set is in Edit state.
    EXPECT_EQ(ff.FFPrintCDS.recordCount(), 7);
    EXPECT_EQ(ff.FFPrintCDS.state(), ClientDataSet::State::Edit);

    // A change the server cannot store (its row is gone) stays, and the save says so.
    db->exec(QStringLiteral("DELETE FROM pcu_family_folder_print WHERE pcu_family_folder_print_id = 7"));
    ASSERT_TRUE(locate(ff.FFPrintCDS, "pcu_family_folder_print_id", 7));
    ff.FFPrintCDS.edit();
    ff.FFPrintCDS.setValue("report_name", "FF-CHANGED");
    ff.FFPrintCDS.post();
    // The save throws DataError, and the change stays pending in the data set.
    EXPECT_THROW(ff.saveSettings(), DataError);
    EXPECT_GT(ff.FFPrintCDS.changeCount(), 0);
}
