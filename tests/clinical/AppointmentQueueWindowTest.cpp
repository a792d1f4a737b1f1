/*
 * Window tests of the appointment queue form, opened through the dxBarButton133Click command
 * against the appointments fixture with the clinical module registered. They drive the form's
 * widgets with real clicks and keys and check the grid's model, the scripted dialogs and the rows
 * written to the dw. Dates typed with era years must parse before any list command runs. The send
 * to the dw is gated on the hospital type. The window's size, or its filling of the work area,
 * carries over from one opening to the next.
 */
#include "clinical/AppointmentQueueViewU.h"
#include "clinical/ClinicalModule.h"
#include "clinical/EraDateEdit.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "core/FormStorage.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/MdiArea.h"
#include "platform/ui/PrinterList.h"
#include "tests/support/WindowTest.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

class AppointmentQueueWindow : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        db->load(QStringLiteral("appointments.sql"));
        // Registers the commands so RunCommand can open the form by name.
        RegisterClinicalModule();
    }
    // With RAVELLE_SCREENSHOT_DIR set, the window is kept as a picture to look at.
    static void shot(QWidget* w, const QString& name)
    {
        // Empty unless the variable is set, so screenshots are skipped by default.
        const QString dir = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        w->grab().save(dir + '/' + name + ".png");
    }

    // Today is fixed, so the date boxes' initial text is known.
    FixedClock clock{QDateTime(QDate(2024, 6, 10), QTime(9, 0))};
    // Two printers, with "Counter" as the default.
    FixedPrinterList printers{{"Front", "Counter"}, "Counter"};
};

TEST_F(AppointmentQueueWindow, ANurseListsFiltersExportsAndChoosesAPrinter)
{
    QWidget* opened = nullptr;
    // RunCommand reports Opened and hands out the new widget.
    ASSERT_EQ(RunCommand("dxBarButton133Click", &opened), CommandResult::Opened);
    auto* form = qobject_cast<TAppointmentViewForm*>(opened);
    ASSERT_TRUE(form);
    form->resize(1200, 620);
    EXPECT_EQ(form->caption(), QStringLiteral("ตรวจสอบคิวรายการนัดหมาย"));
    EXPECT_EQ(form->dxPickEdit1->count(), 4);  // "" and the three clinics
    // The date box shows today with its era year.
    EXPECT_EQ(form->dxDateEdit1->text(), "10/06/2567");

    // Typed as a nurse types them: the whole date over the selection, and two digits into
    // the day she clicked.
    form->show();
    // Keyboard and mouse events need an active window.
    QApplication::setActiveWindow(form->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->window()));
    form->dxDateEdit1->setFocus();
    // Ctrl+A selects the whole text, so the typed date replaces it.
    QTest::keyClick(form->dxDateEdit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form->dxDateEdit1, "01/06/2567");
    QLineEdit* line = form->dxDateEdit2->findChild<QLineEdit*>();
    // Clicks across the line until the caret sits after the first day digit, where a nurse's click
    // would put it.
    for (int x = 0; x < line->width(); ++x) {
        QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, QPoint(x, line->height() / 2));
        if (line->cursorPosition() == 1) break;
    }
    ASSERT_EQ(line->cursorPosition(), 1);
    ASSERT_TRUE(form->dxDateEdit2->hasFocus());
    QTest::keyClicks(form->dxDateEdit2, "30");
    // Typing "30" there replaces the day and keeps month and year.
    EXPECT_EQ(form->dxDateEdit2->text(), "30/06/2567");
    QTest::mouseClick(form->SeSkinButton1, Qt::LeftButton);
    EXPECT_EQ(form->dxDateEdit1->date(), QDate(2024, 6, 1));
    EXPECT_EQ(form->dxDateEdit2->date(), QDate(2024, 6, 30));
    // Six rows, the same as the logic test's month without filters.
    EXPECT_EQ(form->dxDBGrid1->model()->rowCount(), 6);
    const QAbstractItemModel* m = form->dxDBGrid1->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ลำดับ"));
    shot(form, "AppointmentQueueList");

    // A doctor name that names nobody: an error, and the list stays.
    form->DxPickEdit2->setText(QStringLiteral("นพ.ไม่มีชื่อนี้"));
    form->SeSkinButton1->click();
    EXPECT_EQ(dialogs.count(ScriptedDialogService::Error), 1);
    EXPECT_EQ(form->dxDBGrid1->model()->rowCount(), 6);
    // Cleared so the missed list below runs unfiltered.
    form->DxPickEdit2->clear();

    form->SeSkinButton6->click();
    EXPECT_EQ(form->dxDBGrid1->model()->rowCount(), 5);  // today's who have not come yet included
    shot(form, "AppointmentQueueMissed");

    // Records the path the export asks to open instead of launching a program.
    RecordingDesktopOpener opener;
    form->ExcelExport1->trigger();
    ASSERT_EQ(opener.opened.size(), 1);
    // The written file is not empty and carries the expected name.
    EXPECT_GT(QFileInfo(opener.opened[0]).size(), 0);
    EXPECT_TRUE(opener.opened[0].endsWith("/excel.xlsx"));

    form->cxButton3->click();
    EXPECT_TRUE(form->dxPickEdit4->isVisible());
    EXPECT_EQ(form->dxPickEdit4->currentIndex(), -1);  // "Default" is no printer's name
    // Choosing index 1 writes the printer name and index to the form and hides the picker again.
    emit form->dxPickEdit4->activated(1);
    EXPECT_EQ(form->dxEdit3->text(), "Counter");
    EXPECT_EQ(form->printerindex2->text(), "1");
    EXPECT_FALSE(form->dxPickEdit4->isVisible());
    form->close();
}

