/*
 * Drives the clinical module's windows and dialogs against a seeded test database and checks what
 * they show and store. The first two tests walk every window opened through its command and every
 * dialog opened on one admission, each checked by the walk's own fault finder. The other tests
 * each seed a few rows, then act as a user would: they type into fields, pick rows and press
 * buttons, and compare the database rows and the error or warning texts collected by `dialogs`.
 * Windows that run modally are driven from a `QTimer` that polls for the active modal widget,
 * because `exec()` or the button that opens them blocks until they close.
 */
#include "clinical/ANSelectU.h"
#include "clinical/AppointmentQueueViewU.h"
#include "clinical/CPRCodeEditU.h"
#include "clinical/CPRCodeListU.h"
#include "clinical/ClinicalModule.h"
#include "clinical/ClinicalWidgets.h"
#include "clinical/IPtDiag2U.h"
#include "clinical/DWReferDetailU.h"
#include "clinical/ICNPDataU.h"
#include "clinical/ICNPEditU.h"
#include "clinical/ICNPPlanCodeEditU.h"
#include "clinical/ICNPPlanDataEditU.h"
#include "clinical/ICNPPlanEditU.h"
#include "clinical/ICNPProblemDataEditU.h"
#include "clinical/ICNPReasonDataEditU.h"
#include "clinical/IPTDrugPrintStickerU.h"
#include "clinical/PatientDeathEditU.h"
#include "clinical/PatientDeathU.h"
#include "platform/ui/Clock.h"
#include "clinical/ReAdmitEditU.h"
#include "clinical/VNSelectU.h"
#include "platform/ui/DataGrid.h"
#include "tests/support/WindowTest.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QScreen>
#include <QTest>
#include <QTimer>

// Adds nothing to `WindowTest`; it only gives the clinical window tests their own fixture name.
class ClinicalWindows : public WindowTest {};

TEST_F(ClinicalWindows, EveryWindowOpensThroughItsCommandAndCloses)
{
    // Each window registered by `RegisterClinicalModule` is opened and closed through its command,
    // and `openEveryWindow` returns one text per problem it meets, so an empty list is the pass.
    EXPECT_EQ(openEveryWindow(RegisterClinicalModule), QStringList{});
}

// The dialogs the windows open, on one admission with a Mini ICNP record.
TEST_F(ClinicalWindows, EveryDialogOpensOnItsRowAndCloses)
{
    // Seeds one patient, admission 670000001, its Mini ICNP record, problem 1 with problem data 5,
    // and plan data 6 under that problem data; the ids set on the dialogs below point at these
    // rows.
    db->exec("INSERT INTO patient (hn, pname, fname, lname, sex) VALUES ('0000001','นาย','หนึ่ง','ก','1');"
             "INSERT INTO ipt (an, hn, regdate) VALUES ('670000001','0000001','2024-12-20');"
             "INSERT INTO micnp (an) VALUES ('670000001');"
             "INSERT INTO micnp_problem (micnp_problem_id, micnp_problem_thainame) VALUES ('1','ปวด');"
             "INSERT INTO micnp_problemdata (an, micnp_problemdata_id, micnp_problem_id) VALUES ('670000001','5','1');"
             "INSERT INTO micnp_plandata (micnp_problemdata_id, micnp_plandata_id, micnp_plan_id) VALUES "
             "('5','6','A-0001')");
    // Each opens whole on the screen, and what the window walk checks holds for it too.
    const auto run = [](QDialog& d) {
        // The event loop has to run after `show` so the dialog is laid out and painted before its
        // geometry and screenshot are taken.
        d.show();
        QCoreApplication::processEvents();
        shownByWindowManager(&d);
        // The class name labels every failure and the screenshot file, so a failing dialog can be
        // told apart from the others.
        const char* cls = d.metaObject()->className();
        EXPECT_TRUE(d.isVisible()) << cls;
        // Every fault `windowFaults` reports becomes its own failure, and the loop goes on, so one
        // run lists all of a dialog's faults.
        for (const QString& fault : windowFaults(&d)) ADD_FAILURE() << cls << ": " << fault.toStdString();
        saveScreenshot(&d, QString::fromLatin1(cls));
        d.close();
    };
    {
        // Each dialog lives in its own block, so it is destroyed before the next one is built.
        TICNPEditForm d;
        d.AnEdit->setText("670000001");
        run(d);
    }
    {
        TICNPDataForm d;
        d.AN = "670000001";
        run(d);
    }
    {
        TICNPProblemDataEditForm d;
        d.AN = "670000001";
        d.ProblemDataID = 5;
        run(d);
    }
    {
        TICNPPlanDataEditForm d;
        d.ProblemID = "1";
        d.ProblemDataID = 5;
        d.PlanDataID = 6;
        run(d);
    }
    {
        TICNPReasonDataEditForm d;
        d.ProblemID = "1";
        d.ProblemDataID = 5;
        run(d);
    }
    {
        TICNPPlanEditForm d;
        d.ProblemID = "1";
        run(d);
    }
    {
        TICNPPlanCodeForm d;
        d.PlanGroup = "B";
        run(d);
    }
    {
        TReAdmitEditForm d;
        d.AnEdit->setText("670000001");
        d.HnEdit->setText("0000001");
        run(d);
    }
    {
        TIPTDrugPrintStickerForm d;
        d.AN = "670000001";
        run(d);
    }
    {
        TANSelectForm d;
        d.HN = "0000001";
        run(d);
    }
    {
        TPatientDeathEditForm d;
        d.HNEdit->setText("0000001");
        run(d);
    }
}

