/*
 * Declares the order dialog: the widgets are public members built by the constructor, and the save
 * and cancel of EditFormBase are routed to the order logic.
 */
#pragma once
// One supplies order with its lines and totals. The caller sets OrderID (" " for a new
// order) before exec().
#include "platform/ui/EditFormBase.h"
#include "registers/ProductOrderEditLogic.h"

class DataGrid;
class LookupCombo;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;

class TProductOrderEdit : public EditFormBase {
    Q_OBJECT
public:
    explicit TProductOrderEdit(QWidget* parent = nullptr);

    // Read only on the first show; the default single space opens a new order, any other id loads
    // that order.
    QString OrderID = QStringLiteral(" ");
    QDateTimeEdit* datetimeEdit;
    QLineEdit *idEdit, *nameEdit, *noEdit, *reqtoEdit, *reasonEdit, *yearbudgetEdit, *totalEdit,
        *vatEdit, *totalallEdit;
    LookupCombo *supplierBox, *pgroupBox, *budgetBox, *ordertypeBox, *budgetIdBox, *orderbyBox, *ordermanBox,
        *orderBossBox;
    DataGrid* LineGrid;
    QPushButton *CalcButton, *AddProductButton, *DeleteLineButton;

    TProductOrderEditLogic& logic() { return m_logic; }

public Q_SLOTS:
    void FormShow();
    void Recalculate();
    void AddProduct();
    void DeleteLine();

protected:
    void showEvent(QShowEvent* e) override;
    void save() override { m_logic.save(); }
    void reject() override;

private:
    void setProductColumn();

    TProductOrderEditLogic m_logic;
    bool m_shown = false;
};
