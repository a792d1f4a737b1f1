#pragma once
// The ICD-10 code list: search by code, add and edit codes in TICD10EditForm.
#include "platform/ui/ListFormBase.h"
#include "registers/Icd101ListLogic.h"

class QLineEdit;

class TIcd101ListForm : public ListFormBase {
    Q_OBJECT
public:
    explicit TIcd101ListForm(QWidget* parent = nullptr);
    Icd101ListLogic& logic() { return m_logic; }

    QLineEdit* SearchEdit;

protected:
    void showEvent(QShowEvent* event) override;
    void addRecord() override { openEditor(QStringLiteral(" ")); }
    void editRecord() override { openEditor(m_logic.rows().value("code").toString()); }

private:
    void search();
    void openEditor(const QString& code);

    Icd101ListLogic m_logic;
    bool m_shown = false;
};
