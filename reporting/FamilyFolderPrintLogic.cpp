/*
 * Loads villages, houses and living persons from the database into three linked datasets, keeps
 * the editable print settings, and walks them to print family-folder templates. load() fills
 * VillageCDS, HouseCDS and PersonCDS and links each detail to its master, so the current village
 * or house decides which rows the next level holds; loadSettings() fills FFPrintCDS. printVillage,
 * printHouse and printPerson each check m_busy and then call printHouseRow and printPersonRow,
 * which test every settings row against the house or person through personRuleTag and pass each
 * chosen template to print(). saveSettings posts or drops a pending edit, writes the changes back
 * and reloads.
 */
#include "reporting/FamilyFolderPrintLogic.h"

#include "core/KevraDMU.h"
#include "platform/data/DataError.h"
#include "reporting/ReportPrint.h"

namespace {

// These are the forsex values personRuleTag compares with: kMale only matches sex "1", kFemale
// only matches sex "2", and kAll matches any sex.
const QString kMale = QStringLiteral("ชาย");
const QString kFemale = QStringLiteral("หญิง");
const QString kAll = QStringLiteral("ทั้งหมด");
// loadSettings and saveSettings share this select, so the changes are written back against the
// same query that filled FFPrintCDS.
const QString kSettingsSql = QStringLiteral("select * from pcu_family_folder_print order by print_sort");

// A null value becomes an empty string and any other value becomes its trimmed text, so an empty
// or blank age bound reads as open.
QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString().trimmed(); }

// Runs the body with the flag set, so a print started again from the event loop is refused.
struct BusyFlag {
    // The flag is held by reference, so the destructor clears m_busy even when printing throws; a
    // failed print therefore does not block every later print.
    bool& flag;
    explicit BusyFlag(bool& f) : flag(f) { flag = true; }
    ~BusyFlag() { flag = false; }
};

}  // namespace


void TFamilyFolderPrintLogic::loadTemplates()
{
    // Only rows with module FAMILY-FOLDER are loaded; their names are the choices the settings
    // grid offers for report_name.
    ReportTemplateCDS.setData(Kevra_GetDataSet(
        QStringLiteral("select name, module, last_update from reporttemplate where module =\"FAMILY-FOLDER\" order by name")));
}