TEST_F(AppointmentQueueWindow, TheMissedListIsSentOnlyByAHospital)
{
    QWidget* opened = nullptr;
    ASSERT_EQ(RunCommand("dxBarButton133Click", &opened), CommandResult::Opened);
    auto* form = qobject_cast<TAppointmentViewForm*>(opened);
    // setDate skips typing; only the range matters here.
    form->dxDateEdit1->setDate(QDate(2024, 6, 1));
    form->dxDateEdit2->setDate(QDate(2024, 6, 30));
    // A non-hospital type gets the message and sends nothing.
    db->exec("UPDATE hospcode SET hosptype='สถานีอนามัย'");
    form->cxButton4->click();
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Message), QStringList{QStringLiteral("สำหรับ โรงพยาบาลเท่านั้น")});
    db->exec("UPDATE hospcode SET hosptype='รพช.'");
    form->cxButton4->click();
    // Five missed appointments are sent, but two share a visit, so the dw holds four rows.
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Info), QStringList{QStringLiteral("ส่งข้อมูลแล้ว 5 รายการ")});
    EXPECT_EQ(QString::fromUtf8(dw->scalar("select count(*) from not_appointment")), "4");
    form->close();
}

TEST_F(AppointmentQueueWindow, TheWindowKeepsItsSize)
{
    QWidget* opened = nullptr;
    ASSERT_EQ(RunCommand("dxBarButton133Click", &opened), CommandResult::Opened);
    // The size given here must survive the close.
    opened->resize(1000, 510);
    opened->close();
    // Lets the close finish and store the size before the form is opened again.
    settle();
    ASSERT_EQ(RunCommand("dxBarButton133Click", &opened), CommandResult::Opened);
    EXPECT_EQ(opened->size(), QSize(1000, 510));
    opened->close();
}

// In the work area the queue opens filling it, also where an older version kept the size
// every close left it at; a size the user gives it is kept, and left filling it fills again.
TEST_F(AppointmentQueueWindow, TheQueueFillsTheWorkAreaUnlessTheUserSizedIt)
{
    // A size stored by earlier closes must not stop the window from opening to fill the area.
    FormStorage()->setValue(QStringLiteral("AppointmentViewForm/Size"), QSize(960, 620));
    WorkArea workArea;
    MdiArea& area = workArea.area;
    // Opens the form and returns its frame in the work area.
    const auto open = [&] {
        QWidget* opened = nullptr;
        EXPECT_EQ(RunCommand("dxBarButton133Click", &opened), CommandResult::Opened);
        settle();
        return FormRegistry::subWindowOf(opened);
    };
    QMdiSubWindow* frame = open();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->geometry(), area.viewport()->rect());
    // Filled, every column shows: no scroll bar takes a row's room.
    auto* form = qobject_cast<TAppointmentViewForm*>(frame->widget());
    ASSERT_TRUE(form);
    form->dxDateEdit1->setDate(QDate(2024, 6, 1));
    form->dxDateEdit2->setDate(QDate(2024, 6, 30));
    form->SeSkinButton1->click();
    settle();
    EXPECT_EQ(form->dxDBGrid1->model()->rowCount(), 6);
    EXPECT_FALSE(form->dxDBGrid1->horizontalScrollBar()->isVisible());
    // An empty list means no row faults, and the faults are joined into the failure message.
    EXPECT_TRUE(listRowFaults(form).isEmpty()) << listRowFaults(form).join(' ').toStdString();
    // Screenshots the form alone on a desktop, otherwise the whole area.
    saveScreenshot(onDesktop() ? static_cast<QWidget*>(form) : static_cast<QWidget*>(&area), QStringLiteral("AppointmentQueueInWorkArea"));
    // A size different from the viewport, which the next opening must keep.
    const QSize userSize(1100, area.viewport()->height() - 30);
    frame->setGeometry(QRect(QPoint(20, 10), userSize));
    frame->close();
    settle();
    frame = open();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->size(), userSize);
    // Filling the area by hand switches back to opening filled.
    frame->setGeometry(area.viewport()->rect());
    frame->close();
    settle();
    frame = open();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->geometry(), area.viewport()->rect());
    frame->close();
}

