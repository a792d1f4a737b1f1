/*
 * Declares the assignee dialog, which owns its logic object. setReportMailID must be called before
 * the dialog is first shown, because loading happens in showEvent.
 */
#pragma once
// The person responsible for a request at the receiving unit.
#include "reporting/SelectReceiveAssignMentMailLogic.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TSelectReceiveAssignMentMailForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectReceiveAssignMentMailForm(QWidget* parent = nullptr);

    QLineEdit* AssignToEdit = nullptr;
    QLineEdit* AssignTelEdit = nullptr;
    QPlainTextEdit* RemarkEdit = nullptr;
    QPushButton* SaveButton = nullptr;  // "บันทึก"

    void setReportMailID(int id) { m_logic.ReportMailID = id; }
    void SaveButtonClick();
    TSelectReceiveAssignMentMailLogic& logic() { return m_logic; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    TSelectReceiveAssignMentMailLogic m_logic;
    // Set on the first showEvent so the row is read only once per dialog.
    bool m_loaded = false;
};
