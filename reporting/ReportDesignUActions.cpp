// The designer's work on its pages: the parameter marks of page 2 and its script tab's
// toolbar, page 3's Design, Save, Clear, Delete, Restore and Export, and page 0's Import.
#include "reporting/ReportDesignU.h"

#include "core/PickupDialogU.h"
#include "platform/text/Cp874.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "reporting/LayoutDesigner.h"
#include "reporting/ReportTemplateRepository.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {
DialogService& dialogs() { return DialogService::instance(); }
const QString kCaption = QStringLiteral("Report Designer");
}  // namespace

// ---------------------------------------------------------------------------------------
// Page 2: the parameter marks

void TReportDesignForm::showParams()
{
    // Rebuilds the table from m_logic.Params each time; row r matches index r in Params, and
    // DeleteParamClick passes that index to deleteParam.
    ParamView->setRowCount(0);
    for (const TDesignParam& p : m_logic.Params) {
        const int r = ParamView->rowCount();
        ParamView->insertRow(r);
        ParamView->setItem(r, 0, new QTableWidgetItem(p.name));
        ParamView->setItem(r, 1, new QTableWidgetItem(p.position()));
        ParamView->setItem(r, 2, new QTableWidgetItem(p.defaultValue));
        // A mark whose place no longer fits the text is shown red on all three cells, with its
        // stored text in the tooltip.
        if (!p.valid) {
            for (int c = 0; c < 3; ++c) {
                ParamView->item(r, c)->setForeground(Qt::red);
                ParamView->item(r, c)->setToolTip(QStringLiteral("No valid position in \"%1\": delete this mark")
                                                      .arg(p.storedText));
            }
        }
    }
}

void TReportDesignForm::DeleteParamClick(int row)
{
    // The row is ParamView's current row; after the delete, both the table and the underlining are
    // rebuilt from the logic.
    m_logic.deleteParam(row);
    showParams();
    remark();
}

void TReportDesignForm::remark()
{
    // Formats only: the text and the undo history stay as they are.
    m_remarking = true;
    // Blocking the document's signals keeps these format changes from reaching the editor's
    // textChanged handler, which would otherwise treat them as edits and call remark again.
    const QSignalBlocker blocker(Editor->document());
    QTextCursor all(Editor->document());
    all.select(QTextCursor::Document);
    // Every format is reset first, so removed marks lose their underline.
    all.setCharFormat(QTextCharFormat());
    QTextCharFormat mark;
    mark.setForeground(Qt::blue);
    mark.setFontUnderline(true);
    // Each range is a start and a length in characters; start 20 with length 6 underlines
    // positions 20 to 25.
    for (const auto& [start, length] : m_logic.markRanges()) {
        QTextCursor c(Editor->document());
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        c.setCharFormat(mark);
    }
    m_remarking = false;
}

void TReportDesignForm::updateCaret()
{
    const QTextCursor c = Editor->textCursor();
    // Block number and in-block position count from zero, so one is added to each; %3d pads both
    // to three columns so the label keeps its width up to 999.
    CaretPanel->setText(QString::asprintf("Line: %3d   Col: %3d", c.blockNumber() + 1, c.positionInBlock() + 1));
}

bool TReportDesignForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Editor) {
        if (event->type() == QEvent::KeyPress) {
            // A key that changes the text moves the marked places: the user marks them again.
            auto* k = static_cast<QKeyEvent*>(event);
            // A key that yields text, erases, or matches the platform's paste, cut, undo or redo
            // shortcut counts as an edit; arrows and other moving keys keep the marks.
            const bool edits = !k->text().isEmpty() || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete ||
                               k->matches(QKeySequence::Paste) || k->matches(QKeySequence::Cut) ||
                               k->matches(QKeySequence::Undo) || k->matches(QKeySequence::Redo);
            // The marks are cleared before the key reaches the editor, so the textChanged handler
            // then finds Params empty and does not clear them again.
            if (edits && !m_logic.Params.isEmpty()) {
                m_logic.clearParams();
                showParams();
                remark();
            }
        } else if (event->type() == QEvent::FocusOut) {
            // selectionChanged turns the button back on once a new selection is made.
            MarkParamBtn->setEnabled(false);
        }
    }
    // No event is consumed here; every one goes on to the base filter.
    return FormBase::eventFilter(watched, event);
}

