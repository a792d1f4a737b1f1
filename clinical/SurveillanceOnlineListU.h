#pragma once
// Chronic-clinic patients of this unit's area, by clinic (DW server).
#include "clinical/SurveillanceOnlineListLogic.h"
#include "platform/ui/FormBase.h"

#include <QDialog>
#include <memory>

class DataGrid;
class QComboBox;
class QLabel;

class TSurveillanceOnlineListForm : public FormBase {
    Q_OBJECT
public:
    explicit TSurveillanceOnlineListForm(QWidget* parent = nullptr);
    ~TSurveillanceOnlineListForm() override;
    SurveillanceOnlineListLogic& logic() { return *m_logic; }
    QLabel* Header;
    QComboBox* ClinicCombo;
    DataGrid* cxGrid1;

public Q_SLOTS:
    void ShowListClick();
    void ShowLabClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<SurveillanceOnlineListLogic> m_logic;
    bool m_loaded = false;
};

// The visits and laboratory layout of one patient. It is bound to no data: the DW list
// carries no visits, so the boxes stay empty (its whole job is the layout).
class TSurveillanceOnlineVisitDetailForm : public QDialog {
    Q_OBJECT
public:
    explicit TSurveillanceOnlineVisitDetailForm(QWidget* parent = nullptr);
};
