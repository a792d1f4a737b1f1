/*
 * Reads and writes the installation's site settings through IniFile, but only after refusal() has
 * used stat to check that the file belongs to this user or root and grants no group or other
 * access. value() returns a fallback whenever the file is refused or the key is empty. setValue()
 * forces owner-only permissions before each write.
 */
#include "platform/text/SiteSettings.h"

#include <QFile>
#include <QMutex>

#include "platform/text/AppPaths.h"
#include "platform/text/IniFile.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

QString SiteSettings::path() { return AppPaths::dataDir() + QStringLiteral("/ravelle-site.ini"); }

QString SiteSettings::refusal()
{
    const QString p = path();
    struct stat st {};
    // A failed stat, most often a missing file, is not a refusal; value() then finds no key and
    // returns the fallback.
    if (::stat(QFile::encodeName(p).constData(), &st) != 0) return {};  // no file: nothing to refuse
    if (st.st_uid != ::getuid() && st.st_uid != 0) {
        return QStringLiteral("The site settings file %1 belongs to another user, who could change its secrets; "
                              "its settings are ignored until it belongs to you.")
            .arg(p);
    }
    // Any of the six group or other bits counts. For mode 0644 the message shows "0644", padded to
    // four octal digits.
    if ((st.st_mode & 077) != 0) {
        return QStringLiteral("The site settings file %1 can be read by other users (mode %2); like an "
                              "unprotected key, its settings are ignored until only you can read it "
                              "(chmod 600 %1).")
            .arg(p, QString::number(st.st_mode & 0777, 8).rightJustified(4, u'0'));
    }
    return {};
}

QString SiteSettings::value(const QString& key, const QString& def)
{
    QString fallback = def;
    if (fallback.isEmpty()) {
        if (key.compare(QLatin1String("DW_DATABASE"), Qt::CaseInsensitive) == 0)
            fallback = QStringLiteral("movelan_db");
        else if (key.compare(QLatin1String("DW_USER"), Qt::CaseInsensitive) == 0)
            fallback = QStringLiteral("movelan_user");
    }
    if (const QString why = refusal(); !why.isEmpty()) {
        static QMutex mutex;
        static QString warned;  // said once, not at every read
        // The mutex guards the remembered message, so concurrent readers log a given refusal once;
        // a different refusal is logged again.
        QMutexLocker lock(&mutex);
        if (warned != why) qWarning("%s", qPrintable(why));
        warned = why;
        return fallback;
    }
    const QString v = IniFile(path()).readString(section(), key);
    // An empty value counts as missing, so a key written as "KEY=" still yields the fallback.
    return v.isEmpty() ? fallback : v;
}

void SiteSettings::setValue(const QString& key, const QString& value)
{
    const QString p = path();
    // Create the file owner-only before any secret is written into it.
    if (!QFile::exists(p)) {
        QFile f(p);
        if (f.open(QIODevice::WriteOnly)) f.close();
    }
    // This also applies to a file that already exists, so a file with wide permissions becomes
    // private before the new value lands in it.
    QFile::setPermissions(p, kOwnerOnly);
    IniFile ini(p);
    ini.setPermissions(kOwnerOnly);
    ini.writeString(section(), key, value);
}

QString SiteSettings::missingMessage(const QString& key)
{
    if (const QString why = refusal(); !why.isEmpty()) return why;
    return QStringLiteral("The site setting %1 is not configured. Set it in section [%2] of %3.")
        .arg(key, section(), path());
}