void TReportDesignForm::MarkParamBtnClick()
{
    const QTextCursor c = Editor->textCursor();
    if (!c.hasSelection()) return;
    // The logic's text is refreshed first because markParam measures the start and length against
    // it.
    m_logic.SqlText = Editor->toPlainText();
    m_logic.markParam(c.selectionStart(), c.selectionEnd() - c.selectionStart());
    showParams();
    remark();
    QTextCursor after = Editor->textCursor();
    // The caret goes one past the selection's end, capped at the text length: with a 40-character
    // text and a selection ending at 40 it stays at 40. The selection is dropped, so the button
    // turns off again.
    after.setPosition(qMin(c.selectionEnd() + 1, int(m_logic.SqlText.size())));
    Editor->setTextCursor(after);
}

// ---------------------------------------------------------------------------------------
// Page 2: the script tab

void TReportDesignForm::ScriptRunClick()
{
    syncToLogic();
    try {
        // The script host gets the logic's current defaults before each run.
        m_logic.scriptHost().ParamDefaults = m_logic.ParamDefaults();
        m_logic.scriptHost().run(ScriptMemo->toPlainText(), dfmmemo->toPlainText());
    } catch (const std::exception& e) {
        dialogs().showException(e, kCaption);
    }
}

void TReportDesignForm::ScriptLoadTemplateClick()
{
    if (!dialogs().askYesNo(QStringLiteral("Load template ?"), kCaption)) return;
    // The sample is appended after any script text already there; it does not replace it.
    ScriptMemo->appendPlainText(QStringLiteral(
        "unit HelloWorldFromJvInterpreter;\n\nprocedure main;\nbegin\nShowMessage('Hello world!');\n\nend;\n\nend."));
}

void TReportDesignForm::ScriptOpenClick()
{
    const QString file = dialogs().openFileName(QString(), QString(), QStringLiteral("pas (*.pas)"));
    if (file.isEmpty()) return;
    auto read = [](const QString& path) {
        QFile f(path);
        // A file that cannot be opened reads as empty text; the contents are decoded with Cp874.
        return f.open(QIODevice::ReadOnly) ? Cp874::decode(f.readAll()) : QString();
    };
    const QFileInfo info(file);
    ScriptMemo->setPlainText(read(file));
    // The DFM comes from the file with the same base name and a .dfm extension in the same folder:
    // for /x/rep.pas it reads /x/rep.dfm, and if that is missing the DFM tab is left empty.
    dfmmemo->setPlainText(read(info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".dfm")));
}

// ---------------------------------------------------------------------------------------
// Page 3: the buttons

void TReportDesignForm::DesignButtonClick()
{
    syncToLogic();
    try {
        BusyCursor busy;
        m_logic.prepareDesign();
    } catch (const std::exception& e) {
        dialogs().showException(e, kCaption);
        return;
    }
    // The result grid is hidden while the layout designer is open; only an accepted design is
    // handed to the logic, as the report's saved bytes.
    ResultGrid->hide();
    if (ShowLayoutDesigner(this, m_logic.dm())) m_logic.designed(m_logic.dm().ppReport.saveToBytes());
    ResultGrid->show();
    // Save and Clear are shown after any design session, accepted or not.
    SaveButton->show();
    ClearButton->show();
}

void TReportDesignForm::ClearButtonClick()
{
    // Only the logic's layout is cleared; Save and Clear stay visible.
    if (dialogs().askYesNo(QStringLiteral("Are you want to clear designed report ?"), kCaption)) m_logic.clearLayout();
}

