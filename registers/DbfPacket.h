#pragma once
// A whole dBase table read into a data packet (FoxPro's hidden null-flag field left out),
// for the windows that show or import another program's table.
#include "platform/data/DataPacket.h"

#include <QString>

// Opens the table read-only; throws DataError with the reason when it cannot (a missing
// file is never created). Field names as the file spells them, or upper-cased.
DataPacket ReadDbfPacket(const QString& path, bool upperCaseNames = false);
