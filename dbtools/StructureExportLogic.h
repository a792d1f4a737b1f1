#pragma once
// The structure export: reads the live structure of the tables listed in
// `kevramini_ddl_table` into the definition tables and saves the three definition files.
// It needs the site's structure-export passcode (STRUCTURE_EXPORT_PASSCODE in the site
// settings); without one the export is off.
#include "dbtools/ToolProgress.h"

#include <QString>

class Connection;

class StructureExportLogic {
public:
    explicit StructureExportLogic(Connection& connection);

    // "" when `typed` is the site's passcode, else the message to show.
    static QString CheckPasscode(const QString& typed);
    // The folder the files are written to: "<data folder>/stru/".
    static QString ExportFolder();
    // Fills kevra_ddl_field and kevra_ddl_index and writes the three files into `folder`.
    void exportTo(const QString& folder, const ToolProgress& progress = {});

    static QString MSSQLType(const QString& typeName);
    static QString PostgreSQLType(const QString& typeName);
    static QString OracleType(const QString& typeName);

private:
    Connection& m_db;
};
