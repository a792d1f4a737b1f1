#pragma once
// The structure upgrade: brings the hospital database's tables, columns, primary keys and
// indexes up to the shipped structure definition, and fills empty tables from seed files.
//
// The definition comes from three packet files (kevramini_ddl_table.cds,
// kevramini_ddl_field.cds, kevramini_ddl_index.cds) in the share folder's "structure"
// folder; seed files are "structure/dataset/<table>.cds". They are loaded into the
// definition tables in one transaction, then compared with the live database:
// - a missing table is created whole (all its columns and its key) with the chosen engine
//   and the hospital's character set tis620;
// - a missing column is added; a column whose type differs is modified keeping its full
//   definition (NULL/NOT NULL, default, auto increment, character set, comment); a change
//   that could lose data (narrowing) is refused and logged;
// - a single-column primary key that differs is set in one statement (so nothing changes
//   when the key cannot be made);
// - a defined index is created when no index has its columns in that order.
// Every name is quoted; a type that is not a plain known type is refused. Running the
// upgrade a second time changes nothing.
#include "dbtools/ColumnTypes.h"
#include "dbtools/ToolProgress.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class Connection;

class UpgradeStructureLogic {
public:
    struct FieldDef {
        QString table, field, type, nullText, precisionText, native;
        int width = 0, number = 0;
        bool primary = false;
    };

    explicit UpgradeStructureLogic(Connection& connection);

    // "<share>/structure/".
    static QString DefinitionFolder();
    static QStringList DefinitionFiles();

    // "InnoDB" (default) or "Aria": the engine of tables the upgrade creates.
    void setEngine(const QString& engine) { m_engine = engine; }

    // Creates the three definition tables that are missing (a hospital database may never
    // have had them); existing ones are left as they are.
    static void CreateDefinitionTables(Connection& db);

    // Loads the three definition files of `folder` into the definition tables, which are
    // dropped and made anew first, in one transaction. A missing file throws
    // "<name> not found" before anything changes.
    void loadDefinitionFiles(const QString& folder, const ToolProgress& progress = {});
    // Tables, columns and primary keys (DoCheckMySQLStructure). Returns the statements run.
    QStringList checkStructure(const ToolProgress& progress = {});
    // Indexes (DoCheckMySQLIndex). Returns the statements run.
    QStringList checkIndexes(const ToolProgress& progress = {});
    // Fills empty tables from `folder`/dataset/<table>.cds. Returns the tables filled.
    QStringList seed(const QString& folder, const ToolProgress& progress = {});

    // The whole upgrade as the button runs it.
    QStringList upgrade(const QString& folder, const ToolProgress& progress = {});

    // Columns of a live table, by lower-case name (information_schema).
    QHash<QString, ColumnTypes::LiveColumn> liveColumns(const QString& table);
    QStringList liveTables();
    QString liveEngine(const QString& preferred);

private:
    QList<FieldDef> definitions();
    void recreateDefinitionTable(const QString& table, const ToolProgress& progress);
    bool runLogged(const QString& sql, const ToolProgress& progress);
    QString columnSql(const FieldDef& f, const QString& type) const;

    Connection& m_db;
    QString m_engine = QStringLiteral("InnoDB");
    QStringList m_ran;
};
