#pragma once
// The rows of the backup history window: every finished backup, oldest first.
#include "platform/data/DataPacket.h"

namespace BackupHistoryView {

// Throws when the log cannot be read (the window then shows an empty list).
DataPacket Rows();

}  // namespace BackupHistoryView
