// The report centre between hospitals on a hospital database and a DW stand-in: uploads and
// who may overwrite, delete rules, choosing receivers, answering exactly the chosen request
// with its files, the request lists' date bounds, opening returned files, and a received
// template's code running only after the user agreed. The windows are shown on the same rows
// (screenshots with RAVELLE_SCREENSHOT_DIR).
#include "core/KevraDMU.h"
#include "platform/data/DataError.h"
#include "platform/report/ReportDevice.h"
#include "platform/text/AppPaths.h"
#include "platform/text/Cp874.h"
#include "platform/text/SiteSettings.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/ScriptedDialogService.h"
#include "reporting/RBuilderDMU.h"
#include "reporting/ReportCenterAddEditLogic.h"
#include "reporting/ReportCenterAddEditU.h"
#include "reporting/ReportCenterAddListLogic.h"
#include "reporting/ReportCenterAddListU.h"
#include "reporting/ReportCenterReceiveListU.h"
#include "reporting/ReportCenterSendListU.h"
#include "reporting/ReportPrintLogic.h"
#include "reporting/ReportPrintU.h"
#include "reporting/SelectReceiveAssignMentMailU.h"
#include "reporting/SelectReceiveMailU.h"
#include "tests/support/DataModuleSession.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Saves a PNG of the widget only when RAVELLE_SCREENSHOT_DIR is set, so a plain test run writes no
// files; the directory is created on demand and the file is named after the given name plus
// ".png".
void screenshot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    // mkpath also creates missing parent folders and succeeds when the folder already exists, so
    // every screenshot of a run can share one folder.
    QDir().mkpath(dir);
    // The widget is rendered with grab() and the save result is not checked, so a screenshot never
    // decides whether a test passes.
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Gives the whole file, or an empty array when it cannot be opened, so a comparison against a
// missing file compares against empty bytes.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Report layout text with one detail band holding two data fields bound to the pipeline's hn and
// fname columns, hn at the left and fname beside it; tests store it as template bytes and read it
// back unchanged from the server table.
const char* kLayout = R"(object ppReport1: TppReport
  DataPipeline = ppDBPipeline
  PrinterSetup.PaperName = 'A4'
  PrinterSetup.mmPaperHeight = 296863
  PrinterSetup.mmPaperWidth = 210079
  Units = utMillimeters
  DataPipelineName = 'ppDBPipeline'
  object ppDetailBand1: TppDetailBand
    mmHeight = 8000
    object ppDBText1: TppDBText
      UserName = 'HN'
      DataField = 'hn'
      DataPipeline = ppDBPipeline
      Font.Name = 'Tahoma'
      Font.Size = 10
      mmHeight = 5000
      mmLeft = 0
      mmTop = 0
      mmWidth = 40000
    end
    object ppDBText2: TppDBText
      UserName = 'FName'
      DataField = 'fname'
      DataPipeline = ppDBPipeline
      Font.Name = 'Tahoma'
      Font.Size = 10
      mmHeight = 5000
      mmLeft = 45000
      mmTop = 0
      mmWidth = 60000
    end
  end
end
)";

// kLayout with a label whose caption the template's code takes from a pipeline it reloads.
QByteArray codedLayout(const QString& handlerBody)
{
    // Starts from kLayout and turns it into a layout with a named detail band, an extra label and
    // a code module whose one procedure wraps the given body.
    QString layout = QString::fromLatin1(kLayout);
    // Adds a UserName line to the detail band, right after its object line, so the band has a
    // name; the failing-code test later expects the handler name DetailBeforePrint in the error
    // text.
    layout.replace(QStringLiteral("  object ppDetailBand1: TppDetailBand\n"),
                   QStringLiteral("  object ppDetailBand1: TppDetailBand\n    UserName = 'Detail'\n"));
    // Drops the final "  end\nend\n" that closes the band and the report, so the label can be
    // appended inside the band; the appended text closes the band and the report again, after the
    // code module.
    layout.chop(QStringLiteral("  end\nend\n").size());
    // SourceCode is built as one quoted string: each source line sits in single quotes and lines
    // are joined with #13#10 (CR, LF). For the body "  X;" the lines are "procedure
    // DetailBeforePrint;", "begin", "  X;", "end;", giving 'procedure
    // DetailBeforePrint;'#13#10'begin'#13#10'  X;'#13#10'end;'.
    QString code;
    for (const QString& line : (QStringLiteral("procedure DetailBeforePrint;\nbegin\n") + handlerBody +
                                QStringLiteral("\nend;"))
                                   .split('\n')) {
        QString quoted = line;
        // A quote inside a line is doubled, so ChangeDBPipeLineLink1SQL('select ...') stays one
        // quoted string in the layout text.
        quoted.replace("'", "''");
        // The separator goes only between lines, so the first line starts the string without a
        // leading #13#10.
        code += (code.isEmpty() ? QString() : QStringLiteral("#13#10")) + "'" + quoted + "'";
    }
    // The label named Extra starts with the caption ORIGINAL and sits to the right of the fname
    // field; the preview test expects the code's caption in its place.
    layout += QStringLiteral(R"(    object ppLabel1: TppLabel
      UserName = 'Extra'
      Caption = 'ORIGINAL'
      Font.Name = 'Tahoma'
      Font.Size = 10
      mmHeight = 5000
      mmLeft = 110000
      mmTop = 0
      mmWidth = 60000
    end
  end
  object raCodeModule1: TraCodeModule
    object raProgramInfo1: TraProgramInfo
      SourceCode = %1
    end
  end
end
)")
                  .arg(code);
    // The layout is stored as code page 874 bytes, the same encoding used for the template SQL in
    // the fixture rows.
    return Cp874::encode(layout);
}

