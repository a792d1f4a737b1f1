#pragma once
// What plays a sound file: made by the sound module (libravelle-sound.so beside the program),
// which alone links the media libraries and their codecs and sound-server clients. The
// program loads it the first time a sound plays, so a start that plays nothing never loads
// them.
#include <QString>

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const QString& file) = 0;
    virtual void stop() = 0;
};

// The module's one entry point: a new player, owned by the caller.
extern "C" {
using MakeSoundPlayer = SoundPlayer* (*)();
}
#define RAVELLE_SOUND_PLAYER_ENTRY "ravelle_make_sound_player"
