/*
 * Compacts an Access database through the engine hook into a sibling copy whose name has an added
 * "x", opens the copy and lists its tables as a check, then renames the copy over the file. Each
 * failure removes the copy and reports its reason through `error`.
 */
#include "core/KevraDMUCompact.h"

#include "platform/office/AccessDatabase.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

bool CompactAccessDB(const QString& FileName, const QString& Password, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (!QFileInfo(FileName).isFile()) return fail(QStringLiteral("File not found: ") + FileName);
    if (!AccessCompactEngineHook)
        return fail(QStringLiteral("Compacting Access databases is not available on this system"));
    // A copy left over from an earlier run is removed first, so the engine writes a fresh file.
    const QString target = FileName + u'x';
    QFile::remove(target);
    QString why;
    if (!AccessCompactEngineHook(FileName, target, Password, &why)) {
        QFile::remove(target);
        return fail(QStringLiteral("Could not compact %1: %2").arg(FileName, why));
    }
    try {
        // Opening the copy and listing its tables must both succeed; an exception from either
        // rejects the copy.
        AccessDatabase check;
        check.open(target);
        check.tables();
    } catch (const std::exception& e) {
        QFile::remove(target);
        return fail(QStringLiteral("The compacted copy of %1 is not usable: %2").arg(FileName, QString::fromUtf8(e.what())));
    }
    // rename(2) replaces the file in one step: readers see the old file or the new one.
    if (std::rename(QFile::encodeName(target).constData(), QFile::encodeName(FileName).constData()) != 0) {
        QFile::remove(target);
        return fail(QStringLiteral("Could not replace %1 with its compacted copy").arg(FileName));
    }
    return true;
}
