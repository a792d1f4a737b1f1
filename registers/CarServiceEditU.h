/*
 * Declares the trip dialog. The constructor sets each of the public widget pointers. The dialog
 * owns its TCarServiceEditLogic: the base class's save goes straight to that logic, while reject
 * discards the logic's changes first.
 */
#pragma once
// One car trip with the departments travelling along and its distance. The caller sets
// CarLogID (0 = new trip) before exec().
#include "platform/ui/EditFormBase.h"
#include "registers/CarServiceEditLogic.h"

class DataGrid;
class LookupCombo;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TCarServiceEditForm : public EditFormBase {
    Q_OBJECT
public:
    explicit TCarServiceEditForm(QWidget* parent = nullptr);

    // Read only by FormShow, on the first show, so it must be set before exec().
    int CarLogID = 0;
    QDateTimeEdit *go_date, *go_time, *back_date, *back_time;
    QLineEdit *request_by, *to_place, *subject, *meter_go, *meter_back,
        *DistanceEdit, *oil_refill, *oil_price, *repair_price, *bill_no;
    QPlainTextEdit *passenger, *repair_detail;
    LookupCombo *car_no, *driver_id, *request_by_department_id, *activity_id, *oilshop_code;
    DataGrid* PassengerGrid;
    QPushButton* DeleteButton;

    TCarServiceEditLogic& logic() { return m_logic; }

public Q_SLOTS:
    void FormShow();
    void ShowDistance();
    void DeleteTrip();

protected:
    void showEvent(QShowEvent* e) override;
    // Errors thrown by the logic's save pass through to EditFormBase.
    void save() override { m_logic.save(); }
    void reject() override;

private:
    TCarServiceEditLogic m_logic;
    bool m_shown = false;
};
