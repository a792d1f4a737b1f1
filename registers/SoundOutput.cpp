#include "registers/SoundOutput.h"

#include "platform/data/DataError.h"
#include "registers/SoundPlayer.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>

namespace {

// The module's file: beside the program (an installed program and the build's app folder
// alike), else where the build puts it, for test programs in other folders of the build.
QString modulePath()
{
    const QString name = QStringLiteral("libravelle-sound.so");
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (!self.isEmpty()) {
        const QFileInfo beside(self + u'/' + name);
        if (beside.isFile()) return beside.filePath();
    }
#ifdef RAVELLE_SOUND_MODULE_BUILD_PATH
    const QFileInfo built(QStringLiteral(RAVELLE_SOUND_MODULE_BUILD_PATH));
    if (built.isFile()) return built.filePath();
#endif
    return {};
}

// Loaded once and kept for the rest of the run.
MakeSoundPlayer soundModule()
{
    static MakeSoundPlayer make = [] () -> MakeSoundPlayer {
        const QString path = modulePath();
        if (path.isEmpty()) return nullptr;
        QLibrary lib(path);
        return reinterpret_cast<MakeSoundPlayer>(lib.resolve(RAVELLE_SOUND_PLAYER_ENTRY));
    }();
    return make;
}

}  // namespace

SoundOutput::SoundOutput(QObject* parent) : QObject(parent) {}

SoundOutput::~SoundOutput()
{
    m_player.reset();
    if (!m_file.isEmpty()) QFile::remove(m_file);
}

void SoundOutput::play(const QString& privateFile)
{
    if (!m_player) {
        const MakeSoundPlayer make = soundModule();
        if (!make)
            throw DataError(QStringLiteral("The sound cannot be played: the sound module (libravelle-sound.so) is "
                                           "missing beside the program"));
        m_player.reset(make());
    }
    m_player->stop();
    if (!m_file.isEmpty() && m_file != privateFile) QFile::remove(m_file);
    m_file = privateFile;
    m_player->play(privateFile);
}
