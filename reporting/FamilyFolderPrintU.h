#pragma once
// "Family Folder Print": population survey forms printed by village, house and person, with
// the list of survey templates and the rules that choose them.
#include "platform/ui/FormBase.h"
#include "reporting/FamilyFolderPrintLogic.h"

class DataGrid;
class PrinterChoice;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TFamilyFolderPrintForm : public FormBase {
    Q_OBJECT
public:
    explicit TFamilyFolderPrintForm(QWidget* parent = nullptr);

    DataGrid* VillageGrid = nullptr;
    QPushButton* PrintVillageButton = nullptr;     // "พิมพ์หมู่บ้านที่เลือก"
    QPushButton* PrintAllVillagesButton = nullptr;  // "พิมพ์ทุกหมู่บ้าน" (disabled)
    QTabWidget* PageControl = nullptr;
    DataGrid* HouseGrid = nullptr;
    QPushButton* PrintHouseButton = nullptr;   // "พิมพ์บ้านที่เลือก"
    DataGrid* PersonGrid = nullptr;
    QPushButton* PrintPersonButton = nullptr;  // "พิมพ์คนที่เลือก"
    DataGrid* SettingsGrid = nullptr;
    QPushButton* SaveButton = nullptr;         // "บันทึก"
    PrinterChoice* PrinterText2 = nullptr;
    QCheckBox* NoPreviewCheck = nullptr;       // " Preview"
    QPlainTextEdit* LogMemo = nullptr;

    void PrintVillageButtonClick();
    void PrintHouseButtonClick();
    void PrintPersonButtonClick();
    void SaveButtonClick();

    TFamilyFolderPrintLogic& logic() { return m_logic; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildAreaPanel();
    QWidget* buildHousePage();
    QWidget* buildSettingsPage();
    QWidget* buildPrinterPage();
    void run(const std::function<void()>& work);

    TFamilyFolderPrintLogic m_logic;
    bool m_shown = false;
};
