#pragma once
// One ICD-10 code: every column as a plain text box. The caller sets the code to edit, or
// leaves the blank that marks a new code, before the window is shown.
#include "platform/ui/EditFormBase.h"
#include "registers/ICD101EditLogic.h"

class QLineEdit;
class QPushButton;

class TICD10EditForm : public EditFormBase {
    Q_OBJECT
public:
    explicit TICD10EditForm(QWidget* parent = nullptr);
    void setCode(const QString& code) { m_code = code; }
    ICD101EditLogic& logic() { return m_logic; }

    QPushButton* DeleteButton;

protected:
    void showEvent(QShowEvent* event) override;
    std::optional<ValidationProblem> validate() override { return m_logic.validate(); }
    void save() override { m_logic.save(); }

private:
    void removeCode();

    ICD101EditLogic m_logic;
    QString m_code = QStringLiteral(" ");
    QList<QLineEdit*> m_edits;
    bool m_loaded = false;
};