// The words of a text, in order.
QStringList words(const QStringList& texts)
{
    // Joins all texts with spaces and splits on any run of whitespace, dropping empty pieces, so
    // PDF text and preview texts compare word by word whatever their line breaks; {"a b", "c\n"}
    // gives ["a", "b", "c"].
    return texts.join(QLatin1Char(' ')).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

}  // namespace

// Each test gets a new shell module, acts as hospital 10999 of province 40 with login admin, and
// starts from the same hospital, template and request rows in the server tables.
class ReportCenterDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        shell = std::make_unique<ShellModule>(true);
        // These globals are what the logic reads as this hospital, its province and the current
        // login; TearDown clears them and tests switch them to act as another unit.
        HospitalCode = QStringLiteral("10999");
        HospitalChangwat = QStringLiteral("40");
        CurrentLoginName = QStringLiteral("admin");
        // Four units are in province 40, this hospital included, and 05001 is in province 50, so
        // it never appears in the receiver lists.
        dw("INSERT INTO hospcode (hospcode, hosptype, name, chwpart) VALUES "
           "('10999', 'รพท.', 'สาธิต', '40'), ('03001', 'สถานีอนามัย', 'บ้านสำราญ', '40'),"
           "('03002', 'สถานีอนามัย', 'บ้านฝาง', '40'), ('03003', 'ศสช.', 'ศรีภูมิ', '40'),"
           "('05001', 'สถานีอนามัย', 'ไกล', '50')");
        // Template 5 shared by 03001, 6 by this hospital.
        dw("INSERT INTO www_reporttemplate (id, name, module, template, sqltext, sqlparam, script, hcode, staff, "
           "version, create_date) VALUES "
           "(5, 'ผู้ป่วยเบาหวาน', 'OPD', ?, ?, '', '', '03001', 'somchai', 1, '2024-12-01 08:00:00'),"
           "(6, 'ของเรา', 'IPD', ?, 'select \"1\" as hn, \"ก\" as fname', '', '', '10999', 'admin', 1, "
           "'2024-12-02 08:00:00')",
           {QByteArray(kLayout), Cp874::encode(QStringLiteral("select \"0000001\" as hn, \"สมชาย\" as fname")),
            QByteArray(kLayout)});
        // Requests: two units ask this hospital for template 5; this hospital asked 03001.
        dw("INSERT INTO www_report_mail (report_mail_id, report_id, sender_login, sender_hospcode, "
           "sender_datetime, receive_hospcode) VALUES "
           "(11, 5, 'somchai', '03001', '2024-12-20 10:00:00', '10999'),"
           "(12, 5, 'malee', '03002', '2024-12-21 10:00:00', '10999'),"
           "(13, 5, 'somchai', '03001', '2024-12-21 11:00:00', '03002'),"
           "(14, 6, 'admin', '10999', '2024-12-22 09:00:00', '03001')");
    }
    // Clears the globals and the static hooks so that no test inherits another's hospital, login,
    // preview hook or date chooser; the shell module is released last.
    void TearDown() override
    {
        HospitalCode.clear();
        HospitalChangwat.clear();
        CurrentLoginName.clear();
        TRBuilderDM::PreviewHook = nullptr;
        TReportPrintForm::ChooseDateRange = nullptr;
        shell.reset();
    }
    // Runs a statement on the server connection; each ? is bound to the values in order.
    void dw(const char* sql, const QVariantList& values = {})
    {
        KevraDM->DWConnection().execute(QString::fromUtf8(sql), values);
    }
    // Reads one value as UTF-8 text, so tests compare concat and group_concat results as plain
    // strings.
    QString dwScalar(const QString& sql) { return QString::fromUtf8(shell->dw->scalar(sql)); }
    // Adds a template to the local table through the main connection with module OPD, kLayout, a
    // fixed script and ignore_presetvalue Y; SQL and form text are stored as code page 874 bytes.
    // Uploads are expected to carry these columns across.
    void localTemplate(const QString& name, const QString& sql, const QString& dfm = {})
    {
        KevraDM->GetMainConnection().execute(
            QStringLiteral("INSERT INTO reporttemplate (name, module, template, sqltext, sqlparam, script, script_dfm, "
                           "ignore_presetvalue) VALUES (?, 'OPD', ?, ?, '', 'program p; begin end.', ?, 'Y')"),
            {name, QByteArray(kLayout), Cp874::encode(sql), Cp874::encode(dfm)});
    }

    // Scripted dialogs answer questions and record every message; the fixed clock makes all sent
    // and received times 2024-12-25 09:30:00.
    DataFolderScope folder;
    ScriptedDialogService dialogs;
    FixedClock clock{QDateTime(QDate(2024, 12, 25), QTime(9, 30))};
    std::unique_ptr<ShellModule> shell;
};

