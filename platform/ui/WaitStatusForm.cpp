/*
 * Builds a small tool window with a bold label over a progress bar, plus a scope object that shows
 * the window centred over the active window and closes it when released. Closing deletes the form,
 * after which the QPointer reads null.
 */
#include "platform/ui/WaitStatusForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TWaitStatusForm::TWaitStatusForm(const QString& text, QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("WaitStatusForm"));
    setWindowTitle(QStringLiteral("กรุณารอสักครู่"));
    // Shown without taking the focus from the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 12, 16, 12);
    Label = new QLabel(text.isEmpty() ? QStringLiteral("กรุณารอสักครู่") : text, this);
    Label->setObjectName(QStringLiteral("Label1"));
    QFont big = Label->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    Label->setFont(big);
    Label->setAlignment(Qt::AlignCenter);
    Bar = new QProgressBar(this);
    Bar->setObjectName(QStringLiteral("ProgressBar"));
    Bar->setRange(0, 0);  // moving until a job gives its progress
    Bar->setTextVisible(false);
    v->addWidget(Label);
    v->addWidget(Bar);
    setMinimumWidth(300);
}

void TWaitStatusForm::setText(const QString& text) { Label->setText(text); }

void TWaitStatusForm::setProgress(qint64 position, qint64 total)
{
    // A total of zero or less goes back to the busy indicator and hides the percentage text.
    if (total <= 0) {
        Bar->setRange(0, 0);
        Bar->setTextVisible(false);
        return;
    }
    Bar->setRange(0, 1000);
    // Scaled to tenths of a percent in 64-bit arithmetic: 3 of 7 gives 3000 / 7 = 428, and a
    // position past the total clamps to 1000.
    Bar->setValue(int(std::clamp<qint64>(position * 1000 / total, 0, 1000)));
    Bar->setTextVisible(true);
    Bar->repaint();
}

WaitStatus::WaitStatus(const QString& text) : m_form(new TWaitStatusForm(text, QApplication::activeWindow()))
{
    m_form->setAttribute(Qt::WA_DeleteOnClose);
    m_form->adjustSize();
    // Over the middle of the window it waits for (or of the screen).
    const QWidget* over = QApplication::activeWindow();
    // Falls back to the primary screen's free area, or to a fixed 800 by 600 area when there is no
    // screen.
    const QRect area = over ? over->frameGeometry()
                            : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                : QRect(0, 0, 800, 600));
    m_form->move(area.center() - m_form->rect().center());
    m_form->show();
    m_form->repaint();  // drawn before the work blocks the event loop
}

void WaitStatus::release()
{
    // The QPointer is null once the form is gone, so calling release() after the window was
    // deleted, or calling it twice, does nothing.
    if (m_form) m_form->close();
    m_form = nullptr;
}
