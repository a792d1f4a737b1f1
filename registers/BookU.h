#pragma once
// The register of incoming documents: the list of a range of registration dates with its
// search, the alert tab and the settings tab.
#include "platform/ui/FormBase.h"
#include "registers/BookLogic.h"

class DataGrid;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;

class TBookForm : public FormBase {
    Q_OBJECT
public:
    explicit TBookForm(QWidget* parent = nullptr);

    QTabWidget* PageControl;
    QDateEdit *dxDateEdit1, *dxDateEdit2;
    QLineEdit *book_id, *book_no, *book_detail, *folder, *ScanExeFile;
    QComboBox* from_PickEdit;
    DataGrid *cxGrid1, *AlertGrid;
    QPushButton *SearchButton, *AddButton, *EditButton, *PrintButton, *CloseButton, *AlertEditButton;

    TBookLogic& logic() { return m_logic; }

public Q_SLOTS:
    void FormShow();
    void LoadList();
    void Search();
    void EditCurrent();
    void EditAlert();
    void AddDocument();
    void Print();
    void SaveSettings();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* makeListTab();
    QWidget* makeAlertTab();
    QWidget* makeSettingsTab();
    void openEditor(int number, const QDateTime& saved);
    void loadAlerts();

    TBookLogic m_logic;
    bool m_shown = false;
};
