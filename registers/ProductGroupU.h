#pragma once
// The list of product groups. Its add and edit buttons take no action in this register.
#include "platform/ui/FormBase.h"
#include "registers/ProductGroupLogic.h"

class DataGrid;
class QPushButton;

class TProductGroupForm : public FormBase {
    Q_OBJECT
public:
    explicit TProductGroupForm(QWidget* parent = nullptr);
    DataGrid* GroupGrid;
    QPushButton* CloseButton;

private:
    TProductGroupLogic m_logic;
};
