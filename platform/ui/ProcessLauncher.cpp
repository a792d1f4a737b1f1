/*
 * Routes program starts through a replaceable launcher. The real one hands the call to
 * QProcess::startDetached, and a recording double installs itself when constructed, keeps every
 * call and answers its preset result.
 */
#include "platform/ui/ProcessLauncher.h"

#include <QProcess>

namespace {
ProcessLauncher* g_installed = nullptr;
}

ProcessLauncher& ProcessLauncher::instance()
{
    static SystemProcessLauncher real;
    return g_installed ? *g_installed : real;
}

void ProcessLauncher::setInstance(ProcessLauncher* launcher) { g_installed = launcher; }

bool SystemProcessLauncher::startDetached(const QString& program, const QStringList& args, const QString& workingDir)
{
    return QProcess::startDetached(program, args, workingDir);
}

RecordingProcessLauncher::RecordingProcessLauncher() : previous_(&ProcessLauncher::instance())
{
    ProcessLauncher::setInstance(this);
}

RecordingProcessLauncher::~RecordingProcessLauncher()
{
    // Puts back the previous launcher only when this one is still installed.
    if (&ProcessLauncher::instance() == this) ProcessLauncher::setInstance(previous_);
}

bool RecordingProcessLauncher::startDetached(const QString& program, const QStringList& args, const QString& workingDir)
{
    launches.push_back({program, args, workingDir});
    return result;
}