TEST_F(ClinicalWindows, DeathRegisterOpensOnTodaysDeaths)
{
    // Patient 0000001 died on the clock's today and patient 0000002 died in 2001, so only the
    // first belongs in the register.
    db->exec(QStringLiteral("INSERT INTO patient (hn, fname, deathday) VALUES ('0000001','หนึ่ง','%1'), "
                            "('0000002','สอง','2001-01-01')")
                 .arg(Clock::instance().today().toString(Qt::ISODate)));
    TPatientDeathForm form;
    // The register's rows hold only the death dated today, and loading them must raise no error
    // dialog.
    EXPECT_EQ(form.logic().rows().recordCount(), 1);
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error), QStringList{});
    form.close();
}

// A death is recorded for a patient without a citizen number (a foreigner, say): the patient
// and death rows are stored, "Invalid CID" is shown, no person copy is made and the window
// stays open. Weeks of pregnancy are typed as a number and stored rounded.
TEST_F(ClinicalWindows, ADeathWithoutACitizenNumberIsRecordedWithoutThePersonCopy)
{
    // The person row has an empty `cid`, so the save has no citizen number to make the person copy
    // with.
    db->exec("INSERT INTO patient (hn, pname, fname, lname, sex) VALUES ('0000009','Mrs.','Anna','Berg','2');"
             "INSERT INTO icd101 (code, name) VALUES ('I219','Acute myocardial infarction');"
             "INSERT INTO rpt_504_name (id, name1) VALUES (2,'โรคระบบไหลเวียนเลือด');"
             "INSERT INTO person (person_id, cid) VALUES (7,'')");
    TPatientDeathEditForm form;
    form.HNEdit->setText("0000009");
    form.show();
    QCoreApplication::processEvents();
    form.findChild<QLineEdit*>("death_diag_1")->setText("I219");
    form.dxPickEdit1->setCurrentText("โรคระบบไหลเวียนเลือด");
    form.PlaceCombo->setCurrentIndex(1);
    form.SourceCombo->setCurrentIndex(2);
    form.PregnantCheck->setChecked(true);
    form.findChild<QLineEdit*>("WeeksEdit")->setText("12.6");
    // Scripts a yes for the question the save asks, so the save goes on past it.
    dialogs.answerYes();
    form.saveButton()->click();
    // The save still stores the rows checked below, but it shows this one error and leaves the
    // window open instead of closing it.
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error), QStringList{"Invalid CID"});
    EXPECT_TRUE(form.isVisible());
    // `death` becomes Y, the code 2 comes from the rpt_504_name row whose name was picked, and the
    // diagnosis is the typed I219.
    EXPECT_EQ(QString::fromUtf8(db->scalar("SELECT concat_ws('|', death, death_code504, death_diag) FROM patient")),
              "Y|2|I219");
    // Place index 1 is stored as 1 and source index 2 as 3; the pregnancy check gives Y, and the
    // typed 12.6 weeks is rounded to 13.
    EXPECT_EQ(QString::fromUtf8(db->scalar("SELECT concat_ws('|', hn, death_place, death_source, nopreg, wpreg) "
                                           "FROM death")),
              "0000009|1|3|Y|13");
    // No person_death row, because the person has no citizen number.
    EXPECT_EQ(QString::fromUtf8(db->scalar("SELECT count(*) FROM person_death")), "0");

    // A weeks text that is no number is named; nothing changes.
    form.findChild<QLineEdit*>("WeeksEdit")->setText("12 สัปดาห์");
    // The second save fails on the weeks text alone: one warning is shown and the stored 13 stays
    // as it was.
    form.saveButton()->click();
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Warning).size(), 1);
    EXPECT_EQ(QString::fromUtf8(db->scalar("SELECT wpreg FROM death")), "13");
    form.close();
}