void TReportDesignForm::SaveButtonClick()
{
    syncToLogic();
    // A non-empty problem message ends the save before the user is asked anything.
    const QString problem = m_logic.saveProblem();
    if (!problem.isEmpty()) {
        dialogs().showError(problem, kCaption);
        return;
    }
    try {
        if (!dialogs().askYesNo(m_logic.saveQuestion(), kCaption)) return;
        // The preview shows the editor's own text, and the save goes on however the preview is
        // closed.
        const QString sql = Editor->toPlainText();
        if (ShowSqlPreview) {
            ShowSqlPreview(sql);
        } else {
            TSQLPreviewForm preview(this);
            preview.SynEdit1->setPlainText(sql);
            preview.exec();
        }
        ReportTemplateRepository::SaveResult saved;
        {
            BusyCursor busy;
            saved = m_logic.save();
        }
        // A positive version number means another workstation saved this report after it was
        // loaded here; the save still went ahead, and the user is told which history version holds
        // the other copy.
        if (saved.changedElsewhereVersion > 0)
            dialogs().showInfo(QStringLiteral("Report %1 had been saved on another workstation after it was loaded "
                                              "here. That version is kept in the history as version %2.")
                                   .arg(m_logic.ReportName)
                                   .arg(saved.changedElsewhereVersion),
                               kCaption);
    } catch (const std::exception& e) {
        dialogs().showException(e, kCaption);
        return;
    }
    // The list page is reached only on success; it reloads both lists so the saved report shows.
    enterPage1();
}

void TReportDesignForm::DeleteButtonClick()
{
    syncToLogic();
    if (!dialogs().askYesNo(m_logic.deleteQuestion(), kCaption)) return;
    try {
        m_logic.deleteReport();
    } catch (const std::exception& e) {
        dialogs().showException(e, kCaption);
        return;
    }
    // Any layout work of the deleted report is dropped without asking, then the lists reload.
    m_logic.discardLayoutWork();
    enterPage1();
}

static std::optional<QString> pickOne(QWidget* parent, const QString& title, const QStringList& lines, const QString& preset)
{
    // A test's PickOne replaces the dialog. Otherwise the preset is selected only when it is one
    // of the lines, and a cancelled dialog gives nullopt.
    if (TReportDesignForm::PickOne) return TReportDesignForm::PickOne(title, lines, preset);
    TPickupDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.dxPickEdit1->addItems(lines);
    if (lines.contains(preset)) dialog.dxPickEdit1->setCurrentText(preset);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.dxPickEdit1->currentText();
}

void TReportDesignForm::RestoreButtonClick()
{
    syncToLogic();
    try {
        const auto name = pickOne(this, QStringLiteral("Choose report name"), ReportTemplateRepository::historyNames(),
                                  m_logic.ReportName);
        // Cancel and an empty choice both end the restore; a name with no version lines ends it
        // without the second dialog.
        if (!name || name->isEmpty()) return;
        const QStringList lines = m_logic.versionLines(*name);
        if (lines.isEmpty()) return;
        const auto line = pickOne(this, QStringLiteral("Choose report version"), lines, QString());
        if (!line || line->isEmpty()) return;
        // Unsaved layout work is checked only after both choices are made, so cancelling a pick
        // never asks about it.
        if (!mayDropLayout()) return;
        QString message;
        {
            BusyCursor busy;
            message = m_logic.restore(*name, *line);
        }
        dialogs().showInfo(message, kCaption);
    } catch (const std::exception& e) {
        dialogs().showException(e, kCaption);
        return;
    }
    enterPage1();
}

void TReportDesignForm::ExportButtonClick()
{
    syncToLogic();
    try {
        // The export acts on what is on screen, and its returned message is shown as information.
        dialogs().showInfo(m_logic.exportReport(), kCaption);
    } catch (const std::exception& e) {
        dialogs().showException(e, kCaption);
    }
}

void TReportDesignForm::ImportButtonClick()
{
    const QString file = dialogs().openFileName(QString(), ReportTemplateRepository::exportFolder(),
                                                QStringLiteral("cds (*.cds)"));
    if (file.isEmpty()) return;
    try {
        // The name is read from the file before anything is written. The user confirms it first,
        // and replacing an existing template needs a second yes.
        const QString name = ReportTemplateRepository::importName(file);
        if (!dialogs().askYesNo(QStringLiteral("Are you sure import report name ") + name, kCaption)) return;
        if (ReportTemplateRepository::exists(name) &&
            !dialogs().askYesNo(QStringLiteral("Report template %1 already exists.\n"
                                               "Replace it with the imported one? (its present state is kept in "
                                               "the history)")
                                    .arg(name),
                                kCaption))
            return;
        {
            BusyCursor busy;
            ReportTemplateRepository::importTemplate(file);
        }
        dialogs().showInfo(QStringLiteral("Import Done."), kCaption);
    } catch (const std::exception& e) {
        dialogs().showException(e, kCaption);
    }
}

