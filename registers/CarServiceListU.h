#pragma once
// The car trips of a range of departure dates: the list, the week calendar, the settings
// tables (with the right CAR_SERVICE_CONFIG) and the about tab.
#include "platform/ui/FormBase.h"
#include "registers/CarServiceListLogic.h"

class CarWeekCalendar;
class DataGrid;
class QDateEdit;
class QPushButton;
class QTabWidget;

class TCarServiceListForm : public FormBase {
    Q_OBJECT
public:
    explicit TCarServiceListForm(QWidget* parent = nullptr);

    QTabWidget* PageControl;
    QDateEdit *DateEdit1, *DateEdit2;
    DataGrid* cxGrid1;
    CarWeekCalendar* Calendar;
    QWidget* SettingsTab;
    QPushButton *EditButton, *AddButton, *PrintTripButton, *PrintListButton, *ExcelButton, *CloseButton;

    TCarServiceListLogic& logic() { return m_logic; }

public Q_SLOTS:
    void LoadList();
    void EditTrip();
    void AddTrip();
    void PrintTrip();
    void PrintList();
    void Excel();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* makeListTab();
    QWidget* makeSettingsTab();
    void openEditor(int id);

    TCarServiceListLogic m_logic;
    bool m_shown = false;
};
