// What real scripts use of the class library beyond the language: the Application object,
// TPoint and Point, inherited forms and the file routines.
#include "platform/script/ConfinedFolder.h"
#include "platform/script/ScriptFileRoutines.h"
#include "platform/script/ScriptForm.h"
#include "platform/script/ScriptInterpreter.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace script;

namespace {

// Runs one program under the unit name "Test" and collects each WriteLn line through the output
// callback. On success it returns those lines joined by '|', so two WriteLn calls printing "a" and
// "b" give "a|b". On failure it returns the interpreter's error text instead, and `ok` (when
// given) says which of the two came back.
QString run(Interpreter& in, const QString& src, bool* ok = nullptr)
{
    QStringList out;
    in.setOutput([&](const QString& s) { out << s; });
    const bool r = in.runProgram(src, QStringLiteral("Test"));
    if (ok) *ok = r;
    // The output lambda holds a reference to the local list, so it is removed before returning; if
    // it stayed set, a later run would write through that reference after the list is gone.
    in.setOutput(nullptr);
    return r ? out.join(QLatin1Char('|')) : in.errorText();
}

}  // namespace

TEST(ScriptApplication, MessageBoxAsksWithItsButtonsAndAnswersWithTheirIds)
{
    struct Case {
        const char* flags;
        // Member pointer to the answer queued before the run; nullptr queues nothing, as the
        // one-button boxes need.
        void (ScriptedDialogService::*answer)();
        ScriptedDialogService::Kind kind;
        // The number the script prints for the button chosen: 1 for the plain boxes, 6 for yes, 7
        // for no, 2 for cancel, as the table pairs them.
        int result;
    };
    const Case cases[] = {
        {"MB_OK", nullptr, ScriptedDialogService::Info, 1},
        {"MB_OK + MB_ICONERROR", nullptr, ScriptedDialogService::Error, 1},
        {"MB_ICONWARNING", nullptr, ScriptedDialogService::Warning, 1},
        {"MB_YESNO + MB_ICONQUESTION", &ScriptedDialogService::answerYes, ScriptedDialogService::YesNo, 6},
        {"MB_YESNO", &ScriptedDialogService::answerNo, ScriptedDialogService::YesNo, 7},
        {"MB_OKCANCEL", &ScriptedDialogService::answerCancel, ScriptedDialogService::OkCancel, 2},
        {"MB_YESNOCANCEL", &ScriptedDialogService::answerNo, ScriptedDialogService::YesNoCancel, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // A fresh service per case, so calls() holds only the box this case's run asks for.
        ScriptedDialogService dialogs;
        if (c.answer) (dialogs.*c.answer)();
        Interpreter in;
        EXPECT_EQ(run(in, QStringLiteral("begin WriteLn(Application.MessageBox('ลบรายการ?', 'Ravelle', %1)); end.")
                              .arg(QLatin1String(c.flags))),
                  QString::number(c.result));
        // Each MessageBox call asks exactly once, with the kind chosen from the flags and the
        // script's text and caption unchanged.
        ASSERT_EQ(dialogs.calls().size(), 1);
        EXPECT_EQ(dialogs.calls()[0].kind, c.kind);
        EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("ลบรายการ?"));
        EXPECT_EQ(dialogs.calls()[0].caption, "Ravelle");
    }
    ScriptedDialogService dialogs;
    dialogs.answerNo();
    Interpreter in;
    // The named constant IDNO compares equal to what the No answer returns, so scripts can test
    // results by name.
    EXPECT_EQ(run(in, "begin if Application.MessageBox('x', 'y', MB_YESNO) = IDNO then WriteLn('no'); end."), "no");
}