TEST_F(ReportCenterDb, UploadCarriesTheWholeTemplateAndOverwritesOnlyAsTheAdministrator)
{
    localTemplate(QStringLiteral("ใหม่"), QStringLiteral("select 1"), QStringLiteral("object F: TForm end"));
    TReportCenterAddEditLogic edit;
    int asked = 0;
    // Counts how often the overwrite question is asked and answers yes; the comma expression
    // increments first and returns true.
    auto ask = [&] { return ++asked, true; };

    // A name of spaces counts as no name, and the error text is checked exactly.
    edit.name = QStringLiteral("  ");
    try {
        edit.upload(ask);
        ADD_FAILURE() << "uploaded without a name";
    } catch (const DataError& e) {
        EXPECT_STREQ(e.what(), "No Report Name !!!");
    }

    // A name without a local template uploads nothing.
    edit.name = QStringLiteral("ไม่มี");
    // The refused upload adds nothing: the server still holds only templates 5 and 6.
    EXPECT_THROW(edit.upload(ask), DataError);
    EXPECT_EQ(dwScalar("select count(*) from www_reporttemplate"), "2");

    edit.name = QStringLiteral("ใหม่");
    edit.module = QStringLiteral("OPD");
    edit.comment = QStringLiteral("ทดสอบ");
    // The new row takes this hospital and login as hcode and staff, starts at version 1 with
    // download_count 0, and copies the script, form text and preset flag from the local row.
    EXPECT_EQ(edit.upload(ask), TReportCenterAddEditLogic::Outcome::Uploaded);
    EXPECT_EQ(dwScalar("select concat_ws('|', id, hcode, staff, module, comment, version, download_count, "
                       "script_dfm, ignore_presetvalue, script) from www_reporttemplate where name='ใหม่'"),
              "1|10999|admin|OPD|ทดสอบ|1|0|object F: TForm end|Y|program p; begin end.");
    EXPECT_EQ(dwScalar("select template from www_reporttemplate where name='ใหม่'"), QString::fromUtf8(kLayout));

    // Taken names: refused without a configured administrator, refused over another
    // hospital's row, asked only as the administrator over this hospital's row.
    localTemplate(QStringLiteral("ผู้ป่วยเบาหวาน"), QStringLiteral("select 2"));
    edit.name = QStringLiteral("ใหม่");
    // The name is now taken by this hospital's row and no administrator login is set, so the
    // upload is refused before any question.
    EXPECT_THROW(edit.upload(ask), DataError);
    SiteSettings::setValue("REPORT_CENTER_ADMIN_LOGIN", "boss");
    // An administrator is configured, but the current login is still admin, not boss, so the
    // overwrite is refused again.
    EXPECT_THROW(edit.upload(ask), DataError);
    CurrentLoginName = QStringLiteral("boss");
    edit.name = QStringLiteral("ผู้ป่วยเบาหวาน");
    // As the administrator, but over template 5, which belongs to 03001: refused, and the question
    // count stays zero for all three refusals.
    EXPECT_THROW(edit.upload(ask), DataError);
    EXPECT_EQ(asked, 0);
    edit.name = QStringLiteral("ใหม่");
    // The administrator is asked over this hospital's row; answering no leaves the row with its
    // old staff.
    EXPECT_EQ(edit.upload([&] { return ++asked, false; }), TReportCenterAddEditLogic::Outcome::Declined);
    EXPECT_EQ(dwScalar("select staff from www_reporttemplate where name='ใหม่'"), "admin");
    // Answering yes overwrites in place: the question has been asked twice in all, and one row
    // remains, now with staff boss.
    EXPECT_EQ(edit.upload(ask), TReportCenterAddEditLogic::Outcome::Uploaded);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(dwScalar("select concat(count(*), max(staff)) from www_reporttemplate where name='ใหม่'"), "1boss");
}

TEST_F(ReportCenterDb, DeleteOnlyByItsOwnHospitalAndLoginAndNotWhileRequestsAreOut)
{
    // Template 7 is this hospital's under another login, 8 is another hospital's under login
    // admin, and 9 is this hospital's with no requests.
    dw("INSERT INTO www_reporttemplate (id, name, hcode, staff) VALUES (7, 'อื่น', '10999', 'other'),"
       "(8, 'ชื่อเดียวกัน', '03001', 'admin'), (9, 'ว่าง', '10999', 'admin')");
    // Each case sets the login, moves to the template and expects the outcome of removing it.
    struct Case {
        int id;
        const char* login;
        TReportCenterAddListLogic::RemoveOutcome outcome;
    } cases[] = {
        {8, "admin", TReportCenterAddListLogic::RemoveOutcome::NotOwner},  // same login, other hospital
        {7, "admin", TReportCenterAddListLogic::RemoveOutcome::NotOwner},  // this hospital, other login
        {5, "somchai", TReportCenterAddListLogic::RemoveOutcome::NotOwner},
        {6, "admin", TReportCenterAddListLogic::RemoveOutcome::OpenRequests},
        {9, "admin", TReportCenterAddListLogic::RemoveOutcome::Removed},
    };
    TReportCenterAddListLogic list;
    // Listing with true shows every hospital's templates, 5 through 9; listing with false later
    // shows only this hospital's.
    list.show(true);
    EXPECT_EQ(list.List.recordCount(), 5);
    for (const Case& c : cases) {
        CurrentLoginName = QString::fromLatin1(c.login);
        // removeCurrent acts on the list's current row, so the locate has to succeed first.
        ASSERT_TRUE(list.List.locate(QStringLiteral("id"), c.id));
        EXPECT_EQ(list.removeCurrent(), c.outcome) << c.id;
    }
    // Only template 9 was removed: 5 and 8 belong to 03001, 7 to another login, and 6 still has
    // request 14.
    EXPECT_EQ(dwScalar("select group_concat(id order by id) from www_reporttemplate"), "5,6,7,8");
    // The configured administrator deletes this hospital's template of another login.
    SiteSettings::setValue("REPORT_CENTER_ADMIN_LOGIN", "admin");
    CurrentLoginName = QStringLiteral("admin");
    // Only this hospital's templates 6 and 7 remain in the list, since 9 is gone.
    list.show(false);
    EXPECT_EQ(list.List.recordCount(), 2);
    ASSERT_TRUE(list.List.locate(QStringLiteral("id"), 7));
    // The configured administrator removes 7 although its staff is another login.
    EXPECT_EQ(list.removeCurrent(), TReportCenterAddListLogic::RemoveOutcome::Removed);
}

