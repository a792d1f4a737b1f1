/*
 * Shows the schedule grid bound to the logic's rows and drives it with a one-second timer. The
 * first show loads the schedule, runs one tick to fill the counters and starts the timer. Each
 * timeout ticks again, and when entries are due their sound is written to a temporary file and
 * handed to the player. A failure stops the timer after one error message.
 */
#include "registers/FormPlaySoundU.h"

#include "core/KevraDMU.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"
#include "registers/SoundOutput.h"

#include <QFile>
#include <QGridLayout>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTimer>

TFormPlaySound::TFormPlaySound(QWidget* parent) : FormBase(parent), m_output(new SoundOutput(this))
{
    setObjectName(QStringLiteral("FormPlaySound"));
    setCaption(QStringLiteral("FormPlaySound"));
    RowBuilder rows(new QGridLayout(this));
    ScheduleGrid = rows.addWide(new DataGrid, QStringLiteral("ScheduleGrid"));
    const auto close = rows.addButtons({{QStringLiteral("CloseButton"), QStringLiteral("Close")}});
    ScheduleGrid->setColumns({{"ward", "ตึก", 4},
                              {"sname", "ชื่อเสียง", 24},
                              {"day", "วันที่", 4},
                              {"time_now", "เวลาปัจจุบัน", 9},
                              {"start_time", "เวลาที่กำหนด", 9},
                              {"lefttime", "เหลือเวลา", 10},
                              {"left_sec", "วินาทีถอยหลัง", 10, Qt::AlignRight | Qt::AlignVCenter}});
    ScheduleGrid->setDataSet(&m_logic.rows());
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFormPlaySound::Timer1Timer);
    connect(close.first(), &QPushButton::clicked, this, &QWidget::close);
}

void TFormPlaySound::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    // Only the first show loads; showing the window again keeps the schedule and m_last as they
    // are.
    if (m_shown) return;
    m_shown = true;
    try {
        m_logic.load();
        // This first tick fills the counters and sets m_last; it never reports anything due.
        m_logic.tick(Clock::instance().now());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        // On failure the timer is not started.
        return;
    }
    Timer1->start();
}

void TFormPlaySound::Timer1Timer()
{
    try {
        const QStringList due = m_logic.tick(Clock::instance().now());
        if (due.isEmpty()) return;
        // Entries due together play the last one's sound; each start replaces the one before.
        const QByteArray bytes = FormPlaySoundLogic::soundBytes(due.last());
        // QTemporaryFile replaces XXXXXX with unique characters. Auto-remove is off because this
        // object is destroyed when the method returns, while the player may still be reading the
        // file.
        QTemporaryFile file(GetTempDir() + QStringLiteral("sound-XXXXXX.mp3"));
        file.setAutoRemove(false);
        // A failed open or short write skips the play silently.
        if (!file.open() || file.write(bytes) != bytes.size()) return;
        file.close();
        m_output->play(file.fileName());
    } catch (const std::exception& e) {
        // A schedule that cannot be read stops; the user hears of it once.
        Timer1->stop();
        DialogService::instance().showException(e);
    }
}