TEST(ScriptApplication, ProcessMessagesRunsPendingWorkAndTerminateEndsTheRun)
{
    Interpreter in;
    bool ran = false;
    QObject context;
    // The zero-delay timer only fires once an event loop runs; owning it by `context` ties it to
    // this test's scope. Before ProcessMessages the script sees False, after it True.
    QTimer::singleShot(0, &context, [&] { ran = true; });
    // Lets the script read the C++ flag at the moment it calls ran.
    in.registerFunction("ran", [&](Args&) { return Value(ran); });
    EXPECT_EQ(run(in, "begin WriteLn(ran); Application.ProcessMessages; WriteLn(ran); end."), "False|True");

    // Terminate ends the run at once, as a success; the script cannot catch it.
    bool ok = false;
    // Only "before" is printed: neither the except branch nor the line after the try runs.
    EXPECT_EQ(run(in,
                  "begin WriteLn('before');\n"
                  "  try Application.Terminate; except WriteLn('caught'); end;\n"
                  "  WriteLn('after'); end.",
                  &ok),
              "before");
    EXPECT_TRUE(ok);
    EXPECT_TRUE(in.errorText().isEmpty());
}

TEST(ScriptApplication, TerminateInAHandlerClosesTheForm)
{
    const QString unit = QStringLiteral(R"(
unit QuitForm;
interface
type
  TForm1 = class(TForm)
    Button1: TButton;
    procedure Button1Click(Sender: TObject);
  end;
implementation
procedure TForm1.Button1Click(Sender: TObject);
begin
  Application.Terminate;
  Caption := 'not reached';
end;
end.
)");
    Interpreter in;
    QList<Error> errors;
    // Errors raised in event handlers are collected here rather than ending anything, so the test
    // can check that Terminate raised none.
    in.setEventErrorHandler([&](const Error& e) { errors << e; });
    std::shared_ptr<ScriptForm> form = in.createForm(
        unit, "object Form1: TForm1\n  Caption = 'Quit'\n  object Button1: TButton\n    OnClick = Button1Click\n  end\nend\n");
    ASSERT_TRUE(form) << in.errorText().toStdString();
    QDialog* window = form->window();
    // Posted so the click happens after showModal has entered its loop.
    QTimer::singleShot(0, window, [&] { qobject_cast<QPushButton*>(form->widget("Button1"))->click(); });
    QTimer::singleShot(5000, window, [window] { window->done(99); });  // a hung form fails the test, not the run
    // Terminate closes the form with result 0; the 99 from the fallback timer would mean the form
    // hung.
    EXPECT_EQ(form->showModal(), 0);
    EXPECT_TRUE(errors.isEmpty());
    // The title is unchanged because the assignment after Terminate in the handler never runs.
    EXPECT_EQ(form->window()->windowTitle(), "Quit");
}

TEST(ScriptApplication, PointsAreRecordsOfXAndY)
{
    Interpreter in;
    // q := p copies the record, so setting q.X leaves p at 10,20. Mid((10,20),(30,20)) with
    // integer div gives (20,20), and a Point built inline can be read directly, giving 7.
    EXPECT_EQ(run(in,
                  "function Mid(a, b: TPoint): TPoint;\n"
                  "begin Result := Point((a.X + b.X) div 2, (a.Y + b.Y) div 2); end;\n"
                  "var p, q: TPoint;\n"
                  "begin\n"
                  "  p := Point(10, 20); q := p; q.X := 30;\n"
                  "  WriteLn(p.X, ',', p.Y, ' ', q.X);\n"
                  "  p := Mid(p, q); WriteLn(p.X, ',', p.Y);\n"
                  "  WriteLn(Point(-1, 7).Y);\n"
                  "end."),
              "10,20 30|20,20|7");
}

