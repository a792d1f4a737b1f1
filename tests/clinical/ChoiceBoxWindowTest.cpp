// Windows filled through their widgets and saved with their own buttons: a choice box left
// empty stays empty (the window's own "nothing chosen" check fires, NULL is stored), and a
// date typed with its Buddhist-era year is stored as the ordinary date.
#include "clinical/PatientDeathEditU.h"
#include "clinical/ReAdmitEditU.h"
#include "clinical/RiskReportU.h"
#include "platform/ui/DataGrid.h"
#include "tests/clinical/ClinicTestBase.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

// Shared helpers that drive forms through named widgets and let queued events run.
class ChoiceBoxes : public ClinicTest {
protected:
    static void settle()
    {
        // Three passes also let events posted while handling earlier ones run.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    static void click(QWidget* w, const char* name)
    {
        // ASSERT in a void helper returns only from the helper, so the test carries on past a
        // missing widget.
        auto* b = w->findChild<QAbstractButton*>(QLatin1String(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
        settle();
    }
    static void type(QWidget* w, const char* name, const QString& text)
    {
        auto* e = w->findChild<QLineEdit*>(QLatin1String(name));
        ASSERT_NE(e, nullptr) << name;
        // Sets the text directly, without key events.
        e->setText(text);
    }
    // Real keys into a date or time box, over what it shows, then out of it by Tab.
    static void typeDate(QWidget* w, const char* name, const char* keys)
    {
        auto* box = w->findChild<QDateTimeEdit*>(QLatin1String(name));
        ASSERT_NE(box, nullptr) << name;
        box->setFocus(Qt::OtherFocusReason);
        // Ctrl+A selects every section, so the keys replace the whole value.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromLatin1(keys));
        // Tab goes to whichever widget holds focus, which may be the box's inner line, so that
        // focus leaves the box and the typed value is taken.
        QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : box->window()->focusWidget();
        QTest::keyClick(focused ? focused : box, Qt::Key_Tab);
    }
};

TEST_F(ChoiceBoxes, AReAdmissionWithoutAChosenTypeIsRefusedThenStoredWithTheChosenOne)
{
    // Two admissions of one patient, the earlier one discharged, and two readmission types.
    db->exec("INSERT INTO patient (hn, fname) VALUES ('0000001','หนึ่ง');"
             "INSERT INTO ipt (an, hn, regdate, dchdate) VALUES ('670000001','0000001','2024-11-20','2024-12-01'),"
             " ('670000002','0000001','2024-12-20',NULL);"
             "INSERT INTO readmit_type (readmit_type_id, name) VALUES (1,'ภาวะแทรกซ้อน'), (2,'วางแผนไว้')");
    TReAdmitEditForm d;
    d.AnEdit->setText("670000002");
    d.HnEdit->setText("0000001");
    d.show();
    settle();
    EXPECT_EQ(d.TypeCombo->currentIndex(), -1) << "no type was ever chosen";
    click(&d, "StatusRadio3");
    type(&d, "LastANEdit", "670000001");
    d.saveButton()->click();
    settle();
    // Saving without a type is refused with a warning, and no readmit row is stored.
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Warning), QStringList{" Invalid Readmit Type AN"});
    EXPECT_EQ(scalar("SELECT count(*) FROM readmit"), "0");

    d.TypeCombo->setCurrentIndex(d.TypeCombo->findText("วางแผนไว้"));
    d.saveButton()->click();
    settle();
    // Status 3 comes from the third radio button, and the type is stored by its name.
    EXPECT_EQ(scalar("SELECT concat(status,'|',retype,'|',last_an) FROM readmit"), "3|วางแผนไว้|670000001");
}

TEST_F(ChoiceBoxes, AReviewedReportKeepsItsOwnUnitsNotThoseOfTheReportBefore)
{
    // Report 1 has both units set and report 2 has neither, to catch values carried over from one
    // review to the next.
    db->exec("INSERT INTO hospital_department (id, name) VALUES (1,'ER'), (2,'OPD');"
             "INSERT INTO risk_report (risk_id, report_date_time, department_id, found_department_id, subject,"
             " review_status, report_user) VALUES (1,'2024-12-25 08:00:00',1,2,'fall','N','nurse'),"
             " (2,'2024-12-25 08:30:00',NULL,NULL,'burn','N','nurse')");
    TRiskReportForm form;
    form.show();
    settle();
    click(&form, "ListItem");
    ASSERT_EQ(form.logic().list().recordCount(), 2);
    // Row 1 is reviewed first, so its units fill the combos before report 2 is loaded.
    form.logic().list().setRecNo(1);
    click(&form, "ReviewButton");
    EXPECT_EQ(form.DepartmentCombo->currentText(), "ER");
    EXPECT_EQ(form.FoundDepartmentCombo->currentText(), "OPD");

    click(&form, "ListItem");
    form.logic().list().setRecNo(2);
    click(&form, "ReviewButton");
    // The combos are empty for report 2 and do not keep ER and OPD from report 1.
    EXPECT_EQ(form.DepartmentCombo->currentIndex(), -1);
    EXPECT_EQ(form.FoundDepartmentCombo->currentIndex(), -1);
    type(&form, "SubjectEdit", "burn in kitchen");
    // The event's date and time typed as staff type them, on the report's own page.
    form.ReportTabs->setCurrentIndex(0);
    QApplication::setActiveWindow(&form);
    // Digits alone with the era year, which is stored as the ordinary year: the era year minus
    // 543.
    typeDate(&form, "FoundDateEdit", "01122569");
    typeDate(&form, "FoundTimeEdit", "2245");
    // Answering no keeps the form open after the save.
    dialogs.answerNo();  // "Close form ?"
    click(&form, "SaveReportButton");
    EXPECT_EQ(scalar("SELECT concat(subject,'|',ifnull(department_id,'-'),'|',ifnull(found_department_id,'-')) "
                     "FROM risk_report WHERE risk_id=2"),
              "burn in kitchen|-|-");
    EXPECT_EQ(scalar("SELECT concat(found_date,' ',found_time) FROM risk_report WHERE risk_id=2"), "2026-12-01 22:45:00");
    // Report 1's units are untouched by report 2's save.
    EXPECT_EQ(scalar("SELECT concat(department_id,'|',found_department_id) FROM risk_report WHERE risk_id=1"), "1|2");
    form.close();
}

TEST_F(ChoiceBoxes, TheDeathRegisterNeedsItsSourceAndTakesTheEraDateAsTyped)
{
    db->exec("INSERT INTO patient (hn, pname, fname, lname, sex, birthday) VALUES "
             " ('0000001','นาย','สมชาย','ใจดี','1','1950-01-01');"
             "INSERT INTO ptcardno (hn, cardtype, cardno) VALUES ('0000001','01','1-1014-00012-34-9');"
             "INSERT INTO icd101 (code, name) VALUES ('I219','Acute myocardial infarction');"
             "INSERT INTO rpt_504_name (id, name1) VALUES (1,'โรคติดเชื้อ'), (2,'โรคระบบไหลเวียนเลือด')");
    TPatientDeathEditForm d;
    d.HNEdit->setText("0000001");
    d.show();
    QApplication::setActiveWindow(&d);
    settle();
    // No source is chosen when the form opens.
    EXPECT_EQ(d.SourceCombo->currentIndex(), -1);
    // As a clerk types them: the digits alone, a two-digit year, the time without its colon.
    typeDate(&d, "DeathDateEdit", "20122567");
    typeDate(&d, "DeathTimeEdit", "0830");
    // The two-digit era year is stored as a full ordinary year.
    typeDate(&d, "DiagDate1Edit", "1/12/67");
    if (const QString dir = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR"); !dir.isEmpty())
        d.grab().save(dir + QStringLiteral("/PatientDeathEditForm-typed.png"));
    type(&d, "death_diag_1", "I219");
    d.dxPickEdit1->setCurrentIndex(d.dxPickEdit1->findText("โรคระบบไหลเวียนเลือด"));
    d.PlaceCombo->setCurrentIndex(1);
    // Saving with no source chosen is refused, and no death row is stored.
    d.saveButton()->click();
    settle();
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Warning), QStringList{"Invalid source"});
    EXPECT_EQ(scalar("SELECT count(*) FROM death"), "0");

