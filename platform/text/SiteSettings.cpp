#include "platform/text/SiteSettings.h"

#include <QFile>

#include "platform/text/AppPaths.h"
#include "platform/text/IniFile.h"

namespace {
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

QString SiteSettings::path() { return AppPaths::dataDir() + QStringLiteral("/ravelle-site.ini"); }

QString SiteSettings::value(const QString& key, const QString& def)
{
    QString fallback = def;
    if (fallback.isEmpty()) {
        if (key.compare(QLatin1String("DW_DATABASE"), Qt::CaseInsensitive) == 0)
            fallback = QStringLiteral("movelan_db");
        else if (key.compare(QLatin1String("DW_USER"), Qt::CaseInsensitive) == 0)
            fallback = QStringLiteral("movelan_user");
    }
    const QString v = IniFile(path()).readString(section(), key);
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
    QFile::setPermissions(p, kOwnerOnly);
    IniFile ini(p);
    ini.setPermissions(kOwnerOnly);
    ini.writeString(section(), key, value);
}

QString SiteSettings::missingMessage(const QString& key)
{
    return QStringLiteral("The site setting %1 is not configured. Set it in section [%2] of %3.")
        .arg(key, section(), path());
}
