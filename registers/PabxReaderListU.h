#pragma once
// The telephone call log: calls of a date range and extension with their annotations, the
// extension map (settings tab) and reading the exchange's capture file.
#include "platform/ui/FormBase.h"
#include "registers/PabxReaderListLogic.h"

class DataGrid;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TPabxMainListForm : public FormBase {
    Q_OBJECT
public:
    explicit TPabxMainListForm(QWidget* parent = nullptr);
    PabxReaderListLogic& logic() { return m_logic; }

    QDateEdit* FromDateEdit;
    QDateEdit* ToDateEdit;
    QComboBox* NumberCombo;
    DataGrid* CallGrid;
    QLineEdit* CaptureFileEdit;
    QPushButton* ReadButton;
    QPlainTextEdit* Memo;
    QLabel* StatusLabel;
    DataGrid* MapGrid;

    void showList();
    void saveAnnotations();
    void exportList();
    void readCapture();
    void saveMap();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSettingsPage();

    PabxReaderListLogic m_logic;
    bool m_admin = false;
    bool m_shown = false;
    bool m_reading = false;
};
