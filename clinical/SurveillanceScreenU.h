/*
 * Declares the form. The logic is a by-value member, so the datasets the grids are bound to live
 * exactly as long as the form.
 */
#pragma once
// Members of the chronic-disease clinics and their appointment visits.
#include "clinical/SurveillanceScreenLogic.h"
#include "platform/ui/FormBase.h"

class DataGrid;
class QComboBox;

class TSurveillanceScreenForm : public FormBase {
    Q_OBJECT
public:
    explicit TSurveillanceScreenForm(QWidget* parent = nullptr);
    TSurveillanceScreenLogic& logic() { return m_logic; }

    QComboBox* ClinicCombo;
    DataGrid* MemberGrid;
    DataGrid* VisitGrid;

private:
    TSurveillanceScreenLogic m_logic;
};
