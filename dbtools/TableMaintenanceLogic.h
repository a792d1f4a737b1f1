#pragma once
// The maintenance tasks of the structure-upgrade window that work on whole tables: check
// and repair, the storage-engine change, the removal of orphaned community rows and the
// set-based rebuild of the visit summaries.
#include "dbtools/ToolProgress.h"

#include <QList>
#include <QString>
#include <QStringList>

class Connection;

class TableMaintenanceLogic {
public:
    explicit TableMaintenanceLogic(Connection& connection);

    // CHECK TABLE on every table; REPAIR TABLE on those that report an error. Returns the
    // tables repaired.
    QStringList checkAndRepair(const ToolProgress& progress = {});
    // Tables stored with MyISAM, which the window offers to convert.
    QStringList myIsamTables();
    // "InnoDB", or "Aria" when asked for and the server has it.
    QString targetEngine(bool aria);
    void convertEngine(const QStringList& tables, const QString& engine, const ToolProgress& progress = {});

    // Orphaned rows of the community tables, child by parent, in the order that makes a
    // removed parent's children orphans for the next rows.
    struct OrphanRule {
        QString table, column, parent;
    };
    static const QList<OrphanRule>& OrphanRules();
    struct Orphans {
        QString table;
        qint64 count = 0;
    };
    // Deletes the orphans inside a transaction and returns what it deleted; the caller
    // then commits (keepOrphanRemoval) or rolls back (undoOrphanRemoval).
    QList<Orphans> removeOrphansPending(const ToolProgress& progress = {});
    void keepOrphanRemoval();
    void undoOrphanRemoval();

    // Rebuilds the base rows of vn_stat from ovst (for units that are not hospitals), in
    // one transaction.
    void rebuildVisitBase();
    // Whether the hospital type names a hospital ("รพ", "ร.พ", "โรง").
    static bool IsHospitalType(const QString& hospType);
    // The set-based vn_stat rebuild; statements in order, one transaction.
    void quickResync(const QString& hospitalCode, const ToolProgress& progress = {});

private:
    Connection& m_db;
};
