#pragma once
// The appointment queue window: the filter panel, the list of appointments or of missed
// appointments, its prints, its Excel export and the sends to the DW server. Everything it
// does with data goes through AppointmentQueueViewLogic.
#include "clinical/AppointmentQueueViewLogic.h"
#include "platform/ui/FormBase.h"

class DataGrid;
class EraDateEdit;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;

class TAppointmentViewForm : public FormBase {
    Q_OBJECT
public:
    explicit TAppointmentViewForm(QWidget* parent = nullptr);
    ~TAppointmentViewForm() override;

    AppointmentQueueViewLogic& logic() { return m_logic; }
    AppointmentQueue::Filter filter() const;

    QTabWidget* PageControl1;
    EraDateEdit *dxDateEdit1, *dxDateEdit2;
    QComboBox *dxPickEdit1, *dxPickEdit3;
    QLineEdit* DxPickEdit2;
    QLineEdit *dxEdit3, *printerindex2, *PrinterText3, *iptcbprinterindex3;
    QComboBox *dxPickEdit4, *PrinterBox3;
    QPushButton *SeSkinButton1, *SeSkinButton6, *SeSkinButton2, *cxButton2, *cxButton3, *cxButton5, *cxButton4,
        *cxButton6, *SeSkinButton3;
    DataGrid* dxDBGrid1;
    QMenu* PopupMenu1;
    QAction *N8, *N1, *FORMAppointmentOPD1, *FORMAppointmentLexmarkE1201, *ExcelExport1, *N7;

    void SeSkinButton1Click();  // both list buttons; told apart by the sender's Tag
    void ShowList(int tag);
    void SeSkinButton2Click();
    void cxButton2Click();
    void N8Click();
    void PrintCard(const QString& report);
    void ExcelExport1Click();
    void cxButton3Click();
    void cxButton5Click();
    void cxButton4Click();
    void cxButton6Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The window's size is kept between runs (form storage, group "AppointmentViewForm").
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildViewTab();
    void choosePrinter(QComboBox* box, QLineEdit* printer);
    void printerChosen(QComboBox* box, QLineEdit* index, QLineEdit* printer, int row);
    void DxPickEdit2KeyUp(int key);
    void reportSend(const AppointmentQueue::SendResult& result);
    void showGrid();

    AppointmentQueueViewLogic m_logic;
};
