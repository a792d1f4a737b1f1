// The script centre on a hospital database and a DW stand-in: the list filter, uploads (new,
// over this hospital's row, refused over another hospital's or a protected row) and running
// a shared script only with the user's consent, kept by the script's content.
#include "core/KevraDMU.h"
#include "platform/data/DataError.h"
#include "platform/text/Cp874.h"
#include "platform/ui/ScriptedDialogService.h"
#include "reporting/ScriptCenterEditLogic.h"
#include "reporting/ScriptCenterEditU.h"
#include "reporting/ScriptCenterListLogic.h"
#include "reporting/ScriptCenterListU.h"
#include "reporting/ScriptHost.h"
#include "tests/support/DataModuleSession.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

// Builds a form unit whose FormCreate stores the given mark under the global 'centre', so the
// tests learn whether a script ran, and which version ("one", "two", "changed" and so on), by
// reading that global back.
QString unitMarking(const QString& mark)
{
    return QStringLiteral("unit Shared;\r\ninterface\r\ntype\r\n  TForm1 = class(TForm)\r\n"
                          "    procedure FormCreate(Sender: TObject);\r\n  end;\r\nvar Form1: TForm1;\r\n"
                          "implementation\r\nprocedure TForm1.FormCreate(Sender: TObject);\r\nbegin\r\n"
                          "  SetGlobalValue('centre', '%1');\r\nend;\r\nend.\r\n")
        .arg(mark);
}
// The form text paired with those units; its OnCreate line hooks FormCreate, so creating the form
// is what sets the mark.
const QString kForm = QStringLiteral("object Form1: TForm1\r\n  ClientWidth = 200\r\n  ClientHeight = 100\r\n"
                                     "  OnCreate = FormCreate\r\nend\r\n");

// Looks the name up in the script host's global dataset; an absent key gives an empty string, the
// same value a test expects when nothing ran.
QString globalValue(const QString& name)
{
    ClientDataSet& g = ScriptHost().GlobalDataset;
    return g.findKey({name}) ? g.value(QStringLiteral("Value")).toString() : QString();
}

// With RAVELLE_SCREENSHOT_DIR set, the window as drawn goes there as <name>.png.
void screenshot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR");
    // The folder is not created here, so it must already exist.
    if (!dir.isEmpty()) w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Deletes records from the first one until none are left, so a mark from an earlier run cannot
// pass for a later one.
void clearGlobals()
{
    ClientDataSet& g = ScriptHost().GlobalDataset;
    g.first();
    while (!g.isEmpty()) g.remove();
}

}  // namespace

class ScriptCenterDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Hospital 10999 and login "admin" are the identity uploads are checked against: row 1
        // belongs to this hospital with no_override 'N', row 2 to hospital 11000, and row 3 to
        // this hospital with no_override 'Y'. The four bound values fill the placeholders in
        // order: pas and dfm of row 1, then of row 2.
        REQUIRE_TEST_SERVER();
        shell = std::make_unique<ShellModule>(true);
        HospitalCode = QStringLiteral("10999");
        CurrentLoginName = QStringLiteral("admin");
        dw(QStringLiteral(
               "INSERT INTO www_scriptcenter (id, name, pas, dfm, hcode, staff, comment, no_override) VALUES "
               "(1, 'ward list', ?, ?, '10999', 'old', 'ของเรา', 'N'),"
               "(2, 'foreign', ?, ?, '11000', 'other', 'ของคนอื่น', NULL),"
               "(3, 'locked', 'x', 'y', '10999', 'old', '', 'Y')"),
           {Cp874::encode(unitMarking("one")), Cp874::encode(kForm), Cp874::encode(unitMarking("two")),
            Cp874::encode(kForm)});
        // The serial stands at 3, so the first new upload is expected to get id 4.
        dw(QStringLiteral("INSERT INTO serial (name, serial_no) VALUES ('script_center_id', 3)"));
    }
    void TearDown() override
    {
        HospitalCode.clear();
        CurrentLoginName.clear();
        shell.reset();
    }
    void dw(const QString& sql, const QVariantList& values = {}) { KevraDM->DWConnection().execute(sql, values); }
    // Reads one value through the shell's DW connection and decodes it as UTF-8.
    QString dwScalar(const QString& sql) { return QString::fromUtf8(shell->dw->scalar(sql)); }
    void local(const QString& name, const QString& category, const QString& text)
    {
        // The category doubles as itemtype; "SCRIPT" rows hold a unit and "SCRIPT-DFM" rows its
        // form, both stored in Cp874.
        KevraDM->GetMainConnection().execute(
            QStringLiteral("INSERT INTO doraemon (category, itemname, itemtype, itemdata) VALUES (?, ?, ?, ?)"),
            {category, name, category, Cp874::encode(text)});
    }

    DataFolderScope folder;
    ScriptedDialogService dialogs;
    std::unique_ptr<ShellModule> shell;
};