// A referral whose save the DW refused comes back editable; the retry stores both rows once.
TEST_F(ClinicalWindows, AReferralRefusedOnceIsSavedOnTheRetry)
{
    db->exec("INSERT INTO opdconfig (hospitalcode, hospitalname) VALUES ('10670', 'รพ.ทดสอบ');"
             "INSERT INTO patient (hn, pname, fname, lname, cid) VALUES ('0000001','นาย','สมชาย','ใจดี',"
             "'3400100000011');"
             "INSERT INTO person (person_id, cid, pname, fname, lname) VALUES (5,'3400100000011','นาย','สมชาย',"
             "'ใจดี');"
             "INSERT INTO person_address (person_id, chwpart) VALUES (5,'40')");
    TDWReferDetailForm form;
    form.show();
    form.HNEdit->setText("0000001");
    // `useHN` starts the referral for the typed HN; `started()` has to be true before a
    // `person_refer_id` can be read.
    form.useHN();
    ASSERT_TRUE(form.logic().started());
    const QString id = form.logic().referral().value("person_refer_id").toString();
    // Another unit took the number meanwhile: the save is refused.
    dw->exec(QStringLiteral("INSERT INTO dw_refer_person_refer (person_refer_id, cid) VALUES (%1, 'x')").arg(id));
    form.NoteEdit->setPlainText("first");
    // The first save meets the conflicting row on the DW side, so it reports one error, the form
    // stays visible, and no dw_refer_person row is written.
    form.findChild<QPushButton*>("SaveButton")->click();
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error).size(), 1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(QString::fromUtf8(dw->scalar("SELECT count(*) FROM dw_refer_person")), "0");

    // Removing the conflicting row lets the same form, still open with its data, save again.
    dw->exec(QStringLiteral("DELETE FROM dw_refer_person_refer WHERE person_refer_id=%1").arg(id));
    form.NoteEdit->setPlainText("retry");
    form.findChild<QPushButton*>("SaveButton")->click();
    // The error count is still 1, so the retry added no error. One row in each DW table, holding
    // the second note, shows that the refused attempt left nothing behind.
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error).size(), 1) << "no second error";
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(QString::fromUtf8(dw->scalar("SELECT count(*) FROM dw_refer_person")), "1");
    EXPECT_EQ(QString::fromUtf8(dw->scalar("SELECT concat_ws('|', count(*), max(refer_note)) FROM "
                                           "dw_refer_person_refer")),
              "1|retry");
    form.close();
}

