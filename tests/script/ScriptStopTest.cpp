// Stopping a running script: the stop request, the run monitor that keeps the program
// responsive (pending events handled, other input held back, Esc stops) and asks after a
// time limit, and a script form's endless handler stopped from the window.
#include "platform/script/ScriptForm.h"
#include "platform/script/ScriptInterpreter.h"
#include "platform/script/ScriptRunMonitor.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace script;

namespace {

const char* kEndless = "begin\n  try\n    while True do tick;\n  except\n    WriteLn('caught');\n  end;\nend.";

void postClick(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                                                   Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                                                   Qt::NoButton, Qt::NoModifier));
}

void postEsc(QWidget* w)
{
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
}

// An interpreter whose monitor pumps every 100 ms of the fixed clock, which `tick` moves on.
struct Fixture {
    FixedClock clock;
    Interpreter in;
    RunMonitor* monitor = nullptr;
    int ticks = 0;
    std::function<void(int)> onTick;
    QStringList out;
    explicit Fixture(int askAfterMs = 0)
    {
        auto m = std::make_unique<RunMonitor>(in, RunMonitor::Options{100, askAfterMs});
        monitor = m.get();
        in.setRunMonitor(std::move(m));
        in.setStepHook(nullptr, 50);
        in.setOutput([this](const QString& s) { out << s; });
        in.registerFunction("tick", [this](Args&) {
            clock.advance(50);
            ++ticks;
            if (onTick) onTick(ticks);
            return Value();
        });
    }
};

}  // namespace

TEST(ScriptStop, StopRequestEndsAnEndlessLoop)
{
    Fixture fx;
    bool runningInside = false;
    qint64 timeInside = 0;
    fx.onTick = [&](int n) {
        runningInside = fx.in.isRunning();
        timeInside = fx.in.runningFor();
        if (n == 3) fx.in.requestStop();
    };
    EXPECT_FALSE(fx.in.runProgram(QString::fromLatin1(kEndless)));
    EXPECT_EQ(fx.in.error().message, "Script stopped");
    EXPECT_EQ(fx.in.error().line, 3);
    EXPECT_TRUE(fx.out.isEmpty()) << "a stop cannot be caught by the script";
    EXPECT_TRUE(runningInside);
    EXPECT_GT(timeInside, 0);
    EXPECT_FALSE(fx.in.isRunning());
    EXPECT_EQ(fx.in.runningFor(), 0);

    // A request while nothing runs is not kept for the next run.
    fx.in.requestStop();
    fx.onTick = nullptr;
    ASSERT_TRUE(fx.in.runProgram("var i: Integer; begin for i := 1 to 1000 do tick; WriteLn('done'); end."))
        << fx.in.errorText().toStdString();
    EXPECT_EQ(fx.out.join('|'), "done");
}

TEST(ScriptStop, MonitorHandlesEventsHoldsBackInputAndStopsOnEsc)
{
    Fixture fx;
    QWidget window;
    auto* other = new QPushButton(QStringLiteral("Other"), &window);
    auto* stop = new QPushButton(QStringLiteral("Stop"), &window);
    stop->move(0, 40);
    window.resize(200, 100);
    window.show();
    bool otherClicked = false, queuedRan = false;
    QObject::connect(other, &QPushButton::clicked, [&] { otherClicked = true; });
    QObject::connect(stop, &QPushButton::clicked, [&] { fx.in.requestStop(); });

    // Esc: pending work runs, the click on another button is dropped, the script stops.
    fx.onTick = [&](int n) {
        if (n != 5) return;
        QMetaObject::invokeMethod(
            &window, [&] { queuedRan = true; }, Qt::QueuedConnection);
        postClick(other);
        postEsc(&window);
    };
    EXPECT_FALSE(fx.in.runProgram(QString::fromLatin1(kEndless)));
    EXPECT_EQ(fx.in.error().message, "Script stopped");
    EXPECT_TRUE(queuedRan);
    EXPECT_FALSE(otherClicked);

    // A Stop button let through by the monitor stops the script.
    fx.monitor->allowInput(stop);
    fx.ticks = 0;
    fx.onTick = [&](int n) {
        if (n == 5) postClick(stop);
        if (n > 1000) fx.in.requestStop();  // the test must end even if the click is lost
    };
    EXPECT_FALSE(fx.in.runProgram(QString::fromLatin1(kEndless)));
    EXPECT_EQ(fx.in.error().message, "Script stopped");
    EXPECT_LT(fx.ticks, 100);
}

