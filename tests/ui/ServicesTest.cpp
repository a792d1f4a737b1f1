/*
 * Tests the application's replaceable services: the scripted dialog double, the busy cursor, the
 * fixed clock, the recording launcher, opener and printer doubles, printer resolution, hiding
 * balloons behind modal questions, the real process launcher and the HTTP client against a canned
 * local server. While a double lives it is the service's instance() that the code under test
 * reaches. The tests place doubles in blocks so that the real services come back, and they check
 * this for the dialogs and the clock.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/ui/Clock.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/HttpClient.h"
#include "platform/ui/ItemChoice.h"
#include "platform/ui/PrinterList.h"
#include "platform/ui/BalloonGuard.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/StatusNotice.h"
#include "platform/ui/ProcessLauncher.h"
#include "platform/data/DataError.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/support/CannedHttpServer.h"

TEST(ScriptedDialogService, RecordsCallsAndAnswersFromTheQueue)
{
    // Kept so the test can check that the real service is back after the scripted one is destroyed
    // at the end of the inner block.
    DialogService* real = &DialogService::instance();
    {
        ScriptedDialogService dialogs;
        ASSERT_EQ(&DialogService::instance(), &dialogs);
        // Answers queue in the order the questions are asked below: Yes for askYesNo, Cancel for
        // askYesNoCancel, text and then Cancel for the two input boxes, a file name, then Ok.
        dialogs.answerYes();
        dialogs.answerCancel();
        dialogs.answerText("HN001");
        dialogs.answerCancel();
        dialogs.answerText("/tmp/out.xlsx");
        dialogs.answerOk();

        DialogService& d = DialogService::instance();
        // showInfo and showError take no answer, so the six queued answers are used up exactly by
        // the six questions and pendingAnswers ends at zero.
        d.showInfo(QString::fromUtf8("บันทึกแล้ว"));
        EXPECT_TRUE(d.askYesNo(QString::fromUtf8("คุณแน่ใจที่ทำการลบ "), "Delete"));
        EXPECT_EQ(d.askYesNoCancel("Save changes?"), DialogService::Answer::Cancel);
        EXPECT_EQ(d.inputBox("Find", "HN", "000"), std::optional<QString>("HN001"));
        // A Cancel answer to an input box gives nullopt, not an empty string.
        EXPECT_EQ(d.inputBox("Find", "HN again"), std::nullopt);
        EXPECT_EQ(d.saveFileName("Export", "/tmp", "Excel (*.xlsx)"), "/tmp/out.xlsx");
        EXPECT_TRUE(d.askOkCancel("Proceed?"));
        d.showError("boom", "Error");
        EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join('\n').toStdString();
        EXPECT_EQ(dialogs.pendingAnswers(), 0);

        // The eight calls are the info, six questions and the error; c[3] is the first input box
        // and c[5] the save dialog, and their detail holds the default text and the start folder.
        ASSERT_EQ(dialogs.calls().size(), 8);
        const auto& c = dialogs.calls();
        EXPECT_EQ(c[0].kind, ScriptedDialogService::Info);
        EXPECT_EQ(c[1].caption, "Delete");
        EXPECT_EQ(c[1].answer, "Yes");
        EXPECT_EQ(c[2].answer, "Cancel");
        EXPECT_EQ(c[3].detail, "000");
        EXPECT_EQ(c[5].detail, "/tmp");
        EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error), QStringList{"boom"});
        // Both input boxes count as Input, the cancelled one included.
        EXPECT_EQ(dialogs.count(ScriptedDialogService::Input), 2);
        EXPECT_EQ(dialogs.lastText(), "boom");

        // Unscripted or mismatched questions get the cautious answer and are reported.
        EXPECT_FALSE(d.askYesNo("Overwrite?"));
        EXPECT_EQ(d.openFileName("Open"), "");
        // An answer of the wrong kind is still taken from the queue and reported: text given to a
        // yes/no gives false, and the Yes given to the password prompt after it gives nullopt.
        dialogs.answerText("oops");
        EXPECT_FALSE(d.askYesNo("Really?"));
        dialogs.answerYes();
        EXPECT_EQ(d.inputPassword("Passcode", "passcode"), std::nullopt);
        // Four problems: two unscripted questions and two mismatched answers.
        EXPECT_EQ(dialogs.problems().size(), 4);
    }
    // The double has left scope, so instance() is the real service again.
    EXPECT_EQ(&DialogService::instance(), real);
}

TEST(ScriptedDialogService, ShowsExceptionsAsErrorsWithTheirDetails)
{
    ScriptedDialogService dialogs;
    DialogService& d = DialogService::instance();
    // A DatabaseError shows its message as text and "Error <code>", a newline and its SQL as
    // detail; a DataError or a standard exception shows only its message.
    d.showException(DatabaseError(QString::fromUtf8("Duplicate entry '02' for key 'PRIMARY'"), 1062,
                                  "insert into ward (ward) values ('02')"),
                    "Save");
    d.showException(DataError(QString::fromUtf8("ค่าของ 'name' ยาวเกิน 30 ตัวอักษร")));
    d.showException(std::runtime_error("disk full"));

    ASSERT_EQ(dialogs.calls().size(), 3);
    const auto& c = dialogs.calls();
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error),
              (QStringList{QString::fromUtf8("Duplicate entry '02' for key 'PRIMARY'"),
                           QString::fromUtf8("ค่าของ 'name' ยาวเกิน 30 ตัวอักษร"), "disk full"}));
    EXPECT_EQ(c[0].caption, "Save");
    EXPECT_EQ(c[0].detail, "Error 1062\ninsert into ward (ward) values ('02')");
    EXPECT_EQ(c[1].detail, "");  // a data error of our own has no details
    EXPECT_EQ(c[2].detail, "");
    EXPECT_TRUE(dialogs.problems().isEmpty());
}

TEST(ScriptedDialogService, AnUnreachableServerIsToldInThaiWithTheLibraryTextAsDetail)
{
    ScriptedDialogService dialogs;
    const QString library = QStringLiteral("Can't connect to server on '127.0.0.1' (115)");
    // All three connection codes get the same treatment: a fixed Thai sentence as text, and the
    // library's message, then the code, as detail.
    for (const int code : {2002, 2003, 2005})
        DialogService::instance().showException(DatabaseError(library, code));
    ASSERT_EQ(dialogs.calls().size(), 3);
    for (const auto& c : dialogs.calls()) {
        EXPECT_TRUE(c.text.startsWith(QStringLiteral("ไม่สามารถติดต่อเซิร์ฟเวอร์ฐานข้อมูลได้"))) << c.text.toStdString();
        // The detail for code 2002 is the library text, a newline and "Error 2002", so every code
        // shares the prefix ending in "Error 20".
        EXPECT_TRUE(c.detail.startsWith(library + "\nError 20")) << c.detail.toStdString();
    }
}

TEST(Services, BusyCursorComesBackWhateverLeavesTheScope)
{
    // No override cursor may be left over from earlier code, or the checks that the stack is empty
    // afterwards would not hold.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    try {
        BusyCursor busy;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // The throw checks that the guard's destructor restores the cursor while the stack
        // unwinds.
        throw DataError("lost connection");
    } catch (const DataError&) {}
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        BusyCursor outer;
        {
            BusyCursor inner;
            inner.release();
            inner.release();  // once only: the outer hourglass stays
            EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
        }
        // The inner guard's destructor does not pop again after release, so the outer guard's
        // cursor still shows.
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(Services, FixedClockAndRecordingDoubles)
{
    {
        // Thirty seconds before midnight on a month's last day: advancing 45000 ms reaches
        // 00:00:15 the next day, so today() moves into the next month, and msecsSinceStart counts
        // only the advance.
        FixedClock clock(QDateTime(QDate(2024, 1, 31), QTime(23, 59, 30)));
        EXPECT_EQ(Clock::instance().now(), QDateTime(QDate(2024, 1, 31), QTime(23, 59, 30)));
        clock.advance(45000);
        EXPECT_EQ(Clock::instance().today(), QDate(2024, 2, 1));
        EXPECT_EQ(Clock::instance().msecsSinceStart(), 45000);
    }
    EXPECT_GE(Clock::instance().now().date().year(), 2024);  // the system clock again

    {
        RecordingProcessLauncher launcher;
        launcher.result = false;
        // The recording launcher returns its result field and records the call; the shell
        // characters arrive as one unchanged argument.
        EXPECT_FALSE(ProcessLauncher::instance().startDetached("/opt/x/purlin", {"http://h/u; rm -rf /"}));
        ASSERT_EQ(launcher.launches.size(), 1);
        EXPECT_EQ(launcher.launches[0].args, QStringList{"http://h/u; rm -rf /"});
    }
    {
        RecordingDesktopOpener opener;
        EXPECT_TRUE(DesktopOpener::instance().open("/tmp/a.pdf"));
        EXPECT_EQ(opener.opened, QStringList{"/tmp/a.pdf"});
    }
    {
        FixedPrinterList printers({"Laser", "Sticker"}, "Laser");
        EXPECT_EQ(PrinterList::instance().names(), (QStringList{"Laser", "Sticker"}));
        EXPECT_EQ(PrinterList::instance().defaultName(), "Laser");
    }
}

// "Default" is the system's default printer; the PDF printer only on a workstation without
// any printer (said once); with printers but no default the user is asked at each print.
TEST(Services, PrinterChoicesEndWithThePdfPrinterAndDefaultFallsBackOnlyWithoutPrinters)
{
    struct Case {
        QStringList installed;
        QString systemDefault;
        QStringList choices;
        QString picked;  // the user's pick when asked; "" cancels
        QString defaultIs;
        bool saysSo;
        bool asks;
    };
    // Worked cases: with no printers, or only the PDF printer, "Default" becomes the PDF printer
    // with one notice; when the PDF printer is installed first, the choices still list it once and
    // last; with printers but no system default the user is asked.
    const QList<Case> cases = {
        {{"Laser", "Sticker"}, "Sticker", {"Laser", "Sticker", "Ravelle PDF"}, "", "Sticker", false, false},
        {{}, "", {"Ravelle PDF"}, "", "Ravelle PDF", true, false},
        {{"Ravelle PDF"}, "", {"Ravelle PDF"}, "", "Ravelle PDF", true, false},
        {{"Laser", "Sticker"}, "", {"Laser", "Sticker", "Ravelle PDF"}, "Sticker", "Sticker", false, true},
        {{"Laser"}, "", {"Laser", "Ravelle PDF"}, "", "", false, true},  // cancelled: no printer
        {{"Ravelle PDF", "Laser"}, "Laser", {"Laser", "Ravelle PDF"}, "", "Laser", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installed.join(',').toStdString() + " / " + c.systemDefault.toStdString());
        FixedPrinterList printers(c.installed, c.systemDefault);
        ScriptedItemChoice asked;
        QStringList notices;
        StatusNotice::setSink([&](const QString& t) { notices << t; });
        EXPECT_EQ(PrinterList::instance().choices(), c.choices);
        // Two answers are queued because "Default" is resolved twice below, by name and as an
        // empty string, and each resolution asks again.
        for (int i = 0; i < 2; ++i) {
            if (c.asks && c.picked.isEmpty()) asked.answerCancel();
            if (c.asks && !c.picked.isEmpty()) asked.answer(c.picked);
        }
        EXPECT_EQ(PrinterList::instance().resolve("Default"), c.defaultIs);
        EXPECT_EQ(PrinterList::instance().resolve(""), c.defaultIs);
        // A printer given by name is trimmed and returned without asking.
        EXPECT_EQ(PrinterList::instance().resolve(" Sticker "), "Sticker");
        EXPECT_EQ(notices.size(), c.saysSo ? 1 : 0) << notices.join('|').toStdString();  // once, not per print
        if (c.saysSo) EXPECT_TRUE(notices.value(0).contains("Ravelle PDF"));
        EXPECT_EQ(asked.calls.size(), c.asks ? 2 : 0);  // each print
        if (c.asks) {
            EXPECT_EQ(asked.calls.value(0).items, c.choices);
            EXPECT_TRUE(asked.calls.value(0).prompt.contains("Default"));
        }
        // Where resolve would have asked, resolveWithoutAsking returns an empty name instead.
        EXPECT_EQ(PrinterList::instance().resolveWithoutAsking("Default"), c.asks ? "" : c.defaultIs);
        EXPECT_EQ(asked.problems, QStringList{});
        // The sink captures this pass's list by reference, so it is cleared before the list goes
        // out of scope.
        StatusNotice::setSink(nullptr);
    }
}

TEST(Services, NoBalloonStaysOverAMessageBox)
{
    QWidget balloon(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    balloon.resize(200, 80);
    BalloonGuard::track(&balloon);
    balloon.show();
    QWidget closedMeanwhile(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    BalloonGuard::track(&closedMeanwhile);
    closedMeanwhile.show();
    bool visibleDuring = true;
    // The timer fires inside the modal question's own event loop: it records whether either
    // tracked widget is visible, closes one, then closes the box to end the question.
    QTimer::singleShot(50, [&] {
        visibleDuring = balloon.isVisible() || closedMeanwhile.isVisible();
        closedMeanwhile.close();  // its owner ends it while the question is open
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    WidgetDialogService real;
    real.askYesNo("Reprint ?");
    EXPECT_FALSE(visibleDuring);
    EXPECT_TRUE(balloon.isVisible());  // back once the question is answered
    // A balloon that was closed while hidden is not shown again when the question ends.
    EXPECT_FALSE(closedMeanwhile.isVisible());
}

TEST(Services, RealLauncherStartsProgramsWithoutAShell)
{
    QTemporaryDir dir;
    // The file name holds a semicolon and a space; run without a shell it stays one argument, so
    // touch creates exactly this file.
    const QString marker = dir.filePath("touched; echo");
    ASSERT_TRUE(ProcessLauncher::instance().startDetached("/usr/bin/touch", {marker}));
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(marker) && t.elapsed() < 5000) QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(marker));  // one argument, shell characters and all
    // A program that does not exist gives false instead of throwing.
    EXPECT_FALSE(ProcessLauncher::instance().startDetached("/nonexistent/program"));
}

TEST(HttpClient, GetPostErrorsTimeoutAndAbort)
{
    CannedHttpServer server;
    HttpClient& http = HttpClient::instance();

    server.script("/file.exe", {CannedReply::ok(QByteArray(70000, 'x'))});
    HttpReply r = http.get(QUrl(server.url("/file.exe")), 5000);
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.size(), 70000);

    server.script("/soap", {CannedReply::ok("<ok/>")});
    r = http.post(QUrl(server.url("/soap")), "<call/>", "text/xml", 5000, {{"SOAPAction", "GetData"}});
    EXPECT_EQ(r.body, "<ok/>");
    EXPECT_TRUE(server.lastRequestHead().startsWith("POST /soap "));
    EXPECT_TRUE(server.lastRequestHead().contains("SOAPAction: GetData"));

    // A 404 reply keeps its status and body, but ok() is false.
    server.script("/nothing", {CannedReply::error(404, "missing")});
    r = http.get(QUrl(server.url("/nothing")), 5000);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "missing");

    // hang never replies: the 300 ms timeout must end the request well within the 4 s bound, with
    // status 0 for no response.
    server.script("/slow", {CannedReply::hang()});
    QElapsedTimer t;
    t.start();
    r = http.get(QUrl(server.url("/slow")), 300);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.error.contains("Timed out"));
    EXPECT_LT(t.elapsed(), 4000);

    server.script("/big", {CannedReply::ok(QByteArray(200000, 'y'))});
    int calls = 0;
    // Returning false from the progress callback aborts the download on its first call, after it
    // has reported the full size of 200000 bytes.
    r = http.get(QUrl(server.url("/big")), 5000, [&](qint64, qint64 total) {
        ++calls;
        EXPECT_EQ(total, 200000);
        return false;
    });
    EXPECT_EQ(r.error, "Aborted");
    EXPECT_EQ(calls, 1);

    // An unparsable URL fails without throwing.
    EXPECT_FALSE(http.get(QUrl("not a url"), 1000).ok());
}
