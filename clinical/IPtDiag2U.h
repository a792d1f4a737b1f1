#pragma once
// The ward's inpatients in one of five views, with the commands around an admission:
// re-admission, Mini ICNP registration and record, drug stickers.
#include "clinical/IPtDiag2Logic.h"
#include "platform/ui/FormBase.h"

class DataGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

class TIPtDiag2Form : public FormBase {
    Q_OBJECT
public:
    explicit TIPtDiag2Form(QWidget* parent = nullptr);
    // The size the window opens with in the main window.
    QSize sizeHint() const override { return {790, 560}; }
    IPtDiag2Logic& logic() { return m_logic; }

    QComboBox *WardListCombo, *RightCombo, *DoctorCombo, *ViewCombo;
    QLineEdit* WardCodeEdit;
    QCheckBox *ShowAllCheck, *AutoWidthCheck;
    QDateEdit* DateEdit;
    QLabel *ModeLabel, *StatusLabel, *CurrentLabel;
    DataGrid* ListGrid;

    void reload();

private:
    bool needRow();
    void readmit();
    void registerMiniICNP();
    void openMiniICNP();
    void printStickers();
    void showCurrent();

    IPtDiag2Logic m_logic;
};
