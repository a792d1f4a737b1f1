#pragma once
// Stored report templates as the designer changes them: save with history, restore of a
// history version, delete, export to a packet file and import from one. No window: the
// designer's controller and the tests call it directly.
//
// Every change that replaces a stored template (save, restore, import) runs in one
// transaction on the main connection: first a history row of the state it replaces, then the
// template row, each result checked. A failure rolls everything back and throws DataError
// naming the template and saying that the stored template is unchanged.
//
// History versions are numbered per name (the highest version of that name plus one), so a
// history row can never collide with an older row of the same name.
#include "platform/data/DataPacket.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The parts of a template the designer edits.
struct ReportTemplateContent {
    QString name;
    QString module;
    QString db;
    QByteArray layout;
    QString sqlText;
    QString sqlParam;
    QString script;
    QString scriptDfm;
};

struct ReportTemplateHistoryEntry {
    int version = 0;
    QDateTime created;
};

class ReportTemplateRepository {
public:
    // The row of `reporttemplate` with all its columns (no rows when there is none).
    static DataPacket row(const QString& name);
    static bool exists(const QString& name);

    struct SaveRequest {
        ReportTemplateContent content;  // what is saved, under content.name
        bool ignorePresetValue = false;
        // The template as it was loaded into the designer (its name may differ from
        // content.name when the user renamed it); its state becomes the history row.
        ReportTemplateContent loaded;
    };
    struct SaveResult {
        double reportVersion = 0;  // the version the saved row now carries
        int historyVersion = 0;    // the version of the history row written for the loaded state
        // The template was saved elsewhere after it was loaded here: the history version that
        // keeps that save (0 when the stored row was still the loaded state).
        int changedElsewhereVersion = 0;
    };
    // Writes the history row of the loaded state (under the loaded name), and, when the
    // saved name is another existing template or the stored row is no longer the loaded
    // state (another designer saved it meanwhile), a history row of the stored state too; then the template row (updated in place, so columns the designer does not
    // edit stay) with report_version = old + 0.1 and last_update = now.
    static SaveResult save(const SaveRequest& request);

    // Names that have history rows, sorted.
    static QStringList historyNames();
    // The history of a name in version order.
    static QList<ReportTemplateHistoryEntry> history(const QString& name);
    // Puts a history version back: layout, SQL text, script and parameters come from the
    // history row; `db` and `module` from the caller; the script form, the preset flag and
    // report_version stay. The state it replaces becomes a history row first. last_update is
    // set to now, so workstations that cached the template fetch it again.
    static void restore(const QString& name, int version, const QString& db, const QString& module);

    // Deletes the template row; its history rows stay.
    static void remove(const QString& name);

    // The folder "Export" in the data folder (created when missing).
    static QString exportFolder();
    // Writes the whole row into "<name>.cds" in exportFolder() (the name made safe as a file
    // name) and returns the path. DataError when there is no such template.
    static QString exportTemplate(const QString& name);

    // The template a packet file holds: its first row's name. DataError when the file is no
    // packet file, holds no row or no name.
    static QString importName(const QString& path);
    // Replaces (or creates) the template of the file's first row with the designer's columns
    // of that row; `ignore_presetvalue` takes the table's default. A replaced template's
    // state becomes a history row first.
    static void importTemplate(const QString& path);
};
