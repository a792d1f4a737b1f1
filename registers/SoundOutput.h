#pragma once
// Plays a stored sound: its bytes go into a private temporary file (owner-only, in the
// private temporary folder), which the media player plays; the file is removed when the next
// sound starts or the output goes away. The player comes from the sound module, loaded at
// the first sound (see SoundPlayer.h).
#include <QObject>
#include <QString>
#include <memory>

class SoundPlayer;

class SoundOutput : public QObject {
    Q_OBJECT
public:
    explicit SoundOutput(QObject* parent = nullptr);
    ~SoundOutput() override;
    // Throws DataError when the file cannot be written or the sound module cannot be loaded.
    void play(const QString& privateFile);

private:
    std::unique_ptr<SoundPlayer> m_player;
    QString m_file;
};
