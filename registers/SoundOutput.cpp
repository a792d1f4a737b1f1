#include "registers/SoundOutput.h"

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QUrl>

SoundOutput::SoundOutput(QObject* parent) : QObject(parent) {}

SoundOutput::~SoundOutput()
{
    if (m_player) m_player->stop();
    if (!m_file.isEmpty()) QFile::remove(m_file);
}

void SoundOutput::play(const QString& privateFile)
{
    if (!m_player) {
        m_player = new QMediaPlayer(this);
        m_audio = new QAudioOutput(this);
        m_player->setAudioOutput(m_audio);
    }
    m_player->stop();
    m_player->setSource(QUrl());
    if (!m_file.isEmpty()) QFile::remove(m_file);
    m_file = privateFile;
    m_player->setSource(QUrl::fromLocalFile(privateFile));
    m_player->play();
}
