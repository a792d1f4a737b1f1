/*
 * Builds the database maintenance window and runs each of its tasks as a blocking job. Every task
 * button is registered in m_buttons and goes through runJob. runJob refuses a second job, disables
 * those buttons and relabels the close button as a stop control. It also turns a ToolCancelled or
 * a std::exception into a memo line and an error dialog. The close button and closeEvent read the
 * binding's running flag: while a job runs they only request cancellation, which the job sees
 * through the ToolProgress it was given. Questions to the user are asked before or between jobs.
 */
#include "dbtools/UpgradeStructureU.h"
#include "dbtools/VNResync.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUAccess.h"
#include "core/KevraDMUHelpers.h"
#include "core/Hooks.h"
#include "dbtools/BackupWindowParts.h"
#include "dbtools/SerialCheckU.h"
#include "dbtools/StructureExportLogic.h"
#include "dbtools/TableMaintenanceLogic.h"
#include "dbtools/UpgradeStructureLogic.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WaitStatusForm.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TUpgradeStructureForm::TUpgradeStructureForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("UpgradeStructureForm"));
    setCaption(QStringLiteral("Upgrade structure"));
    resize(900, 600);
    auto* v = new QVBoxLayout(this);
    auto* header = BackupWindowParts::MakeHeader(QStringLiteral(" Upgrade structure"));
    v->addWidget(header);

    auto* body = new QHBoxLayout;
    auto* task = new QGroupBox(QStringLiteral("Task"));
    auto* tv = new QVBoxLayout(task);
    // Creates one task button, connects it to its slot and adds it to m_buttons, so runJob can
    // switch every task button off and on together. CloseButton is made separately and is not in
    // that list, so it stays usable as the stop control during a job.
    auto button = [&](QPushButton*& b, const char* name, const QString& text, void (TUpgradeStructureForm::*slot)()) {
        b = new QPushButton(text);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumHeight(30);
        tv->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        m_buttons << b;
    };
    button(UpgradeButton, "UpgradeButton", QStringLiteral("Upgrade structure"),
           &TUpgradeStructureForm::UpgradeButtonClick);
    button(ExportButton, "ExportButton", QStringLiteral("Export Structure"), &TUpgradeStructureForm::ExportButtonClick);
    button(CheckRepairButton, "CheckRepairButton", QStringLiteral("Check / Repair Table"),
           &TUpgradeStructureForm::CheckRepairButtonClick);
    button(SerialCheckButton, "SerialCheckButton", QStringLiteral("Serial Check"),
           &TUpgradeStructureForm::SerialCheckButtonClick);
    button(ResyncButton, "ResyncButton", QStringLiteral("Resync VN"), &TUpgradeStructureForm::ResyncButtonClick);
    button(ClearInvalidButton, "ClearInvalidButton", QStringLiteral("Clear invalid data"),
           &TUpgradeStructureForm::ClearInvalidButtonClick);
    button(QuickResyncButton, "QuickResyncButton", QStringLiteral("Resync VN (Quick)"),
           &TUpgradeStructureForm::QuickResyncButtonClick);
    EngineRadioGroup = new QGroupBox(QStringLiteral("Default engine"));
    EngineRadioGroup->setObjectName(QStringLiteral("EngineRadioGroup"));
    auto* eh = new QHBoxLayout(EngineRadioGroup);
    InnodbRadio = new QRadioButton(QStringLiteral("Innodb"));
    MariaRadio = new QRadioButton(QStringLiteral("Maria"));
    // InnoDB is preselected, matching the engine UpgradeStructureLogic uses when setEngine is not
    // called.
    InnodbRadio->setChecked(true);
    eh->addWidget(InnodbRadio);
    eh->addWidget(MariaRadio);
    tv->addWidget(EngineRadioGroup);
    tv->addStretch(1);
    CloseButton = new QPushButton(QStringLiteral("ปิด"));
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    tv->addWidget(CloseButton);
    // One button with two roles: during a job it asks the running job to stop, otherwise it closes
    // the window.
    connect(CloseButton, &QPushButton::clicked, this, [this] {
        if (m_binding->running())
            m_binding->requestCancel();
        else
            close();
    });
    body->addWidget(task);

    auto* status = new QGroupBox(QStringLiteral("Status"));
    auto* sv = new QVBoxLayout(status);
    memo1 = new QPlainTextEdit;
    memo1->setObjectName(QStringLiteral("memo1"));
    memo1->setReadOnly(true);
    memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    sv->addWidget(memo1);
    body->addWidget(status, 1);
    v->addLayout(body, 1);
    pgx = new QProgressBar;
    pgx->setObjectName(QStringLiteral("pgx"));
    pgx->setValue(0);
    v->addWidget(pgx);
    // The binding passes job messages to memo1 and steps to pgx, and holds the running and cancel
    // state that runJob, the close button and closeEvent consult.
    m_binding = std::make_unique<ToolProgressBinding>(memo1, nullptr, pgx, nullptr, false);
}