void TFamilyFolderPrintLogic::load()
{
    // The details follow their masters once all three hold rows.
    PersonCDS.clearMaster();
    // The links are dropped before any reload and set again only after all three datasets are
    // filled, so no detail stays linked to a master while either one is being replaced.
    HouseCDS.clearMaster();
    VillageCDS.setData(Kevra_GetDataSet(QStringLiteral(
        "select v.village_moo,v.village_id,v.village_name,v.latitude,v.longitude,"
        " count(distinct h.house_id) as house_count,"
        " (select count(f.family_id) from family f,house h2 where f.house_id=h2.house_id"
        "  and h2.village_id=v.village_id) as family_count,"
        " count(distinct p.person_id) as person_count,"
        " count(distinct case when p.sex=\"1\" and p.death=\"N\" then p.person_id end) as male_count,"
        " count(distinct case when p.sex=\"2\" and p.death=\"N\" then p.person_id end) as female_count,"
        " count(distinct case when p.death=\"Y\" then p.person_id end) as death_count"
        " from village v left outer join house h on h.village_id=v.village_id"
        " left outer join person p on p.house_id=h.house_id"
        " group by v.village_id order by v.village_id")));
    // address+0 sorts house numbers numerically (9 before 10) and house_id breaks ties.
    // person_count counts every person of the house, dead ones included, while PersonCDS holds
    // only the living.
    HouseCDS.setData(Kevra_GetDataSet(QStringLiteral(
        "select h.village_id,h.house_type_id,h.house_id,h.census_id,h.address,h.road,h.latitude,h.longitude,"
        " (select count(*) from person p where p.house_id=h.house_id) as person_count"
        " from house h order by h.village_id, h.address+0, h.house_id")));
    // age_y is the number of full years since birthdate, which is the age personRuleTag tests.
    // Only persons with death N are loaded, so dead persons never print.
    PersonCDS.setData(Kevra_GetDataSet(QStringLiteral(
        "select p.*,h.village_id,h.address,t.name as pttype_name,s.name as sex_name,"
        " n.name as nationality_name,e.name as education_name,o.name as occupation_name,"
        " r.name as religion_name,m.name as marrystatus_name,"
        " concat(pf.fname,\" \",pf.lname) as father_name,concat(pm.fname,\" \",pm.lname) as mother_name,"
        " concat(ps.fname,\" \",ps.lname) as spouse_name,hr.house_regist_type_name,f.family_no,"
        " hp.person_house_position_name,timestampdiff(year,p.birthdate,curdate()) as age_y"
        " from person p left outer join house h on h.house_id=p.house_id"
        " left outer join pttype t on t.pttype=p.pttype"
        " left outer join sex s on s.code=p.sex"
        " left outer join nationality n on n.nationality=p.nationality"
        " left outer join education e on e.education=p.education"
        " left outer join occupation o on o.occupation=p.occupation"
        " left outer join religion r on r.religion=p.religion"
        " left outer join marrystatus m on m.code=p.marrystatus"
        " left outer join person pf on pf.person_id=p.father_person_id"
        " left outer join person pm on pm.person_id=p.mother_person_id"
        " left outer join person ps on ps.person_id=p.sp_person_id"
        " left outer join house_regist_type hr on hr.house_regist_type_id=p.house_regist_type_id"
        " left outer join family f on f.family_id=p.family_id"
        " left outer join person_house_position hp on hp.person_house_position_id=p.person_house_position_id"
        " where p.death=\"N\" order by h.address+0, p.person_id")));
    HouseCDS.setMaster(&VillageCDS, QStringLiteral("village_id"), QStringLiteral("village_id"));
    PersonCDS.setMaster(&HouseCDS, QStringLiteral("house_id"), QStringLiteral("house_id"));
    // Makes the first village current, so HouseCDS and PersonCDS start on that village's rows.
    VillageCDS.first();
    loadSettings();
}

void TFamilyFolderPrintLogic::loadSettings()
{
    FFPrintCDS.setData(Kevra_GetDataSet(kSettingsSql));
    // A new row takes its key from the counter when it is posted (the key is required).
    FFPrintCDS.beforePost = [](ClientDataSet& ds) {
        // A key of 0 is treated like a null key, so such a row also gets a counter value when it
        // is posted.
        const QVariant id = ds.value(QStringLiteral("pcu_family_folder_print_id"));
        if (id.isNull() || id.toInt() == 0)
            ds.setValue(QStringLiteral("pcu_family_folder_print_id"),
                        GetSerialNumber(QStringLiteral("pcu_family_folder_print_id")));
    };
    // Leaves the first row in edit mode; saveSettings relies on the Edit or Insert state to find a
    // pending change. With no rows nothing is put in edit mode, and the grid's focus handler
    // appends the first row.
    if (!FFPrintCDS.isEmpty()) FFPrintCDS.edit();
}

QString TFamilyFolderPrintLogic::personRuleTag(const QString& ffgroup, const QString& forsex, const QVariant& fage,
                                               const QVariant& tage, const QString& sex, const QVariant& age)
{
    // Worked example: ffgroup PERSON, forsex kMale, fage 15, tage 60, sex "1" and age 40 give
    // "P-M-->". Age 61 fails the upper bound and gives "". A HOUSE row always gives "".
    if (ffgroup.trimmed() != QLatin1String("PERSON")) return {};
    const bool openLow = text(fage).isEmpty(), openHigh = text(tage).isEmpty();
    // When the age is unknown, only a row with both bounds empty can still match.
    if (text(age).isEmpty()) {
        if (!openLow || !openHigh) return {};
    } else {
        // Both bounds are inclusive: age 15 passes against fage 15, because only an age below fage
        // is refused.
        const int years = age.toInt();
        if (!openLow && years < fage.toInt()) return {};
        if (!openHigh && years > tage.toInt()) return {};
    }
    const QString who = forsex.trimmed();
    if (who == kAll) return QStringLiteral("P-->");
    if (who == kMale) return sex.trimmed() == QLatin1String("1") ? QStringLiteral("P-M-->") : QString();
    if (who == kFemale) return sex.trimmed() == QLatin1String("2") ? QStringLiteral("P-F-->") : QString();
    return {};
}

