#pragma once
// Starting other programs. Arguments go to the program as they are, never through a shell,
// so no text from a user or a file can become a command.
#include <QList>
#include <QString>
#include <QStringList>

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Starts the program without waiting for it; false when it could not be started.
    virtual bool startDetached(const QString& program, const QStringList& args = {},
                               const QString& workingDir = {}) = 0;

    static ProcessLauncher& instance();
    static void setInstance(ProcessLauncher* launcher);  // not owned; nullptr restores the real one
};

class SystemProcessLauncher : public ProcessLauncher {
public:
    bool startDetached(const QString& program, const QStringList& args = {}, const QString& workingDir = {}) override;
};

// Test double: records the starts and answers `result`. Installs itself while it lives.
class RecordingProcessLauncher : public ProcessLauncher {
public:
    struct Launch {
        QString program;
        QStringList args;
        QString workingDir;
    };
    RecordingProcessLauncher();
    ~RecordingProcessLauncher() override;
    RecordingProcessLauncher(const RecordingProcessLauncher&) = delete;
    RecordingProcessLauncher& operator=(const RecordingProcessLauncher&) = delete;

    bool startDetached(const QString& program, const QStringList& args = {}, const QString& workingDir = {}) override;
    QList<Launch> launches;
    bool result = true;

private:
    ProcessLauncher* previous_;
};
