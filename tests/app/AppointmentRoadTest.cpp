// The road a nurse of the demo walks: log in, open the appointment queue from the ribbon,
// list today's appointments, print an appointment card to the PDF printer, and read the
// patient's name and the Buddhist-era date back from the PDF.
#include "app/DemoSetup.h"
#include "app/ProgramModules.h"
#include "clinical/AppointmentQueueViewU.h"
#include "clinical/EraDateEdit.h"
#include "core/CommandTable.h"
#include "core/KevraDMU.h"
#include "core/LoginSequence.h"
#include "core/LoginU.h"
#include "core/MainU.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/MdiArea.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/KeyboardLayout.h"
#include "platform/ui/PrinterList.h"
#include "platform/ui/ProcessLauncher.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/report/ReportPreview.h"
#include "reporting/RBuilderDMU.h"
#include "tests/app/DemoTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QComboBox>
#include <QFileInfo>
#include <QStatusBar>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

namespace {

// Polls `done` in 20 ms event slices and flushes deferred deletes so windows freed by deleteLater
// really go. The final call means a condition met right at the deadline still counts.
bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

}  // namespace

TEST(AppointmentRoad, ANursePrintsAnAppointmentCardFromTheQueue)
{
    REQUIRE_TEST_SERVER();
    DataFolderScope data;
    const DemoSetupOptions o = demoServerOptions();
    DemoDropAtEnd drop{o};
    DemoSetup::run(o);

    // The global data module is set aside and nulled so the login sequence makes its own; it is
    // restored at the end.
    TKevraDM* previousDm = KevraDM;
    KevraDM = nullptr;
    ScriptedDialogService dialogs;
    FixedClock clock{QDateTime(o.today, QTime(8, 30))};
    FixedPrinterList printers{{}, {}};  // a machine without a printer, as CI is
    ScriptedKeyboardLayout keyboard;
    KeyboardLayout::setInstance(&keyboard);
    RecordingProcessLauncher launcher;

    // The hook runs the real login sequence and counts the runs that finish, which is what the
    // wait below watches.
    int loginsDone = 0;
    LoginSequenceHook = [&](TMainForm& f) {
        RunLoginSequence(&f);
        ++loginsDone;
    };
    RegisterProgramModules();
    {
        TMainForm form;
        // The timer checks the active modal widget every 20 ms; `tried` fills in the login form
        // only once, so a refused login is not retried endlessly.
        bool tried = false;
        QTimer login;
        QObject::connect(&login, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TLoginForm*>(QApplication::activeModalWidget());
            if (!dialog || tried) return;
            tried = true;
            dialog->UserNameEdit->setText(QStringLiteral("nurse"));
            dialog->PasswordEdit->setText(QStringLiteral("nurse"));
            dialog->OKButtonClick();
        });
        login.start(20);
        // A 1366x768 screen, the ribbon open.
        form.setWindowState(Qt::WindowNoState);
        form.setGeometry(0, 0, 1366, 768);
        form.show();
        // Waits up to 30 seconds for the login sequence to finish.
        ASSERT_TRUE(waitUntil([&] { return loginsDone > 0; }, 30000));
        login.stop();
        ASSERT_EQ(CurrentLoginName, "nurse");
        // The ribbon's groups are shown and events processed before a command is triggered from
        // it.
        form.dxRibbon1->setGroupsHidden(false);
        QCoreApplication::processEvents();

        // The ribbon's item of the queue, on the "AppointMent" tab.
        QAction* item = form.CommandAction(QStringLiteral("dxBarButton133Click"));
        ASSERT_TRUE(item);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        TAppointmentViewForm* queue = nullptr;
        // If several queue forms are open, the last one listed is kept.
        for (QWidget* w : FormRegistry::openForms())
            if (auto* q = qobject_cast<TAppointmentViewForm*>(w)) queue = q;
        ASSERT_TRUE(queue) << dialogs.lastText().toStdString();

        // Today's appointments (the window starts on today).
        queue->SeSkinButton1->click();
        ClientDataSet& list = queue->logic().cds;
        ASSERT_GT(list.recordCount(), 0) << dialogs.lastText().toStdString();
        // The queue fills the work area under the ribbon and its list has room for eight rows.
        QCoreApplication::processEvents();
        // The row count is an integer division: a viewport of 200 px with 24 px rows gives 8 rows
        // and passes.
        EXPECT_EQ(FormRegistry::subWindowOf(queue)->geometry(), form.MdiClient->viewport()->rect());
        EXPECT_GE(queue->dxDBGrid1->viewport()->height() / queue->dxDBGrid1->rowHeight(0), 8);
        // The first row's id and hn are read before printing; hn is used later to look up the
        // patient's names.
        list.first();
        const QString oappId = list.value("oapp_id").toString();
        const QString hn = list.value("hn").toString();

        // The window's own printer boxes offer the PDF printer, and "Default" (as the window
        // opens) means it on a machine without a printer.
        queue->cxButton3->click();
        QStringList offered;
        for (int i = 0; i < queue->dxPickEdit4->count(); ++i) offered << queue->dxPickEdit4->itemText(i);
        queue->dxPickEdit4->hidePopup();
        EXPECT_EQ(offered, QStringList{PdfPrinterName});
        // An activation with row -1 stands for a pop-up closed without a choice, so the text must
        // stay "Default".
        Q_EMIT queue->dxPickEdit4->activated(-1);  // dismissed without a choice
        EXPECT_EQ(queue->dxEdit3->text(), "Default");
        // Clearing the last PDF path means a non-empty value afterwards can only come from this
        // print.
        TRBuilderDM::LastPdfPrint.clear();
        queue->N1->trigger();  // the appointment card, as the pop-up menu prints it
        EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join('\n').toStdString();
        EXPECT_TRUE(dialogs.texts(ScriptedDialogService::Error).isEmpty()) << dialogs.lastText().toStdString();
        ASSERT_FALSE(TRBuilderDM::LastPdfPrint.isEmpty()) << dialogs.lastText().toStdString();
        EXPECT_TRUE(QFileInfo(TRBuilderDM::LastPdfPrint).absolutePath().endsWith("/prints"));
        EXPECT_TRUE(form.statusBar()->currentMessage().contains(TRBuilderDM::LastPdfPrint))
            << form.statusBar()->currentMessage().toStdString();
        const QString cardPdf = TRBuilderDM::LastPdfPrint;

        // A separate admin connection reads the patient's names straight from the database, apart
        // from the form.
        Connection check(DemoSetup::adminParams(o, o.database));
        const DataPacket p =
            check.query(QStringLiteral("select p.fname, p.lname from patient p where p.hn=?"), QVariantList{hn});
        // Runs pdftotext with -layout, sending the text to standard output ("-"), and waits up to
        // 60 s. If the tool cannot run, the text is empty and the contains checks fail.
        auto pdfText = [](const QString& file) {
            QProcess pdf;
            pdf.start("pdftotext", {"-layout", file, "-"});
            pdf.waitForFinished(60000);
            return QString::fromUtf8(pdf.readAllStandardOutput());
        };
        const QString text = pdfText(cardPdf);
        EXPECT_TRUE(text.contains(p.value(0, 0).toString())) << text.toStdString();
        EXPECT_TRUE(text.contains(p.value(0, 1).toString())) << text.toStdString();
        // The card prints years in the Buddhist era, so the expected text is the day and month
        // followed by the year plus 543.
        const QString eraDate = o.today.toString(QStringLiteral("dd/MM/")) + QString::number(o.today.year() + 543);
        EXPECT_TRUE(text.contains(eraDate)) << text.toStdString();
        EXPECT_FALSE(oappId.isEmpty());

        // The queue card: "Ravelle PDF" chosen in the queue printer's own box.
        queue->cxButton5->click();
        queue->PrinterBox3->hidePopup();
        // findText gives -1 when the PDF printer is not offered; the assertion stops the test
        // before that row is used.
        const int pdfRow = queue->PrinterBox3->findText(PdfPrinterName);
        ASSERT_GE(pdfRow, 0);
        Q_EMIT queue->PrinterBox3->activated(pdfRow);
        EXPECT_EQ(queue->PrinterText3->text(), PdfPrinterName);
        list.first();
        queue->N8->trigger();
        EXPECT_TRUE(dialogs.texts(ScriptedDialogService::Error).isEmpty()) << dialogs.lastText().toStdString();
        // A path different from the card's shows that this print wrote its own file.
        ASSERT_NE(TRBuilderDM::LastPdfPrint, cardPdf);
        const QString queueText = pdfText(TRBuilderDM::LastPdfPrint);
        EXPECT_TRUE(queueText.contains(p.value(0, 0).toString())) << queueText.toStdString();

        // The list print and the card in the screen preview; with RAVELLE_SCREENSHOT_DIR set,
        // the window's two lists and the card's preview are kept as pictures.
        const QString dir = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR");
        if (!dir.isEmpty()) QDir().mkpath(dir);
        QStringList previews;
        // Each preview is logged as "document name:page count". Only when a screenshot folder is
        // set is it shown at whole-page zoom and saved, numbered by its place in the log.
        TRBuilderDM::PreviewHook = [&](report::Report& r, const QList<report::ReportPage>& pages) {
            previews << QStringLiteral("%1:%2").arg(r.printerSetup().documentName).arg(pages.size());
            if (dir.isEmpty()) return;
            report::ReportPreview preview;
            preview.setPages(pages, r.printerSetup());
            preview.resize(900, 700);
            preview.QDialog::show();
            QCoreApplication::processEvents();
            preview.setZoom(report::ReportPreview::Zoom::WholePage);
            preview.grab().save(dir + QStringLiteral("/AppointmentPreview%1.png").arg(previews.size()));
        };
        if (!dir.isEmpty()) form.grab().save(dir + "/AppointmentQueueDemoList.png");
        // The list print must store one tempreport row under 'APV' and the login's online id for
        // each record in the list.
        queue->SeSkinButton2->click();
        EXPECT_EQ(
            check.query("select count(*) from tempreport where reportname='APV' and id=?", QVariantList{LoginOnlineID})
                .value(0, 0)
                .toInt(),
            list.recordCount());
        list.first();
        // Runs the first card report on the current first record directly, giving the second
        // preview.
        RunPrintJob(*queue->logic().Card(AppointmentQueue::CardReports()[0], {}));
        // The hook is cleared here because it captures local variables that go away when this
        // block ends.
        TRBuilderDM::PreviewHook = nullptr;
        EXPECT_EQ(previews.size(), 2) << previews.join(' ').toStdString();
        EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join('\n').toStdString();
        // Setting the date 30 days back and clicking SeSkinButton6 must still find rows in the
        // demo data.
        queue->dxDateEdit1->setDate(o.today.addDays(-30));
        queue->SeSkinButton6->click();
        EXPECT_GT(list.recordCount(), 0);
        if (!dir.isEmpty()) form.grab().save(dir + "/AppointmentQueueDemoMissed.png");
        queue->close();
        form.close();
    }
    // These globals outlive the test, so they are put back only after the block above has
    // destroyed the main window.
    LoginSequenceHook = nullptr;
    CommandRegistry::instance().unregisterAll();
    KeyboardLayout::setInstance(nullptr);
    KevraDM = previousDm;
}
