// Events of script forms beyond clicks and changes: each runs its handler with the
// class library's arguments, and var arguments act back on the control.
#include "platform/script/ScriptForm.h"
#include "platform/script/ScriptInterpreter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

using namespace script;

namespace {

// Each handler logs through `note`, a host function the test registers. FormClose keeps the window
// open only when Edit1 reads 'keep'. KeyPress drops 'x' by setting Key to #0 and turns 'b' into
// 'B'. The timer handler switches the timer off on its first tick, so exactly one tick is
// expected.
const char* kUnit = R"(
unit EventForm;
interface
type
  TForm1 = class(TForm)
    Edit1: TEdit;
    Label1: TLabel;
    Timer1: TTimer;
    procedure FormShow(Sender: TObject);
    procedure FormClose(Sender: TObject; var Action: TCloseAction);
    procedure Edit1KeyPress(Sender: TObject; var Key: Char);
    procedure Edit1Enter(Sender: TObject);
    procedure Edit1Exit(Sender: TObject);
    procedure Label1DblClick(Sender: TObject);
    procedure Timer1Timer(Sender: TObject);
  end;
implementation
procedure TForm1.FormShow(Sender: TObject);
begin
  note('show');
end;
procedure TForm1.FormClose(Sender: TObject; var Action: TCloseAction);
begin
  note('close');
  if Edit1.Text = 'keep' then Action := caNone;
end;
procedure TForm1.Edit1KeyPress(Sender: TObject; var Key: Char);
begin
  note('key ' + Key);
  if Key = 'x' then Key := #0;
  if Key = 'b' then Key := 'B';
end;
procedure TForm1.Edit1Enter(Sender: TObject);
begin
  note('enter ' + (Sender as TEdit).Name);
end;
procedure TForm1.Edit1Exit(Sender: TObject);
begin
  note('exit');
end;
procedure TForm1.Label1DblClick(Sender: TObject);
begin
  note('dblclick');
end;
procedure TForm1.Timer1Timer(Sender: TObject);
begin
  note('timer ' + IntToStr(Timer1.Interval));
  Timer1.Enabled := False;
end;
end.
)";

// Timer1 sets no Enabled, so it depends on the default being enabled. Its Interval of 10 is the
// number the timer handler logs as "timer 10".
const char* kDfm = R"(object Form1: TForm1
  ClientWidth = 200
  ClientHeight = 100
  OnShow = FormShow
  OnClose = FormClose
  object Edit1: TEdit
    Left = 8
    Top = 8
    Width = 100
    Height = 21
    OnKeyPress = Edit1KeyPress
    OnEnter = Edit1Enter
    OnExit = Edit1Exit
  end
  object Label1: TLabel
    Left = 8
    Top = 40
    Width = 100
    Height = 16
    Caption = 'twice'
    OnDblClick = Label1DblClick
  end
  object Timer1: TTimer
    Interval = 10
    OnTimer = Timer1Timer
  end
end
)";

// Takes an rvalue so callers can build the event inline. sendEvent delivers it synchronously, so
// the handler has run and logged before this returns, and each case can check the log straight
// after its act.
void send(QWidget* w, QEvent&& e) { QCoreApplication::sendEvent(w, &e); }

// With Qt::Key_unknown as the key code, only the event text carries the character the control
// inserts.
void key(QWidget* w, QChar c) { send(w, QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c))); }

// Runs the event loop until `done` or two seconds passed.
bool waitFor(const std::function<bool()>& done)
{
    // The deadline bounds the wait, so a timer that never fires fails the test instead of hanging
    // it.
    QDeadlineTimer deadline(2000);
    while (!done() && !deadline.hasExpired()) {
        // Handles events for at most 20 ms per round, then sleeps briefly so the loop does not
        // spin.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // Checks again after the loop, so the result is false only when the deadline passed without
    // `done` becoming true.
    return done();
}

}  // namespace

