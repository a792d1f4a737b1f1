/*
 * Each call opens a new QSettings on form-storage.ini in the data folder, owned by the caller.
 */
#include "core/FormStorage.h"

#include "platform/text/AppPaths.h"

#include <QDir>

std::unique_ptr<QSettings> FormStorage()
{
    return std::make_unique<QSettings>(QDir(AppPaths::dataDir()).filePath(QStringLiteral("form-storage.ini")),
                                       QSettings::IniFormat);
}
