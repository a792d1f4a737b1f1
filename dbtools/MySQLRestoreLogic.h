#pragma once
// The controller of the MySQLRestore window: backup, check and restore share one archive format and one set of archive checks.
#include "dbtools/MySQLBackupLogic.h"
