/*
 * Declares the maintenance request dialog. The constructor fills the public widget pointers, and
 * the dialog owns its logic object, whose request data set all the widgets are bound to. save()
 * hands the whole write to the logic, reject() discards first, and m_shown makes the first
 * showEvent the only one that opens the request.
 */
#pragma once
// One IT maintenance request. The caller sets MaintenanceID (0 = new) before exec().
#include "platform/ui/EditFormBase.h"
#include "registers/ComServiceEditLogic.h"

class LookupCombo;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TComServiceEditForm : public EditFormBase {
    Q_OBJECT
public:
    explicit TComServiceEditForm(QWidget* parent = nullptr);

    int MaintenanceID = 0;
    QDateTimeEdit *inform_date, *inform_time, *finish_date, *finish_time;
    QLineEdit *inform_by, *recieve_by, *maintenance_by, *budget, *finish_progress;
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