TUpgradeStructureForm::~TUpgradeStructureForm() = default;

// Jobs run synchronously on this thread; a call made while a job is running returns false at once
// and runs nothing.
bool TUpgradeStructureForm::runJob(const std::function<void(const ToolProgress&)>& job)
{
    if (m_binding->running()) return false;
    m_binding->reset();
    m_binding->setRunning(true);
    for (QPushButton* b : m_buttons) b->setEnabled(false);
    CloseButton->setText(QStringLiteral("หยุด"));
    bool ok = false;
    QString error;
    try {
        // The busy cursor lives only inside the try block, so it is gone before any error dialog
        // appears.
        BusyCursor busy;
        job(m_binding->progress());
        ok = true;
    } catch (const ToolCancelled&) {
        // A user stop is reported as the plain text "Cancelled." rather than as an exception
        // message.
        error = QStringLiteral("Cancelled.");
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // Buttons and the close caption are restored alike after success, cancellation or a
    // std::exception, before the error is shown.
    m_binding->setRunning(false);
    for (QPushButton* b : m_buttons) b->setEnabled(true);
    CloseButton->setText(QStringLiteral("ปิด"));
    // Errors go both to the top of the memo, which keeps them, and to a modal dialog.
    if (!error.isEmpty()) {
        InsertMemoLineAtTop(memo1, error);
        DialogService::instance().showError(error);
    }
    return ok;
}

void TUpgradeStructureForm::UpgradeButtonClick()
{
    // The Maria radio selects the engine name Aria; otherwise new tables are made as InnoDB. The
    // definitions are read from the folder DefinitionFolder returns.
    if (runJob([this](const ToolProgress& p) {
            WaitStatus wait;
            UpgradeStructureLogic logic(GetMainConnection());
            logic.setEngine(MariaRadio->isChecked() ? QStringLiteral("Aria") : QStringLiteral("InnoDB"));
            logic.upgrade(UpgradeStructureLogic::DefinitionFolder(), p);
        }))
        DialogService::instance().showMessage(QStringLiteral("Done."));
}

void TUpgradeStructureForm::ExportButtonClick()
{
    // The export needs a passcode: cancelling the prompt does nothing, an empty text from
    // CheckPasscode means accepted, and any other text is shown as the reason and nothing is
    // exported.
    const auto typed =
        DialogService::instance().inputPassword(QStringLiteral("Please enter passcode"), QStringLiteral("passcode"));
    if (!typed) return;
    const QString refusal = StructureExportLogic::CheckPasscode(*typed);
    if (!refusal.isEmpty()) {
        DialogService::instance().showError(refusal);
        return;
    }
    const QString folder = StructureExportLogic::ExportFolder();
    // The lambda takes folder by reference, which holds because runJob calls it before returning.
    if (runJob([&](const ToolProgress& p) { StructureExportLogic(GetMainConnection()).exportTo(folder, p); }))
        InsertMemoLineAtTop(memo1, QStringLiteral("Saved to ") + folder);
}

void TUpgradeStructureForm::CheckRepairButtonClick()
{
    if (!DialogService::instance().askYesNo(QStringLiteral("Please confirm check database ?"))) return;
    // Filled inside the check job with the tables still on MyISAM, read after checkAndRepair has
    // finished.
    QStringList myisam;
    if (!runJob([&](const ToolProgress& p) {
            TableMaintenanceLogic logic(GetMainConnection());
            logic.checkAndRepair(p);
            myisam = logic.myIsamTables();
        }))
        return;
    // Conversion is a second, separate job so the user sees the table list first and can refuse.
    // The final Done message appears whether the user declined or the conversion job failed.
    if (!myisam.isEmpty()) {
        // Tables change engine only when the user says so, never on a guess.
        TableMaintenanceLogic logic(GetMainConnection());
        // The target engine name is chosen from the state of the Maria radio.
        const QString engine = logic.targetEngine(MariaRadio->isChecked());
        if (DialogService::instance().askYesNo(QString::number(myisam.size()) +
                                               QStringLiteral(" table(s) use MyISAM: ") +
                                               myisam.join(QStringLiteral(", ")) +
                                               QStringLiteral("\nConvert them to ") + engine + QStringLiteral(" ?")))
            runJob([&](const ToolProgress& p) { logic.convertEngine(myisam, engine, p); });
    }
    DialogService::instance().showMessage(QStringLiteral("Check / Repair Done."));
}

void TUpgradeStructureForm::SerialCheckButtonClick()
{
    {
        // The serial check form is modal and is destroyed at the end of this inner block, before
        // the drug item rebuild starts; the rebuild runs however the form was closed.
        TSerialCheckForm form(this);
        form.exec();
    }
    runJob([](const ToolProgress&) { RebuildSDrugItems(); });
}

void TUpgradeStructureForm::ResyncButtonClick()
{
    // Nothing is cleared or rebuilt before the user agrees.
    if (!DialogService::instance().askYesNo(QStringLiteral("Do you want to process full resync ?"))) return;
    QString hospType;
    try {
        // A failing lookup is swallowed and leaves hospType empty, so the decision below is taken
        // on an empty type.
        hospType = GetSQLData(QStringLiteral("select hosptype from hospcode where hospcode = \"") +
                              EscapeSQLString(HospitalCode) + QStringLiteral("\""))
                       .toString();
    } catch (const std::exception&) {}
    // Sites whose type is not a hospital type get rebuildVisitBase first; if that job fails or is
    // cancelled, the full resync does not start.
    if (!TableMaintenanceLogic::IsHospitalType(hospType) &&
        !runJob([](const ToolProgress&) { TableMaintenanceLogic(GetMainConnection()).rebuildVisitBase(); }))
        return;
    // One run over every visit: prices read once, messages and failed visits to the log.
    TVNResync::RangeResult result;
    if (!runJob([&](const ToolProgress& p) {
            std::unique_ptr<Connection> connection;
            // connection receives the separate Connection that MakeVNResync opens and the resync
            // works on. The resync object ends with this statement and the connection with the
            // lambda, so the connection outlives it. Two empty bounds select every visit.
            result = MakeVNResync(connection, {})->ExecuteRange(QString(), QString(), p);
        }))
        return;
    // Failures of single visits do not stop the run; they are counted in result.failed and their
    // messages are already in the memo.
    if (result.failed > 0)
        DialogService::instance().showError(QString::number(result.failed) +
                                            QStringLiteral(" visit(s) could not be resynced; see the log."));
    else
        DialogService::instance().showMessage(QStringLiteral("Done."));
}

void TUpgradeStructureForm::ClearInvalidButtonClick()
{
    TableMaintenanceLogic logic(GetMainConnection());
    QList<TableMaintenanceLogic::Orphans> found;
    // The job returns counts per table. keepOrphanRemoval follows when there are none or the user
    // agrees, undoOrphanRemoval when the user declines.
    if (!runJob([&](const ToolProgress& p) { found = logic.removeOrphansPending(p); })) return;
    if (found.isEmpty()) {
        logic.keepOrphanRemoval();
        DialogService::instance().showMessage(QStringLiteral("Done."));
        return;
    }
    QStringList lines;
    for (const auto& o : found)
        lines << QStringLiteral("Remove invalid ") + o.table + QStringLiteral(" entry ") + QString::number(o.count) +
                     QStringLiteral(" records");
    if (DialogService::instance().askYesNo(lines.join(QLatin1Char('\n')) + QStringLiteral("\n\nDelete these rows ?"))) {
        logic.keepOrphanRemoval();
        DialogService::instance().showMessage(QStringLiteral("Done."));
    } else {
        logic.undoOrphanRemoval();
        InsertMemoLineAtTop(memo1, QStringLiteral("Nothing was deleted."));
    }
}

void TUpgradeStructureForm::QuickResyncButtonClick()
{
    // The quick resync passes the global HospitalCode and asks no question before running.
    if (runJob([](const ToolProgress& p) { TableMaintenanceLogic(GetMainConnection()).quickResync(HospitalCode, p); }))
        DialogService::instance().showMessage(QStringLiteral("Done."));
}

void TUpgradeStructureForm::closeEvent(QCloseEvent* e)
{
    // Closing during a job only requests cancellation and keeps the window open; a later close,
    // once the job has stopped, goes through.
    if (m_binding->running()) {
        m_binding->requestCancel();
        e->ignore();
        return;
    }
    FormBase::closeEvent(e);
}