TEST_F(ClinicalWindows, TheInpatientListShowsMoneyMarksAndItsModeLabel)
{
    // Each pair is a value and the text `MoneyText` must give. 1234567.4 loses its fraction and
    // shows " 1,234,567", where the leading space takes the place of a sign. -1500 gives "-
    // 1,500", and a null variant gives an empty text.
    const struct {
        QVariant value;
        const char* text;
    } money[] = {{1234567.4, " 1,234,567"}, {-1500.0, "- 1,500"}, {0, " 0"}, {999, " 999"}, {QVariant(), ""}};
    for (const auto& m : money) EXPECT_EQ(MoneyText(m.value), QString::fromUtf8(m.text)) << m.text;

    TIPtDiag2Form form;
    EXPECT_NE(form.findChild<QCheckBox*>("AutoWidthCheck"), nullptr);
    QStringList captions;
    for (int c = 0; c < form.ListGrid->dataModel()->columnCount(); ++c)
        captions << form.ListGrid->dataModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // The grid's header captions must include both column titles; the joined captions are printed
    // when the check fails.
    EXPECT_TRUE(captions.contains("Op.St.") && captions.contains("R.W.")) << captions.join('|').toStdString();
    form.DateEdit->setDate(QDate(2024, 12, 5));
    form.ViewCombo->setCurrentIndex(1);  // discharged on a day
    // The date 5 December 2024 is shown in the Buddhist era, 2024 + 543 = 2567, and the label
    // follows the view chosen in the combo.
    EXPECT_EQ(form.ModeLabel->text(), "แสดงรายการผู้ป่วยที่ Discharge ในวันที่ 5 ธันวาคม 2567");
    form.ViewCombo->setCurrentIndex(2);  // admitted in a month
    EXPECT_EQ(form.ModeLabel->text(), "แสดงรายการผู้ป่วยที่ Admit ในเดือน ธันวาคม 2567");
    form.close();
}

// The visit picker lists the patient's visits newest first with entitlement, department and
// what is unpaid; a visit of an earlier day is refused and the picker stays open.
TEST_F(ClinicalWindows, VisitPickerTakesOnlyATodaysVisit)
{
    // The old visit is dated 2024-12-01 and the other is dated on the clock's today; only the
    // today visit has a vn_stat row, holding the 150 unpaid.
    const QString today = Clock::instance().today().toString(Qt::ISODate);
    db->exec(QStringLiteral("INSERT INTO patient (hn, pname, fname, lname) VALUES ('0000001','นาย','หนึ่ง','ก');"
                            "INSERT INTO pttype (pttype, name) VALUES ('10','ชำระเงินเอง');"
                            "INSERT INTO znbdepartment (depcode, department) VALUES ('010','ห้องบัตร');"
                            "INSERT INTO ovst (vn, hn, vstdate, vsttime, pttype, main_dep) VALUES "
                            "('V-OLD','0000001','2024-12-01','08:00:00','10','010'),"
                            "('V-TODAY','0000001','%1','09:15:00','10','010');"
                            "INSERT INTO vn_stat (vn, hn, remain_money) VALUES ('V-TODAY','0000001',150)")
                 .arg(today));
    TVNSelectForm d;
    d.HN = "0000001";
    d.show();
    QCoreApplication::processEvents();
    ClientDataSet& rows = d.logic().rows();
    // Both visits are listed, and the current record is the first, which is the today visit
    // because the list is newest first. The pttype, department and vn_stat columns are joined onto
    // it.
    ASSERT_EQ(rows.recordCount(), 2);
    EXPECT_EQ(rows.value("vn").toString(), "V-TODAY");
    EXPECT_EQ(rows.value("pttypename").toString(), "ชำระเงินเอง");
    EXPECT_EQ(rows.value("department").toString(), "ห้องบัตร");
    EXPECT_EQ(rows.value("remain_money").toDouble(), 150);
    auto* ok = d.findChild<QPushButton*>("OkButton");
    // Row 1 is the older visit, so OK must warn, keep the picker open and leave `SelectedVN`
    // empty.
    d.cxGrid1->selectRow(1);
    ok->click();
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Warning), QStringList{"Invalid vn selected"});
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.SelectedVN.isEmpty());
    // Row 0, today's visit, is taken: the picker accepts and hides.
    d.cxGrid1->selectRow(0);
    ok->click();
    EXPECT_EQ(d.SelectedVN, "V-TODAY");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
}

