/*
 * A dialog of text boxes, one per icd101 column, bound to an ICD101EditLogic row on the first
 * show. Delete asks first, then closes the dialog on success.
 */
#include "registers/ICD101EditU.h"

#include "platform/ui/DialogService.h"
#include "platform/ui/FieldBinding.h"

#include <QLineEdit>
#include <QPushButton>

namespace {
// The order matters: showEvent binds m_edits[i] to kFields[i], and the code box must come first
// for the read-only rule.
const char* const kFields[] = {"code",  "name", "spclty",    "tname",       "code3",        "code4",
                               "code5", "sex",  "ipd_valid", "icd10compat", "icd10tmcompat"};
}

TICD10EditForm::TICD10EditForm(QWidget* parent) : EditFormBase(parent)
{
    setObjectName(QStringLiteral("ICD10EditForm"));
    setWindowTitle(QStringLiteral("ICD10"));
    for (const char* f : kFields) {
        const QString field = QString::fromLatin1(f);
        m_edits << rows().add(new QLineEdit, field + QStringLiteral("Edit"), field);
    }
    DeleteButton = rows().addButtons({{QStringLiteral("DeleteButton"), QStringLiteral("ลบรายการ")}}).first();
    saveButton()->setText(QStringLiteral("บันทึกรายการ"));
    cancelButton()->setText(QStringLiteral("ออก"));
    m_logic.row().beforePost = [](ClientDataSet&) {};
    connect(DeleteButton, &QPushButton::clicked, this, &TICD10EditForm::removeCode);
}

void TICD10EditForm::showEvent(QShowEvent* event)
{
    EditFormBase::showEvent(event);
    // Loading and binding happen only on the first show, so setCode must be called before it. A
    // load error is shown, and the boxes are still bound.
    if (m_loaded) return;
    m_loaded = true;
    try {
        m_logic.load(m_code);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    for (int i = 0; i < m_edits.size(); ++i)
        new FieldBinding(m_edits[i], &m_logic.row(), QString::fromLatin1(kFields[i]));
    m_edits.first()->setReadOnly(!m_logic.isNew());  // an existing code keeps its key
    DeleteButton->setEnabled(!m_logic.isNew());
}

void TICD10EditForm::removeCode()
{
    // A "no" leaves the row untouched.
    if (!DialogService::instance().askYesNo(QStringLiteral("คุณแน่ใจที่ทำการลบ "))) return;
    try {
        m_logic.removeCurrent();
        accept();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
