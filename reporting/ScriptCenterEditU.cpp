/*
 * Builds the upload dialog: a grid of local script names bound to the logic's Names dataset,
 * fields for name, module and note, and Upload and Close buttons. Picking a grid row copies its
 * name into the name field, and the list is loaded on the first show only. Upload copies the
 * fields into the logic, validates them and uploads, asking a yes/no question before overwriting.
 * The dialog closes with accept only when the script was uploaded.
 */
#include "reporting/ScriptCenterEditU.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TScriptCenterEditForm::TScriptCenterEditForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ScriptCenterEditForm"));
    setWindowTitle(QStringLiteral(":: SCRIPT CENTER :: "));
    resize(560, 520);
    auto* grid = new QGridLayout(this);
    RowBuilder rows(grid);
    auto* header = rows.addWide(new QLabel(QStringLiteral(":: SCRIPT CENTER :: ")), QStringLiteral("HeaderLabel"), 0);
    QFont hf = header->font();
    hf.setBold(true);
    header->setFont(hf);
    rows.addWide(new QLabel(QStringLiteral("Script ใน ระบบของคุณ")), QStringLiteral("GridLabel"), 0);
    ScriptGrid = rows.addWide(new DataGrid, QStringLiteral("ScriptGrid"), 1);
    ScriptGrid->setColumns({{QStringLiteral("itemname"), QStringLiteral("Script"), 40}});
    ScriptGrid->setDataSet(&m_logic.Names);
    Edit1 = rows.add(new QLineEdit, QStringLiteral("Edit1"), QStringLiteral("ตั้งชื่อ Script"));
    ModuleEdit = rows.add(new QLineEdit, QStringLiteral("ModuleEdit"), QStringLiteral("Module"));
    CommentMemo = rows.add(new QPlainTextEdit, QStringLiteral("CommentMemo"), QStringLiteral("หมายเหตุ"));
    CommentMemo->setMaximumHeight(90);
    const auto buttons =
        rows.addButtons({{QStringLiteral("UploadButton"), QStringLiteral("UPLOAD ไปยัง\r\nSCRIPT CENTER")},
                         {QStringLiteral("CloseButton"), QStringLiteral("Close")}});
    UploadButton = buttons[0];
    CloseButton = buttons[1];
    // The height of three text lines lets the two-line caption of the upload button fit.
    UploadButton->setMinimumHeight(UploadButton->fontMetrics().height() * 3);

    connect(&m_logic.Names, &ClientDataSet::currentChanged, this, [this](int row) {
        // A negative row means there is no current row, and the name field then keeps whatever was
        // typed.
        if (row >= 0) Edit1->setText(m_logic.Names.value(QStringLiteral("itemname")).toString());
    });
    connect(UploadButton, &QPushButton::clicked, this, &TScriptCenterEditForm::UploadButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TScriptCenterEditForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // m_loaded stops later shows of the same dialog from querying the local names again.
    if (m_loaded) return;
    m_loaded = true;
    try {
        m_logic.loadLocalNames();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TScriptCenterEditForm::UploadButtonClick()
{
    m_logic.name = Edit1->text();
    m_logic.module = ModuleEdit->text();
    m_logic.comment = CommentMemo->toPlainText();
    if (const auto problem = m_logic.validate()) {
        DialogService::instance().showWarning(problem->message);
        // Focus goes to the name field, the only field validate() checks.
        Edit1->setFocus();
        return;
    }
    try {
        const auto outcome = m_logic.upload(
            [] { return DialogService::instance().askYesNo(QStringLiteral("Report Exists !!!!\rOverwrite ?")); });
        // On Declined, and also after a shown error, the dialog stays open, so the user can change
        // the name and try again.
        if (outcome == TScriptCenterEditLogic::Outcome::Uploaded) accept();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
