/*
 * Builds the debug window as one read-only, never-wrapping memo filling the form; AppendLine adds
 * a line to it and Lines reads its text back. A close request is honoured only while the form
 * registry reports the session closing; otherwise it is ignored and the window, or its MDI
 * sub-window, is minimised.
 */
#include "core/DebugU.h"

#include "platform/ui/FormRegistry.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TDebugForm::TDebugForm(QWidget* parent) : FormBase(parent)
{
    setWindowTitle(QStringLiteral("Debug"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    DebugMemo = new QPlainTextEdit(this);
    DebugMemo->setObjectName(QStringLiteral("DebugMemo"));
    DebugMemo->setReadOnly(true);
    DebugMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DebugMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(DebugMemo);
    resize(520, 360);
}

void TDebugForm::AppendLine(const QString& text) { DebugMemo->appendPlainText(text); }

// An empty memo gives a list of one empty string.
QStringList TDebugForm::Lines() const { return DebugMemo->toPlainText().split(QLatin1Char('\n')); }

void TDebugForm::closeEvent(QCloseEvent* event)
{
    // The trace shows the statements of whoever used the program: it goes with the session.
    if (FormRegistry::sessionClosing()) {
        FormBase::closeEvent(event);
        return;
    }
    event->ignore();
    if (QMdiSubWindow* sub = FormRegistry::subWindowOf(this))
        sub->showMinimized();
    else
        showMinimized();
}
