#pragma once
// The surveillance export window's controller: the files and options of the export, the
// code database of the surveillance program (read through mdbtools), the four mapping
// tables between the hospital's codes and the program's codes, the export itself and the
// online send of the chronic-clinic members to the DW's `surveillance_patient`.
//
// Writing the program's Access file needs a Jet writer, which Linux does not have: the
// writer is a hook that stays empty here, and exportAvailable() tells the window so. The
// export keeps its order for when a writer is set: the backup copy first (a failed backup
// stops everything), then the rows, then the compaction, whose result is reported.
#include "platform/data/ClientDataSet.h"
#include "registers/SurveillanceExportRows.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TKevraDM;

// Writes the export's rows into the surveillance program's Access file.
class SurveillanceWriter {
public:
    virtual ~SurveillanceWriter() = default;
    virtual QStringList visitColumns() = 0;
    // Empties KeyPatient, Patient and Visit and writes the rows (idKey as given).
    virtual void replaceRows(const SurveillanceRows& rows) = 0;
};
using SurveillanceWriterFactory =
    std::function<std::unique_ptr<SurveillanceWriter>(const QString& file, const QString& password)>;
inline SurveillanceWriterFactory SurveillanceWriterHook;

struct SurveillanceFiles {
    QString surveillanceDb;  // DBSurveillance.mdb (written)
    QString codeDb;          // DBGeneral.mdb (code tables, read)
    QString password;        // of both files
    QString exportFolder;    // the backup copies go to <folder>/BackUp
    bool createBackupFolder = false;
};

class SurveillanceImportLogic {
public:
    explicit SurveillanceImportLogic(TKevraDM& dm);
    ~SurveillanceImportLogic();

    // Settings of the site (the Windows drive paths of the original program).
    static SurveillanceFiles defaultFiles();
    static void storeFiles(const SurveillanceFiles& files);  // paths only; the password stays in the site file
    static bool exportAvailable() { return bool(SurveillanceWriterHook); }
    static QString exportUnavailableMessage();

    // "<folder>/BackUp/BackupSVL_<hospital>_<dd-mm-yy era>".
    static QString backupFileName(const QString& folder, const QString& hospitalCode, const QDate& day);
    // Copies the surveillance file to its backup name (the day's earlier copy is replaced in
    // one step) and returns that name; throws DataError with the reason when it cannot.
    QString backup(const SurveillanceFiles& files, const QDate& day);

    // Adds the four mapping columns where they are missing; running it again changes nothing.
    void prepareMappingColumns();

    // ---- code database
    // Opens the code database ("เชื่อมต่อ"); throws AccessError.
    void connectCodeDatabase(const QString& path);
    bool codeDatabaseOpen() const;
    static QString notConnectedMessage() { return QStringLiteral("ต้องกดเชื่อมต่อก่อน"); }
    // (code, name) lists of the drop-downs: DBchronic, DBoccupation, and DBcode with its
    // chronic disease's name, ordered by that name. Throw when not connected.
    QList<QPair<QString, QString>> chronicItems() const;
    QList<QPair<QString, QString>> occupationItems() const;
    QList<QPair<QString, QString>> codeItems() const;

    // ---- mapping tables
    enum Mapping { Clinic, Lab, Occupation, Cormobidity };
    static QString mappingSql(Mapping which);
    ClientDataSet& mapping(Mapping which) { return *m_mappings[which]; }
    void loadMapping(Mapping which);
    // Stores a pending edit and applies the changes; throws DataError when a row fails (the
    // edits stay in the dataset).
    void saveMapping(Mapping which);

    // ---- export
    std::function<void(const QString&)> log;
    std::function<void(int, int)> progress;
    std::function<void(const QString& step, const DataPacket& rows)> sourceRows;  // see SurveillanceExportRows
    // Validates the record limit text ("" or a whole number from 0); the message when not.
    static QString recordProblem(const QString& recnum);
    SurveillanceRows runExport(const SurveillanceFiles& files, const SurveillanceOptions& options, const QDate& today);

    // ---- online send
    static QString sendRight() { return QStringLiteral("ONLINE_SERVIELLANCE_EXPORT"); }
    QStringList chronicClinics();
    // Sends the members of a chronic clinic to the DW (a member sent before updates its row);
    // returns the rows sent. The rows read stay in sent() for the window's grid.
    int sendToDW(const QString& clinicName, int recnum);
    ClientDataSet& sent() { return m_sent; }

private:
    TKevraDM& m_dm;
    class CodeDatabase;
    std::unique_ptr<CodeDatabase> m_code;
    std::unique_ptr<ClientDataSet> m_mappings[4];
    ClientDataSet m_sent;
};
