/*
 * Declares the web-appointment window. Its public widget pointers are set in the constructor and
 * parented through its layouts, and its slots back the buttons. The logic object is heap-held, so
 * the grids keep stable pointers into it.
 */
#pragma once
// Web appointment requests of this hospital, and publishing its doctors to the web.
#include "clinical/WebAppointmentRequestLogic.h"
#include "platform/ui/FormBase.h"

#include <memory>

class DataGrid;
class QDateEdit;
class QPlainTextEdit;
class QProgressBar;

class TWebAppointmentRequestForm : public FormBase {
    Q_OBJECT
public:
    explicit TWebAppointmentRequestForm(QWidget* parent = nullptr);
    ~TWebAppointmentRequestForm() override;
    WebAppointmentRequestLogic& logic() { return *m_logic; }
    QDateEdit* FromDate;
    QDateEdit* ToDate;
    DataGrid* RequestGrid;
    DataGrid* DoctorGrid;
    QPlainTextEdit* Memo;
    QProgressBar* Progress;

public Q_SLOTS:
    void ShowDoctorsClick();
    void ShowRequestsClick();
    void DetailClick();
    void NotReadyClick();
    void DoctorSyncClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Created in the constructor and never replaced, so the data sets the grids point to stay
    // valid for the window's life.
    std::unique_ptr<WebAppointmentRequestLogic> m_logic;
};
