#pragma once
// The student register: an editable list saved in one go, exported to Excel and printed.
#include "platform/ui/FormBase.h"
#include "registers/StudentLogic.h"

class DataGrid;
class QPushButton;

class TStudentForm : public FormBase {
    Q_OBJECT
public:
    explicit TStudentForm(QWidget* parent = nullptr);
    StudentLogic& logic() { return m_logic; }

    DataGrid* StudentGrid;
    QPushButton* EditButton;

    void save();
    void exportExcel();
    void print();

protected:
    void showEvent(QShowEvent* event) override;

private:
    StudentLogic m_logic;
    bool m_shown = false;
};
