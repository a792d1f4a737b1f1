// A register window filled through its widgets and saved with its own button: the date
// typed with its Buddhist-era year, one choice made and one left empty.
#include "registers/ComServiceEditU.h"
#include "registers/DcPlanU.h"
#include "platform/ui/DataGrid.h"
#include "registers/ExportTTMU.h"
#include "registers/RegisterWindowParts.h"
#include "tests/registers/OfficeTestDb.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

class RegisterWindowSave : public OfficeTest {};

TEST_F(RegisterWindowSave, AnITRequestStoresTheEraDateAndLeavesTheUnchosenPriorityEmpty)
{
    TComServiceEditForm d;
    d.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(d.logic().isNew());
    EXPECT_EQ(d.maintenance_piority_id->currentText(), "") << "nothing chosen yet";
    d.findChild<QLineEdit*>("inform_date")->setText("01/03/2569");
    d.findChild<QLineEdit*>("inform_by")->setText("ห้องยา");
    d.findChild<QPlainTextEdit*>("maintenance_promblem")->setPlainText("เครื่องพิมพ์ไม่ทำงาน");
    d.maintenance_piority_id->setCurrentIndex(1);
    d.maintenance_piority_id->setCurrentIndex(0);  // changed the mind: no priority
    d.saveButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.calls().size(), 0) << dialogs.lastText().toStdString();
    EXPECT_EQ(scalar("SELECT concat(inform_date,'|',inform_by,'|',ifnull(maintenance_piority_id,'-')) FROM "
                     "it_maintenance WHERE maintenance_promblem='เครื่องพิมพ์ไม่ทำงาน'"),
              "2026-03-01|ห้องยา|-");
}

TEST_F(RegisterWindowSave, TheTTMExportRunsOnceWhateverIsClickedOrClosedWhileItPumpsEvents)
{
    QTemporaryDir out;
    QPointer<TExportTTMForm> form = new TExportTTMForm;
    form->show();
    form->FolderEdit->setText(out.path() + "/");
    // Both arrive while the export pumps events for its log and progress.
    QMetaObject::invokeMethod(form, "cxButton1Click", Qt::QueuedConnection);
    QMetaObject::invokeMethod(form, "close", Qt::QueuedConnection);
    form->cxButton1->click();
    ASSERT_TRUE(form) << "closed under the running export";
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Message),
              QStringList{"Export success ! Save to Folder " + form->exportFolder()});
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->cxButton1->isEnabled());
    // Afterwards the window closes normally.
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);
}

namespace {
bool setCell(DataGrid* grid, const QString& field, const QVariant& value)
{
    const int column = grid->dataModel()->columnOfField(field);
    return grid->model()->setData(grid->model()->index(grid->currentIndex().isValid() ? grid->currentIndex().row() : 0,
                                                       column),
                                  value, Qt::EditRole);
}
}  // namespace

// The list window: a cell typed in place and "Save" store the plan and close; a row started
// in the empty list gets its number from the counter; numbers and looked-up names are never
// typed.
TEST_F(RegisterWindowSave, TheDischargePlanListIsTypedIntoAndSavedThroughTheWindow)
{
    QPointer<TDcPlanForm> form = new TDcPlanForm;
    form->show();
    form->DateEdit1->setDate(QDate(2026, 2, 10));
    form->DateEdit2->setDate(QDate(2026, 2, 10));
    ASSERT_EQ(form->cxGrid1->model()->rowCount(), 1);
    form->cxGrid1->setCurrentIndex(form->cxGrid1->model()->index(0, 0));
    EXPECT_TRUE(setCell(form->cxGrid1, "contact_phone", "081-234-5678"));
    EXPECT_FALSE(setCell(form->cxGrid1, "hhc", "99"));
    EXPECT_FALSE(setCell(form->cxGrid1, "ptname", "ใครก็ได้"));
    form->SaveButton->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialogs.calls().size(), 0) << dialogs.lastText().toStdString();
    EXPECT_FALSE(form) << "closed after the save";
    EXPECT_EQ(scalar("select concat(contact_phone,'|',hn) from dcplan where hhc='15'"), "081-234-5678|0001234");

    // A range without plans: entering the list starts a row.
    form = new TDcPlanForm;
    form->show();
    form->DateEdit1->setDate(QDate(2026, 3, 1));
    form->DateEdit2->setDate(QDate(2026, 3, 31));
    ASSERT_EQ(form->cxGrid1->model()->rowCount(), 0);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(form->cxGrid1, &in);
    ASSERT_EQ(form->cxGrid1->model()->rowCount(), 1);
    form->cxGrid1->setCurrentIndex(form->cxGrid1->model()->index(0, 2));
    EXPECT_TRUE(setCell(form->cxGrid1, "hn", "0001234"));
    EXPECT_TRUE(setCell(form->cxGrid1, "disc", QDate(2026, 3, 2)));
    form->SaveButton->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialogs.calls().size(), 0) << dialogs.lastText().toStdString();
    EXPECT_FALSE(form);
    EXPECT_EQ(scalar("select concat(hhc,'|',hn,'|',disc) from dcplan where disc='2026-03-02'"), "16|0001234|2026-03-02");
}
