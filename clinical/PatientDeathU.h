#pragma once
// The death register: patients whose date of death lies in a range.
#include "clinical/PatientDeathLogic.h"
#include "platform/ui/ListFormBase.h"

class QDateEdit;

class TPatientDeathForm : public ListFormBase {
    Q_OBJECT
public:
    explicit TPatientDeathForm(QWidget* parent = nullptr);
    // The size the window opens with in the main window.
    QSize sizeHint() const override { return {790, 480}; }
    PatientDeathListLogic& logic() { return m_logic; }
    QDateEdit *FromDateEdit, *ToDateEdit;

protected:
    void addRecord() override;
    void editRecord() override;

private:
    void openPatient(const QString& hn);
    void reload();

    PatientDeathListLogic m_logic;
};
