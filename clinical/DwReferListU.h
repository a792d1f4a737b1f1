#pragma once
// Referrals to other facilities: the list of this hospital's referrals and their register.
#include "clinical/DwReferListLogic.h"
#include "platform/ui/FormBase.h"

#include <memory>

class DataGrid;
class QDateEdit;

class TDwReferListForm : public FormBase {
    Q_OBJECT
public:
    explicit TDwReferListForm(QWidget* parent = nullptr);
    ~TDwReferListForm() override;
    DwReferListLogic& logic() { return *m_logic; }
    QDateEdit* FromDate;
    QDateEdit* ToDate;
    DataGrid* cxGrid1;

public Q_SLOTS:
    void ShowSentClick();
    void NewReferClick();
    void ConfirmClick();

private:
    std::unique_ptr<DwReferListLogic> m_logic;
};
