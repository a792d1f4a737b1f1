#pragma once
// The sound control: the schedule with the current time and the time left for each entry;
// while it is open, each entry's sound plays when its time comes.
#include "platform/ui/FormBase.h"
#include "registers/FormPlaySoundLogic.h"

class DataGrid;
class QTimer;
class SoundOutput;

class TFormPlaySound : public FormBase {
    Q_OBJECT
public:
    explicit TFormPlaySound(QWidget* parent = nullptr);
    FormPlaySoundLogic& logic() { return m_logic; }

    DataGrid* ScheduleGrid;
    QTimer* Timer1;

    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    FormPlaySoundLogic m_logic;
    SoundOutput* m_output;
    bool m_shown = false;
};
