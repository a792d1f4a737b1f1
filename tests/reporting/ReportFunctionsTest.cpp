// The report-language functions: the list as the code editor shows it, the pure helpers, and
// the database functions run from template code against the server.
#include "core/KevraDMU.h"
#include "core/PickupDialogU.h"
#include "platform/script/ScriptInterpreter.h"
#include "platform/ui/ScriptedDialogService.h"
#include "reporting/GetDateRangeInputU.h"
#include "reporting/GetDateTimeRangeInputU.h"
#include "reporting/MultipleListQueryU.h"
#include "reporting/RBuilderDMU.h"
#include "reporting/ReportFunctions.h"
#include "reporting/ReportPrintLogic.h"
#include "tests/support/DataFolderScope.h"
#include "tests/support/DataModuleSession.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>

// The editor list is checked by position: indices 13 through 22 hold ChangeDBPipeLineLink1SQL to
// ChangeDBPipeLineLink10SQL in order, so inserting a function anywhere before the end moves these
// checks.
TEST(ReportFunctions, ThirtyNineInRegistrationOrderWithTheirCategories)
{
    const auto& list = ReportFunctionList();
    ASSERT_EQ(list.size(), 39);
    EXPECT_EQ(list.first().declaration, "function ThaiDay(x:string): string;");
    EXPECT_EQ(list[13].name, "ChangeDBPipeLineLink1SQL");
    EXPECT_EQ(list[22].declaration, "function ChangeDBPipeLineLink10SQL(sql:string): string;");
    EXPECT_EQ(list.last().declaration, "function GetOnlineID: string;");
    // Every function should be in the String category except three, which must appear in exactly
    // this registration order.
    QStringList notString;
    for (const auto& f : list)
        if (f.category != "String") notString << f.name + ":" + f.category;
    EXPECT_EQ(notString, (QStringList{"GetSQLDateData:DateTime", "GetSQLIntegerData:Math", "GetSQLDoubleData:Math"}));
}

TEST(ReportFunctions, ThaiAgeAndIsoDate)
{
    struct Case {
        QDate birth, visit;
        QString age;
    };
    // A fixed visit date keeps the expected ages independent of the day the test runs.
    const QDate visit(2024, 3, 15);
    // From 2023-01-10 to 2024-03-15 is 1 year, 2 months and 5 days, and the expected text has no
    // day part. From 2024-01-20 the day 15 is below 20, so one month is borrowed and 2 months
    // become 1. One day and zero days both give the same newborn text.
    const QList<Case> cases = {
        {visit.addDays(-10), visit, QStringLiteral("10 วัน")},
        {visit.addDays(-1), visit, QStringLiteral("แรกเกิด")},
        {visit, visit, QStringLiteral("แรกเกิด")},
        {QDate(2023, 1, 10), visit, QStringLiteral("1 ปี 2 เดือน")},
        {QDate(2024, 1, 20), visit, QStringLiteral(" 1 เดือน")},     // days borrowed from the start month
        {visit, QDate(2023, 1, 10), QStringLiteral("1 ปี 2 เดือน")},  // order does not matter
        {QDate(2023, 3, 20), visit, QStringLiteral(" 11 เดือน")},    // 0 months with a day borrow
    };
    for (const Case& c : cases) EXPECT_EQ(GetThaiAge(c.birth, c.visit), c.age) << c.birth.toString().toStdString();

    // ISO2Date needs a zero-padded yyyy-mm-dd that is a real date. An impossible day (February 30)
    // or unpadded parts give an empty string, not an error.
    EXPECT_EQ(ISO2Date("2008-03-05", "dd/mm/yyyy"), "05/03/2008");
    EXPECT_EQ(ISO2Date("2008-02-30", "dd/mm/yyyy"), "");
    EXPECT_EQ(ISO2Date("2008-3-5", "dd/mm/yyyy"), "");
    // Each item is wrapped in double quotes, with any inner quote escaped by a backslash, and the
    // items are joined by commas with no spaces. An empty list yields an empty string.
    EXPECT_EQ(QuoteMultipleList({"a", "b\"c"}), "\"a\",\"b\\\"c\"");
    EXPECT_EQ(QuoteMultipleList({}), "");
}