TEST_F(ReportCenterDb, ReceiversAreChosenOnceAndRemovedWithWhatTheySent)
{
    TSelectReceiveMailLogic r;
    r.ReportID = 6;
    // "---" comes first, followed by the types of the province's units.
    EXPECT_EQ(r.unitTypes(), (QStringList{"---", "รพท.", "ศสช.", "สถานีอนามัย"}));
    // "---" means every type: the four units of province 40, this hospital included.
    r.loadAvailable("---");
    EXPECT_EQ(r.Receive1CDS.recordCount(), 4);  // the province's units only
    r.loadAvailable("สถานีอนามัย");
    // Only 03001 and 03002 are of that type in province 40; 05001 is of another province.
    EXPECT_EQ(r.Receive1CDS.recordCount(), 2);
    r.refresh();
    // The chosen list holds the requests for template 6; the fixture has only request 14.
    EXPECT_EQ(r.ReceiveCDS.recordCount(), 1);  // request 14
    ASSERT_TRUE(r.Receive1CDS.locate(QStringLiteral("hospcode"), QStringLiteral("03001")));
    // 03001 already has request 14 for this template, so choosing it again adds no row and returns
    // false.
    EXPECT_FALSE(r.choose());
    r.loadAvailable("---");
    // Of the four available units, 03001 is already chosen, so three new requests are made; a
    // second call finds none left.
    EXPECT_EQ(r.chooseAll(), 3);
    EXPECT_EQ(r.chooseAll(), 0);
    EXPECT_EQ(dwScalar("select count(distinct report_mail_id) from www_report_mail where report_id=6"), "4");
    // The new requests carry the clock's time, this hospital and the current login as sender.
    EXPECT_EQ(dwScalar("select count(*) from www_report_mail where report_id=6 and sender_datetime='2024-12-25 "
                       "09:30:00' and sender_hospcode='10999' and sender_login='admin'"),
              "3");
    r.refresh();
    EXPECT_EQ(r.ReceiveCDS.recordCount(), 4);

    // The responsible person.
    TSelectReceiveAssignMentMailLogic a;
    a.ReportMailID = 14;
    // load finds the request; save writes the person, phone and remark onto that request row.
    ASSERT_TRUE(a.load());
    a.save("คุณวันดี", "043000000", "ด่วน");
    EXPECT_EQ(dwScalar("select concat_ws('|', assign_to, assign_tel, remark) from www_report_mail where "
                       "report_mail_id=14"),
              "คุณวันดี|043000000|ด่วน");
    a.ReportMailID = 999;
    // An unknown request id loads nothing.
    EXPECT_FALSE(a.load());

    // Removing a unit removes its request and the files it sent.
    dw("INSERT INTO www_report_preview (report_preview_id, report_mail_id, report_id, preview_pdf) VALUES "
       "(1, 14, 6, 'PDF')");
    // removeChosen acts on the current row of the chosen list, so request 14 must be located
    // first.
    ASSERT_TRUE(r.ReceiveCDS.locate(QStringLiteral("report_mail_id"), 14));
    r.removeChosen();
    EXPECT_EQ(dwScalar("select count(*) from www_report_mail where report_mail_id=14"), "0");
    EXPECT_EQ(dwScalar("select count(*) from www_report_preview"), "0");
    // The chosen list is reloaded after the removal: four requests less one.
    EXPECT_EQ(r.ReceiveCDS.recordCount(), 3);
}

