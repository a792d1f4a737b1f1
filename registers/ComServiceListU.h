/*
 * Declares the request list window. The constructor creates the public widget pointers and wires
 * the slots to the date edits, grid and buttons, and m_shown limits the automatic load to the
 * first showEvent.
 */
#pragma once
// The IT maintenance requests of a range of report dates.
#include "platform/ui/FormBase.h"
#include "registers/ComServiceListLogic.h"

class DataGrid;
class QDateEdit;
class QPushButton;

class TComServiceListForm : public FormBase {
    Q_OBJECT
public:
    explicit TComServiceListForm(QWidget* parent = nullptr);

    QDateEdit *DateEdit1, *DateEdit2;
    DataGrid* cxGrid1;
    QPushButton *EditButton, *AddButton, *PrintButton, *PrintOneButton, *ExcelButton, *CloseButton;

    TComServiceListLogic& logic() { return m_logic; }

public Q_SLOTS:
    void LoadList();
    void EditRequest();
    void AddRequest();
    void PrintList();
    void PrintOne();
    void Excel();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void openEditor(int id);

    TComServiceListLogic m_logic;
    bool m_shown = false;
};