// The call list shows the outcome by its name: an outcome chosen in the edit window opened from
// the list is stored as its number and listed by its name.
TEST_F(ClinicalWindows, TheCallListShowsTheOutcomeChosenInTheEditWindowByItsName)
{
    // The single call has no outcome yet (`cpr_result_id` is NULL), so its outcome cell must show
    // as empty at first.
    db->exec("INSERT INTO cpr_log (code_no, code_id, code_by, alllog, cpr_result_id) VALUES "
             "(1, 'CODE BLUE', 'COMPUTER', 'ER-01 CODE BLUE 10:15', NULL)");
    TCPRCodeListForm form;
    form.show();
    QCoreApplication::processEvents();
    DataGrid* grid = form.DBGrid1;
    const int result = grid->dataModel()->columnOfField("cpr_result_id");
    const int log = grid->dataModel()->columnOfField("alllog");
    ASSERT_GE(result, 0);
    ASSERT_GE(log, 0);
    EXPECT_EQ(grid->dataModel()->headerData(result, Qt::Horizontal).toString(), "ผลการช่วยเหลือ");
    EXPECT_EQ(grid->dataModel()->headerData(log, Qt::Horizontal).toString(), "บันทึกทั้งหมด");
    // Reads the outcome cell of row 0 through the column's delegate, so the check sees the text
    // the grid paints rather than the stored number.
    const auto shown = [&] {
        const QModelIndex at = grid->dataModel()->index(0, result);
        auto* d = static_cast<QStyledItemDelegate*>(grid->itemDelegateForIndex(at));
        return d->displayText(at.data(Qt::DisplayRole), QLocale());
    };
    EXPECT_EQ(shown(), "");

    // The edit window runs modally: filled and saved once it is up.
    bool edited = false;
    QTimer watch;
    // The Edit button opens the edit window modally and does not return until it closes, so this
    // timer does the typing from inside that loop. `edited` makes it act once, and the reject ends
    // `exec` if the save did not close the window.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* d = qobject_cast<TCPRCodeEditForm*>(QApplication::activeModalWidget());
        if (!d || edited) return;
        edited = true;
        d->ResultCombo->setCurrentText("เสียชีวิตรอญาติ");
        d->saveButton()->click();
        if (d->isVisible()) d->reject();
    });
    watch.start(10);
    form.findChild<QPushButton*>("EditButton")->click();
    watch.stop();
    ASSERT_TRUE(edited);
    EXPECT_EQ(dialogs.calls().size(), 0) << dialogs.lastText().toStdString();
    // The outcome picked by its name is stored as 8 and shown again by its name, and no dialog was
    // raised during the edit.
    EXPECT_EQ(QString::fromUtf8(db->scalar("SELECT cpr_result_id FROM cpr_log WHERE code_no = 1")), "8");
    EXPECT_EQ(shown(), "เสียชีวิตรอญาติ");
    form.close();
}

