#pragma once
// The data module: the one place through which every window reaches a database.
//
// TKevraDM owns the main connection (the hospital database), its mirror, the connection to
// the central DW server and the report-centre connection to the same server, the settings
// file path and the shared scratch datasets; it creates the second data module Tznbdm.
// The routines with the system's names (Kevra_GetDataSet, GetSerialNumber, ...) are free
// functions over the global instance `KevraDM`; each is also a member, so code that holds
// its own instance (a worker thread, a test standing for a second workstation) calls it there.
//
// Requests and re-entry: window messages are pumped before a request takes the module's
// lock, never while it holds it. A request that still arrives while another one runs on the
// same instance (a hook calling back in) is refused with DataError "A database request is
// already running" instead of nesting on the connection.
//
// The main window is reached only through `KevraDMSink` (its message memo, debug text,
// online flag and status panels), which the main window fills when it starts.
#include "core/Hooks.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Delta.h"

#include "core/KevraDMUText.h"

#include <QMutex>
#include <QRecursiveMutex>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class Resolver;
class Tznbdm;

// ---------------------------------------------------------------------------------------
// Globals of the module (set at login and start-up, read everywhere).

class TKevraDM;
inline TKevraDM* KevraDM = nullptr;

// Current user (written by the login).
inline QString CurrentLoginName;
inline QString CurrentUserName;
inline QString LoginOnlineID;
inline QString AppVersion;

// Hospital settings read by LoadSystemSettings.
inline QString HospitalCode;
inline QString VisitHospCode;
inline QString HospitalChangwat;
inline QString HospitalAmphur;
inline QString HospitalTambon;
inline int HNDigit = 7;
inline QString DBType;  // "MySQL", "MSSQL" or "SQLITE"
inline QString DMClinicCode;
inline QString DrugIncomeCodes;
inline QString DrugIncomeList;
inline QString NonDrugIncomeCodes;
inline QString NonDrugAccountIncome;
inline bool UseDrugAccountIncome = false;
inline QString NurseServiceIncome;
inline QString Group14Income;
inline QString UserDoctorCode;
inline int HNStyle = 2;
inline int VNLockAge = 3;  // minutes
inline bool UseSOAP = false;
inline QString SOAPBaseURL;
inline bool HasSerialFunction = false;  // true only when this run had to create get_serialnumber

inline int RemoteRetryCount = 3;
inline qint64 SQLStartTick = 0;   // Clock::msecsSinceStart() when the current request began
inline QString UpdateSQL;         // apply SELECT of the last apply
inline bool OfflineMode = false;  // nothing in the program turns it on
// The community tables whose changes are tracked in pcu_dw_track (sorted, compared
// case-insensitively).
extern const QStringList PCUTableList;
// Rows of the last GetListFromQuery.
inline QStringList PickupList;

// Byte totals of the remote client for the life of the process.
inline qint64 RemoteBytesIn = 0;
inline qint64 RemoteBytesOut = 0;


// ---------------------------------------------------------------------------------------
// SQL text helpers (no connection needed).

// The dialect translation for a protocol: double quotes become single quotes, "^^" a double
// quote, then the rewrites of the protocol (concat, limit, rtrim/substring). Outside MySQL
// the rewrites act only outside string literals and comments.
QString TranslateSQLFor(const QString& protocol, const QString& SQL);
// The same for the protocol of the main connection; also sets SQLStartTick.
QString TranslateSQL(const QString& SQL);
// A text whose trimmed, upper-cased form begins with UPDATE, DROP, CREATE, ALTER, DELETE or
// INSERT is run as a statement; anything else is opened as a query.
bool IsSQLStatement(const QString& SQL);
// The dialect whose escaping a protocol's server expects ("mysql…" MySQL, others standard).
SqlDialect SqlDialectOf(const QString& protocol);
// A typed value made safe inside a literal (either quote) of a SQL text that goes through
// TranslateSQL; the translated text holds exactly the typed value, whatever it contains
// ("^^", "concat(", quotes). MySQL: backslash, single and double quote and caret get a
// backslash. Others: a single quote is doubled; double quotes and carets carry a private
// mark that only the translation understands.
QString EscapeSQLStringFor(SqlDialect dialect, const QString& S);
// The same escaped text appended to `out`, for SQL built in one string.
void AppendEscapedSQLString(QString& out, SqlDialect dialect, QStringView S);
// The same for the dialect of the main connection (MySQL when there is no module).
QString EscapeSQLString(const QString& S);
// A typed text as part of a LIKE pattern written with `escape "!"`: "%", "_" and "!" in it
// match themselves. Escape the result like any typed value (EscapeSQLString).
QString EscapeLikePattern(const QString& S);
// A complete single-quoted literal for texts that do not go through TranslateSQL.
QString SqlQuotedLiteral(SqlDialect dialect, const QString& S);
// Left-to-right, case-sensitive replace; replaced text is not scanned again; an empty
// pattern leaves S unchanged.
QString ReplaceStr(const QString& S, const QString& OldPattern, const QString& NewPattern);