TEST(ScriptApplication, InheritedFormsBuildOnTheirAncestorsForm)
{
    // The ancestor form with a label, an edit and a button whose handler the descendant
    // extends with "inherited"; the descendant changes the label, moves the edit and adds a
    // button of its own.
    const QString base = QStringLiteral(R"(
unit BaseForm;
interface
type
  TBase = class(TForm)
    Title: TLabel;
    Edit1: TEdit;
    Save: TButton;
    procedure SaveClick(Sender: TObject);
  end;
implementation
procedure TBase.SaveClick(Sender: TObject);
begin
  Edit1.Text := Edit1.Text + ' base';
end;
end.
)");
    const QString derived = QStringLiteral(R"(
unit PatientForm;
interface
uses BaseForm;
type
  TPatient = class(TBase)
    Extra: TButton;
    procedure SaveClick(Sender: TObject);
    procedure ExtraClick(Sender: TObject);
  end;
implementation
procedure TPatient.SaveClick(Sender: TObject);
begin
  inherited;
  Edit1.Text := Edit1.Text + ' patient';
end;
procedure TPatient.ExtraClick(Sender: TObject);
begin
  inherited SaveClick(Sender);
  Title.Caption := Edit1.Text;
end;
end.
)");
    const QString baseDfm = QStringLiteral(R"(object Base: TBase
  Caption = 'Base'
  ClientWidth = 300
  object Title: TLabel
    Left = 8
    Caption = 'ฐาน'
  end
  object Edit1: TEdit
    Left = 8
    Top = 30
    Text = 'HN'
  end
  object Save: TButton
    Top = 60
    OnClick = SaveClick
  end
end
)");
    // "inherited" entries change objects of the ancestor's form by name: Title gets a new caption,
    // Edit1 only a new Left, so its Top of 30 and Text 'HN' carry over. "object" adds Extra, which
    // the ancestor does not have.
    const QString derivedDfm = QStringLiteral(R"(inherited Patient: TPatient
  Caption = 'ผู้ป่วย'
  inherited Title: TLabel
    Caption = 'ข้อมูลผู้ป่วย'
  end
  inherited Edit1: TEdit
    Left = 100
  end
  object Extra: TButton
    Top = 90
    OnClick = ExtraClick
  end
end
)");
    Interpreter in;
    QList<Error> errors;
    in.setEventErrorHandler([&](const Error& e) { errors << e; });
    // Supplies the ancestor unit's source when "uses BaseForm" is resolved; the name compares
    // case-insensitively, and any other name yields no source.
    in.setUnitSourceCallback([&](const QString& name) -> std::optional<QString> {
        if (name.compare("BaseForm", Qt::CaseInsensitive) == 0) return base;
        return std::nullopt;
    });
    // Supplies the ancestor's form text by the same unit name; without it the inherited form
    // cannot be built, as the end of this test shows.
    in.setFormFileCallback([&](const QString& name) -> std::optional<QString> {
        if (name.compare("BaseForm", Qt::CaseInsensitive) == 0) return baseDfm;
        return std::nullopt;
    });
    // The third argument is the unit name of the descendant being built.
    std::shared_ptr<ScriptForm> form = in.createForm(derived, derivedDfm, "PatientForm");
    ASSERT_TRUE(form) << in.errorText().toStdString();
    EXPECT_EQ(form->window()->windowTitle(), QStringLiteral("ผู้ป่วย"));
    EXPECT_EQ(form->window()->width(), 300) << "the ancestor's size stays";
    auto* title = qobject_cast<QLabel*>(form->widget("Title"));
    auto* edit = qobject_cast<QLineEdit*>(form->widget("Edit1"));
    auto* save = qobject_cast<QPushButton*>(form->widget("Save"));
    auto* extra = qobject_cast<QPushButton*>(form->widget("Extra"));
    ASSERT_TRUE(title && edit && save && extra);
    EXPECT_EQ(title->text(), QStringLiteral("ข้อมูลผู้ป่วย"));
    EXPECT_EQ(edit->x(), 100);
    EXPECT_EQ(edit->y(), 30);
    EXPECT_EQ(edit->text(), "HN");
    // TPatient.SaveClick first runs TBase.SaveClick through "inherited", then appends its own
    // part: "HN" becomes "HN base" and then "HN base patient".
    save->click();
    EXPECT_EQ(edit->text(), "HN base patient") << "the override runs, and through inherited the ancestor's";
    // "inherited SaveClick(Sender)" calls the ancestor's handler directly, skipping the override,
    // so only " base" is appended. The result is copied into Title.
    extra->click();
    EXPECT_EQ(title->text(), "HN base patient base");
    EXPECT_TRUE(errors.isEmpty()) << (errors.isEmpty() ? std::string() : errors[0].text().toStdString());

    // Without the ancestor's form text the inherited form cannot be built, and says why.
    Interpreter lost;
    // This interpreter finds the unit source but has no form file callback, so the ancestor's form
    // text is missing.
    lost.setUnitSourceCallback([&](const QString&) -> std::optional<QString> { return base; });
    EXPECT_FALSE(lost.createForm(derived, derivedDfm, "PatientForm"));
    EXPECT_EQ(lost.error().message, "No form file for unit 'BaseForm', whose form Patient inherits");
}