    d.SourceCombo->setCurrentIndex(0);
    dialogs.answerYes();  // "Please confirm save ?"
    d.saveButton()->click();
    settle();
    // Source index 0 is stored as 1 and place index 1 as 1, and the cause is the chosen group's id
    // 2.
    EXPECT_EQ(scalar("SELECT concat(death_date,'|',death_place,'|',death_source,'|',death_cause) FROM death"),
              "2024-12-20|1|1|2");
    EXPECT_EQ(scalar("SELECT ifnull(death_time,'-') FROM death"), "08:30:00");
    EXPECT_EQ(scalar("SELECT ifnull(death_diag_date_1,'-') FROM death"), "2024-12-01");
}

}  // namespace

namespace {

// Scrolling the death register's rows with the wheel, the pointer passing over the cause group
// that was chosen, leaves the choice alone: the stored cause is the one picked.
TEST_F(ChoiceBoxes, TheWheelScrollsTheDeathRegisterPastItsCauseGroupWithoutChangingIt)
{
    db->exec("INSERT INTO patient (hn, pname, fname, lname, sex, birthday) VALUES "
             " ('0000001','นาย','สมชาย','ใจดี','1','1950-01-01');"
             "INSERT INTO icd101 (code, name) VALUES ('I219','Acute myocardial infarction');"
             "INSERT INTO rpt_504_name (id, name1) VALUES (1,'โรคติดเชื้อ'), (2,'โรคระบบไหลเวียนเลือด'), (3,'อื่น ๆ')");
    TPatientDeathEditForm d;
    d.HNEdit->setText("0000001");
    d.resize(760, 400);  // shorter than its rows: they scroll
    d.show();
    QApplication::setActiveWindow(&d);
    settle();
    typeDate(&d, "DeathDateEdit", "20/12/2567");
    type(&d, "death_diag_1", "I219");
    d.dxPickEdit1->setCurrentIndex(d.dxPickEdit1->findText("โรคระบบไหลเวียนเลือด"));
    d.PlaceCombo->setCurrentIndex(1);
    d.SourceCombo->setCurrentIndex(0);
    // Focus is away from the combo, so the wheel cannot be taken as a choice made in a focused
    // box.
    d.saveButton()->setFocus();
    auto* scroll = d.findChild<QScrollArea*>("RowsScroll");
    ASSERT_NE(scroll, nullptr);
    // Brings the combo into view so the pointer's wheel lands on it.
    scroll->ensureWidgetVisible(d.dxPickEdit1);
    const int before = scroll->verticalScrollBar()->value();
    for (int notch = 0; notch < 2; ++notch) {
        QWidget* combo = d.dxPickEdit1;
        const QPoint mid = combo->rect().center();
        QWidget* under = combo->childAt(mid) ? combo->childAt(mid) : combo;  // the box's line, as the pointer finds it
        const QPointF at = under->mapFrom(combo, mid);
        // An angle delta of −120 is one notch down.
        QWheelEvent wheel(at, under->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Sent to the widget under the pointer, as the window system would deliver it.
        QApplication::sendEvent(under, &wheel);
    }
    EXPECT_EQ(d.dxPickEdit1->currentText(), "โรคระบบไหลเวียนเลือด");
    // The rows must have scrolled, so the wheel was not simply swallowed.
    EXPECT_GT(scroll->verticalScrollBar()->value(), before) << "the rows did not scroll";
    dialogs.answerYes();  // "Please confirm save ?"
    d.saveButton()->click();
    settle();
    // The last dialog text is printed if the stored cause differs.
    EXPECT_EQ(scalar("SELECT death_cause FROM death"), "2") << dialogs.lastText().toStdString();
    d.hide();
}

}  // namespace
