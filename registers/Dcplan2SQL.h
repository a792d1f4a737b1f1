#pragma once
// The one-time converter of the earlier dBase register of discharge plans.
#include "platform/ui/FormBase.h"
#include "registers/Dcplan2SQLLogic.h"

class DataGrid;
class QLineEdit;
class QPushButton;

class TFormDcpan2SQL : public FormBase {
    Q_OBJECT
public:
    explicit TFormDcpan2SQL(QWidget* parent = nullptr);

    QLineEdit *SourceEdit, *ResultEdit;
    DataGrid* PlanGrid;
    QPushButton *ConvertButton, *CloseButton;

public Q_SLOTS:
    void ConvertNow();

private:
    TDcplan2SQLLogic m_logic;
};
