/*
 * Shows report windows maximised, either in their MDI frame or as a top-level window. Also runs a
 * window modally and deletes it afterwards through a guarded pointer, even when an exception
 * leaves the function.
 */
#include "reporting/WindowRun.h"

#include "platform/ui/FormBase.h"

#include <QDialog>
#include <QEventLoop>
#include <QMdiSubWindow>
#include <QPointer>
#include <memory>

void MaximiseWindow(QWidget* form)
{
    if (auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
        frame->showMaximized();
    else if (!form->parentWidget())
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
}

void RunWindowModal(QWidget* window)
{
    // The QPointer turns null once the window is destroyed, so the cleanup below deletes a window
    // only if it still exists.
    QPointer<QWidget> guard(window);
    struct Free {
        QPointer<QWidget>& w;
        ~Free()
        {
            if (w) delete w.data();
        }
    } free{guard};
    if (auto* form = qobject_cast<FormBase*>(window)) form->setMdiChild(false);
    if (auto* dlg = qobject_cast<QDialog*>(window)) {
        dlg->setAttribute(Qt::WA_DeleteOnClose, false);
        dlg->exec();
        return;
    }
    // Closing now destroys the window, which emits destroyed and quits the local loop; a dialog
    // instead survives exec() and is freed by the guard.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    loop.exec();
}
