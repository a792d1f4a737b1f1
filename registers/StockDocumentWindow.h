#pragma once
// What the goods receipt and goods issue windows share: the header boxes, the line grid over
// the stock card, "ลบรายการ" and "บันทึกรายการ". The caller sets the document id (" " for
// a new one) before exec().
#include "platform/ui/EditFormBase.h"
#include "registers/StockDocumentLogic.h"

class DataGrid;
class LookupCombo;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;

class StockDocumentWindow : public EditFormBase {
    Q_OBJECT
public:
    StockDocumentWindow(StockKind kind, QWidget* parent);

    QLineEdit *idEdit, *docNoEdit;
    QDateTimeEdit* dateEdit;
    LookupCombo *partnerBox, *staffBox;
    DataGrid* LineGrid;
    QPushButton* DeleteLineButton;

    TStockDocumentLogic& logic() { return m_logic; }
    void setDocumentId(const QString& id) { m_id = id; }

public Q_SLOTS:
    void FormShow();
    void DeleteLine();

protected:
    void showEvent(QShowEvent* e) override;
    void save() override { m_logic.save(); }
    void reject() override;
    QList<std::pair<QString, QString>> products() const { return m_products; }

    TStockDocumentLogic m_logic;

private:
    QString m_id = QStringLiteral(" ");
    QList<std::pair<QString, QString>> m_products;
    bool m_shown = false;
};