TEST_F(ReportCenterDb, SendingAnswersTheChosenRequestWithItsFiles)
{
    TReportCenterSendListLogic send;
    // resetDates sets the default date range; the list then holds the requests addressed to this
    // hospital, 11 and 12, since 13 is addressed to 03002 and 14 to 03001.
    send.resetDates();
    send.show();
    EXPECT_EQ(send.List.recordCount(), 2);
    ASSERT_TRUE(send.List.locate("report_mail_id", 12));
    // The unit name is its type and name joined by a space, taken from the sender 03002.
    EXPECT_EQ(send.List.value("hospname").toString(), "สถานีอนามัย บ้านฝาง");  // the unit that asked
    send.LoadWebReport(5);
    // Template 5 has a single select and an empty script, so there is no code to agree to.
    EXPECT_FALSE(send.needsConsent());  // nothing but a query
    // The template's query yields one row.
    ASSERT_EQ(send.prepareData(), 1);
    QStringList warnings;
    // Warnings are collected through the callback; a clean send reports none.
    send.send(12, [&](const QString& w) { warnings << w; });
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("; ").toStdString();
    // Only request 12 gets the receiving login; 11 and 13 for the same template stay unanswered,
    // so a send answers just the id it is given.
    EXPECT_EQ(dwScalar("select group_concat(concat(report_mail_id, ':', ifnull(receive_login, '-')) order by "
                       "report_mail_id) from www_report_mail where report_id=5"),
              "11:-,12:admin,13:-");
    EXPECT_EQ(dwScalar("select receive_datetime from www_report_mail where report_mail_id=12"), "2024-12-25 09:30:00");
    // The stored files are the files written.
    const DataPacket stored = GetDataSetDW("select * from www_report_preview");
    ASSERT_EQ(stored.rowCount(), 1);
    EXPECT_EQ(stored.value(0, "report_mail_id").toInt(), 12);
    EXPECT_EQ(stored.value(0, "report_id").toInt(), 5);
    // The stored PDF equals the temporary file written for the send, and the spreadsheet equals
    // the data file, so the row holds exactly the files produced.
    EXPECT_EQ(stored.value(0, "preview_pdf").toByteArray(), fileBytes(ReportTempFile("pdf.pdf")));
    EXPECT_TRUE(stored.value(0, "preview_pdf").toByteArray().startsWith("%PDF"));
    EXPECT_EQ(stored.value(0, "preview_xls").toByteArray(), fileBytes(ReportDataFile("rexcel.xlsx")));
    const QImage jpg = QImage::fromData(stored.value(0, "preview_jpg").toByteArray(), "JPG");
    EXPECT_EQ(jpg.width(), 650);
    // Kept to check that the next send updates this row instead of adding one.
    const int firstId = stored.value(0, "report_preview_id").toInt();
    // The previews went to the packet file too.
    EXPECT_TRUE(QFile::exists(QDir(AppPaths::dataDir()).filePath("GenerateReport/ผู้ป่วยเบาหวาน.cds")));

    // Sending again replaces the files of the same row.
    dw("UPDATE www_report_preview SET preview_pdf='OLD', preview_xls='OLD'");
    send.send(12, {});
    const DataPacket again = GetDataSetDW("select * from www_report_preview");
    ASSERT_EQ(again.rowCount(), 1);
    // Same row id and a PDF again: the files were replaced in the existing row.
    EXPECT_EQ(again.value(0, "report_preview_id").toInt(), firstId);
    EXPECT_TRUE(again.value(0, "preview_pdf").toByteArray().startsWith("%PDF"));

    // A request not addressed to this hospital, or for another template, is refused.
    EXPECT_THROW(send.send(13, {}), DataError);
    EXPECT_THROW(send.send(14, {}), DataError);
    EXPECT_EQ(dwScalar("select count(*) from www_report_mail where receive_login is not null"), "1");

    // A vanished template.
    EXPECT_THROW(send.LoadWebReport(77), DataError);
}

TEST_F(ReportCenterDb, RequestListsKeepToTheirDatesAndState)
{
    // Request 21 is at the first second of the range, 22 one second before it, 23 at the last
    // second of the end day and already answered, 24 one second after the end, and 25 goes the
    // other way, sent by this hospital.
    dw("INSERT INTO www_report_mail (report_mail_id, report_id, sender_hospcode, sender_datetime, receive_hospcode, "
       "receive_login) VALUES (21, 5, '03003', '2024-12-01 00:00:00', '10999', NULL),"
       "(22, 5, '03003', '2024-11-30 23:59:59', '10999', NULL),"
       "(23, 5, '03003', '2024-12-10 23:59:59', '10999', 'admin'),"
       "(24, 5, '03003', '2024-12-11 00:00:00', '10999', NULL),"
       "(25, 6, '10999', '2024-12-10 12:00:00', '03003', 'x')");
    TReportCenterSendListLogic send;
    send.fromDate = QDate(2024, 12, 1);
    send.toDate = QDate(2024, 12, 10);
    // The range covers whole days: 21 and 23 are in, 22 and 24 out, and 11 and 12 fall on later
    // days.
    send.show();
    QStringList ids;
    for (send.List.first(); !send.List.eof(); send.List.next())
        ids << send.List.value("report_mail_id").toString() + "/" + send.List.value("sender_status").toString();
    ids.sort();
    // sender_status is 0 for an unanswered request and 1 for one with a receiving login.
    EXPECT_EQ(ids, (QStringList{"21/0", "23/1"}));
    send.notYetSent = true;
    // notYetSent keeps only the unanswered request, 21.
    send.show();
    EXPECT_EQ(send.List.recordCount(), 1);

    TReportCenterReceiveListLogic receive;
    receive.fromDate = QDate(2024, 12, 1);
    receive.toDate = QDate(2024, 12, 31);
    receive.show();
    // The receive list holds the requests this hospital sent: 14 and 25 fall in December.
    EXPECT_EQ(receive.List.recordCount(), 2);  // 14 and 25
    receive.notYetSent = true;
    receive.show();
    // Request 25 already has a receiving login, so only 14 is not yet answered.
    ASSERT_EQ(receive.List.recordCount(), 1);
    EXPECT_EQ(receive.List.value("report_mail_id").toInt(), 14);
    // The name is that of the unit asked, 03001.
    EXPECT_EQ(receive.List.value("hospname").toString(), "สถานีอนามัย บ้านสำราญ");
}

