#include "registers/SurveillanceImportU.h"
#include "tests/support/WindowTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "platform/ui/DataGrid.h"

namespace {

class SurveillanceWindow : public WindowTest {};

TEST_F(SurveillanceWindow, ShowsMappingsSendsOnlineAndSaysWritingAccessFilesIsNotAvailable)
{
    db->exec(QStringLiteral("DELETE FROM clinicmember; DELETE FROM clinic"));
    db->load(QStringLiteral("surveillance.sql"));
    auto* form = new TSurveillanceImportForm;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->resize(900, 640);
    form->show();
    settle();

    EXPECT_FALSE(form->cxButton4->isEnabled());
    EXPECT_TRUE(form->UnavailableLabel->isVisible());
    EXPECT_EQ(form->ClinicCombo->count(), 3);
    EXPECT_EQ(form->mdbpassword->echoMode(), QLineEdit::Password);

    // The code database is missing: a clear error, and the drop-downs ask for a connection.
    form->JvFilenameEdit2->setText(dataFolder.path() + QStringLiteral("/none/DBGeneral.mdb"));
    form->cxButton6->click();
    ASSERT_EQ(dialogs.texts(ScriptedDialogService::Error).size(), 1);
    EXPECT_TRUE(dialogs.texts(ScriptedDialogService::Error)[0].contains(QStringLiteral("DBGeneral.mdb")));
    saveScreenshot(form, QStringLiteral("SurveillanceImport-export"));

    form->PageControl->setCurrentIndex(1);
    settle();
    EXPECT_EQ(form->ClinicGrid->model()->rowCount(), 4);
    form->findChild<QPushButton*>(QStringLiteral("RefreshButton0"))->click();
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Message), QStringList{QStringLiteral("ต้องกดเชื่อมต่อก่อน")});
    saveScreenshot(form, QStringLiteral("SurveillanceImport-mapping"));

    form->PageControl->setCurrentIndex(2);
    form->ClinicCombo->setCurrentText(QStringLiteral("คลินิกเบาหวาน"));
    form->SendKeyPatientButton->click();
    settle();
    EXPECT_EQ(form->PatientGrid->model()->rowCount(), 4);
    EXPECT_EQ(dw->scalar("select count(*) from surveillance_patient"), "4");
    EXPECT_EQ(form->StatusLabel2->text(), QStringLiteral("Processing ... 4/4"));
    saveScreenshot(form, QStringLiteral("SurveillanceImport-online"));
    form->close();
}

}  // namespace