TEST(ScriptApplication, FileRoutinesReadWriteAndStayWhereTheHostAllows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // Eight bytes, a CRLF line ending included; the script's Trim strips the line ending off
        // what it reads.
        QFile f(dir.filePath("data.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("HN0001\r\n");
    }
    // A file in the temporary folder's parent, named after that folder so parallel runs do not
    // share it; the refused names below aim at it.
    QFile outside(dir.filePath("../outside-" + QFileInfo(dir.path()).fileName() + ".txt"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    Interpreter in;
    // Script file names resolve beneath the folder the callback returns, read at each use.
    registerFileRoutines(in, [&] { return dir.path(); });
    // The expected line is traced as follows. A drive-qualified name still finds data.txt in the
    // folder. The first read gets all 8 bytes. Writing through a read-only handle gives -1, and so
    // do reading a closed handle and opening a missing file. "HN9" then overwrites the first three
    // bytes and the 4-byte integer the next four. Reading back gives "HN9" and the same integer.
    // The first delete succeeds and the second finds nothing.
    EXPECT_EQ(run(in, R"(var h, n, i: Integer; s: String;
begin
  WriteLn(FileExists('data.txt'), ' ', FileExists('C:\Ravelle\data.txt'), ' ', FileExists('none.txt'));
  h := FileOpen('data.txt', fmOpenRead or fmShareDenyNone);
  n := FileRead(h, s, 100);
  WriteLn(h > 0, ' ', n, ' [', Trim(s), ']', ' ', FileWrite(h, 'x', 1));
  FileClose(h);
  WriteLn(FileRead(h, s, 1));
  WriteLn(FileOpen('none.txt', fmOpenReadWrite));
  h := FileOpen('data.txt', fmOpenReadWrite);
  WriteLn(FileWrite(h, 'HN9', 3), ' ', FileWrite(h, 1145258561, 4));
  FileClose(h);
  h := FileOpen('data.txt', fmOpenRead);
  i := 0;
  n := FileRead(h, s, 3);
  WriteLn(s, ' ', FileRead(h, i, 4), ' ', i);
  FileClose(h);
  WriteLn(DeleteFile('data.txt'), ' ', FileExists('data.txt'), ' ', DeleteFile('data.txt'));
end.)"),
              "True True False|True 8 [HN0001] -1|-1|-1|3 4|HN9 4 1145258561|True False False");
    // Names that climb out of the folder stop the script, which says which name and why.
    const QString name = QFileInfo(outside.fileName()).fileName();
    // Three spellings of climbing out: plain "..", a backslash separator, and a detour through a
    // subfolder. Each must stop the script with an error naming the file.
    for (const QString& call : {QStringLiteral("FileExists('../%1')"), QStringLiteral("DeleteFile('..\\%1')"),
                                QStringLiteral("FileOpen('sub/../../%1', fmOpenRead)")}) {
        bool ok = true;
        const QString error = run(in, QStringLiteral("begin WriteLn(%1); end.").arg(call.arg(name)), &ok);
        EXPECT_FALSE(ok) << call.toStdString();
        EXPECT_TRUE(error.contains(name) && error.contains("\"..\" leads out")) << error.toStdString();
    }
    // Subfolders are reached, and made, beneath it.
    EXPECT_EQ(run(in, "begin WriteLn(ForceDirectories('out\\2569'), ' ', DirectoryExists('out/2569'), ' ', "
                      "DirectoryExists('C:\\Kevra'), ' ', DirectoryExists('none')); end."),
              "True True True False");
    EXPECT_TRUE(QFileInfo(dir.filePath("out/2569")).isDir());
    // The refused DeleteFile left the outside file in place.
    EXPECT_TRUE(outside.exists());
    outside.remove();
}

// Names reach only files beneath the folder: no absolute name, no "..", no link at any
// step (to a file or a folder outside, or dangling), nothing but regular files.
TEST(ScriptApplication, ConfinedFolderRefusesEveryWayOut)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath("inside"), outside = root.filePath("secret.ini");
    ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
    // ASSERT inside the lambda returns only from the lambda, not from the test.
    auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put(outside, "PASS_PHRASE=x");
    put(folder + "/ok.txt", "ok");
    put(folder + "/sub/deep.txt", "deep");
    // Each of these sets up one way out: a symbolic link to the outside file, a link to the parent
    // folder, and a dangling link. A FIFO is added as a non-regular file, and a hard link names
    // the outside file's own data under a plain name inside.
    ASSERT_TRUE(QFile::link(outside, folder + "/link.ini"));
    ASSERT_TRUE(QFile::link(root.path(), folder + "/up"));
    ASSERT_TRUE(QFile::link(root.filePath("missing"), folder + "/dangling"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/pipe").constData(), 0600), 0);
    ASSERT_EQ(::link(QFile::encodeName(outside).constData(), QFile::encodeName(folder + "/hard.ini").constData()), 0);

    ConfinedFolder f(folder);
    ASSERT_TRUE(f.usable());
    EXPECT_TRUE(f.isFile("ok.txt"));
    EXPECT_TRUE(f.isFile("sub/deep.txt"));
    // Besides the escapes, the list holds a folder ("sub"), the empty name and a "./" prefix,
    // which are refused as well.
    for (const char* name : {"../secret.ini", "sub/../../secret.ini", "/etc/passwd", "link.ini", "up/secret.ini",
                             "dangling", "pipe", "sub", "", "./ok.txt", "hard.ini"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(f.isFile(name));
        EXPECT_EQ(f.open(name, O_RDONLY), -1);
        EXPECT_FALSE(f.write(name, "changed"));
        EXPECT_FALSE(f.remove(name));
        // "sub/x" would be a legitimate subfolder, so makeDirectories is only checked for the
        // other names.
        if (QLatin1String(name) != "sub") EXPECT_FALSE(f.makeDirectories(QString(name) + "/x"));
    }
    // After every refused call, the outside file is unchanged, nothing was created through the
    // dangling link, the link is still a link, the hard-linked data still has its 13 bytes, and no
    // "x" appeared through "up".
    QFile secret(outside);
    ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
    EXPECT_EQ(secret.readAll(), "PASS_PHRASE=x");
    EXPECT_FALSE(QFile::exists(root.filePath("missing")));
    EXPECT_TRUE(QFileInfo(folder + "/link.ini").isSymLink());
    EXPECT_EQ(QFileInfo(outside).size(), 13);
    EXPECT_FALSE(QFile::exists(root.filePath("x")));
    // The folder itself may not be a link either.
    ASSERT_TRUE(QFile::link(folder, root.filePath("alias")));
    // The folder is refused when given by a link to it, even though the link points at the usable
    // folder.
    EXPECT_FALSE(ConfinedFolder(root.filePath("alias")).usable());
    // The refusals leave `f` working for ordinary names.
    EXPECT_TRUE(f.write("new.txt", "n"));
    EXPECT_TRUE(f.remove("new.txt"));
}