TEST_F(ReportCenterDb, ReturnedFilesOpenFromPrivateTemporaryFiles)
{
    // Request 14 has a PDF and an empty spreadsheet; no image is stored.
    dw("INSERT INTO www_report_preview (report_preview_id, report_mail_id, report_id, preview_pdf, preview_xls) "
       "VALUES (1, 14, 6, '%PDF-1.4 x', '')");
    TReportCenterReceiveListLogic logic;
    // No preview row for the request gives no value, an empty or absent file gives an empty path,
    // and an unknown file kind throws.
    EXPECT_EQ(logic.storedPreviewFile(99, "pdf"), std::nullopt);
    EXPECT_EQ(logic.storedPreviewFile(14, "xls"), QString());
    EXPECT_EQ(logic.storedPreviewFile(14, "jpg"), QString());
    EXPECT_THROW(logic.storedPreviewFile(14, "pdf from x"), DataError);
    // The PDF is written to a new file under the temporary folder with a .pdf suffix and the
    // stored bytes.
    const auto pdf = logic.storedPreviewFile(14, "pdf");
    ASSERT_TRUE(pdf && !pdf->isEmpty());
    EXPECT_TRUE(pdf->startsWith(AppPaths::tempDir()));
    EXPECT_TRUE(pdf->endsWith(".pdf"));
    EXPECT_EQ(fileBytes(*pdf), "%PDF-1.4 x");
    // Each call writes a new file, so two calls give different paths.
    EXPECT_NE(logic.storedPreviewFile(14, "pdf"), pdf);  // a new file each time

    // The opener collects what the form opens, so the test can count the opened files.
    RecordingDesktopOpener opener;
    TReportCenterReceiveListForm form;
    // A start date of 1 December takes in request 14 from 22 December.
    form.DateEdit1->setDate(QDate(2024, 12, 1));
    form.ShowButtonClick();
    ASSERT_EQ(form.logic().List.recordCount(), 1);
    form.OpenStoredPreview(14, "pdf");
    form.OpenStoredPreview(14, "xls");
    form.OpenStoredPreview(15, "jpg");
    // Only the PDF opens; the empty spreadsheet and request 15, which has no preview row, each
    // show an information message instead.
    EXPECT_EQ(opener.opened.size(), 1);
    // The first message is for the empty spreadsheet, the second, with spaces around it, for the
    // request without a row.
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Info), (QStringList{"ไม่มีข้อมูล", " ไม่มีข้อมูล "}));
    form.resize(1100, 420);
    form.show();
    screenshot(&form, "ReportCenterReceiveListForm");
    form.close();
}

TEST_F(ReportCenterDb, ReceivedTemplateCodeRunsOnlyAfterTheUserAgreed)
{
    // A marker row in the local database shows whether the template's statements ran.
    shell->db.exec("INSERT INTO sys_var (sys_name, sys_value) VALUES ('centre', '')");
    // Template 5's SQL now appends "x" to the marker before its select, so each run leaves a
    // trace.
    dw("UPDATE www_reporttemplate SET sqltext=? WHERE id=5",
       {Cp874::encode(QStringLiteral("update sys_var set sys_value=concat(sys_value, \"x\") where "
                                     "sys_name=\"centre\";\r\nselect \"0000001\" as hn, \"สมชาย\" as fname"))});
    auto ran = [&] { return QString::fromUtf8(shell->db.scalar("select sys_value from sys_var where sys_name='centre'")); };
    int previews = 0;
    // The hook counts previews so the test can see whether the report reached the preview.
    TRBuilderDM::PreviewHook = [&](report::Report&, const QList<report::ReportPage>&) { ++previews; };

    TReportCenterSendListForm form;
    form.ShowButtonClick();
    ASSERT_TRUE(form.logic().List.locate("report_mail_id", 11));
    dialogs.answerNo();
    // Declining runs nothing and shows no preview; the form switches to the code tab, which shows
    // the statement that was declined.
    form.PrintButtonClick();
    EXPECT_EQ(ran(), "");
    EXPECT_EQ(previews, 0);
    EXPECT_EQ(form.PageControl->currentWidget(), form.CodeView);
    EXPECT_TRUE(form.CodeView->toPlainText().contains("update sys_var set sys_value"));
    // The controller refuses as well.
    EXPECT_THROW(form.logic().prepareData(), DataError);

    dialogs.answerYes();
    form.PrintButtonClick();
    // After yes the statements run once and the report is previewed once.
    EXPECT_EQ(ran(), "x");
    EXPECT_EQ(previews, 1);
    const int questions = dialogs.count(ScriptedDialogService::YesNo);
    form.PrintButtonClick();
    // The same code is not asked about again, and it runs a second time.
    EXPECT_EQ(dialogs.count(ScriptedDialogService::YesNo), questions);
    EXPECT_EQ(ran(), "xx");

    // Changed on the server: asked again.
    dw("UPDATE www_reporttemplate SET script='program q; begin end.' WHERE id=5");
    dialogs.answerNo();
    form.PrintButtonClick();
    EXPECT_EQ(dialogs.count(ScriptedDialogService::YesNo), questions + 1);
    EXPECT_EQ(ran(), "xx");

    // This hospital's own template runs its statement lines without asking.
    dw("UPDATE www_reporttemplate SET sqltext='set @a := 1;\r\nselect \"1\" as hn' WHERE id=6");
    TReportCenterSendListLogic own;
    own.LoadWebReport(6);
    EXPECT_FALSE(own.codeToShow().isEmpty());
    // The template belongs to this hospital, so its statement lines are shown but need no consent.
    EXPECT_FALSE(own.needsConsent());

    // Sending answers the chosen request (after agreeing to the changed code).
    ASSERT_TRUE(form.logic().List.locate("report_mail_id", 12));
    // The yes answers the question about the changed code before the send.
    dialogs.answerYes();
    form.SendButtonClick();
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Info).value(0), " ส่งรายงานสำเร็จ ");
    EXPECT_EQ(dwScalar("select report_mail_id from www_report_mail where receive_login is not null"), "12");
    // The answered request stays in the list, which still holds 11 and 12.
    EXPECT_EQ(form.logic().List.recordCount(), 2);
    form.resize(1100, 420);
    form.show();
    screenshot(&form, "ReportCenterSendListForm-code");
    // The second screenshot shows the first tab after the code tab.
    form.PageControl->setCurrentIndex(0);
    screenshot(&form, "ReportCenterSendListForm");
    form.close();
}