TEST_F(ScriptCenterDb, ShowAllTickedListsThisHospitalsRows)
{
    TScriptCenterListLogic list;
    // Unticked lists all three rows; ticked keeps only hcode 10999, rows 1 and 3.
    list.show(false);
    EXPECT_EQ(list.WWWScriptCDS.recordCount(), 3);
    list.show(true);
    EXPECT_EQ(list.WWWScriptCDS.recordCount(), 2);
    for (list.WWWScriptCDS.first(); !list.WWWScriptCDS.eof(); list.WWWScriptCDS.next())
        EXPECT_EQ(list.WWWScriptCDS.value(QStringLiteral("hcode")).toString(), QStringLiteral("10999"));

    // The window: "แสดงทั้งหมด" ticked shows this hospital's rows, unticked every hospital's.
    TScriptCenterListForm form;
    form.ShowAllCheck->setChecked(true);
    form.ShowButtonClick();
    EXPECT_EQ(form.logic().WWWScriptCDS.recordCount(), 2);
    auto& ds = form.logic().WWWScriptCDS;
    for (ds.first(); !ds.eof(); ds.next())
        EXPECT_EQ(ds.value(QStringLiteral("hcode")).toString(), QStringLiteral("10999"));
    form.ShowAllCheck->setChecked(false);
    form.ShowButtonClick();
    EXPECT_EQ(form.logic().WWWScriptCDS.recordCount(), 3);
    form.resize(900, 400);
    form.show();
    screenshot(&form, QStringLiteral("ScriptCenterListForm"));
    form.close();
}

TEST_F(ScriptCenterDb, UploadNewAndOverThisHospitalsRowOnly)
{
    // One local script with its form; the edit window is expected to show its name in Edit1.
    local(QStringLiteral("ใหม่"), QStringLiteral("SCRIPT"), unitMarking("new"));
    local(QStringLiteral("ใหม่"), QStringLiteral("SCRIPT-DFM"), kForm);
    {
        TScriptCenterEditForm window;
        window.show();
        EXPECT_EQ(window.Edit1->text(), QStringLiteral("ใหม่"));
        screenshot(&window, QStringLiteral("ScriptCenterEditForm"));
        window.close();
    }
    TScriptCenterEditLogic edit;
    edit.loadLocalNames();
    EXPECT_EQ(edit.Names.recordCount(), 1);
    // The padded name is found later as 'ใหม่', so the surrounding spaces are expected to be
    // trimmed.
    edit.name = QStringLiteral(" ใหม่ ");
    edit.module = QStringLiteral("OPD");
    edit.comment = QStringLiteral("หมายเหตุ");
    int asked = 0;
    // A new name needs no confirmation, so the callback is expected never to be called.
    EXPECT_EQ(edit.upload([&] { return ++asked, true; }), TScriptCenterEditLogic::Outcome::Uploaded);
    EXPECT_EQ(asked, 0);
    const QString id = dwScalar("select id from www_scriptcenter where name='ใหม่'");
    EXPECT_EQ(id, QStringLiteral("4"));
    EXPECT_EQ(
        dwScalar("select concat(hcode, '|', staff, '|', module, '|', comment) from www_scriptcenter where id=" + id),
        QStringLiteral("10999|admin|OPD|หมายเหตุ"));
    EXPECT_EQ(dwScalar("select pas from www_scriptcenter where id=" + id), unitMarking("new"));

    // Over this hospital's row: asked; no leaves it, yes writes the unit and keeps the form
    // text when the local one is missing.
    local(QStringLiteral("ward list"), QStringLiteral("SCRIPT"), unitMarking("changed"));
    edit.name = QStringLiteral("ward list");
    // The callback returning false gives Declined and leaves row 1's pas as "one".
    EXPECT_EQ(edit.upload([] { return false; }), TScriptCenterEditLogic::Outcome::Declined);
    EXPECT_EQ(dwScalar("select pas from www_scriptcenter where id=1"), unitMarking("one"));
    EXPECT_EQ(edit.upload([] { return true; }), TScriptCenterEditLogic::Outcome::Uploaded);
    EXPECT_EQ(dwScalar("select concat(pas, dfm, hcode) from www_scriptcenter where id=1"),
              unitMarking("changed") + kForm + "10999");

    // Another hospital's row and a protected row are never overwritten.
    for (const char* name : {"foreign", "locked"}) {
        local(QString::fromLatin1(name), QStringLiteral("SCRIPT"), unitMarking("mine"));
        edit.name = QString::fromLatin1(name);
        // Row 2 belongs to another hospital and row 3 has no_override 'Y'; both are expected to
        // throw even when the callback says yes.
        EXPECT_THROW(edit.upload([] { return true; }), DataError) << name;
    }
    EXPECT_EQ(dwScalar("select pas from www_scriptcenter where id=2"), unitMarking("two"));
    EXPECT_EQ(dwScalar("select pas from www_scriptcenter where id=3"), QStringLiteral("x"));

    // Nothing local of that name: nothing is uploaded.
    edit.name = QStringLiteral("missing");
    // No local script of this name exists, so the upload throws and no row is inserted.
    EXPECT_THROW(edit.upload([] { return true; }), DataError);
    EXPECT_EQ(dwScalar("select count(*) from www_scriptcenter where name='missing'"), QStringLiteral("0"));
}