// "Record not found or changed by another user" and the other texts of apply failures.
QString RecordChangedMessage();

// Special folders of the desktop. Only the common application-data folder is kept here (the
// data folder); others give "".
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
QString GetSpecialFolder(int CSIDL);
// The private temporary folder, with its trailing separator.
QString GetTempDir();

// ---------------------------------------------------------------------------------------

class TKevraDM {
public:
    TKevraDM();
    ~TKevraDM();
    TKevraDM(const TKevraDM&) = delete;
    TKevraDM& operator=(const TKevraDM&) = delete;

    // Full path of the settings file; defaults to "Kevmini-WIN32.ini" in the data folder.
    QString IniFileName;

    // Connections. The main one opens with its first statement.
    Connection& GetMainConnection() { return *MainConnection; }
    Connection& MirrorConnection() { return *MyConnection1; }
    Connection& DWConnection() { return *DWMyConnection; }
    Connection& ReportCenterConnection();  // same server as DW, opened on first use
    QString Protocol() const { return MainConnection->params().protocol; }
    SqlDialect Dialect() const { return SqlDialectOf(Protocol()); }
    // DW connection up (decided once per ConnectDatabase).
    bool Online() const { return m_online; }

    // Remote-function server (from sys_var at login) and its secure key (site setting).
    QString RemoteHost;
    QString RemotePort;
    QString RemoteSecureKey;

    // Scratch datasets of report printing and the script host.
    ClientDataSet fcds, fcds2, fcds3, bcds1, bcds2, bcds3, reportcds;

    // ---- connect and settings
    void ConnectDatabase();
    void LoadSystemSettings();
    QString GetSysVar(const QString& Name);
    void SetSysVar(const QString& Name, const QString& Value);

    // ---- main connection
    QString TranslateSQL(const QString& SQL);
    QString EscapeSQLString(const QString& S) const { return EscapeSQLStringFor(Dialect(), S); }
    DataPacket Kevra_GetDataSet(const QString& SQL);
    // The same with values bound, not pasted into the text: "?" placeholders take a list's
    // values in order, ":name" placeholders a map's values by name (or a list's in order of
    // first appearance). Placeholders in string literals and comments are text. The SQL text
    // is translated as usual; the values never pass through the translation (see
    // Connection::query for the binding of each dialect).
    DataPacket Kevra_GetDataSet(const QString& SQL, const QVariantList& Params);
    DataPacket Kevra_GetDataSet(const QString& SQL, const QVariantMap& Params);
    QVariant GetSQLData(const QString& SQL, const QVariantList& Params);
    QVariant GetSQLData(const QString& SQL, const QVariantMap& Params);
    // Applies a delta to the first table of SQL; returns the number of rows that failed
    // (0 = all written). FailedRows, when given, receives their positions in delta.rows.
    int Kevra_UpdateDelta(const Delta& delta, const QString& SQL, QList<int>* FailedRows = nullptr);
    // Applies the dataset's change log: the rows written leave the log, the failed rows stay
    // in it, so applying again sends only those. Returns the failure count. Rows whose save
    // is in doubt (the server's answer lost, the rows not identifiable in the table) stay
    // marked; the message says the save may or may not be stored, the rows are read again
    // where the apply SELECT allows, and the next save asks the user (DialogService)
    // before it sends them again.
    int Kevra_UpdateDelta(ClientDataSet& DataSet, const QString& SQL);
    QVariant GetSQLData(const QString& SQL);
    QStringList GetListFromQuery(const QString& SQL);
    QString GetSQLSubQueryData(const QString& SQL);
    int GetSerialNumber(const QString& Name);
    int PeekSerialNumber(const QString& Name);
    QString GetNewCode(const QString& Table, const QString& Field, const QString& Prefix, const QString& Default,
                       int Len);

    // ---- DW connection
    DataPacket GetDataSetDW(const QString& SQL);
    int UpdateDeltaDW(const Delta& delta, const QString& SQL, QList<int>* FailedRows = nullptr);
    int UpdateDeltaDW(ClientDataSet& DataSet, const QString& SQL);
    QVariant GetSQLDataDW(const QString& SQL);
    int GetSerialNumberDW(const QString& Name);

    // ---- events
    // Before each delta row of an apply on the main connection: writes the tracking rows
    // (offline_track while OfflineMode, pcu_dw_track for the community tables) together with
    // the row itself, in one transaction, only when the row was applied. Returns true when
    // it applied the row itself.
    bool ProviderBeforeUpdateRecord(Resolver& resolver, const Delta& delta, const DeltaRow& row);
    // One line in the message memo per failed row of the final pass.
    void DataSetProvider1UpdateError(const QString& message, const QString& sqlText);
    // Every statement of the main connection while the SQL debug window is open.
    // The remote client's data events (bytes of this event).
    void RtcHttpClient1DataIn(qint64 bytes);
    void RtcHttpClient1DataOut(qint64 bytes);