TEST_F(ReportCenterDb, AReportWithoutRowsSendsNothing)
{
    // The condition 1=0 makes the query return no rows.
    dw("UPDATE www_reporttemplate SET sqltext='select \"1\" as hn, \"x\" as fname from hospcode where 1=0' WHERE id=5");
    TReportCenterSendListForm form;
    form.ShowButtonClick();
    ASSERT_TRUE(form.logic().List.locate("report_mail_id", 12));
    form.SendButtonClick();
    // The only message is the no-data one: no success message, no request marked, no files stored.
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Info), QStringList{"ไม่มีข้อมูลจากรายงาน"});
    EXPECT_EQ(dwScalar("select count(*) from www_report_mail where receive_login is not null"), "0");
    EXPECT_EQ(dwScalar("select count(*) from www_report_preview"), "0");
}

TEST_F(ReportCenterDb, ListWindowsOnFixtureRows)
{
    localTemplate(QStringLiteral("รายงานผู้ป่วยนอก"), QStringLiteral("select 1"));
    localTemplate(QStringLiteral("รายงานผู้ป่วยใน"), QStringLiteral("select 1"));
    {
        TReportCenterAddListForm form;
        // The show-all box starts checked, so the list holds both fixture templates, 5 and 6.
        EXPECT_TRUE(form.ShowAllCheck->isChecked());
        form.ShowButtonClick();
        EXPECT_EQ(form.logic().List.recordCount(), 2);
        form.resize(1100, 400);
        form.show();
        screenshot(&form, "ReportCenterAddListForm");
        // Another hospital's template: refused after the question.
        ASSERT_TRUE(form.logic().List.locate("id", 5));
        // The yes answers the delete question; template 5 belongs to 03001, so the form warns
        // instead of deleting.
        dialogs.answerYes();
        form.DeleteButtonClick();
        EXPECT_EQ(dialogs.texts(ScriptedDialogService::Warning), QStringList{"ลบไม่ได้ ..ไม่ใช้ผู้ส่ง "});
        form.close();
    }
    {
        TReportCenterAddEditForm edit;
        edit.setInitial(QStringLiteral("ผู้ป่วยใน"), QStringLiteral("IPD"));
        edit.show();
        // Both local templates are listed, and the name box shows the one matching the initial
        // name.
        EXPECT_EQ(edit.logic().Local.recordCount(), 2);
        EXPECT_EQ(edit.NameEdit->text(), QStringLiteral("รายงานผู้ป่วยใน"));
        screenshot(&edit, "ReportCenterAddEditForm");
        edit.close();
    }
    {
        TSelectReceiveMailForm receivers;
        receivers.setReportID(6);
        receivers.show();
        // The type box starts at "---", so all four province units are available and request 14 is
        // the only one chosen.
        EXPECT_EQ(receivers.TypeBox->currentText(), "---");
        EXPECT_EQ(receivers.logic().Receive1CDS.recordCount(), 4);
        EXPECT_EQ(receivers.logic().ReceiveCDS.recordCount(), 1);
        screenshot(&receivers, "SelectReceiveMailForm");
        receivers.close();
    }
    {
        TSelectReceiveAssignMentMailForm assign;
        assign.setReportMailID(14);
        assign.show();
        assign.AssignToEdit->setText("คุณมาลี");
        screenshot(&assign, "SelectReceiveAssignMentMailForm");
        // Saving writes the edited person onto request 14.
        assign.SaveButtonClick();
        EXPECT_EQ(dwScalar("select assign_to from www_report_mail where report_mail_id=14"), "คุณมาลี");
    }
}

// One template's whole trip: shared by this hospital, asked of 03001, run and sent back
// there, and its files opened here.
TEST_F(ReportCenterDb, ATemplateTravelsToAnotherHospitalAndItsResultsComeBack)
{
    localTemplate(QStringLiteral("ผู้ป่วยรายวัน"), QStringLiteral("select \"0000009\" as hn, \"มานี\" as fname"));
    TReportCenterAddEditLogic upload;
    upload.name = QStringLiteral("ผู้ป่วยรายวัน");
    // No row has this name yet, so no overwrite question is asked and the answer no does not
    // matter.
    ASSERT_EQ(upload.upload([] { return false; }), TReportCenterAddEditLogic::Outcome::Uploaded);
    const int id = dwScalar("select id from www_reporttemplate where name='ผู้ป่วยรายวัน'").toInt();
    TSelectReceiveMailLogic receivers;
    receivers.ReportID = id;
    receivers.loadAvailable("---");
    ASSERT_TRUE(receivers.Receive1CDS.locate(QStringLiteral("hospcode"), QStringLiteral("03001")));
    // Choosing 03001 makes the request that the other hospital answers.
    ASSERT_TRUE(receivers.choose());

    // At 03001.
    HospitalCode = QStringLiteral("03001");
    CurrentLoginName = QStringLiteral("somchai");
    TReportCenterSendListLogic there;
    there.resetDates();
    there.show();
    ASSERT_TRUE(there.List.locate(QStringLiteral("id"), id));
    there.LoadWebReport(id);
    // The template and its script come from 10999, so 03001 must agree first; approve gives that
    // consent directly.
    EXPECT_TRUE(there.needsConsent());  // another hospital's script
    there.approve();
    ASSERT_EQ(there.prepareData(), 1);
    // The request answered is the current list row, the one found for the new template.
    there.send(there.List.value(QStringLiteral("report_mail_id")).toInt(), {});

    // Back here: answered, and the PDF opens.
    HospitalCode = QStringLiteral("10999");
    CurrentLoginName = QStringLiteral("admin");
    TReportCenterReceiveListLogic here;
    here.resetDates();
    // notYetSent is false so the answered request is listed too.
    here.notYetSent = false;
    here.show();
    ASSERT_TRUE(here.List.locate(QStringLiteral("id"), id));
    // Status 1 and the login somchai show the request was answered at 03001.
    EXPECT_EQ(here.List.value(QStringLiteral("sender_status")).toInt(), 1);
    EXPECT_EQ(here.List.value(QStringLiteral("receive_login")).toString(), "somchai");
    const auto pdf = here.storedPreviewFile(here.List.value(QStringLiteral("report_mail_id")).toInt(), "pdf");
    ASSERT_TRUE(pdf && !pdf->isEmpty());
    EXPECT_TRUE(fileBytes(*pdf).startsWith("%PDF"));
    const auto jpg = here.storedPreviewFile(here.List.value(QStringLiteral("report_mail_id")).toInt(), "jpg");
    ASSERT_TRUE(jpg && !jpg->isEmpty());
    // The returned image is 650 pixels wide, as in the direct send.
    EXPECT_EQ(QImage(*jpg).width(), 650);
}

