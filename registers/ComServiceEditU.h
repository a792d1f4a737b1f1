#pragma once
// One IT maintenance request. The caller sets MaintenanceID (0 = new) before exec().
#include "platform/ui/EditFormBase.h"
#include "registers/ComServiceEditLogic.h"

class LookupCombo;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TComServiceEditForm : public EditFormBase {
    Q_OBJECT
public:
    explicit TComServiceEditForm(QWidget* parent = nullptr);

    int MaintenanceID = 0;
    QLineEdit *inform_date, *inform_time, *inform_by, *recieve_by, *maintenance_by, *finish_date, *finish_time, *budget,
        *finish_progress;
    QComboBox* DepartmentBox;
    QPlainTextEdit *maintenance_promblem, *maintenance_reson, *maintenance_todo, *maintenance_result;
    LookupCombo *maintenance_piority_id, *maintenance_importance_id, *maintenance_group_id;
    QPushButton* DeleteButton;

    TComServiceEditLogic& logic() { return m_logic; }

public Q_SLOTS:
    void FormShow();
    void DeleteRequest();

protected:
    void showEvent(QShowEvent* e) override;
    void save() override { m_logic.save(); }
    void reject() override;

private:
    TComServiceEditLogic m_logic;
    bool m_shown = false;
};