// A date typed wrong stops the list's commands, whichever way they are pressed: the nurse is
// told which text is no date, and the list is not filled for the last date the box took.
// Once corrected the list runs; "ปิด" closes while the date is still wrong.
TEST_F(AppointmentQueueWindow, AWrongTypedDateStopsTheListsCommandsButNotClose)
{
    WorkArea workArea;
    MdiArea& area = workArea.area;
    // The area must be active for typed keys to reach the date boxes.
    QApplication::setActiveWindow(&area);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    QWidget* opened = nullptr;
    ASSERT_EQ(RunCommand("dxBarButton133Click", &opened), CommandResult::Opened);
    settle();
    auto* form = qobject_cast<TAppointmentViewForm*>(opened);
    ASSERT_TRUE(form);
    ASSERT_TRUE(FormRegistry::subWindowOf(form));
    // Selects the box's text and types over it, as a nurse would.
    const auto type = [](QDateEdit* box, const char* text) {
        QTest::mouseClick(box->findChild<QLineEdit*>(), Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    };
    type(form->dxDateEdit1, "01/06/2567");
    type(form->dxDateEdit2, "30/06/2567");
    type(form->dxDateEdit2, "31/06/2567");  // June has 30 days
    // The box still holds its last valid date, which the list commands must not use.
    ASSERT_EQ(form->dxDateEdit2->date(), QDate(2024, 6, 30)) << "the last date the box took";

    // Named by the label just before the box.
    const QString warning = QStringLiteral("ถึง: \"31/06/2567\" ไม่ใช่วันที่: พิมพ์เป็น วัน/เดือน/ปี พ.ศ. เช่น 31/12/2569");
    // Mouse click and Space both reach the same check.
    const std::vector<std::pair<const char*, std::function<void()>>> presses{
        {"a click on the appointments", [&] { QTest::mouseClick(form->SeSkinButton1, Qt::LeftButton); }},
        {"a click on the missed ones", [&] { QTest::mouseClick(form->SeSkinButton6, Qt::LeftButton); }},
        {"Space on the appointments",
         [&] {
             form->SeSkinButton1->setFocus(Qt::TabFocusReason);
             QTest::keyClick(form->SeSkinButton1, Qt::Key_Space);
         }},
    };
    for (const auto& [how, press] : presses) {
        SCOPED_TRACE(how);
        // Cleared for each press, so each press must produce exactly one warning.
        dialogs.clear();
        press();
        EXPECT_EQ(dialogs.texts(ScriptedDialogService::Warning), QStringList{warning});
        // The model may not exist before any list has run, so that case counts as zero rows.
        EXPECT_EQ(form->dxDBGrid1->model() ? form->dxDBGrid1->model()->rowCount() : 0, 0) << "the list ran on 30/06";
        // Focus returns to the wrong box with its text kept, ready for correction.
        EXPECT_TRUE(form->dxDateEdit2->hasFocus());
        EXPECT_EQ(form->dxDateEdit2->text(), "31/06/2567");
        // The button is not left pressed after the warning.
        EXPECT_FALSE(form->SeSkinButton1->isDown());
    }

    dialogs.clear();
    // A valid date lets the list run.
    type(form->dxDateEdit2, "15/06/2567");
    QTest::mouseClick(form->SeSkinButton1, Qt::LeftButton);
    EXPECT_TRUE(dialogs.texts(ScriptedDialogService::Warning).isEmpty());
    ASSERT_TRUE(form->dxDBGrid1->model());
    const int shown = form->dxDBGrid1->model()->rowCount();
    EXPECT_GT(shown, 0);

    // A day past the month's end in the first box is refused in the same way, and the grid keeps
    // its earlier rows.
    type(form->dxDateEdit1, "31/11/2567");
    QTest::mouseClick(form->SeSkinButton1, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Warning).size(), 1);
    EXPECT_EQ(form->dxDBGrid1->model()->rowCount(), shown);
    dialogs.clear();
    // QPointer becomes null if closing deletes the frame.
    QPointer<QMdiSubWindow> frame = FormRegistry::subWindowOf(form);
    QTest::mouseClick(form->SeSkinButton3, Qt::LeftButton);
    settle();
    // The close button shows no dialog, even with the wrong date in place.
    EXPECT_TRUE(dialogs.calls().isEmpty());
    EXPECT_TRUE(frame.isNull() || !frame->isVisible()) << "ปิด did not close the window";
}