// The PDF sent to the requesting unit is the report as the print shows it, also when the
// template's code reloads a pipeline; code that fails stops the send with its message.
TEST_F(ReportCenterDb, TheSentPdfIsThePrintedReportAndFailingCodeStopsTheSend)
{
    // The handler reloads the pipeline with a one-column select and sets the Extra label's caption
    // from it.
    dw("UPDATE www_reporttemplate SET template=? WHERE id=5",
       {codedLayout(QStringLiteral("  ChangeDBPipeLineLink1SQL('select \"RELOADED\" as word');\n"
                                   "  Extra.Caption := DBPipeLineLink1['word'];"))});
    QStringList previewed;
    // The hook draws every page on a recording device and keeps the texts drawn, in order.
    TRBuilderDM::PreviewHook = [&](report::Report&, const QList<report::ReportPage>& pages) {
        report::RecordingDevice rec;
        for (const auto& p : pages) rec.drawPage(p);
        previewed << rec.texts();
    };
    TReportCenterSendListForm form;
    form.ShowButtonClick();
    ASSERT_TRUE(form.logic().List.locate("report_mail_id", 12));
    // Another hospital's layout code runs here only after the user has read it.
    dialogs.answerYes();
    form.PrintButtonClick();
    EXPECT_TRUE(form.CodeView->toPlainText().contains("ChangeDBPipeLineLink1SQL"));
    // The label shows RELOADED instead of ORIGINAL, so the code ran before the band was printed.
    EXPECT_EQ(previewed, (QStringList{"0000001", QStringLiteral("สมชาย"), QStringLiteral("RELOADED")}));

    ASSERT_TRUE(form.logic().List.locate("report_mail_id", 12));
    form.SendButtonClick();
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Info), QStringList{" ส่งรายงานสำเร็จ "});
    // The stored PDF is written to a temporary folder so pdftotext can read it.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("sent.pdf");
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(GetDataSetDW("select preview_pdf from www_report_preview where report_mail_id=12")
                    .value(0, "preview_pdf")
                    .toByteArray());
    }
    QProcess p;
    // pdftotext writes the extracted text to standard output when the output name is "-".
    p.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(60000));
    // Comparing words ignores how pdftotext breaks lines and spaces the text.
    EXPECT_EQ(words({QString::fromUtf8(p.readAllStandardOutput())}), words(previewed));

    // Code that cannot run: nothing is sent, and the user reads why.
    dw("UPDATE www_reporttemplate SET template=? WHERE id=5",
       {codedLayout(QStringLiteral("  Extra.Caption := Nowhere.Caption;"))});
    // Clearing the answer and the files means the counts below see only this failing send.
    dw("UPDATE www_report_mail SET receive_login=NULL, receive_datetime=NULL");
    dw("DELETE FROM www_report_preview");
    ASSERT_TRUE(form.logic().List.locate("report_mail_id", 12));
    dialogs.answerYes();  // the changed code is asked about again
    form.SendButtonClick();
    // The dialog log covers the whole test, so the only success message is still the one from the
    // first send.
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Info), QStringList{" ส่งรายงานสำเร็จ "});  // only the first
    // The error text names the failing handler.
    EXPECT_TRUE(dialogs.texts(ScriptedDialogService::Error).value(0).contains("DetailBeforePrint"))
        << dialogs.texts(ScriptedDialogService::Error).join("|").toStdString();
    EXPECT_EQ(dwScalar("select count(*) from www_report_mail where receive_login is not null"), "0");
    EXPECT_EQ(dwScalar("select count(*) from www_report_preview"), "0");
}

// The date bars of the request lists hand the SQL Christian dates (whatever era they show).
TEST_F(ReportCenterDb, DateBarsBoundTheListsWithChristianDates)
{
    TReportCenterSendListForm form;
    // Both dates on 21 December keep request 12, sent at 10:00 that day; 11 was sent on 20
    // December.
    form.DateEdit1->setDate(QDate(2024, 12, 21));
    form.DateEdit2->setDate(QDate(2024, 12, 21));
    form.ShowButtonClick();
    ASSERT_EQ(form.logic().List.recordCount(), 1);
    EXPECT_EQ(form.logic().List.value("report_mail_id").toInt(), 12);
    TReportCenterReceiveListForm receive;
    // Request 14 is the only one this hospital sent on 22 December.
    receive.DateEdit1->setDate(QDate(2024, 12, 22));
    receive.DateEdit2->setDate(QDate(2024, 12, 22));
    receive.ShowButtonClick();
    ASSERT_EQ(receive.logic().List.recordCount(), 1);
    EXPECT_EQ(receive.logic().List.value("report_mail_id").toInt(), 14);
}
