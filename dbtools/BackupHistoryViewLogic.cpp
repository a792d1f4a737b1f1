/*
 * Reads every row of system_backup_log, ordered by backup_log_id, through the data module.
 */
#include "dbtools/BackupHistoryViewLogic.h"

#include "core/KevraDMU.h"

namespace BackupHistoryView {

DataPacket Rows() { return Kevra_GetDataSet(QStringLiteral("select * from system_backup_log order by backup_log_id")); }

}  // namespace BackupHistoryView
