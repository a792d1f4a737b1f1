#pragma once
// Opening a file or an address with the desktop's program for it.
#include <QString>
#include <QStringList>

class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;
    // A local path or a URL ("http://...", "mailto:..."); false when nothing could open it.
    virtual bool open(const QString& pathOrUrl) = 0;

    static DesktopOpener& instance();
    static void setInstance(DesktopOpener* opener);  // not owned; nullptr restores the real one
};

class SystemDesktopOpener : public DesktopOpener {
public:
    bool open(const QString& pathOrUrl) override;
};

// Test double: records what was opened and answers `result`. Installs itself while it lives.
class RecordingDesktopOpener : public DesktopOpener {
public:
    RecordingDesktopOpener();
    ~RecordingDesktopOpener() override;
    RecordingDesktopOpener(const RecordingDesktopOpener&) = delete;
    RecordingDesktopOpener& operator=(const RecordingDesktopOpener&) = delete;

    bool open(const QString& pathOrUrl) override
    {
        opened << pathOrUrl;
        return result;
    }
    QStringList opened;
    bool result = true;

private:
    DesktopOpener* previous_;
};