void TFamilyFolderPrintLogic::log(const QString& line) const
{
    // Log is optional; without it, lines are dropped.
    if (Log) Log(line);
}

void TFamilyFolderPrintLogic::print(const QString& report, const QString& village, const QString& house,
                                    const QString& person)
{
    // Paper templates take the house and the person as their first two values; the preview
    // gives the village first. Both are what stored templates of each kind expect.
    if (Preview)
        PrintReportWithValues(report, {village, house, person});
    else
        PrintReportToPrinterWithValues(report, {house, person}, Printer);
}

TFamilyFolderPrintLogic::Person TFamilyFolderPrintLogic::currentPerson() const
{
    Person p;
    // An empty Person is returned when PersonCDS is inactive or has no rows, so callers get empty
    // ids instead of a failed read.
    if (!PersonCDS.active() || PersonCDS.isEmpty()) return p;
    auto v = [&](const char* f) { return text(PersonCDS.value(QLatin1String(f))); };
    p.village = v("village_id");
    p.house = v("house_id");
    p.person = v("person_id");
    p.sex = v("sex");
    // name is used only for the log line; when pname is empty, the name starts with a space.
    p.name = v("pname") + QLatin1Char(' ') + v("fname") + QLatin1Char(' ') + v("lname");
    p.age = PersonCDS.value(QStringLiteral("age_y"));
    return p;
}

void TFamilyFolderPrintLogic::printPersonRow(const Person& p)
{
    log(QStringLiteral("รายการที่พิมพ์ของ ") + p.name);
    if (!FFPrintCDS.active()) return;
    // Field positions are looked up once; the loop below then reads settings rows by 0-based index
    // through valueAt.
    const int group = FFPrintCDS.fieldIndex(QStringLiteral("ffgroup")), sex = FFPrintCDS.fieldIndex(QStringLiteral("forsex")),
              from = FFPrintCDS.fieldIndex(QStringLiteral("fage")), to = FFPrintCDS.fieldIndex(QStringLiteral("tage")),
              name = FFPrintCDS.fieldIndex(QStringLiteral("report_name")),
              yn = FFPrintCDS.fieldIndex(QStringLiteral("printyn"));
    for (int r = 0; r < FFPrintCDS.recordCount(); ++r) {
        const QString tag =
            personRuleTag(text(FFPrintCDS.valueAt(r, group)), text(FFPrintCDS.valueAt(r, sex)),
                          FFPrintCDS.valueAt(r, from), FFPrintCDS.valueAt(r, to), p.sex, p.age);
        // Every matching row is logged with its tag, but only rows with printyn 1 are printed, so
        // the log also lists templates that are switched off.
        if (tag.isEmpty()) continue;
        const QString report = text(FFPrintCDS.valueAt(r, name));
        log(tag + report);
        if (FFPrintCDS.valueAt(r, yn).toInt() == 1) print(report, p.village, p.house, p.person);
    }
}

void TFamilyFolderPrintLogic::printPerson()
{
    // A print is refused while another print is running (m_busy) and when there is no person row.
    if (m_busy || !PersonCDS.active() || PersonCDS.isEmpty()) return;
    BusyFlag busy(m_busy);
    printPersonRow(currentPerson());
}

