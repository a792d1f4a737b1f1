#pragma once
// Plays a stored sound: its bytes go into a private temporary file (owner-only, in the
// private temporary folder), which the media player plays; the file is removed when the next
// sound starts or the output goes away.
#include <QObject>
#include <QString>

class QMediaPlayer;
class QAudioOutput;

class SoundOutput : public QObject {
    Q_OBJECT
public:
    explicit SoundOutput(QObject* parent = nullptr);
    ~SoundOutput() override;
    // Throws DataError when the file cannot be written.
    void play(const QString& privateFile);

private:
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    QString m_file;
};
