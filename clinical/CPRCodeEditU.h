/*
 * Declares the edit window, which owns its TCPRCodeEditLogic; callers set logic().CodeNo before
 * showing it, because the row loads on show.
 */
#pragma once
// One resuscitation call, completed with the patient, the diagnosis and the outcome.
#include "clinical/CPRCodeEditLogic.h"
#include "platform/ui/EditFormBase.h"

class QComboBox;
class QLabel;
class QLineEdit;

class TCPRCodeEditForm : public EditFormBase {
    Q_OBJECT
public:
    explicit TCPRCodeEditForm(QWidget* parent = nullptr);
    TCPRCodeEditLogic& logic() { return m_logic; }

    QLineEdit* HNEdit;
    QLineEdit* DXEdit;
    QLabel* PatientNameLabel;
    QLabel* DXNameLabel;
    QComboBox* ResultCombo;
    QPushButton* DeleteButton;

protected:
    void showEvent(QShowEvent* event) override;
    void save() override;

private:
    void refreshNames();
    void deleteCall();

    TCPRCodeEditLogic m_logic;
    QList<QWidget*> m_callControls;
};
