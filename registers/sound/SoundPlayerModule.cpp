// The sound module: plays through Qt Multimedia. Loaded by SoundOutput on the first sound.
#include "registers/SoundPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace {

// Each play stops the current sound and loads the new file in its place.
class MediaSoundPlayer : public SoundPlayer {
public:
    MediaSoundPlayer() { m_player.setAudioOutput(&m_audio); }
    ~MediaSoundPlayer() override { m_player.stop(); }

    void play(const QString& file) override
    {
        m_player.stop();
        // Clearing the source first makes a repeat of the same path a change of source as well.
        m_player.setSource(QUrl());
        m_player.setSource(QUrl::fromLocalFile(file));
        m_player.play();
    }
    void stop() override
    {
        m_player.stop();
        m_player.setSource(QUrl());
    }

private:
    QAudioOutput m_audio;
    QMediaPlayer m_player;
};

}  // namespace

// C linkage keeps the name plain for lookup in the loaded module; the caller owns the returned
// player.
extern "C" Q_DECL_EXPORT SoundPlayer* ravelle_make_sound_player() { return new MediaSoundPlayer; }
