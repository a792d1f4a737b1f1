#pragma once
// Keeps the program responsive while a script runs in the GUI thread, and lets the user stop
// it. The interpreter calls step() every few thousand loop turns and calls; every
// `pumpIntervalMs` of run time it handles the pending events (painting, timers, a runner
// window's Stop button) while holding back the user's input to every other window, so
// nothing else starts meanwhile. Esc stops the script. After `askAfterMs` it asks whether to
// stop the script; "No" lifts that limit for the rest of the run.
//
// Every interpreter of a program with a QApplication gets one (Interpreter::runMonitor()).
// A runner window lets its Stop button through and wires it to the stop request:
//
//   in.runMonitor()->allowInput(stopButton);
//   connect(stopButton, &QPushButton::clicked, [&in] { in.requestStop(); });
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace script {

class Interpreter;

class RunMonitor : public QObject {
public:
    struct Options {
        int pumpIntervalMs = 100;
        int askAfterMs = 30000;  // 0: never ask
    };
    explicit RunMonitor(Interpreter& in);
    RunMonitor(Interpreter& in, Options options);
    ~RunMonitor() override;

    void setOptions(Options options) { m_options = options; }
    const Options& options() const { return m_options; }
    // Input to this widget and its children still reaches them while a script runs.
    void allowInput(QWidget* widget);

    // Called by the interpreter between steps of the running script.
    void step();
    // Handles the pending events now, input to other windows held back as in step()
    // (Application.ProcessMessages).
    void processEvents();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool allowed(QObject* target) const;
    void pump();

    Interpreter& m_in;
    Options m_options;
    std::vector<QPointer<QWidget>> m_allowed;
    unsigned long long m_run = 0;  // the run the fields below belong to
    qint64 m_lastPump = 0;
    bool m_limitLifted = false;
    bool m_inStep = false;
};

}  // namespace script
