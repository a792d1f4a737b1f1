// The report menu, the letter print and the family folder print as windows, opened through
// their commands on the fixture's rows (screenshots with RAVELLE_SCREENSHOT_DIR).
#include "core/CommandTable.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/PrinterList.h"
#include "reporting/FamilyFolderPrintU.h"
#include "reporting/LetterPrintU.h"
#include "reporting/PrinterChoice.h"
#include "reporting/ReportMainU.h"
#include "reporting/ReportingModule.h"
#include "tests/support/WindowTest.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>

class ReportMenuWindows : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db->load(QStringLiteral("report_menu.sql"));
        CommandRegistry::instance().unregisterAll();
        RegisterReportingModule();
    }
    template <class T>
    T* open(const QString& command)
    {
        QWidget* w = nullptr;
        EXPECT_EQ(RunCommand(command, &w), CommandResult::Opened);
        settle();
        return qobject_cast<T*>(w);
    }
    static void screenshot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        w->resize(1280, 760);
        settle();
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
};

TEST_F(ReportMenuWindows, ReportMenuListsModulesAndSaysWhenTheDesignerIsMissing)
{
    auto* form = open<TReportMainForm>(QStringLiteral("dxBarButton53Click"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->logic().ReportModuleCDS.recordCount(), 2);
    EXPECT_EQ(form->logic().ReportCDS.recordCount(), 1);  // the first module's templates
    form->logic().ReportModuleCDS.last();
    EXPECT_EQ(form->logic().ReportCDS.recordCount(), 4);
    form->SearchEdit->setText(QStringLiteral("50%"));
    form->SearchButtonClick();
    EXPECT_EQ(form->logic().currentName(), QStringLiteral("CUSTOM-50% ส่วนลด"));
    screenshot(form, QStringLiteral("ReportMainForm"));

    // The report designer runs modally as a window of its own and is freed when it closes.
    QString opened;
    QPointer<QWidget> designer;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits("TReportDesignForm")) designer = w;
        if (!designer) return;
        poll.stop();
        opened = QString::fromLatin1(designer->metaObject()->className());
        // As a save in the designer would.
        db->exec(QStringLiteral("UPDATE reporttemplate SET last_update='2026-12-15 10:30:00' WHERE name LIKE 'CUSTOM-50!% %' ESCAPE '!'"));
        designer->close();
    });
    poll.start(20);
    form->DesignButtonClick();
    settle();
    EXPECT_EQ(opened, QStringLiteral("TReportDesignForm"));
    EXPECT_TRUE(designer.isNull());
    // The list shows the template's new time of change, on the same row.
    EXPECT_EQ(form->logic().currentName(), QStringLiteral("CUSTOM-50% ส่วนลด"));
    EXPECT_EQ(form->logic().ReportCDS.value(QStringLiteral("last_update")).toDateTime(),
              QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
    // A build without the designer says so.
    CommandRegistry::instance().unregisterAll();
    form->DesignButtonClick();
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Warning), QStringList{"Report Designer is not available."});
    form->close();
}

TEST_F(ReportMenuWindows, LetterPrintFillsItsChoicesAndShowsTheOffices)
{
    FixedPrinterList printers({QStringLiteral("Envelope-1"), QStringLiteral("Laser")});
    auto* form = open<TLetterPrintForm>(QStringLiteral("dxBarButton157Click"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->hosptypelist->count(), 2);
    form->hosptypelist->setCurrentText(QStringLiteral("สถานีอนามัย"));
    form->listchw->setCurrentIndex(0);
    EXPECT_EQ(form->hosptypeid->text(), QStringLiteral("สถานีอนามัย"));
    EXPECT_EQ(form->chwid->text(), QStringLiteral("40"));
    form->ShowButtonClick();
    EXPECT_EQ(form->CountLabel->text(), QStringLiteral("2"));
    EXPECT_EQ(form->ChartCoverSpinEdit->value(), 1);
    EXPECT_EQ(form->PrinterText2->printer(), QStringLiteral("Default"));
    form->PrinterText2->change();
    form->PrinterText2->choose(1);
    EXPECT_EQ(form->PrinterText2->printer(), QStringLiteral("Laser"));
    EXPECT_FALSE(form->PrinterText2->list()->isVisible());
    screenshot(form, QStringLiteral("LetterPrintForm"));
    form->close();
}

TEST_F(ReportMenuWindows, FamilyFolderShowsTheAreaAndItsSettings)
{
    auto* form = open<TFamilyFolderPrintForm>(QStringLiteral("dxBarButton155Click"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->logic().VillageCDS.recordCount(), 2);
    EXPECT_EQ(form->logic().HouseCDS.recordCount(), 2);
    EXPECT_EQ(form->logic().PersonCDS.recordCount(), 3);
    EXPECT_FALSE(form->PrintAllVillagesButton->isEnabled());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Family Folder Print"));
    form->LogMemo->appendPlainText(QStringLiteral("line"));
    screenshot(form, QStringLiteral("FamilyFolderPrintForm"));
    form->PageControl->setCurrentIndex(1);
    EXPECT_EQ(form->logic().FFPrintCDS.recordCount(), 6);
    screenshot(form, QStringLiteral("FamilyFolderPrintForm-settings"));
    form->PageControl->setCurrentIndex(2);
    screenshot(form, QStringLiteral("FamilyFolderPrintForm-printer"));
    form->close();
}

// In the work area under the open ribbon of a 1366x768 screen the house and person lists the
// user works in show five whole rows each (where a task bar takes its strip too), and the
// house list's coordinates are not cut. The log takes its room only once it has lines.
TEST_F(ReportMenuWindows, FamilyFolderListsShowFiveRowsInTheWorkArea)
{
    // Coordinates as a GPS reading gives them.
    db->exec(QStringLiteral("UPDATE house SET latitude = 16.4321457, longitude = 102.8356123"));
    WorkArea workArea;
    auto* form = open<TFamilyFolderPrintForm>(QStringLiteral("dxBarButton155Click"));
    ASSERT_TRUE(form);
    settle();
    ASSERT_EQ(form->logic().HouseCDS.recordCount(), 2);
    EXPECT_TRUE(listRowFaults(form).isEmpty()) << listRowFaults(form).join('\n').toStdString();
    for (QTableView* grid : {static_cast<QTableView*>(form->HouseGrid), static_cast<QTableView*>(form->PersonGrid)})
        EXPECT_GE(rowsShown(grid), 5) << grid->objectName().toStdString();
    QAbstractItemModel* houses = form->HouseGrid->model();
    for (int c = 0; c < houses->columnCount(); ++c) {
        const QString header = houses->headerData(c, Qt::Horizontal).toString();
        if (header != QStringLiteral("ละติจูด") && header != QStringLiteral("ลองจิจูด")) continue;
        EXPECT_GE(form->HouseGrid->columnWidth(c), static_cast<QAbstractItemView*>(form->HouseGrid)->sizeHintForColumn(c))
            << header.toStdString();
    }
    saveScreenshot(onDesktop() ? static_cast<QWidget*>(form) : static_cast<QWidget*>(&workArea.area),
                   QStringLiteral("FamilyFolderInWorkArea"));
    EXPECT_FALSE(form->LogMemo->isVisible());
    form->LogMemo->appendPlainText(QStringLiteral("หมู่บ้าน > บ้านสำราญ"));
    EXPECT_TRUE(form->LogMemo->isVisible());
    form->LogMemo->clear();
    EXPECT_FALSE(form->LogMemo->isVisible());
    form->close();
}
