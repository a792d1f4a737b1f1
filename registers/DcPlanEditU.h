/*
 * Declares the edit dialog for one discharge plan, built on EditFormBase and owning the
 * TDcPlanEditLogic that holds the plan, with its widgets as public members so other code can reach
 * them.
 */
#pragma once
// One discharge plan. The caller sets HHC (" " = new plan) before exec().
#include "platform/ui/EditFormBase.h"
#include "registers/DcPlanEditLogic.h"

class LookupCombo;
class QLabel;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;

class TDcPlanEditForm : public EditFormBase {
    Q_OBJECT
public:
    explicit TDcPlanEditForm(QWidget* parent = nullptr);

    // The default is a single space, not an empty string, matching what TDcPlanForm passes for a
    // new plan; save replaces it with the number the plan got.
    QString HHC = QStringLiteral(" ");
    QLineEdit *hhc, *hhcrefer, *hn, *an, *ward, *dx, *prob_other, *contact_phone, *tohosp, *telhosp, *result_other;
    QDateTimeEdit *disc, *teldate;
    QLabel *PatientName, *HospName;
    LookupCombo *prob_continue, *result_after_dx;
    QPushButton *HNButton, *WardButton, *HospButton, *DxButton, *DeleteButton;

    TDcPlanEditLogic& logic() { return m_logic; }

public Q_SLOTS:
    void FormShow();
    void DeletePlan();

protected:
    void showEvent(QShowEvent* e) override;
    void save() override;
    void reject() override;

private:
    QLineEdit* withButton(QLineEdit* edit, QPushButton** button, const QString& name);

    TDcPlanEditLogic m_logic;
    // Set on the first show, so FormShow runs once per dialog.
    bool m_shown = false;
};
