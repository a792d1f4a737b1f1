/*
 * Runs the key-counter check or repair on the main connection and shows its messages and progress.
 * The job runs synchronously inside runJob, while the ToolProgressBinding feeds cxMemo1 and PG.
 * While a job runs, the close button, Escape and the window's close request all ask it to stop
 * instead of closing.
 */
#include "dbtools/SerialCheckU.h"

#include "core/KevraDMU.h"
#include "dbtools/BackupWindowParts.h"
#include "dbtools/SerialCheckLogic.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DialogService.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TSerialCheckForm::TSerialCheckForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SerialCheckForm"));
    setWindowTitle(QStringLiteral("SerialCheckForm"));
    resize(560, 420);
    auto* v = new QVBoxLayout(this);
    auto* header = BackupWindowParts::MakeHeader(QStringLiteral(" Serial check utility"));
    v->addWidget(header);
    cxMemo1 = new QPlainTextEdit;
    cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
    cxMemo1->setReadOnly(true);
    v->addWidget(cxMemo1, 1);
    PG = new QProgressBar;
    PG->setObjectName(QStringLiteral("PG"));
    PG->setValue(0);
    v->addWidget(PG);
    auto* row = new QHBoxLayout;
    cxButton2 = new QPushButton(QStringLiteral("Check"));
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton3 = new QPushButton(QStringLiteral("Repair"));
    cxButton3->setObjectName(QStringLiteral("cxButton3"));
    cxButton1 = new QPushButton(QStringLiteral("ปิด"));
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    row->addWidget(cxButton2);
    row->addWidget(cxButton3);
    row->addStretch(1);
    row->addWidget(cxButton1);
    v->addLayout(row);
    connect(cxButton1, &QPushButton::clicked, this, &TSerialCheckForm::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TSerialCheckForm::cxButton2Click);
    connect(cxButton3, &QPushButton::clicked, this, &TSerialCheckForm::cxButton3Click);
    // Created last, once the memo and bar it is given exist.
    m_binding = std::make_unique<ToolProgressBinding>(cxMemo1, nullptr, PG, nullptr, true);
}

TSerialCheckForm::~TSerialCheckForm() = default;

void TSerialCheckForm::cxButton1Click()
{
    // During a job this button only requests a stop, which the job notices at its next step.
    if (m_binding->running()) {
        m_binding->requestCancel();
        return;
    }
    close();
}

void TSerialCheckForm::cxButton2Click() { runJob(false); }
void TSerialCheckForm::cxButton3Click() { runJob(true); }

void TSerialCheckForm::runJob(bool repair)
{
    if (m_binding->running()) return;
    m_binding->reset();
    m_binding->setRunning(true);
    cxButton2->setEnabled(false);
    cxButton3->setEnabled(false);
    // The caption changes because the same button now stops the job.
    cxButton1->setText(QStringLiteral("หยุด"));
    try {
        // On an exception the BusyCursor is destroyed during unwinding, before a handler shows
        // anything. On success it is released before the Done message.
        BusyCursor busy;
        SerialCheckLogic logic(GetMainConnection());
        // The returned lines are not used, because the memo was already filled through the
        // progress binding.
        if (repair)
            logic.repair(m_binding->progress());
        else
            logic.check(m_binding->progress());
        busy.release();
        DialogService::instance().showMessage(QStringLiteral("Done."));
    } catch (const ToolCancelled&) {
        cxMemo1->appendPlainText(QStringLiteral("Cancelled."));
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    // Reached after success, cancellation or a std::exception, so the controls go back to their
    // idle state.
    m_binding->setRunning(false);
    cxButton2->setEnabled(true);
    cxButton3->setEnabled(true);
    cxButton1->setText(QStringLiteral("ปิด"));
}

void TSerialCheckForm::closeEvent(QCloseEvent* e)
{
    // The close is refused and turned into a stop; a later request closes the window once the job
    // has ended.
    if (m_binding->running()) {
        m_binding->requestCancel();
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TSerialCheckForm::reject()
{
    // QDialog calls reject on Escape, so Escape also stops a running job rather than closing.
    if (m_binding->running()) {
        m_binding->requestCancel();
        return;
    }
    QDialog::reject();
}