namespace {

class ReportFunctionsDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These tests need a reachable test server and a fresh database built from reporting.sql.
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("rfn"), QStringList{QStringLiteral("reporting.sql")});
        dm = std::make_unique<TKevraDM>();
        dm->GetMainConnection().setParams(testConnectionParams(db->name()));
        // The report functions reach the database through the global KevraDM, so it points at this
        // fixture's module until TearDown puts the previous one back.
        previous = KevraDM;
        KevraDM = dm.get();
        RegisterReportFunctions(in);
        // Result is the only way a test program hands values back; each call appends one string,
        // and a call with no arguments appends an empty one.
        in.registerFunction("Result", [this](script::Args& a) {
            results << (a.empty() ? QString() : a[0].toString());
            return script::Value();
        });
    }
    void TearDown() override
    {
        // The global is restored before the module is destroyed, so KevraDM never points at a
        // deleted object.
        KevraDM = previous;
        dm.reset();
        ReportDialogs = {};
    }
    // Runs a program and returns what it passed to Result, one entry a call.
    QStringList run(const QString& body)
    {
        results.clear();
        // The body runs inside a program that already declares d1, d2 and s, so tests can pass
        // these variables to functions that write their arguments.
        const bool ok = in.runProgram(QStringLiteral("program p;\nvar d1, d2: TDateTime; s: string;\nbegin\n") + body +
                                      QStringLiteral("\nend."));
        EXPECT_TRUE(ok) << in.errorText().toStdString();
        return results;
    }

    DataFolderScope dataFolder;
    ScriptedDialogService dialogs;
    // The sink keeps the messages the functions report; the failure test filters its memo lines.
    SinkRecorder sink;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TKevraDM> dm;
    TKevraDM* previous = nullptr;
    script::Interpreter in;
    QStringList results;
};

}  // namespace

TEST_F(ReportFunctionsDb, DatabaseFunctionsKeepTheirEmptyValuesAndReportFailures)
{
    // A missing row and an empty column both give an empty string. A query on a missing table
    // gives 0 instead of stopping the program. GetListFromQuery joins the rows with CR LF.
    EXPECT_EQ(run("Result(GetSQLStringData('select fname from patient where hn=\"0000001\"'));"
                  "Result(GetSQLStringData('select fname from patient where hn=\"none\"'));"
                  "Result(GetSQLStringData('select birthday from patient where hn=\"0000003\"'));"
                  "Result(IntToStr(GetSQLIntegerData('select count(*) from patient')));"
                  "Result(IntToStr(GetSQLIntegerData('select count(*) from nowhere')));"
                  "Result(FloatToStr(GetSQLDoubleData('select 2.5')));"
                  "Result(HospitalName);"
                  "Result(GetListFromQuery('select hn from patient order by hn'));"),
              (QStringList{QStringLiteral("สมชาย"), "", "", "3", "0", "2.5", QStringLiteral("โรงพยาบาลทดสอบ"),
                           "0000001\r\n0000002\r\n0000003"}));
    // The failed count query must be reported exactly once.
    EXPECT_EQ(sink.memo.filter("GetSQLIntegerData: ").size(), 1) << sink.memo.join("\n").toStdString();
}

namespace {

// Answers the next modal windows, in order, once each is up.
class ModalAnswers {
public:
    explicit ModalAnswers(QList<std::function<void(QWidget*)>> answers) : m_answers(std::move(answers))
    {
        // The timer polls every 5 ms and answers each modal window once, in turn. The same window
        // is never answered twice, and polling stops acting once the answers run out.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == m_last || m_answers.isEmpty()) return;
            m_last = modal;
            m_seen << modal->windowTitle();
            m_answers.takeFirst()(modal);
        });
        m_timer.start(5);
    }
    QStringList seen() const { return m_seen; }

private:
    QList<std::function<void(QWidget*)>> m_answers;
    QTimer m_timer;
    // QPointer turns null when the window is destroyed, so a later window that reuses the address
    // is still seen as new.
    QPointer<QWidget> m_last;
    QStringList m_seen;
};

}  // namespace

