#pragma once
// The Thai traditional medicine service queue: the day's visits of a specialty and room;
// a visit opens in TTtmEntryForm under the visit lock.
#include "platform/ui/FormBase.h"
#include "registers/TTMEntryLogic.h"

class DataGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

class TTTMEntrUForm : public FormBase {
    Q_OBJECT
public:
    explicit TTTMEntrUForm(QWidget* parent = nullptr);
    TTMEntryLogic& logic() { return m_logic; }

    QDateEdit* DateEdit;
    QComboBox* SpcltyCombo;
    QComboBox* RoomCombo;
    QCheckBox* NotExaminedCheck;
    QCheckBox* ShowPictureCheck;
    QLineEdit* HNEdit;
    QLineEdit* RxFormEdit;
    QLabel* PictureBox;
    QLabel* StatusLabel;
    DataGrid* QueueGrid;

    void loadQueue();
    void openVisit();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TTMEntryLogic m_logic;
    bool m_ready = false;
};