// With the database server out of reach, a list asked for in the open queue says so in Thai,
// with the client library's text as the detail, and keeps what it showed.
TEST_F(ClinicalWindows, AnOutageIsToldInThaiWhenTheQueueSearches)
{
    RegisterClinicalModule();
    QWidget* opened = nullptr;
    // Opens the appointment queue through its menu command, as the main window would.
    ASSERT_EQ(RunCommand(QStringLiteral("dxBarButton133Click"), &opened), CommandResult::Opened);
    auto* queue = qobject_cast<TAppointmentViewForm*>(opened);
    ASSERT_NE(queue, nullptr);
    // The first list is loaded while the server is still reachable; it must load without an error
    // so there is a shown list to keep.
    queue->SeSkinButton1->click();
    ASSERT_TRUE(dialogs.texts(ScriptedDialogService::Error).isEmpty()) << dialogs.lastText().toStdString();

    ConnectionParams down = testConnectionParams(db->name());
    // With the socket cleared and port 1 on the local host, the connection parameters can only
    // point at a port where nothing listens.
    down.socket.clear();
    down.host = QStringLiteral("127.0.0.1");
    down.port = 1;  // nothing listens there
    // The connection is closed first, so the next search cannot go on using the session that is
    // already open.
    dm->GetMainConnection().close();
    dm->GetMainConnection().setParams(down);
    queue->SeSkinButton6->click();
    // Exactly one error. Its text opens with the Thai sentence, its detail holds the address the
    // client library failed to reach, and the dataset behind the list stays active.
    ASSERT_EQ(dialogs.count(ScriptedDialogService::Error), 1);
    const auto& told = dialogs.calls().back();
    EXPECT_TRUE(told.text.startsWith(QStringLiteral("ไม่สามารถติดต่อเซิร์ฟเวอร์ฐานข้อมูลได้"))) << told.text.toStdString();
    EXPECT_TRUE(told.detail.contains(QStringLiteral("127.0.0.1"))) << told.detail.toStdString();
    EXPECT_TRUE(queue->logic().cds.active()) << "the list shown stays";
    queue->close();
}

// The Mini ICNP record opens whole on the 1366x768 work area over its window, and takes its
// two dates as the nurse types them: a date that is not one stops the save, saying so.
TEST_F(ClinicalWindows, TheMiniICNPRecordOpensOnTheScreenAndStoresTypedDates)
{
    db->exec("INSERT INTO patient (hn, pname, fname, lname, sex) VALUES ('0000001','นาย','หนึ่ง','ก','1');"
             "INSERT INTO ipt (an, hn, regdate) VALUES ('670000001','0000001','2026-11-30');"
             "INSERT INTO micnp (an, found_date) VALUES ('670000001','2026-12-01')");
    QWidget owner;  // the main window, over the work area of the screen
    owner.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    owner.show();
    QRect placed;
    QStringList typed;
    bool done = false;
    QTimer nurse;
    QObject::connect(&nurse, &QTimer::timeout, [&] {
        auto* d = qobject_cast<TICNPDataForm*>(QApplication::activeModalWidget());
        if (!d || done) return;
        done = true;
        // Takes the frame's rectangle while the dialog is up; after `exec` returns it is checked
        // to lie inside the work area.
        placed = framed(d);
        saveScreenshot(d, QStringLiteral("ICNPDataForm-dates"));
        auto* found = d->findChild<QDateEdit*>("FoundDateEdit");
        auto* end = d->findChild<QDateEdit*>("EndDateEdit");
        // With either date box missing, the dialog is rejected so `exec` returns, and the short
        // `typed` list then fails the check below.
        if (!found || !end) return d->reject();
        // Before typing, found_date 2026-12-01 shows as 01/12/2569 (2026 + 543), and the empty end
        // date shows as nothing.
        typed << found->text() << end->text().trimmed();
        const auto type = [](QDateEdit* box, const char* keys) {
            box->setFocus(Qt::OtherFocusReason);
            // Ctrl+A selects the box's current text, so the typed keys replace it rather than add
            // to it.
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, keys);
        };
        // The short 5/12/69 is read as 5 December 2569, stored as 2026-12-05. The end date
        // 31/11/2569 is no date, since November has 30 days, so the save warns and the record
        // stays visible, recorded as "1".
        type(found, "5/12/69");
        type(end, "31/11/2569");
        d->saveButton()->click();
        typed << QString::number(d->isVisible());
        // Digits only, 10122569 is 10 December 2569, stored as 2026-12-10.
        type(end, "10122569");
        d->saveButton()->click();
        if (d->isVisible()) d->reject();
    });
    nurse.start(10);
    {
        TICNPDataForm form(&owner);
        form.AN = "670000001";
        form.exec();
    }
    ASSERT_TRUE(done);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
    // Holds the two texts shown before typing and the visibility after the refused save.
    EXPECT_EQ(typed, (QStringList{"01/12/2569", "", "1"})) << "the wrong end date kept the record open";
    // One warning for the wrong end date; the corrected save then stores both typed dates.
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Warning).size(), 1);
    EXPECT_EQ(QString::fromUtf8(db->scalar("SELECT concat_ws('|', found_date, end_date) FROM micnp")),
              "2026-12-05|2026-12-10");
}

