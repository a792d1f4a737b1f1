#pragma once
// The chronic-disease surveillance export window: the export to the surveillance program's
// Access files, the mapping of the hospital's codes to the program's codes, and the online
// send of the chronic-clinic members to the DW.
#include "platform/ui/FormBase.h"
#include "registers/ConvertMonitorU.h"
#include "registers/SurveillanceImportLogic.h"

#include <QPointer>

class DataGrid;
class DataPacket;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

class TSurveillanceImportForm : public FormBase {
    Q_OBJECT
public:
    explicit TSurveillanceImportForm(QWidget* parent = nullptr);
    SurveillanceImportLogic& logic() { return m_logic; }

    QTabWidget* PageControl;
    // export
    QLabel* UnavailableLabel;
    QLineEdit* JvFilenameEdit1;
    QLineEdit* JvFilenameEdit2;
    QLineEdit* mdbpassword;
    QLineEdit* ExportFolderEdit;
    QCheckBox* BackUpCheck;
    QCheckBox* ShowDataProcess;
    TConvertMonitorForm* monitor() const { return m_monitor; }
    QLineEdit* recnum;
    QLineEdit* cxTextEdit1;
    QCheckBox* VisitOnlyCheck;
    QPushButton* cxButton6;  // เชื่อมต่อ
    QPushButton* cxButton4;  // เริ่มส่งออก
    QPlainTextEdit* cxMemo1;
    QProgressBar* pg1;
    QLabel* StatusLabel;
    // mapping
    DataGrid* ClinicGrid;
    DataGrid* LabGrid;
    DataGrid* OccupationGrid;
    DataGrid* CormobidityGrid;
    // online send
    QComboBox* ClinicCombo;
    QPushButton* SendKeyPatientButton;
    DataGrid* PatientGrid;
    QProgressBar* pg2;
    QLabel* StatusLabel2;

public Q_SLOTS:
    void cxButton6Click();
    void cxButton4Click();
    void SendKeyPatientClick();
    // With "Show Process Data" ticked, the monitor window shows the rows a step reads.
    void showProcessData(const QString& step, const DataPacket& rows);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildExportPage();
    QWidget* buildMappingPage();
    QWidget* buildOnlinePage();
    QWidget* mappingTab(SurveillanceImportLogic::Mapping which, DataGrid*& grid, const QList<struct ColumnSpec>& columns,
                        bool withRefresh);
    void refreshDropDowns(SurveillanceImportLogic::Mapping which, bool quiet);
    void addLog(const QString& line);
    void showProgress(QProgressBar* bar, QLabel* label, int row, int count);
    SurveillanceFiles files() const;

    SurveillanceImportLogic m_logic;
    QPointer<TConvertMonitorForm> m_monitor;
    bool m_shown = false;
    bool m_busy = false;
};
