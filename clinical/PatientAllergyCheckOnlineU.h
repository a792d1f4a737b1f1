#pragma once
// Allergy rows for patients of this unit's area, as others sent them (names masked).
#include "clinical/PatientAllergyCheckOnlineLogic.h"
#include "platform/ui/FormBase.h"

#include <memory>

class DataGrid;

class TPatientAllergyCheckOnlineForm : public FormBase {
    Q_OBJECT
public:
    explicit TPatientAllergyCheckOnlineForm(QWidget* parent = nullptr);
    ~TPatientAllergyCheckOnlineForm() override;
    PatientAllergyCheckOnlineLogic& logic() { return *m_logic; }
    DataGrid* cxGrid1;

public Q_SLOTS:
    void ShowListClick();

private:
    std::unique_ptr<PatientAllergyCheckOnlineLogic> m_logic;
};