TEST_F(ScriptCenterDb, SharedScriptRunsOnlyAfterConsentKeptByContent)
{
    TScriptCenterListForm form;
    // Unticked, so hospital 11000's row 2 is in the list to be selected.
    form.ShowAllCheck->setChecked(false);  // every hospital's scripts
    form.ShowButtonClick();
    ASSERT_TRUE(form.logic().WWWScriptCDS.locate(QStringLiteral("id"), 2));
    int closed = 0;
    // Every 10 ms the timer closes any modal window, and the count of closures tells how many
    // script forms actually opened.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            ++closed;
            w->close();
        }
    });
    closer.start(10);

    // Refused: the source is shown, nothing runs.
    clearGlobals();
    // Declined: the editor shows row 2's source with CR LF turned into LF, the mark stays empty
    // and no form opens.
    dialogs.answerNo();
    form.RunButtonClick();
    EXPECT_EQ(form.ScriptEditor->toPlainText(), unitMarking("two").replace("\r\n", "\n"));
    EXPECT_EQ(form.PageControl->currentWidget(), form.ScriptEditor);
    EXPECT_EQ(globalValue("centre"), QString());
    EXPECT_EQ(closed, 0);

    // Accepted: it runs; the same script again runs without asking.
    dialogs.answerYes();
    form.RunButtonClick();
    EXPECT_EQ(globalValue("centre"), QStringLiteral("two"));
    // The question count after the approved run; the second run must not add to it.
    const int questions = dialogs.count(ScriptedDialogService::Kind::YesNo);
    clearGlobals();
    form.RunButtonClick();
    EXPECT_EQ(dialogs.count(ScriptedDialogService::Kind::YesNo), questions);
    EXPECT_EQ(globalValue("centre"), QStringLiteral("two"));
    // Two forms opened, one for each approved run.
    EXPECT_EQ(closed, 2);

    // Changed on the server: asked again.
    dw("UPDATE www_scriptcenter SET pas=? WHERE id=2", {Cp874::encode(unitMarking("three"))});
    dialogs.answerNo();
    form.RunButtonClick();
    EXPECT_EQ(dialogs.count(ScriptedDialogService::Kind::YesNo), questions + 1);
    EXPECT_EQ(globalValue("centre"), QStringLiteral("two"));

    // The controller refuses to run what was not approved.
    TScriptCenterListLogic logic;
    // A fresh logic object loads row 1 without any consent given, so approved() is false and run()
    // is expected to throw DataError.
    logic.load(1);
    EXPECT_FALSE(logic.approved());
    EXPECT_THROW(logic.run(), DataError);
}
