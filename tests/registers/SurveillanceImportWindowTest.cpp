/*
 * Drives the surveillance import form as a user would and checks what it shows on each of its
 * three tabs. The first test loads the clinic fixture and checks the export tab, with its disabled
 * button, its unavailable notice and the error for a missing code database. It then checks the
 * mapping grid with its refresh prompt, and an online send that fills both the patient grid and
 * the surveillance_patient table. The second test runs SurveillanceExportRows directly and routes
 * each step's rows into the form's logic through the sourceRows callback. It shows the convert
 * monitor appears only after ShowDataProcess is ticked.
 */
#include "registers/SurveillanceImportU.h"
#include "tests/support/WindowTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "core/KevraDMU.h"
#include "platform/ui/DataGrid.h"
#include "registers/ConvertMonitorU.h"
#include "registers/SurveillanceExportRows.h"

#include <QGroupBox>

namespace {

class SurveillanceWindow : public WindowTest {};

TEST_F(SurveillanceWindow, ShowsMappingsSendsOnlineAndSaysWritingAccessFilesIsNotAvailable)
{
    // Emptying both clinic tables first means the counts checked below (3 in the combo, 4 in the
    // grid) rest only on what surveillance.sql loads.
    db->exec(QStringLiteral("DELETE FROM clinicmember; DELETE FROM clinic"));
    db->load(QStringLiteral("surveillance.sql"));
    auto* form = new TSurveillanceImportForm;
    // The form is created with new and freed by the close() at the end of the test.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->resize(900, 640);
    form->show();
    settle();

    EXPECT_FALSE(form->cxButton4->isEnabled());
    EXPECT_TRUE(form->UnavailableLabel->isVisible());
    EXPECT_EQ(form->ClinicCombo->count(), 3);
    // The password box of the access database hides what is typed.
    EXPECT_EQ(form->mdbpassword->echoMode(), QLineEdit::Password);

    // The code database is missing: a clear error, and the drop-downs ask for a connection.
    form->JvFilenameEdit2->setText(dataFolder.path() + QStringLiteral("/none/DBGeneral.mdb"));
    // The code database path points into a folder that does not exist under the data folder.
    form->cxButton6->click();
    // ASSERT rather than EXPECT, so the [0] on the next line is reached only when exactly one
    // error was recorded.
    ASSERT_EQ(dialogs.texts(ScriptedDialogService::Error).size(), 1);
    EXPECT_TRUE(dialogs.texts(ScriptedDialogService::Error)[0].contains(QStringLiteral("DBGeneral.mdb")));
    saveScreenshot(form, QStringLiteral("SurveillanceImport-export"));

    form->PageControl->setCurrentIndex(1);
    settle();
    EXPECT_EQ(form->ClinicGrid->model()->rowCount(), 4);
    // The refresh button is looked up by object name because it is not one of the form's named
    // members; with no connection made it answers with a message, not an error.
    form->findChild<QPushButton*>(QStringLiteral("RefreshButton0"))->click();
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Message), QStringList{QStringLiteral("ต้องกดเชื่อมต่อก่อน")});
    saveScreenshot(form, QStringLiteral("SurveillanceImport-mapping"));

    form->PageControl->setCurrentIndex(2);
    // Sending works on the clinic picked in the combo; the four fixture patients of that clinic
    // appear in the grid, in the warehouse table read through dw, and as 4/4 in the status label.
    form->ClinicCombo->setCurrentText(QStringLiteral("คลินิกเบาหวาน"));
    form->SendKeyPatientButton->click();
    settle();
    EXPECT_EQ(form->PatientGrid->model()->rowCount(), 4);
    EXPECT_EQ(dw->scalar("select count(*) from surveillance_patient"), "4");
    EXPECT_EQ(form->StatusLabel2->text(), QStringLiteral("Processing ... 4/4"));
    saveScreenshot(form, QStringLiteral("SurveillanceImport-online"));
    form->close();
}

// "Show Process Data": each step's source rows go to the monitor window, and only when
// ticked.
TEST_F(SurveillanceWindow, ShowProcessDataShowsEachStepsSourceRowsInTheMonitor)
{
    db->exec(QStringLiteral("DELETE FROM clinicmember; DELETE FROM clinic"));
    db->load(QStringLiteral("surveillance.sql"));
    auto* form = new TSurveillanceImportForm;
    form->show();
    settle();
    QStringList steps;
    SurveillanceExportRows source(GetMainConnection(), {}, {{1, "เบาหวาน"}, {2, "ความดัน"}, {3, "หัวใจ"}});
    // Stands in for the form's own wiring: each step's name is recorded, and its rows are handed
    // to the form's logic exactly as a real run would hand them.
    source.sourceRows = [&](const QString& step, const DataPacket& rows) {
        steps << step;
        form->logic().sourceRows(step, rows);
    };
    // With the box unticked, all three steps still run, but sourceRows must not create a monitor.
    source.build({}, QDate(2026, 3, 5));
    EXPECT_EQ(steps, (QStringList{"KeyPatient", "Patient", "Visit"}));
    EXPECT_FALSE(form->monitor()) << "not ticked: no monitor";

    form->ShowDataProcess->setChecked(true);
    // Each step replaces what the monitor shows, so after the build its source group and grid hold
    // the Visit step, the last of the three.
    source.build({"000000002", false, 0}, QDate(2026, 3, 5));
    ASSERT_TRUE(form->monitor());
    EXPECT_TRUE(form->monitor()->isVisible());
    EXPECT_EQ(form->monitor()->windowTitle(), "Convert Monitor");
    EXPECT_EQ(form->monitor()->SourceGroup->title(), QStringLiteral("ต้นทาง : Visit"));
    EXPECT_GE(form->monitor()->cxGrid1->model()->rowCount(), 1) << "the last step's rows";
    saveScreenshot(form->monitor(), QStringLiteral("SurveillanceImport-monitor"));
    form->close();
    settle();
}

}  // namespace
