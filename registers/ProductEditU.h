/*
 * Declares the product dialog, whose widgets are public members and whose validate and save hooks
 * hand straight over to TProductEditLogic.
 */
#pragma once
// One product of the supplies catalogue. The caller sets ProductID (0 = new) before exec().
#include "platform/ui/EditFormBase.h"
#include "registers/ProductEditLogic.h"

class LookupCombo;
class QLineEdit;
class QPushButton;

class TProductEditForm : public EditFormBase {
    Q_OBJECT
public:
    explicit TProductEditForm(QWidget* parent = nullptr);

    // Read at the first show only, so it must be set before exec().
    int ProductID = 0;
    QLineEdit *idEdit, *nameEdit, *punitEdit, *ppriceEdit;
    LookupCombo* ptypeBox;
    QPushButton* DeleteButton;

    TProductEditLogic& logic() { return m_logic; }

public Q_SLOTS:
    void FormShow();
    void DeleteProduct();

protected:
    void showEvent(QShowEvent* e) override;
    std::optional<ValidationProblem> validate() override { return m_logic.validate(); }
    void save() override { m_logic.save(); }
    void reject() override;

private:
    TProductEditLogic m_logic;
    bool m_shown = false;
};
