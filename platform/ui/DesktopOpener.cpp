/*
 * Routes opening a path or address to the installed opener, else to a function-local system
 * opener. The system opener passes an address as it is and a path as an absolute file URL to
 * QDesktopServices. The recording double installs itself when made and puts back the opener it
 * replaced when destroyed.
 */
#include "platform/ui/DesktopOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {
DesktopOpener* g_installed = nullptr;

// "C:/x" or "/x" or a relative path is a file; "scheme:..." with a scheme of two or more
// letters is an address.
bool looksLikeUrl(const QString& text)
{
    const qsizetype colon = text.indexOf(u':');
    // A colon at index 0 or 1 keeps "C:/x" a file, and a text with no colon gives -1.
    if (colon < 2) return false;
    for (qsizetype i = 0; i < colon; ++i)
        if (!text[i].isLetterOrNumber() && text[i] != u'+' && text[i] != u'-' && text[i] != u'.') return false;
    return true;
}
}  // namespace

DesktopOpener& DesktopOpener::instance()
{
    static SystemDesktopOpener real;
    return g_installed ? *g_installed : real;
}

void DesktopOpener::setInstance(DesktopOpener* opener) { g_installed = opener; }

bool SystemDesktopOpener::open(const QString& pathOrUrl)
{
    const QUrl url =
        looksLikeUrl(pathOrUrl) ? QUrl(pathOrUrl) : QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath());
    if (!url.isValid() || url.isEmpty()) return false;
    return QDesktopServices::openUrl(url);
}

RecordingDesktopOpener::RecordingDesktopOpener() : previous_(&DesktopOpener::instance())
{
    DesktopOpener::setInstance(this);
}

RecordingDesktopOpener::~RecordingDesktopOpener()
{
    // Restores only while still installed, so a later install is not undone.
    if (&DesktopOpener::instance() == this) DesktopOpener::setInstance(previous_);
}
