#pragma once
// The Mini ICNP code tables: problems with their supporting data, nursing plans and results
// on tabs; each opens its code dialog to add or edit.
// Its controller is shared: clinical/ICNPCodeLogic.h, because the code tables' controllers share
// one file: they edit the same four code tables.
#include "clinical/ICNPCodeLogic.h"
#include "platform/ui/FormBase.h"

class QDialog;

class TICNPConfigNewForm : public FormBase {
    Q_OBJECT
public:
    explicit TICNPConfigNewForm(QWidget* parent = nullptr);
    // The size the window opens with in the main window.
    QSize sizeHint() const override { return {780, 590}; }
    ICNPConfigNewLogic& logic() { return m_logic; }

private:
    // Runs the dialog modally and reloads the tables afterwards.
    void runDialog(QDialog* dialog);
    QString currentProblem();

    ICNPConfigNewLogic m_logic;
};