TEST(ScriptFormEvents, HandlersRunWithTheirArguments)
{
    Interpreter in;
    QStringList log;
    QList<Error> errors;
    in.setEventErrorHandler([&](const Error& e) { errors << e; });
    // Appends the first argument, as a string, to the log and returns an empty Value.
    in.registerFunction("note", [&](Args& a) {
        log << a.at(0).toString();
        return Value();
    });
    std::shared_ptr<ScriptForm> form = in.createForm(QString::fromUtf8(kUnit), QString::fromUtf8(kDfm), "EventForm");
    ASSERT_TRUE(form) << in.errorText().toStdString();
    EXPECT_TRUE(form->warnings().isEmpty()) << form->warnings().join("; ").toStdString();
    QDialog* window = form->window();
    auto* edit = qobject_cast<QLineEdit*>(form->widget("Edit1"));
    auto* label = qobject_cast<QLabel*>(form->widget("Label1"));
    ASSERT_TRUE(edit && label);

    // `act` triggers the event and `logged` is the exact log it must produce. `check` is optional;
    // nullptr means there is nothing more to verify.
    struct Case {
        const char* event;
        std::function<void()> act;
        QStringList logged;
        std::function<bool()> check;
    };
    // The order matters because every case shares one window and one edit. The text builds up as
    // 'a', then stays 'a' when 'x' is dropped, then 'aB', then gains the Thai character. Show must
    // come first so that close has a visible window, and the caNone case must come before the
    // closing one.
    const Case cases[] = {
        {"OnShow", [&] { window->show(); }, {"show"}, nullptr},
        {"OnEnter", [&] { send(edit, QFocusEvent(QEvent::FocusIn, Qt::TabFocusReason)); }, {"enter Edit1"}, nullptr},
        {"OnKeyPress passes a key",
         [&] { key(edit, QLatin1Char('a')); },
         {"key a"},
         [&] { return edit->text() == "a"; }},
        {"OnKeyPress swallows Key := #0",
         [&] { key(edit, QLatin1Char('x')); },
         {"key x"},
         [&] { return edit->text() == "a"; }},
        {"OnKeyPress changes the key",
         [&] { key(edit, QLatin1Char('b')); },
         {"key b"},
         [&] { return edit->text() == "aB"; }},
        {"OnKeyPress with Thai text",
         [&] { key(edit, QChar(0x0E01)); },
         {QStringLiteral("key ก")},
         [&] { return edit->text() == QStringLiteral("aBก"); }},
        {"OnExit", [&] { send(edit, QFocusEvent(QEvent::FocusOut, Qt::TabFocusReason)); }, {"exit"}, nullptr},
        {"OnDblClick",
         [&] {
             // (5, 5) lies inside the 100x16 label, so the label receives the double click.
             send(label, QMouseEvent(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                                     Qt::LeftButton, Qt::NoModifier));
         },
         {"dblclick"},
         nullptr},
        {"OnClose with Action := caNone",
         [&] {
             // With 'keep', FormClose sets Action := caNone and the window stays visible.
             edit->setText("keep");
             window->close();
         },
         {"close"},
         [&] { return window->isVisible(); }},
        {"OnClose closes",
         [&] {
             // Any other text leaves Action at its default, so the window closes.
             edit->setText("go");
             window->close();
         },
         {"close"},
         [&] { return !window->isVisible(); }},
    };
    // The log is cleared before each act, and the whole list is compared. An extra handler run,
    // for example OnExit firing twice, therefore fails the case too.
    for (const Case& c : cases) {
        log.clear();
        c.act();
        EXPECT_EQ(log, c.logged) << c.event;
        if (c.check) EXPECT_TRUE(c.check()) << c.event;
    }

    // The timer runs (enabled by default) until its handler turns it off.
    log.clear();
    // Keeps only the timer lines and ignores anything else logged.
    auto ticks = [&] { return log.filter(QStringLiteral("timer")); };
    EXPECT_TRUE(waitFor([&] { return !ticks().isEmpty(); }));
    // After the first tick, the loop runs across more than 40 ms, which is four intervals of 10
    // ms. A timer the handler failed to disable would tick again here.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(40);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // One entry only, carrying the Interval of 10 that the handler read.
    EXPECT_EQ(ticks(), QStringList{"timer 10"});
    EXPECT_TRUE(errors.isEmpty()) << (errors.isEmpty() ? std::string() : errors[0].text().toStdString());
}
