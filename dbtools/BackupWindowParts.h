#pragma once
// Parts the tool windows share: the archive list of the backup and restore windows and the
// header band of every tool window.
#include "dbtools/MySQLBackupLogic.h"

class QLabel;
class QTreeWidget;
class QWidget;

namespace BackupWindowParts {
// The archive list: report view, multi-select, read-only, whole rows.
QTreeWidget* MakeArchiveList();
void ShowListing(QTreeWidget* list, const MySQLBackup::Listing& listing);
void ShowBackup(QTreeWidget* list, const MySQLBackup::BackupResult& result);
// The ids of the selected rows ("ID" column).
QList<int> SelectedIds(QTreeWidget* list);
QLabel* MakeHeader(const QString& text);
}  // namespace BackupWindowParts
