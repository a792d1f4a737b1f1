#pragma once
// The units that must run a shared template: the province's units (by type) and the ones
// chosen, each a stored request.
#include "reporting/SelectReceiveMailLogic.h"

#include <QDialog>

class DataGrid;
class QComboBox;
class QPushButton;

class TSelectReceiveMailForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectReceiveMailForm(QWidget* parent = nullptr);

    QComboBox* TypeBox = nullptr;
    DataGrid* AvailableGrid = nullptr;
    DataGrid* ChosenGrid = nullptr;
    QPushButton* ChooseButton = nullptr;     // "เลือก"
    QPushButton* ChooseAllButton = nullptr;  // "เลือกทั้งหมด"
    QPushButton* RemoveButton = nullptr;     // "ลบ"
    QPushButton* AssignButton = nullptr;     // "ผู้รับผิดชอบ"

    void setReportID(int id) { m_logic.ReportID = id; }
    void TypeBoxChange();
    void ChooseButtonClick();
    void ChooseAllButtonClick();
    void RemoveButtonClick();
    void AssignButtonClick();

    TSelectReceiveMailLogic& logic() { return m_logic; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    TSelectReceiveMailLogic m_logic;
    bool m_loaded = false;
};
