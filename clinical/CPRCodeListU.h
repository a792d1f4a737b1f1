/*
 * Declares the call list window; the public handlers are what its buttons and grid activation
 * call, and openEditor is their shared path that edits a given code_no and then reloads the list.
 */
#pragma once
// The list of resuscitation calls, each completed in the edit window.
#include "clinical/CPRCodeListLogic.h"
#include "platform/ui/FormBase.h"

class DataGrid;
class EraDateEdit;

class TCPRCodeListForm : public FormBase {
    Q_OBJECT
public:
    explicit TCPRCodeListForm(QWidget* parent = nullptr);
    TCPRCodeListLogic& logic() { return m_logic; }

    EraDateEdit* DateEdit1;
    EraDateEdit* DateEdit2;
    DataGrid* DBGrid1;

    void EditCall();
    void AddCall();
    void PrintCalls();
    void ExportCalls();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openEditor(int codeNo);

    TCPRCodeListLogic m_logic;
};