TEST(ScriptStop, LongRunsAskAndTheUserCanLiftTheLimit)
{
    ScriptedDialogService dialogs;
    Fixture fx(1000);
    dialogs.answerNo();  // go on: not asked again in this run
    fx.onTick = [&](int n) {
        if (n == 200) fx.in.requestStop();
    };
    EXPECT_FALSE(fx.in.runProgram(QString::fromLatin1(kEndless)));
    EXPECT_GE(fx.ticks, 200);
    EXPECT_LT(fx.ticks, 300);
    ASSERT_EQ(dialogs.count(ScriptedDialogService::YesNo), 1);
    EXPECT_TRUE(dialogs.lastText().startsWith(QLatin1String("The script has been running for ")))
        << dialogs.lastText().toStdString();

    // The next run asks again; Yes stops it there.
    dialogs.answerYes();
    fx.ticks = 0;
    fx.onTick = nullptr;
    EXPECT_FALSE(fx.in.runProgram(QString::fromLatin1(kEndless)));
    EXPECT_EQ(fx.in.error().message, "Script stopped");
    EXPECT_EQ(dialogs.count(ScriptedDialogService::YesNo), 2);
    EXPECT_LE(fx.ticks, 60);
    EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join("; ").toStdString();
}

TEST(ScriptStop, EndlessHandlerOfAScriptFormStopsOnEsc)
{
    Fixture fx;
    QList<Error> errors;
    fx.in.setEventErrorHandler([&](const Error& e) { errors << e; });
    std::shared_ptr<ScriptForm> form = fx.in.createForm(
        "unit Loop;\ninterface\ntype\n  TForm1 = class(TForm)\n    Button1: TButton;\n"
        "    procedure Button1Click(Sender: TObject);\n  end;\nimplementation\n"
        "procedure TForm1.Button1Click(Sender: TObject);\nbegin\n  while True do tick;\nend;\nend.",
        "object Form1: TForm1\n  object Button1: TButton\n    OnClick = Button1Click\n  end\nend\n", "Loop");
    ASSERT_TRUE(form) << fx.in.errorText().toStdString();
    form->window()->show();
    fx.onTick = [&](int n) {
        if (n == 5) postEsc(form->window());
        if (n > 1000) fx.in.requestStop();
    };
    auto* button = qobject_cast<QPushButton*>(form->widget("Button1"));
    ASSERT_TRUE(button);
    button->click();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].message, "Script stopped");
    EXPECT_EQ(errors[0].line, 11);
    EXPECT_LT(fx.ticks, 100);
    EXPECT_TRUE(form->window()->isVisible());
}

TEST(ScriptStop, UnattendedRunStopsByItselfAndSaysSoInTheLog)
{
    ScriptedDialogService dialogs;
    Fixture fx(30000);
    EXPECT_EQ(fx.in.unattendedLimit(), 0) << "with windows somebody watches";
    fx.in.setUnattended(60000);
    static QStringList* logged = nullptr;
    QStringList log;
    logged = &log;
    const QtMessageHandler old =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { *logged << m; });
    const bool ok = fx.in.runProgram(QString::fromLatin1(kEndless));
    qInstallMessageHandler(old);
    logged = nullptr;
    EXPECT_FALSE(ok);
    EXPECT_EQ(fx.in.error().message, "Script stopped: it ran longer than 60 seconds with nobody to answer");
    EXPECT_TRUE(fx.out.isEmpty()) << "the stop cannot be caught by the script";
    // The question of the 30-second limit is never asked: nobody would answer it.
    EXPECT_TRUE(dialogs.calls().isEmpty());
    EXPECT_GE(fx.clock.msecsSinceStart(), 60000);
    EXPECT_LT(fx.clock.msecsSinceStart(), 65000);
    ASSERT_EQ(log.filter("nobody to answer").size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log.filter("nobody to answer")[0].contains("(3:")) << "the log names where it stopped";

    // A short run is not affected, and the next one starts its own time.
    ASSERT_TRUE(fx.in.runProgram("var i: Integer; begin for i := 1 to 100 do tick; WriteLn('done'); end."))
        << fx.in.errorText().toStdString();
    EXPECT_EQ(fx.out.join('|'), "done");
}
