/*
 * The form keeps its widgets as public members and owns its search logic alone, reachable through
 * logic(). ShowListClick and ComputerInfoClick are the slots of the two buttons, and m_loaded
 * limits the header update to the first show.
 */
#pragma once
// Patients of this unit's area who missed an appointment, and this computer's identity.
#include "clinical/AppointmentCheckOnlineLogic.h"
#include "platform/ui/FormBase.h"

#include <memory>

class DataGrid;
class QDateEdit;
class QLabel;
class QLineEdit;

class TAppointmentCheckOnlineForm : public FormBase {
    Q_OBJECT
public:
    explicit TAppointmentCheckOnlineForm(QWidget* parent = nullptr);
    ~TAppointmentCheckOnlineForm() override;
    AppointmentCheckOnlineLogic& logic() { return *m_logic; }
    QLabel* Header;
    QDateEdit* FromDate;
    QDateEdit* ToDate;
    DataGrid* cxGrid1;
    QLineEdit* ComputerIdEdit;
    QLineEdit* AdapterEdit;

public Q_SLOTS:
    void ShowListClick();
    void ComputerInfoClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<AppointmentCheckOnlineLogic> m_logic;
    bool m_loaded = false;
};