void TFamilyFolderPrintLogic::printHouseRow()
{
    // The ids come from the house row itself: a house without persons prints too.
    const QString village = text(HouseCDS.value(QStringLiteral("village_id")));
    const QString house = text(HouseCDS.value(QStringLiteral("house_id")));
    log(QStringLiteral("บ้านเลขที่->") + house);
    // HOUSE templates receive the person that is current in PersonCDS; this is empty when
    // PersonCDS is inactive or has no rows.
    const QString person = currentPerson().person;
    if (FFPrintCDS.active()) {
        for (int r = 0; r < FFPrintCDS.recordCount(); ++r) {
            // Only HOUSE rows with printyn 1 are logged and printed here; PERSON rows are handled
            // by printPersonRow.
            if (FFPrintCDS.valueAt(r, FFPrintCDS.fieldIndex(QStringLiteral("printyn"))).toInt() != 1) continue;
            if (text(FFPrintCDS.valueAt(r, FFPrintCDS.fieldIndex(QStringLiteral("ffgroup")))) != QLatin1String("HOUSE"))
                continue;
            const QString report = text(FFPrintCDS.valueAt(r, FFPrintCDS.fieldIndex(QStringLiteral("report_name"))));
            log(QStringLiteral("House->") + report);
            print(report, village, house, person);
        }
    }
    // Each person of the house, from a copy of the rows: printing may run window events.
    QList<Person> persons;
    if (PersonCDS.active()) {
        // recNo is 1-based, so the loop runs from 1 to recordCount. The earlier row is restored
        // afterwards only if there was one (keep > 0).
        const int keep = PersonCDS.recNo();
        for (int r = 1; r <= PersonCDS.recordCount(); ++r) {
            PersonCDS.setRecNo(r);
            persons << currentPerson();
        }
        if (keep > 0) PersonCDS.setRecNo(keep);
    }
    // Printing works from the copy, so rows that move because of window events between prints do
    // not change which persons are printed.
    for (const Person& p : persons) printPersonRow(p);
}

void TFamilyFolderPrintLogic::printHouse()
{
    if (m_busy || !HouseCDS.active() || HouseCDS.isEmpty()) return;
    BusyFlag busy(m_busy);
    printHouseRow();
}

void TFamilyFolderPrintLogic::printVillage()
{
    if (m_busy || !VillageCDS.active() || VillageCDS.isEmpty() || !HouseCDS.active()) return;
    BusyFlag busy(m_busy);
    // houses is read once before the loop. Each house record, by position 1..houses, is made
    // current so that PersonCDS follows it before printHouseRow reads its persons.
    const int houses = HouseCDS.recordCount();
    if (Progress) Progress(0, houses);
    log(QStringLiteral("หมู่บ้าน >") + text(VillageCDS.value(QStringLiteral("village_name"))));
    // ResetBar's destructor sets the bar to (0, 0) when the loop ends and also when a print
    // throws.
    struct ResetBar {
        const std::function<void(int, int)>& progress;
        ~ResetBar()
        {
            if (progress) progress(0, 0);
        }
    } reset{Progress};
    for (int r = 1; r <= houses; ++r) {
        HouseCDS.setRecNo(r);
        printHouseRow();
        // Pump runs window events between houses; m_busy, set above, refuses any print those
        // events start.
        if (Pump) Pump();
        // Example: with 4 houses the bar reads 0/4 before the first house and 4/4 after the last,
        // and then ResetBar clears it.
        if (Progress) Progress(r, houses);
    }
}

void TFamilyFolderPrintLogic::appendSetting()
{
    // Does nothing when the settings are not loaded.
    if (!FFPrintCDS.active()) return;
    FFPrintCDS.append();
}

void TFamilyFolderPrintLogic::saveSettings()
{
    if (!FFPrintCDS.active()) return;
    using State = ClientDataSet::State;
    // An edit that changed nothing is cancelled rather than posted, which drops an appended row
    // that nobody typed into.
    if (FFPrintCDS.state() == State::Edit || FFPrintCDS.state() == State::Insert) {
        if (FFPrintCDS.modified())
            FFPrintCDS.post();
        else
            FFPrintCDS.cancel();
    }
    if (FFPrintCDS.changeCount() > 0) {
        // Kevra_UpdateDelta returns the number of rows that failed. On any failure the throw skips
        // loadSettings, so the unsaved changes stay in FFPrintCDS and can be saved again.
        const int failed = Kevra_UpdateDelta(FFPrintCDS, kSettingsSql);
        if (failed > 0)
            throw DataError(QStringLiteral("บันทึกค่าแบบฟอร์มไม่สำเร็จ %1 รายการ (ดูรายละเอียดในหน้าต่างข้อความ)").arg(failed));
    }
    // Reloading brings in the new keys and the print_sort order, and puts the first row back into
    // edit mode.
    loadSettings();
}