TEST_F(ReportFunctionsDb, DialogWindowsWriteTheCallersVariablesAndInputQueryTakesTwoArguments)
{
    // The answers must match the order in which the program below opens its windows.
    ModalAnswers answers({
        [](QWidget* w) {
            auto* form = qobject_cast<TGetDateRangeInputForm*>(w);
            ASSERT_TRUE(form);
            // Preset to today minus 30 days and today.
            EXPECT_EQ(form->fromDate(), QDate::currentDate().addDays(-30));
            EXPECT_EQ(form->toDate(), QDate::currentDate());
            form->setDates(QDate(2024, 1, 1), QDate(2024, 1, 31));
            form->OkBtn->click();
        },
        [](QWidget* w) { qobject_cast<TGetDateRangeInputForm*>(w)->CancelBtn->click(); },
        [](QWidget* w) {
            auto* form = qobject_cast<TGetDateTimeRangeInputForm*>(w);
            ASSERT_TRUE(form);
            EXPECT_EQ(form->cxTimeEdit1->time(), QTime(0, 0));
            form->setDateTimes(QDateTime(QDate(2024, 2, 1), QTime(8, 30)), QDateTime(QDate(2024, 2, 2), QTime(16, 0)));
            form->OkBtn->click();
        },
        [](QWidget* w) {
            auto* form = qobject_cast<TMultipleListQueryForm*>(w);
            ASSERT_TRUE(form);
            ASSERT_EQ(form->ListBox->count(), 3);
            form->ListBox->item(0)->setCheckState(Qt::Checked);
            form->ListBox->item(2)->setCheckState(Qt::Checked);
            // Closing the form without Cancel keeps items 0 and 2 ticked, giving
            // "0000001","0000003".
            form->close();  // no cancel: closing keeps the ticks
        },
        [](QWidget* w) { qobject_cast<TMultipleListQueryForm*>(w)->OkBtn->click(); },
        [](QWidget* w) {
            auto* pick = qobject_cast<TPickupDialog*>(w);
            ASSERT_TRUE(pick);
            pick->dxPickEdit1->setCurrentIndex(1);
            pick->accept();
        },
    });
    // InputQuery is answered by the scripted dialog service, not by a modal window, so it adds no
    // entry to seen().
    dialogs.answerText("typed");
    EXPECT_EQ(run("if GetDateRangeDialog(d1, d2) then Result(FormatDateTime('yyyy-mm-dd', d1) + ' ' + "
                  "FormatDateTime('yyyy-mm-dd', d2));"
                  "if not GetDateRangeDialog(d1, d2) then Result('kept ' + FormatDateTime('yyyy-mm-dd', d1));"
                  "if GetDateTimeRangeDialog(d1, d2) then Result(FormatDateTime('yyyy-mm-dd hh:nn', d1) + ' ' + "
                  "FormatDateTime('yyyy-mm-dd hh:nn', d2));"
                  "Result(InputQuery('Title', 'Prompt'));"
                  "Result(GetMultipleList('select hn from patient order by hn'));"
                  "Result('[' + GetMultipleList('select hn from patient order by hn') + ']');"
                  "Result(GetPickupList('select hn from patient order by hn'));"),
              (QStringList{"2024-01-01 2024-01-31", "kept 2024-01-01", "2024-02-01 08:30 2024-02-02 16:00", "typed",
                           "\"0000001\",\"0000003\"", "[]", "0000002"}));
    EXPECT_EQ(answers.seen().mid(0, 5),
              (QStringList{"Choose Date", "Choose Date", "Choose datetime range", "Multiple list", "Multiple list"}));
    // Six windows in total: five dialogs plus the pick-up list, whose index 1 gives 0000002.
    EXPECT_EQ(answers.seen().size(), 6);  // and the pick-up list
}

TEST_F(ReportFunctionsDb, ChangeLinkSqlReplacesOnlyThatPipelinesData)
{
    // The link functions use the global RBuilderDM. It points at this local object only while the
    // program runs, and it is cleared before the object goes out of scope.
    TRBuilderDM rb;
    RBuilderDM = &rb;
    run("ChangeDBPipeLineLink3SQL('select hn from patient');");
    RBuilderDM = nullptr;
    // Only link 3 receives the three patient rows; link 2 and the main report dataset stay empty.
    EXPECT_EQ(rb.linkDataSet(3).recordCount(), 3);
    EXPECT_EQ(rb.linkDataSet(2).recordCount(), 0);
    EXPECT_EQ(rb.ReportCDS.recordCount(), 0);
}

TEST_F(ReportFunctionsDb, UserParameterReadsTheCurrentPrintsValues)
{
    WriteReportParamFile({"A", "B"});
    // Indexes past the written values but up to 9 read as empty.
    EXPECT_EQ(run("Result(GetUserParameter(0)); Result(GetUserParameter(1)); Result(GetUserParameter(9));"),
              (QStringList{"A", "B", ""}));
    // Index 10 makes the program fail rather than return an empty string.
    EXPECT_FALSE(in.runProgram("program p; begin GetUserParameter(10); end."));
}