    Tznbdm* Znbdm() const { return m_znbdm.get(); }

private:
    class RequestScope;
    template <typename Params>
    DataPacket boundRequest(const QString& SQL, const Params& params);
    struct ApplyTracking;
    struct ApplyResult {
        QList<int> failedRows;  // positions in the delta
        QList<int> doubtRows;   // of those, the ones that may or may not be stored
        QString firstError;
        int failures() const { return int(failedRows.size()); }
    };
    ApplyResult applyDelta(Connection& conn, const Delta& delta, const QString& sqlText, bool main);
    // An apply of the module's own (settings, counters, rights): a failed row is an error.
    void applyOwn(const Delta& delta, const QString& SQL, const QString& what);
    int serialNumberOn(Connection& conn, const QString& Name, bool useFunction);
    bool dwHasSerialFunction();
    Connection& dwForRequest();

    std::unique_ptr<Connection> MainConnection;
    std::unique_ptr<Connection> MyConnection1;
    std::unique_ptr<Connection> DWMyConnection;
    std::unique_ptr<Connection> m_reportCenter;
    std::unique_ptr<Tznbdm> m_znbdm;
    QRecursiveMutex DMLock;
    bool m_busy = false;
    bool m_online = false;
    int m_dwSerialFunction = -1;  // -1 not probed yet, 0 no, 1 yes
    ApplyTracking* m_tracking = nullptr;
};

// ---------------------------------------------------------------------------------------
// The routines over the global instance (DataError "The data module is not created" when
// there is none).
DataPacket Kevra_GetDataSet(const QString& SQL);
DataPacket Kevra_GetDataSet(const QString& SQL, const QVariantList& Params);
DataPacket Kevra_GetDataSet(const QString& SQL, const QVariantMap& Params);
QVariant GetSQLData(const QString& SQL, const QVariantList& Params);
QVariant GetSQLData(const QString& SQL, const QVariantMap& Params);
int Kevra_UpdateDelta(const Delta& delta, const QString& SQL, QList<int>* FailedRows = nullptr);
int Kevra_UpdateDelta(ClientDataSet& DataSet, const QString& SQL);
// The keys the server gave the new rows of this thread's last Kevra_UpdateDelta (delta row
// -> AUTO_INCREMENT key), for a caller that commits the save itself.
QHash<int, qint64> LastGeneratedKeys();
// A save the caller applied in a transaction of its own (the steps' deltas, each through
// Kevra_UpdateDelta) whose COMMIT reply was lost: once the lost session is gone, one row
// the table can identify (a new or changed row, by its key) tells whether the whole
// transaction was stored. InDoubt when none can be identified: the steps' change-log rows
// are then marked in doubt (see Kevra_UpdateDelta).
struct LostSaveStep {
    ClientDataSet* dataSet = nullptr;
    QString sql;                       // the apply SELECT
    QHash<int, qint64> generatedKeys;  // LastGeneratedKeys() after its apply
};
enum class LostSaveOutcome { Stored, NotStored, InDoubt };
LostSaveOutcome SettleLostSave(const QList<LostSaveStep>& steps);
// For a caller's catch of the DataError `e` that ended its own transaction, after its
// rollback: returns when the reply to COMMIT was lost and the table shows the save stored;
// otherwise rethrows the exception being handled, or says the transaction was lost when the
// table shows it was not stored. Saving again then never stores the save twice.
void SettleLostCommitOrRethrow(const DataError& e, const QList<LostSaveStep>& steps);
// Rows of the dataset whose last save is in doubt: asks the user whether to save them again
// (DialogService, No the default); when not, they leave the change log.
void AskAboutRowsInDoubt(ClientDataSet& DataSet);
// The same for a save of several datasets: one question (in Thai, No the default) for all
// of them, its answer applied to each.
void AskAboutRowsInDoubt(const QList<ClientDataSet*>& DataSets);
// The question, with %1 for the number of rows.
QString RowsInDoubtQuestion();
QVariant GetSQLData(const QString& SQL);
QStringList GetListFromQuery(const QString& SQL);
QString GetSQLSubQueryData(const QString& SQL);
int GetSerialNumber(const QString& Name);
int PeekSerialNumber(const QString& Name);
QString GetNewCode(const QString& Table, const QString& Field, const QString& Prefix, const QString& Default, int Len);
DataPacket GetDataSetDW(const QString& SQL);
int UpdateDeltaDW(const Delta& delta, const QString& SQL, QList<int>* FailedRows = nullptr);
int UpdateDeltaDW(ClientDataSet& DataSet, const QString& SQL);
QVariant GetSQLDataDW(const QString& SQL);
int GetSerialNumberDW(const QString& Name);
QString GetSysVar(const QString& Name);
void SetSysVar(const QString& Name, const QString& Value);
Connection& GetMainConnection();
