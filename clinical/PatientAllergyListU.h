/*
 * A window over the drug-allergy register's logic, which it owns alone through a unique pointer
 * and hands out by reference; a grid shows the list and a progress bar is there for SendClick.
 */
#pragma once
// The local drug-allergy register, sent to the DW server's shared list.
#include "clinical/PatientAllergyListLogic.h"
#include "platform/ui/FormBase.h"

#include <memory>

class DataGrid;
class QProgressBar;

class TPatientAllergyListForm : public FormBase {
    Q_OBJECT
public:
    explicit TPatientAllergyListForm(QWidget* parent = nullptr);
    ~TPatientAllergyListForm() override;
    PatientAllergyListLogic& logic() { return *m_logic; }
    DataGrid* cxGrid1;
    QProgressBar* Progress;

public Q_SLOTS:
    void SendClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<PatientAllergyListLogic> m_logic;
};