namespace {

// The ICNP record a nurse opens from the ICNP menu takes its dates as she types them, digits
// only; a date that is not one is named in Thai and holds the save, and the record is stored
// once it is corrected.
TEST_F(ClinicalWindows, TheICNPRecordFromTheMenuStoresTypedDates)
{
    db->exec("INSERT INTO patient (hn, pname, fname, lname, sex) VALUES ('0000001','นาย','หนึ่ง','ก','1');"
             "INSERT INTO ipt (an, hn, regdate) VALUES ('670000001','0000001','2026-11-30')");
    QStringList seen;
    bool done = false;
    QTimer nurse;
    QObject::connect(&nurse, &QTimer::timeout, [&] {
        auto* d = qobject_cast<TICNPEditForm*>(QApplication::activeModalWidget());
        if (!d || done) return;
        done = true;
        // Looked up as `QDateTimeEdit`, so the check does not depend on the boxes being plain date
        // boxes.
        auto* found = d->findChild<QDateTimeEdit*>("FoundDateEdit");
        auto* end = d->findChild<QDateTimeEdit*>("EndDateEdit");
        if (!found || !end) return d->reject();
        const auto type = [](QDateTimeEdit* box, const char* keys) {
            box->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, keys);
            // The dialog may not be the active window on a busy machine; its own focus widget
            // is where the key goes then.
            QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : box->window()->focusWidget();
            // Tab leaves the box the way a nurse would before pressing save.
            QTest::keyClick(focused ? focused : box, Qt::Key_Tab);
        };
        type(found, "01122569");
        // 31022569 would be 31 February 2569, which does not exist. The box still shows it as
        // typed, and the save names the field and the expected form in one warning.
        type(end, "31022569");
        saveScreenshot(d, QStringLiteral("ICNPEditForm-wrong-end-date"));
        seen << found->text() << end->text();
        d->saveButton()->click();
        seen << QString::number(d->isVisible());
        type(end, "05122569");
        d->saveButton()->click();
        if (d->isVisible()) d->reject();
    });
    nurse.start(10);
    {
        TICNPEditForm form;
        form.AnEdit->setText("670000001");
        form.exec();
    }
    ASSERT_TRUE(done);
    // Both typed texts as shown, then "1" because the refused save kept the record open.
    EXPECT_EQ(seen, (QStringList{"01/12/2569", "31/02/2569", "1"})) << "the wrong end date kept the record open";
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Warning),
              QStringList{QStringLiteral(
                  "วันที่สิ้นสุดปัญหา: \"31/02/2569\" ไม่ใช่วันที่: พิมพ์เป็น วัน/เดือน/ปี พ.ศ. เช่น 31/12/2569")});
    // 01122569 and 05122569 are stored as 2026-12-01 and 2026-12-05, 543 years back from the
    // Buddhist years.
    EXPECT_EQ(QString::fromUtf8(db->scalar("SELECT concat_ws('|', found_date, end_date) FROM micnp WHERE an='670000001'")),
              "2026-12-01|2026-12-05");
}

}  // namespace
