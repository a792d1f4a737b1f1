#pragma once
// The style sheets of the skins the program ships, and no skin, for tests that look at a
// widget under each: (name for the trace, sheet). The "skin:" search path the sheets use
// for their pictures is set to the shipped folder.
#include "platform/text/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <gtest/gtest.h>

inline QList<QPair<QString, QString>> shippedSkinSheets()
{
    const QString folder = AppPaths::shareDir() + QStringLiteral("/skins");
    QDir::setSearchPaths(QStringLiteral("skin"), {folder});
    QList<QPair<QString, QString>> sheets{{QStringLiteral("No skin"), QString()}};
    for (const char* skin : {"McSkin", "Office2007Blue", "Black", "Silver"}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(skin) + QStringLiteral(".qss"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        sheets.append({QString::fromLatin1(skin), QString::fromUtf8(file.readAll())});
    }
    return sheets;
}
