#include "core/KevraDMU.h"
#include "core/SerialCounters.h"

#include "core/RemoteData.h"

#include "core/znbdmU.h"
#include "platform/data/ConnectionRecovery.h"
#include "platform/data/Resolver.h"
#include "platform/data/SqlAnalyzer.h"
#include "platform/data/StoredRow.h"
#include "platform/text/AppPaths.h"
#include "platform/text/DateFormat.h"
#include "platform/text/IniFile.h"
#include "platform/text/SiteSettings.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DialogService.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QCursor>
#include <QGuiApplication>
#include <QLocale>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <map>

const QStringList PCUTableList = [] {
    QStringList l{"village",
                  "village_club",
                  "village_club_member",
                  "village_organization",
                  "village_organization_member",
                  "village_priest",
                  "village_school",
                  "village_school_class",
                  "village_school_room",
                  "village_school_shift",
                  "village_store",
                  "village_student",
                  "village_student_screen",
                  "village_student_vaccine",
                  "village_student_vaccine_list",
                  "village_survey_detail",
                  "village_temple",
                  "village_temple_type",
                  "house",
                  "house_mosquitoes_advice",
                  "house_mosquitoes_prevent",
                  "house_mosquitoes_survey",
                  "house_survey",
                  "house_survey_detail",
                  "house_survey_garbage",
                  "house_survey_health",
                  "house_survey_summary",
                  "house_survey_toilet",
                  "house_survey_water",
                  "house_survey_yesno",
                  "person",
                  "person_anc",
                  "person_anc_lab",
                  "person_anc_labor_detail",
                  "person_anc_preg_care",
                  "person_anc_risk",
                  "person_anc_screen",
                  "person_anc_service",
                  "person_anc_service_detail",
                  "person_behavior",
                  "person_behavior_list",
                  "person_behavior_value_list",
                  "person_chronic",
                  "person_chronic_visit",
                  "person_death",
                  "person_deformed",
                  "person_deformed_detail",
                  "person_development_list",
                  "person_duty",
                  "person_epi",
                  "person_epi_nutrition",
                  "person_epi_place",
                  "person_epi_vaccine",
                  "person_epi_vaccine_list",
                  "person_house_history",
                  "person_house_position",
                  "person_ht011",
                  "person_labour",
                  "person_labour_doctor_type",
                  "person_labour_place",
                  "person_labour_type",
                  "person_parent",
                  "person_thyroid_result",
                  "person_village_duty",
                  "person_wbc",
                  "person_wbc_post_care",
                  "person_wbc_post_care_screen",
                  "person_wbc_service",
                  "person_wbc_service_detail",
                  "person_wbc_service_summary",
                  "person_wbc_vaccine_detail",
                  "person_women",
                  "person_women_breast_cancer_test",
                  "person_women_service",
                  "person_women_vaccine_list",
                  "person_women_vagina_cancer_test",
                  "student_anemia_check",
                  "student_anemia_check_list",
                  "student_dental_check",
                  "student_dental_check_list",
                  "student_ear_check",
                  "student_ear_check_list",
                  "student_eye_check",
                  "student_eye_check_list",
                  "student_lice_check",
                  "student_lice_check_list",
                  "student_self_check",
                  "student_self_check_list",
                  "student_thalassemia_check",
                  "student_thalassemia_check_list",
                  "student_vaccine",
                  "student_vaccine_place"};
    l.sort(Qt::CaseInsensitive);
    return l;
}();

namespace {

const char kSerialFunctionText[] =
    "create function get_serialnumber(param1 varchar(150)) returns int  begin   declare serial_exist int;   declare "
    "xserial_no  int;   if param1='' then      select 'test' into param1;   end if;    select count(serial_no) into "
    "serial_exist from serial where name = param1 and serial_no is not null;   if serial_exist = 0 then   delete "
    "from serial where name = param1 and serial_no is null;   insert into serial (name,serial_no) values "
    "(param1,0);   end if;   update serial set serial_no = serial_no + 1 where name = param1;   select serial_no "
    "into xserial_no from serial where name = param1;   return xserial_no;  end; ";

constexpr int kErrFunctionDoesNotExist = 1305;  // ER_SP_DOES_NOT_EXIST
// Retries of the key-counter function under contention: within this time, at most this
// many calls, pausing a random 1..n ms (n doubling up to the ceiling) between them.
constexpr qint64 kSerialRetryMs = 15000;
constexpr int kSerialMaxAttempts = 500;
constexpr int kSerialMaxPauseMs = 50;

qint64 tickNow() { return Clock::instance().msecsSinceStart(); }

bool onMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// When the events last had their turn: the event loop woke for them, or a pump ran.
QElapsedTimer& lastEventTurn()
{
    static QElapsedTimer t;
    return t;
}

// Events that had their turn this recently are not pumped again: a request made straight
// from an event (a keystroke's search) or right after another one finds nothing waiting,
// while a long run of requests still lets the windows repaint many times a second.
constexpr qint64 kPumpIntervalMs = 20;

// Lets timers and clicks run before a request; never called while a request holds the lock.
void pumpMessages()
{
    if (!onMainThread()) return;
    static const bool watching = [] {
        if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(QThread::currentThread()))
            QObject::connect(d, &QAbstractEventDispatcher::awake, d, [] { lastEventTurn().start(); });
        return true;
    }();
    Q_UNUSED(watching);
    QElapsedTimer& turn = lastEventTurn();
    if (turn.isValid() && turn.elapsed() < kPumpIntervalMs) return;
    QCoreApplication::processEvents();
    turn.start();
}

// A whole number as the status bar and the trace show it: digits grouped by thousands.
QString wholeNumberText(qint64 n)
{
    static const QLocale c(QLocale::English, QLocale::UnitedStates);
    return c.toString(n);
}

TKevraDM& instance()
{
    if (!KevraDM) throw DataError(QStringLiteral("The data module is not created"));
    return *KevraDM;
}

QString quoted(const TKevraDM& dm, const QString& value)
{
    return QLatin1Char('"') + dm.EscapeSQLString(value) + QLatin1Char('"');
}

QVariant firstValue(const DataPacket& p)
{
    if (p.fieldCount() == 0 || p.rowCount() == 0) return QVariant();
    return p.value(0, 0);
}

QString cellText(const QVariant& v)
{
    if (v.isNull()) return QString();
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// A packet row located by every comparable field it shares with the delta (old values).
bool rowInPacket(const DataPacket& p, const Delta& delta, const DeltaRow& row)
{
    QList<QPair<int, int>> cols;  // delta field, packet field
    for (int i = 0; i < delta.fields.size(); ++i) {
        if (isBlobType(delta.fields[i].type)) continue;
        const int pi = p.indexOf(delta.fields[i].name);
        if (pi >= 0) cols.append({i, pi});
    }
    for (const Row& r : p.rows) {
        bool same = true;
        for (const auto& [di, pi] : cols)
            if (!sameValue(row.oldValues.value(di), r.value(pi))) {
                same = false;
                break;
            }
        if (same) return true;
    }
    return false;
}

void showMessage(const QString& text) { DialogService::instance().showMessage(text); }

}  // namespace

namespace {
const QString& notFoundText()
{
    static const QString t = QStringLiteral("Record not found or changed by another user");
    return t;
}
// The first failure of this thread's last apply, named by its cause; empty after an apply
// that wrote every row.
thread_local QString lastApplyError;
// The rows of this thread's last apply that the server refused as a duplicate key.
thread_local QSet<int> lastDuplicateRows;
// The rows of this thread's last apply whose outcome is in doubt: the server's answer was
// lost and the table could not say whether they are stored.
thread_local QList<int> lastDoubtRows;
// The keys the server gave the new rows of this thread's last apply (delta row -> key).
thread_local QHash<int, qint64> lastGeneratedKeys;
// The numbers this thread took from key counters lately, newest last (counter, number).
thread_local QList<QPair<QString, qint64>> recentSerials;
constexpr int kRecentSerials = 64;
}  // namespace

QString RecordChangedMessage() { return lastApplyError.isEmpty() ? notFoundText() : lastApplyError; }

QString GetSpecialFolder(int CSIDL)
{
    if (CSIDL == CSIDL_COMMON_APPDATA) return AppPaths::dataDir();
    return QString();
}

QString GetTempDir() { return AppPaths::tempDir(); }

QString TranslateSQL(const QString& SQL)
{
    if (KevraDM) return KevraDM->TranslateSQL(SQL);
    SQLStartTick = tickNow();
    return TranslateSQLFor(QStringLiteral("mysql-4.1"), SQL);
}

QString EscapeSQLString(const QString& S)
{
    return EscapeSQLStringFor(KevraDM ? KevraDM->Dialect() : SqlDialect::MySql, S);
}

// ---------------------------------------------------------------------------------------
// One request at a time per module: the lock serialises threads that share the module, the
// busy flag refuses a request that arrives while this thread is inside one.
class TKevraDM::RequestScope {
public:
    explicit RequestScope(TKevraDM& dm) : m_dm(dm), m_locker(&dm.DMLock)
    {
        if (dm.m_busy) throw DataError(QStringLiteral("A database request is already running"));
        dm.m_busy = true;
    }
    ~RequestScope() { m_dm.m_busy = false; }

private:
    TKevraDM& m_dm;
    QMutexLocker<QRecursiveMutex> m_locker;
};

// What the tracking of one apply needs, worked out once per apply.
struct TKevraDM::ApplyTracking {
    TableName table;
    QString tableText;       // as written into table_name
    QStringList keys;        // primary-key columns
    bool offline = false;    // offline_track rows
    bool community = false;  // pcu_dw_track rows
    QString error;           // why the table could not be analysed
};

namespace {
// A lost connection being taken up again shows in the main window's status bar (panel 3):
// the main and mirror connections as the database, the DW and report-centre ones as DW.
void watchConnection(Connection& c, bool dw)
{
    setConnectionStateHook(c, [dw](ConnectionState state) {
        if (!onMainThread() || !KevraDMSink.setStatusPanelText) return;
        const QString what = dw ? QStringLiteral("DW") : QStringLiteral("ฐานข้อมูล");
        switch (state) {
        case ConnectionState::Reconnecting:
            KevraDMSink.setStatusPanelText(3, QStringLiteral("กำลังเชื่อมต่อ%1ใหม่...").arg(what));
            break;
        case ConnectionState::Connected:
            KevraDMSink.setStatusPanelText(3, QString());
            break;
        case ConnectionState::Lost:
            KevraDMSink.setStatusPanelText(3, QStringLiteral("การเชื่อมต่อ%1ขาดหาย").arg(what));
            break;
        }
    });
}
}  // namespace

TKevraDM::TKevraDM()
{
    IniFileName = AppPaths::dataDir() + QStringLiteral("/Kevmini-WIN32.ini");
    ConnectionParams p;
    p.protocol = QStringLiteral("mysql-4.1");
    p.compress = true;
    MainConnection = std::make_unique<Connection>(p);
    MyConnection1 = std::make_unique<Connection>();
    DWMyConnection = std::make_unique<Connection>();
    watchConnection(*MainConnection, false);
    watchConnection(*MyConnection1, false);
    watchConnection(*DWMyConnection, true);
    m_znbdm = std::make_unique<Tznbdm>(*this);
    if (!znbdm && onMainThread()) znbdm = m_znbdm.get();
}

TKevraDM::~TKevraDM()
{
    if (znbdm == m_znbdm.get()) znbdm = nullptr;
    if (KevraDM == this) KevraDM = nullptr;
}

Connection& TKevraDM::ReportCenterConnection()
{
    if (!m_reportCenter) {
        m_reportCenter = std::make_unique<Connection>(DWMyConnection->params());
        watchConnection(*m_reportCenter, true);
    }
    return *m_reportCenter;
}


// ---------------------------------------------------------------------------------------
// Connect and settings

void TKevraDM::ConnectDatabase()
{
    IniFile ini(IniFileName);
    MainConnection->close();
    const QString section = QStringLiteral("SECURITY");
    ConnectionParams p;
    p.host = ini.readString(section, QStringLiteral("DB_SERVER"));
    p.database = ini.readString(section, QStringLiteral("DB_NAME"));
    p.user = ini.readString(section, QStringLiteral("USERNAME"));
    const QString stored = ini.readString(section, QStringLiteral("PASSWORD"));
    // A stored password needs the site's cipher pass phrase; without it this throws a
    // message naming the missing setting.
    p.password = stored.isEmpty() ? QString() : KevraDMU::DecryptString(stored);
    p.port = ini.readInteger(section, QStringLiteral("DB_PORT"), 3306);
    p.protocol = ini.readString(section, QStringLiteral("PROTOCOL"), QStringLiteral("mysql-4.1"));
    p.compress = true;
    p.connectTimeoutSeconds = 10;
    MainConnection->setParams(p);

    // The mirror: the same server through a second session; any failure is of no concern.
    if (SqlDialectOf(p.protocol) == SqlDialect::MySql && Connection::protocolSupported(p.protocol)) {
        try {
            ConnectionParams m = p;
            m.protocol = QStringLiteral("mysql");
            m.compress = false;
            MyConnection1->setParams(m);
            MyConnection1->open();
            MyConnection1->execute(QStringLiteral("set names tis620"));
        } catch (const std::exception&) {
            MyConnection1->close();
        }
    }

    if (p.protocol == QLatin1String("sqlite-3")) {
        try {
            for (const char* s :
                 {"PRAGMA cache_size = 50000", "PRAGMA synchronous = OFF", "PRAGMA temp_store = MEMORY"})
                MainConnection->execute(QString::fromLatin1(s));
        } catch (const DataError& e) {
            showMessage(e.message());
        }
    }

    // The DW server: its account is a site setting; without a host it is offline at once,
    // an unreachable one gives up after the connect timeout.
    const bool cursor = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && onMainThread();
    if (cursor) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_online = true;
    m_dwSerialFunction = -1;
    ConnectionParams dw;
    dw.protocol = QStringLiteral("mysql");
    dw.host = SiteSettings::value(QStringLiteral("DW_HOST"));
    bool portOk = false;
    dw.port = SiteSettings::value(QStringLiteral("DW_PORT")).toInt(&portOk);
    if (!portOk || dw.port <= 0) dw.port = 3306;
    dw.database = SiteSettings::value(QStringLiteral("DW_DATABASE"), QStringLiteral("movelan_db"));
    dw.user = SiteSettings::value(QStringLiteral("DW_USER"), QStringLiteral("movelan_user"));
    dw.password = SiteSettings::value(QStringLiteral("DW_PASSWORD"));
    dw.connectTimeoutSeconds = 5;
    DWMyConnection->setParams(dw);
    if (m_reportCenter) m_reportCenter->setParams(dw);
    RemoteSecureKey = SiteSettings::value(QStringLiteral("REMOTE_SECURE_KEY"));
    if (dw.host.isEmpty()) {
        m_online = false;
    } else {
        try {
            DWMyConnection->open();
        } catch (const std::exception&) {
            m_online = false;
        }
    }
    if (KevraDMSink.setOnline)
        KevraDMSink.setOnline(m_online, m_online ? QStringLiteral("Online") : QStringLiteral("Offline"));
    if (cursor) QGuiApplication::restoreOverrideCursor();
}

void TKevraDM::LoadSystemSettings()
{
    // 1-2: the hospital and its address codes.
    HospitalCode = cellText(GetSQLData(QStringLiteral("select hospitalcode from opdconfig")));
    VisitHospCode = HospitalCode;
    {
        const DataPacket h =
            Kevra_GetDataSet(QStringLiteral("select * from hospcode where hospcode=") + quoted(*this, HospitalCode));
        if (h.rowCount() > 0) {
            HospitalChangwat = cellText(h.value(0, QStringLiteral("chwpart")));
            HospitalAmphur = cellText(h.value(0, QStringLiteral("amppart")));
            HospitalTambon = cellText(h.value(0, QStringLiteral("tmbpart")));
        }
    }
    // 3
    bool ok = false;
    const int digits = GetSysVar(QStringLiteral("hn_digit")).trimmed().toInt(&ok);
    HNDigit = ok ? digits : 7;
    // 4
    const QString protocol = Protocol();
    if (protocol.left(5) == QLatin1String("mysql"))
        DBType = QStringLiteral("MySQL");
    else if (protocol.left(5) == QLatin1String("mssql"))
        DBType = QStringLiteral("MSSQL");
    else if (protocol.left(6) == QLatin1String("sqlite"))
        DBType = QStringLiteral("SQLITE");
    else
        showMessage(QStringLiteral("Invalid Database type"));
    // 5-9: clinic and income codes.
    DMClinicCode = GetSysVar(QStringLiteral("dm_clinic_code"));
    DrugIncomeCodes = cellText(GetSQLData(QStringLiteral("select income_drug from opdconfig")));
    const QString firstDrugCode = DrugIncomeCodes.split(QLatin1Char(',')).value(0);
    DrugIncomeList = ReplaceStr(firstDrugCode, QStringLiteral("\""), QString());
    NonDrugIncomeCodes = cellText(GetSQLData(QStringLiteral("select income_nondrug from opdconfig")));
    if (NonDrugIncomeCodes.isEmpty()) NonDrugIncomeCodes = QStringLiteral("\"\"");
    NonDrugAccountIncome =
        ReplaceStr(GetSysVar(QStringLiteral("non_drug_account_income")), QStringLiteral("\""), QString()).trimmed();
    UseDrugAccountIncome = !NonDrugAccountIncome.isEmpty();
    if (!UseDrugAccountIncome) NonDrugAccountIncome = firstDrugCode;
    NurseServiceIncome = GetSysVar(QStringLiteral("NURSE_SERVICE_INCOME"));
    if (NurseServiceIncome.isEmpty()) NurseServiceIncome = QStringLiteral("17");
    // 10
    try {
        Group14Income = cellText(GetSQLData(
            QStringLiteral("select income from income where income_group = \"14\" order by income limit 1")));
        if (Group14Income.isEmpty()) Group14Income = QStringLiteral("00");
    } catch (const std::exception&) {}
    // 11-12
    UserDoctorCode = cellText(GetSQLData(QStringLiteral("select doctorcode from opduser where loginname=") +
                                         quoted(*this, CurrentLoginName)));
    HNStyle = 2;
    VNLockAge = 3;
    // 13-14: the remote service.
    RemoteHost = GetSysVar(QStringLiteral("PCU_DW_EMR_URL"));
    RemotePort = GetSysVar(QStringLiteral("PCU_DW_EMR_PORT"));
    if (KevraDMSink.setRemoteServer) KevraDMSink.setRemoteServer(RemoteHost, RemotePort);
    UseSOAP = GetSysVar(QStringLiteral("PCU_USE_SOAP")) == QLatin1String("Y");
    SOAPBaseURL = GetSysVar(QStringLiteral("PCU_SOAP_DW_URL"));
    if (!UseSOAP && !RemoteHost.trimmed().isEmpty() && !RemoteFunctionFormNoticeSaid) {
        RemoteFunctionFormNoticeSaid = true;
        if (KevraDMSink.appendMessageLine) KevraDMSink.appendMessageLine(RemoteFunctionFormNotice());
    }

    // 15: the key-counter function. It is created only when the server says it does not
    // exist; any other failure of the test leaves the server's function alone.
    if (DBType != QLatin1String("MySQL")) return;
    HasSerialFunction = false;
    Connection& c = *MainConnection;
    bool answered = true;
    try {
        RequestScope scope(*this);
        c.query(QStringLiteral("select get_serialnumber('test') "));
    } catch (const DatabaseError& e) {
        answered = false;
        if (e.code() == kErrFunctionDoesNotExist) {
            try {
                RequestScope scope(*this);
                try {
                    c.execute(QStringLiteral("drop function get_serialnumber "));
                } catch (const DataError&) {}
                c.execute(QString::fromLatin1(kSerialFunctionText));
                const DataPacket t = c.query(QStringLiteral("select get_serialnumber('test') as cc"));
                HasSerialFunction = firstValue(t).toLongLong() > 0;
            } catch (const DataError& e2) {
                showMessage(QStringLiteral("Error while create function get_serialnumber \r") + e2.message());
            }
        }
    }
    Q_UNUSED(answered);
    bool good = false;
    try {
        RequestScope scope(*this);
        const DataPacket t = c.query(QStringLiteral("select get_serialnumber('test') as cc "));
        good = firstValue(t).toLongLong() != 0;
    } catch (const DataError&) {
        good = false;
    }
    if (!good) showMessage(QStringLiteral("Fatal error : SerialNumber function error"));
}

QString TKevraDM::GetSysVar(const QString& Name)
{
    pumpMessages();
    const QString name = quoted(*this, Name);
    const DataPacket count =
        Kevra_GetDataSet(QStringLiteral("select count(*) as cc from sys_var where sys_name=") + name);
    if (firstValue(count).toLongLong() <= 0) {
        const QString select = QStringLiteral("select * from sys_var where sys_name=") + name;
        ClientDataSet ds;
        ds.setData(Kevra_GetDataSet(select));
        pumpMessages();
        ds.append();
        ds.setValue(QStringLiteral("sys_name"), Name);
        ds.post();
        try {
            applyOwn(ds.delta(), select, QStringLiteral("Setting \"%1\"").arg(Name));
        } catch (const DataError&) {
            // Another workstation may have created it meanwhile; otherwise it is an error.
            if (firstValue(
                    Kevra_GetDataSet(QStringLiteral("select count(*) as cc from sys_var where sys_name=") + name))
                    .toLongLong() <= 0)
                throw;
        }
        return QString();
    }
    return cellText(
        firstValue(Kevra_GetDataSet(QStringLiteral("select sys_value from sys_var where sys_name=") + name)));
}

void TKevraDM::SetSysVar(const QString& Name, const QString& Value)
{
    GetSysVar(Name);
    const QString select = QStringLiteral("select * from sys_var where sys_name=") + quoted(*this, Name);
    ClientDataSet ds;
    ds.setData(Kevra_GetDataSet(select));
    const QString what = QStringLiteral("Setting \"%1\"").arg(Name);
    if (ds.isEmpty()) throw DataError(QStringLiteral("%1 could not be saved: its row is missing").arg(what));
    ds.edit();
    ds.setValue(QStringLiteral("sys_value"), Value);
    ds.post();
    if (ds.changeCount() > 0) applyOwn(ds.delta(), select, what);
}

// ---------------------------------------------------------------------------------------
// Main connection

QString TKevraDM::TranslateSQL(const QString& SQL)
{
    SQLStartTick = tickNow();
    return TranslateSQLFor(Protocol(), SQL);
}

DataPacket TKevraDM::Kevra_GetDataSet(const QString& SQL)
{
    pumpMessages();
    RequestScope scope(*this);
    SQLStartTick = tickNow();
    const bool statement = IsSQLStatement(SQL);
    const QString text = TranslateSQLFor(Protocol(), SQL);
    if (statement) {
        MainConnection->execute(text);
        return DataPacket();
    }
    return MainConnection->query(text);
}

template <typename Params>
DataPacket TKevraDM::boundRequest(const QString& SQL, const Params& params)
{
    pumpMessages();
    RequestScope scope(*this);
    SQLStartTick = tickNow();
    const bool statement = IsSQLStatement(SQL);
    const QString text = TranslateSQLFor(Protocol(), SQL);
    if (statement) {
        MainConnection->execute(text, params);
        return DataPacket();
    }
    return MainConnection->query(text, params);
}

DataPacket TKevraDM::Kevra_GetDataSet(const QString& SQL, const QVariantList& Params)
{
    return boundRequest(SQL, Params);
}

DataPacket TKevraDM::Kevra_GetDataSet(const QString& SQL, const QVariantMap& Params)
{
    return boundRequest(SQL, Params);
}

QVariant TKevraDM::GetSQLData(const QString& SQL, const QVariantList& Params)
{
    return firstValue(boundRequest(SQL, Params));
}

QVariant TKevraDM::GetSQLData(const QString& SQL, const QVariantMap& Params)
{
    return firstValue(boundRequest(SQL, Params));
}

int TKevraDM::Kevra_UpdateDelta(const Delta& delta, const QString& SQL, QList<int>* FailedRows)
{
    pumpMessages();
    RequestScope scope(*this);
    SQLStartTick = tickNow();
    UpdateSQL = SQL;
    lastApplyError.clear();
    const ApplyResult r = applyDelta(*MainConnection, delta, TranslateSQL(SQL), true);
    if (r.failures() > 0) lastApplyError = r.firstError;
    lastDoubtRows = r.doubtRows;
    if (FailedRows) *FailedRows = r.failedRows;
    return r.failures();
}

namespace {
// An inserted row the server refused as a duplicate key whose key came from a key counter
// (a counter behind its table): the counter is moved past the table's highest key and the
// row takes a fresh number, so saving again does not fail on the same key. The row stays
// unsaved in the change log for that retry. Only key columns are renewed: the table's
// primary key, or, on a table without one, the column named after its counter (the key
// counter of the same name). Another column that happens to hold a recently taken number
// (a quantity, a code) is the user's data and stays as typed.
void renewCounterKeys(TKevraDM& dm, ClientDataSet& ds, const Delta& delta, const QString& SQL)
{
    const TableName table = SqlAnalyzer::firstTable(ReplaceStr(SQL, QStringLiteral("\""), QStringLiteral("'")));
    if (table.isEmpty() || ds.state() != ClientDataSet::State::Browse) return;
    QStringList primaryKey;
    try {
        primaryKey = dm.GetMainConnection().primaryKeyColumns(table.schema.isEmpty() ? table.table : table.qualified());
    } catch (const std::exception&) {
        return;  // The retry then fails the same way and says so.
    }
    const auto columnOf = [&](int f) {
        const FieldDef& field = delta.fields[f];
        return field.originColumn.isEmpty() ? field.name : field.originColumn;
    };
    // The counter a key value was taken from: by preference the one named after the column.
    const auto counterOf = [&](const QString& column, qint64 number) {
        QString counter;
        for (const auto& [name, taken] : std::as_const(recentSerials)) {
            if (taken != number) continue;
            if (name.compare(column, Qt::CaseInsensitive) == 0) return name;
            if (!primaryKey.isEmpty()) counter = name;
        }
        return counter;
    };

    const QSet<int> rows = lastDuplicateRows;
    for (int r : rows) {
        const DeltaRow& row = delta.rows.value(r);
        if (row.kind != UpdateKind::Insert) continue;
        QList<int> keyFields;
        QList<QPair<int, QString>> renew;  // field, counter
        for (int f = 0; f < delta.fields.size(); ++f) {
            const QString column = columnOf(f);
            const bool inKey = primaryKey.contains(column, Qt::CaseInsensitive);
            if (inKey) keyFields << f;
            if (!inKey && !primaryKey.isEmpty()) continue;
            const QVariant v = row.newValues.value(f);
            bool isNumber = false;
            const qint64 number = v.toLongLong(&isNumber);
            if (!isNumber || v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) continue;
            const QString counter = counterOf(column, number);
            if (counter.isEmpty()) continue;
            if (!inKey) keyFields << f;
            renew.append({f, counter});
        }
        if (renew.isEmpty()) continue;

        // The refused row among the dataset's new rows, by its key: a loaded row may hold
        // the same key (that is the duplicate).
        const int at = ds.recNo();
        int found = 0;
        for (int i = 1; i <= ds.recordCount() && found == 0; ++i) {
            ds.setRecNo(i);
            if (ds.recordStatus() != ClientDataSet::RecordStatus::Inserted) continue;
            bool same = true;
            for (int f : std::as_const(keyFields))
                if (ds.value(delta.fields[f].name) != row.newValues.value(f)) same = false;
            if (same) found = i;
        }
        if (found == 0) {
            if (at > 0) ds.setRecNo(at);
            continue;
        }
        try {
            QList<QPair<int, int>> fresh;
            for (const auto& [f, counter] : std::as_const(renew)) {
                RaiseSerialNumber(dm, counter, HighestKey(dm, table.qualified(), columnOf(f)));
                fresh.append({f, dm.GetSerialNumber(counter)});
            }
            ds.setRecNo(found);
            ds.edit();
            for (const auto& [f, number] : std::as_const(fresh)) ds.setValue(delta.fields[f].name, number);
            ds.post();
        } catch (const DataError&) {
            if (ds.state() != ClientDataSet::State::Browse) ds.cancel();
            // The retry then fails the same way and says so.
        }
        if (at > 0) ds.setRecNo(at);
    }
}

}  // namespace

// Rows whose last save is in doubt go to the server again only when the user says so
// (No is the default answer); otherwise they leave the change log.
void AskAboutRowsInDoubt(ClientDataSet& ds) { AskAboutRowsInDoubt(QList<ClientDataSet*>{&ds}); }

// One save, one question: the answer goes for the rows in doubt of every dataset of it.
void AskAboutRowsInDoubt(const QList<ClientDataSet*>& dataSets)
{
    int n = 0;
    for (const ClientDataSet* ds : dataSets)
        if (ds) n += ds->inDoubtCount();
    if (n == 0) return;
    const QString question = RowsInDoubtQuestion().arg(n);
    const bool again = DialogService::instance().askYesNoDefaultNo(question, QStringLiteral("บันทึกซ้ำหรือไม่"));
    for (ClientDataSet* ds : dataSets) {
        if (!ds || ds->inDoubtCount() == 0) continue;
        if (again)
            ds->clearInDoubt();
        else
            ds->cancelInDoubt();
    }
}

QString RowsInDoubtQuestion()
{
    return QStringLiteral("ข้อมูล %1 รายการของการบันทึกครั้งก่อนอาจถูกบันทึกไว้แล้ว เพราะการเชื่อมต่อกับฐานข้อมูลขาดไป"
                          "ก่อนที่เซิร์ฟเวอร์จะตอบกลับ\nโปรดตรวจดูรายการที่แสดงอยู่ แล้วตอบ Yes เพื่อบันทึกซ้ำ หรือ No "
                          "เพื่อไม่บันทึกรายการเหล่านั้น");
}

QHash<int, qint64> LastGeneratedKeys() { return lastGeneratedKeys; }

void SettleLostCommitOrRethrow(const DataError& e, const QList<LostSaveStep>& steps)
{
    if (!outcomeUnknown(e)) throw;
    switch (SettleLostSave(steps)) {
    case LostSaveOutcome::Stored:
        return;
    case LostSaveOutcome::NotStored:
        throw DatabaseError(lostTransactionMessage(), 2013);
    case LostSaveOutcome::InDoubt:
        throw;
    }
}

LostSaveOutcome SettleLostSave(const QList<LostSaveStep>& steps)
{
    TKevraDM& dm = instance();
    Connection& conn = dm.GetMainConnection();
    if (settleLostSession(conn)) {
        for (const LostSaveStep& step : steps) {
            if (!step.dataSet) continue;
            const Delta delta = step.dataSet->delta();
            const TableName table =
                SqlAnalyzer::firstTable(ReplaceStr(step.sql, QStringLiteral("\""), QStringLiteral("'")));
            if (table.isEmpty()) continue;
            for (int i = 0; i < delta.count(); ++i) {
                // A deleted row's absence could be another user's doing, and a changed row
                // whose values all stayed was never written: neither tells anything.
                const DeltaRow& row = delta.rows[i];
                if (row.kind == UpdateKind::Delete) continue;
                if (row.kind == UpdateKind::Modify && !row.changed.contains(true)) continue;
                try {
                    switch (deltaRowStored(conn, table, delta, delta.rows[i], step.generatedKeys.value(i))) {
                    case StoredState::Stored:
                        return LostSaveOutcome::Stored;
                    case StoredState::NotStored:
                        return LostSaveOutcome::NotStored;
                    case StoredState::InDoubt:
                        break;  // the next row may tell
                    }
                } catch (const DataError&) {
                    // Not identifiable: the next row may be.
                }
            }
        }
    }
    for (const LostSaveStep& step : steps) {
        if (!step.dataSet) continue;
        QList<int> all;
        for (int i = 0; i < step.dataSet->changeCount(); ++i) all.append(i);
        step.dataSet->markInDoubt(all);
    }
    return LostSaveOutcome::InDoubt;
}

namespace {

// After a save left rows in doubt: the dataset's rows are read again from the table, so
// the user sees what it holds, with the new rows in doubt laid over them as they were
// typed. Done only when every change left is such a row and the apply SELECT gives the
// dataset's fields; otherwise the rows stay as they are.
void showWhatTheTableHolds(Connection& conn, ClientDataSet& ds, const QString& selectSql)
{
    if (ds.state() != ClientDataSet::State::Browse || ds.inDoubtCount() != ds.changeCount()) return;
    const Delta pending = ds.delta();
    for (const DeltaRow& row : pending.rows)
        if (row.kind != UpdateKind::Insert) return;
    DataPacket fresh;
    try {
        fresh = conn.query(selectSql);
    } catch (const DataError&) {
        return;  // the message of the save stands; the rows stay as they are
    }
    QList<int> columnOf;
    for (const FieldDef& f : ds.fields()) {
        const int c = fresh.indexOf(f.name);
        if (c < 0) return;
        columnOf.append(c);
    }
    QList<ClientDataSet::StoredRecord> records;
    records.reserve(fresh.rowCount() + pending.count());
    for (int r = 0; r < fresh.rowCount(); ++r) {
        ClientDataSet::StoredRecord rec;
        for (int c : std::as_const(columnOf)) rec.values.append(fresh.value(r, c));
        records.append(rec);
    }
    QList<int> doubt;
    for (const DeltaRow& row : pending.rows) {
        ClientDataSet::StoredRecord rec;
        rec.values = row.newValues;
        rec.status = ClientDataSet::RecordStatus::Inserted;
        rec.logPosition = int(doubt.size());
        doubt.append(int(doubt.size()));
        records.append(rec);
    }
    ds.restoreRecords(ds.fields(), records, ds.params());
    ds.markInDoubt(doubt);
    ds.last();
}

// The written rows of an apply leave the dataset's change log; the failed ones stay.
void mergeWritten(ClientDataSet& ds, int rows, const QList<int>& failed)
{
    const QSet<int> failedSet(failed.begin(), failed.end());
    QList<int> written;
    written.reserve(rows);
    for (int i = 0; i < rows; ++i)
        if (!failedSet.contains(i)) written.append(i);
    ds.mergeChangeLogRows(written);
}
}  // namespace

int TKevraDM::Kevra_UpdateDelta(ClientDataSet& DataSet, const QString& SQL)
{
    AskAboutRowsInDoubt(DataSet);
    const Delta delta = DataSet.delta();
    QList<int> failed;
    const int failures = Kevra_UpdateDelta(delta, SQL, &failed);
    const QList<int> doubt = lastDoubtRows;
    DataSet.markInDoubt(doubt);  // positions of this delta: before the merge
    mergeWritten(DataSet, delta.count(), failed);
    if (failures > 0 && !lastDuplicateRows.isEmpty()) renewCounterKeys(*this, DataSet, delta, SQL);
    if (!doubt.isEmpty()) showWhatTheTableHolds(*MainConnection, DataSet, TranslateSQL(SQL));
    return failures;
}

void TKevraDM::applyOwn(const Delta& delta, const QString& SQL, const QString& what)
{
    pumpMessages();
    RequestScope scope(*this);
    SQLStartTick = tickNow();
    UpdateSQL = SQL;
    const ApplyResult r = applyDelta(*MainConnection, delta, TranslateSQL(SQL), true);
    if (r.failures() > 0) throw DataError(QStringLiteral("%1 could not be saved: %2").arg(what, r.firstError));
}

// Two passes: every row by key, then the rows that failed, located in the apply SELECT's
// rows and written by all their fields. Only the last pass's failures are logged and counted.
TKevraDM::ApplyResult TKevraDM::applyDelta(Connection& conn, const Delta& delta, const QString& sqlText, bool main)
{
    ApplyResult result;
    if (delta.isEmpty()) return result;

    ApplyTracking tracking;
    if (main) {
        tracking.table = SqlAnalyzer::firstTable(ReplaceStr(UpdateSQL, QStringLiteral("\""), QStringLiteral("'")));
        try {
            tracking.tableText = tracking.table.qualified();
            tracking.keys = conn.primaryKeyColumns(tracking.table.schema.isEmpty() ? tracking.table.table
                                                                                   : tracking.table.qualified());
            tracking.offline = OfflineMode;
            tracking.community = PCUTableList.contains(tracking.table.table, Qt::CaseInsensitive);
        } catch (const std::exception& e) {
            tracking.error = QString::fromUtf8(e.what());
        }
    }
    const bool track = main && (tracking.offline || tracking.community || !tracking.error.isEmpty());
    m_tracking = track ? &tracking : nullptr;
    struct Reset {
        TKevraDM* dm;
        ~Reset() { dm->m_tracking = nullptr; }
    } reset{this};

    Resolver pass1(conn);
    pass1.setApplySql(sqlText);
    pass1.setWhereMode(Resolver::WhereMode::KeyOnly);
    if (track)
        pass1.beforeRow = [this, &pass1](const Delta& d, const DeltaRow& r, UpdateKind) {
            return ProviderBeforeUpdateRecord(pass1, d, r);
        };
    // A row the server refused for a cause of its own (duplicate key, too long, lock wait,
    // deadlock, lost connection) is not tried again: a second pass would only fail the
    // same way, or wait for the same lock once more.
    std::map<int, QString> final;  // delta row -> message
    lastDuplicateRows.clear();
    lastGeneratedKeys.clear();
    pass1.onFailure = [&final, &delta](const Delta&, const DeltaRow& r, UpdateKind, const DataError& e) {
        if (!Resolver::isFinal(e)) return;
        const int row = int(&r - delta.rows.constData());
        final.emplace(row, e.message());
        if (databaseErrorCause(e) == DatabaseErrorCause::DuplicateKey) lastDuplicateRows.insert(row);
    };
    const int pass1Failures = pass1.apply(delta);
    lastGeneratedKeys = pass1.generatedKeys();
    if (pass1Failures == 0) return result;

    // A lost reply (a COMMIT's, say): once the lost session is gone, the rows' keys tell
    // what the server kept. Those stored leave the failures; the others were not stored and
    // may be saved again, so no row is stored twice or lost.
    // A new row whose key the server gave is looked up by the key the server answered its
    // INSERT with; a row that cannot be identified (no key) stays in doubt.
    QSet<int> stored;
    std::optional<bool> settled;
    for (int i : pass1.failedRows()) {
        const auto f = final.find(i);
        if (f == final.end() || f->second != unknownOutcomeMessage()) continue;
        if (!settled) settled = settleLostSession(conn);
        if (!*settled) break;
        try {
            switch (deltaRowStored(conn, SqlAnalyzer::firstTable(sqlText), delta, delta.rows[i],
                                   pass1.generatedKeys().value(i))) {
            case StoredState::Stored:
                stored.insert(i);
                break;
            case StoredState::NotStored:
                f->second = lostTransactionMessage();
                break;
            case StoredState::InDoubt:
                break;
            }
        } catch (const DataError&) {
            // Not known still: the row is in doubt.
        }
    }

    // Pass 2: only the rows that failed above for want of finding them.
    Delta retry;
    retry.fields = delta.fields;
    QList<int> retried;
    for (int i : pass1.failedRows()) {
        if (stored.contains(i)) continue;
        const auto f = final.find(i);
        if (f != final.end()) {
            result.failedRows.append(i);
            if (f->second == unknownOutcomeMessage()) result.doubtRows.append(i);
            if (result.firstError.isEmpty()) {
                result.firstError = f->second;
                if (main) DataSetProvider1UpdateError(f->second, sqlText);
            }
            continue;
        }
        retry.rows.append(delta.rows.value(i));
        retried.append(i);
    }
    auto tellDoubt = [&result] {
        // The user is told that the save may or may not be stored, never that it was not.
        if (!result.doubtRows.isEmpty()) result.firstError = unknownOutcomeMessage();
    };
    if (retry.rows.isEmpty()) {
        tellDoubt();
        return result;
    }
    const DataPacket current = conn.query(sqlText);
    Resolver pass2(conn);
    pass2.setApplySql(sqlText);
    pass2.setWhereMode(Resolver::WhereMode::AllColumns);
    pass2.beforeRow = [this, &pass2, &current, track](const Delta& d, const DeltaRow& r, UpdateKind kind) {
        if (kind != UpdateKind::Insert && !rowInPacket(current, d, r)) throw DataError(notFoundText());
        return track ? ProviderBeforeUpdateRecord(pass2, d, r) : false;
    };
    pass2.onFailure = [this, &sqlText, &result, &retry, &retried, main](const Delta&, const DeltaRow& r, UpdateKind,
                                                                        const DataError& e) {
        if (result.firstError.isEmpty()) result.firstError = e.message();
        if (outcomeUnknown(e)) result.doubtRows.append(retried.value(int(&r - retry.rows.constData())));
        if (main) DataSetProvider1UpdateError(e.message(), sqlText);
    };
    pass2.apply(retry);
    for (int k : pass2.failedRows()) result.failedRows.append(retried.value(k));
    std::sort(result.failedRows.begin(), result.failedRows.end());
    std::sort(result.doubtRows.begin(), result.doubtRows.end());
    tellDoubt();
    return result;
}

bool TKevraDM::ProviderBeforeUpdateRecord(Resolver& resolver, const Delta& delta, const DeltaRow& row)
{
    if (!m_tracking) return false;
    ApplyTracking& t = *m_tracking;
    auto report = [](const QString& text) {
        if (KevraDMSink.showDebugText) KevraDMSink.showDebugText(text);
    };
    if (!t.error.isEmpty()) {
        report(t.error);
        t.error.clear();
    }
    if (t.keys.size() != 1 || (!t.offline && !t.community)) return false;

    Connection& c = *MainConnection;
    const QString keyField = t.keys.first();
    const int keyIdx = delta.indexOf(keyField);
    const QString keyValue = keyIdx >= 0 ? cellText(row.keyValue(keyIdx)) : QString();
    const QString modifyType = row.kind == UpdateKind::Delete   ? QStringLiteral("delete")
                               : row.kind == UpdateKind::Insert ? QStringLiteral("insert")
                                                                : QStringLiteral("update");
    // kev_guid of the changed row: from the delta when it carries the column, else from the
    // table (a deleted row before it goes, an inserted or updated one once written).
    const int guidIdx = delta.indexOf(QStringLiteral("kev_guid"));
    QVariant guid;
    bool guidKnown = false;
    if (guidIdx >= 0) {
        guid = row.kind == UpdateKind::Delete ? row.oldValues.value(guidIdx) : row.newValues.value(guidIdx);
        guidKnown = true;
    }
    auto readGuid = [&](const QVariant& key) {
        const DataPacket g = c.query(QStringLiteral("select kev_guid from ") + t.tableText + QStringLiteral(" where ") +
                                         keyField + QStringLiteral(" = ?"),
                                     QVariantList{key});
        return g.rowCount() > 0 ? g.value(0, 0) : QVariant();
    };

    const Resolver::Statement statement = resolver.boundStatementFor(delta, row);
    if (statement.sql.isEmpty()) return true;  // nothing to write: no change, nothing to track

    const bool ownTransaction = !c.inTransaction();
    if (ownTransaction) c.begin();
    try {
        if (t.community && !guidKnown && row.kind == UpdateKind::Delete && keyIdx >= 0) {
            try {
                guid = readGuid(row.keyValue(keyIdx));
            } catch (const DataError& e) {
                report(e.message());
            }
            guidKnown = true;
        }
        const qint64 n = resolver.execute(statement);
        if (row.kind != UpdateKind::Insert && n == 0) throw DataError(notFoundText());

        // The row is written: now its tracking rows, in the same transaction. A tracking
        // failure is reported and never stops the apply.
        if (t.offline) {
            try {
                const qlonglong id =
                    firstValue(c.query(QStringLiteral("select get_serialnumber('offline_track_id') as cc")))
                        .toLongLong();
                c.execute(
                    QStringLiteral("insert into offline_track (offline_track_id,table_name,track_datetime,sync_ok,"
                                   "modify_type,key_field,key_value) values (?,?,?,?,?,?,?)"),
                    QVariantList{id, t.tableText, Clock::instance().now(), QStringLiteral("N"), modifyType, keyField,
                                 keyValue});
            } catch (const DataError& e) {
                report(e.message());
            }
        }
        if (t.community) {
            try {
                if (!guidKnown && keyIdx >= 0) {
                    QVariant key = row.kind == UpdateKind::Delete ? row.oldValues.value(keyIdx) : row.newValue(keyIdx);
                    guid = readGuid(key);
                }
                const qlonglong id =
                    firstValue(c.query(QStringLiteral("select get_serialnumber('pcu_dw_track_id') as cc")))
                        .toLongLong();
                c.execute(QStringLiteral("insert into pcu_dw_track (pcu_dw_track_id,table_name,modify_type,key_field,"
                                         "key_value,kev_guid) values (?,?,?,?,?,?)"),
                          QVariantList{id, t.tableText, modifyType, keyField, keyValue,
                                       guid.isNull() ? QVariant() : QVariant(cellText(guid))});
            } catch (const DataError& e) {
                report(e.message());
            }
        }
        if (ownTransaction) c.commit();
    } catch (...) {
        if (ownTransaction) {
            try {
                c.rollback();
            } catch (...) {}
        }
        throw;
    }
    return true;
}

QVariant TKevraDM::GetSQLData(const QString& SQL) { return firstValue(Kevra_GetDataSet(SQL)); }

QStringList TKevraDM::GetListFromQuery(const QString& SQL)
{
    PickupList.clear();
    const DataPacket p = Kevra_GetDataSet(SQL);
    if (p.fieldCount() > 0)
        for (int r = 0; r < p.rowCount(); ++r) PickupList.append(cellText(p.value(r, 0)));
    return PickupList;
}

QString TKevraDM::GetSQLSubQueryData(const QString& SQL)
{
    const DataPacket p = Kevra_GetDataSet(SQL);
    QString result;
    if (p.fieldCount() > 0) {
        const FieldType t = p.fields.first().type;
        const bool numeric = t == FieldType::SmallInt || t == FieldType::Integer;
        QStringList items;
        for (int r = 0; r < p.rowCount(); ++r) {
            const QString text = cellText(p.value(r, 0));
            if (numeric)
                items.append(text.trimmed().isEmpty() ? QStringLiteral("-1") : text);
            else
                // Escaped for the translation the list goes through with its SQL text.
                items.append(QLatin1Char('\'') + EscapeSQLString(text) + QLatin1Char('\''));
        }
        if (items.isEmpty())
            result = numeric ? QStringLiteral("-999") : QStringLiteral("\"\"");
        else
            result = items.join(QLatin1Char(','));
    }
    result = result.trimmed();
    pumpMessages();
    return result;
}

// The next value of a key counter. The counter row is created, advanced and read under one
// table lock (MySQL) or one transaction (SQLite), so two workstations never share a number.
int TKevraDM::serialNumberOn(Connection& c, const QString& Name, bool useFunction)
{
    const SqlDialect d = c.dialect();
    const QString name = SqlQuotedLiteral(d, Name);
    if (useFunction) {
        // The server function creates a missing counter row without a lock and advances it
        // with a row lock: workstations that ask at the same moment can meet a duplicate key,
        // a deadlock or a lock wait timeout, and the server rolls that call back whole.
        // Asked again after a short random pause the call succeeds, and every number stays
        // distinct. A call still failing after the time limit is an error.
        const qint64 started = tickNow();
        for (int attempt = 1;; ++attempt) {
            try {
                return int(
                    firstValue(c.query(QStringLiteral("select get_serialnumber(") + name + QStringLiteral(") as cc ")))
                        .toLongLong());
            } catch (const DatabaseError& e) {
                const bool contention = e.code() == 1062 || e.code() == 1213 || e.code() == 1205;
                if (!contention || attempt >= kSerialMaxAttempts || tickNow() - started > kSerialRetryMs) throw;
                const int ceiling = qMin(kSerialMaxPauseMs, 2 << qMin(attempt, 6));
                QThread::msleep(1 + QRandomGenerator::global()->bounded(ceiling));
            }
        }
    }
    const bool mysql = d == SqlDialect::MySql;
    if (mysql)
        c.execute(QStringLiteral("LOCK TABLES serial WRITE"));
    else
        c.begin();
    try {
        const qlonglong have = firstValue(c.query(QStringLiteral("select count(*) as cc from serial where name=") +
                                                  name + QStringLiteral(" and serial_no is not null")))
                                   .toLongLong();
        if (have == 0) {
            const qlonglong rows =
                firstValue(c.query(QStringLiteral("select count(*) as cc from serial where name=") + name))
                    .toLongLong();
            if (rows > 0)
                c.execute(QStringLiteral("update serial set serial_no=0 where name=") + name);
            else
                c.execute(QStringLiteral("insert into serial (name,serial_no) values (") + name +
                          QStringLiteral(",0)"));
        }
        c.execute(QStringLiteral("update serial set serial_no=serial_no+1 where name=") + name);
        const qlonglong value =
            firstValue(c.query(QStringLiteral("select serial_no from serial where name=") + name)).toLongLong();
        if (mysql)
            c.execute(QStringLiteral("UNLOCK TABLES"));
        else
            c.commit();
        return int(value);
    } catch (...) {
        try {
            if (mysql)
                c.execute(QStringLiteral("UNLOCK TABLES"));
            else
                c.rollback();
        } catch (...) {}
        throw;
    }
}

int TKevraDM::GetSerialNumber(const QString& Name)
{
    pumpMessages();
    RequestScope scope(*this);
    const int n = serialNumberOn(*MainConnection, Name, HasSerialFunction);
    recentSerials.append({Name, n});
    while (recentSerials.size() > kRecentSerials) recentSerials.removeFirst();
    return n;
}

int TKevraDM::PeekSerialNumber(const QString& Name)
{
    const QString select = QStringLiteral("select * from serial where name=") + quoted(*this, Name);
    ClientDataSet ds;
    ds.setData(Kevra_GetDataSet(select));
    if (!ds.isEmpty()) return ds.fieldByName(QStringLiteral("serial_no")).asInteger() + 1;
    ds.append();
    ds.setValue(QStringLiteral("name"), Name);
    ds.setValue(QStringLiteral("serial_no"), 0);
    ds.post();
    try {
        applyOwn(ds.delta(), select, QStringLiteral("Counter \"%1\"").arg(Name));
    } catch (const DataError&) {
        // Created by another workstation meanwhile: read it.
        ds.setData(Kevra_GetDataSet(select));
        if (ds.isEmpty()) throw;
        return ds.fieldByName(QStringLiteral("serial_no")).asInteger() + 1;
    }
    return 1;
}

QString TKevraDM::GetNewCode(const QString& Table, const QString& Field, const QString& Prefix, const QString& Default,
                             int Len)
{
    QString result = Default;
    if (firstValue(Kevra_GetDataSet(QStringLiteral("select count(*) as cc from ") + Table)).toLongLong() == 0)
        return result;
    const bool mysql = Dialect() == SqlDialect::MySql;
    if (mysql) {
        RequestScope scope(*this);
        MainConnection->execute(QStringLiteral("LOCK TABLES ") + Table + QStringLiteral(" WRITE"));
    }
    auto pad = [Len](QString s) {
        s = s.trimmed();
        while (Len > 0 && s.size() < Len) s.prepend(QLatin1Char('0'));
        return s;
    };
    auto used = [&](const QString& code) {
        return firstValue(Kevra_GetDataSet(QStringLiteral("select count(") + Field + QStringLiteral(") as cc from ") +
                                           Table + QStringLiteral(" where ") + Field + QStringLiteral("=") +
                                           quoted(*this, code) + QStringLiteral(" ")))
                   .toLongLong() > 0;
    };
    try {
        QString sql = QStringLiteral("select max(") + Field + QStringLiteral(") as newcode\r\n from ") + Table +
                      QStringLiteral("  ");
        if (!Prefix.isEmpty())
            sql += QStringLiteral("\r\n") +
                   (DBType == QLatin1String("MSSQL") ? QStringLiteral(" where  len(")
                                                     : QStringLiteral(" where  length(")) +
                   Field + QStringLiteral(") = ") + QString::number(Len) + QStringLiteral(" and ") + Field +
                   QStringLiteral(" like \"") + EscapeSQLString(EscapeLikePattern(Prefix)) +
                   QStringLiteral("%\" escape \"!\"");
        fcds.setData(Kevra_GetDataSet(sql));
        if (!fcds.isEmpty()) {
            const QString newcode = fcds.fieldByName(QStringLiteral("newcode")).asString();
            if (!newcode.isEmpty()) {
                bool ok = false;
                const qlonglong n = newcode.trimmed().toLongLong(&ok);
                if (!ok) throw DataError(QStringLiteral("'%1' is not a valid integer value").arg(newcode));
                result = QString::number(n + 1);
            } else {
                result = Default;
            }
            if (Len > 0) result = pad(result);
        }
        // Gap search: a full code range falls back to the first unused code.
        static const struct {
            int len;
            const char* full;
        } ranges[] = {{2, "100"}, {3, "1000"}, {4, "10000"}, {5, "100000"}};
        for (const auto& r : ranges) {
            if (Len != r.len || result != QLatin1String(r.full)) continue;
            const int last = QString::fromLatin1(r.full).toInt() - 1;
            for (int i = 1; i <= last; ++i) {
                const QString code = pad(QString::number(i));
                if (!used(code)) {
                    result = code;
                    break;
                }
            }
        }
        if (Len > 5)
            while (used(result)) result = pad(QString::number(result.toLongLong() + 1));
    } catch (...) {
        if (mysql) {
            try {
                RequestScope scope(*this);
                MainConnection->execute(QStringLiteral("UNLOCK TABLES"));
            } catch (...) {}
        }
        throw;
    }
    if (mysql) {
        RequestScope scope(*this);
        MainConnection->execute(QStringLiteral("UNLOCK TABLES"));
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// DW connection: the same requests, translated by the main protocol, without tracking or
// memo lines.

// The DW connection for a request; a DW server that is not configured is a clear error,
// never a connection to some default host.
Connection& TKevraDM::dwForRequest()
{
    if (DWMyConnection->params().host.isEmpty())
        throw DataError(SiteSettings::missingMessage(QStringLiteral("DW_HOST")));
    return *DWMyConnection;
}

DataPacket TKevraDM::GetDataSetDW(const QString& SQL)
{
    pumpMessages();
    Connection& dw = dwForRequest();
    SQLStartTick = tickNow();
    const bool statement = IsSQLStatement(SQL);
    const QString text = TranslateSQLFor(Protocol(), SQL);
    // A statement runs once.
    if (statement) {
        dw.execute(text);
        return DataPacket();
    }
    return dw.query(text);
}

int TKevraDM::UpdateDeltaDW(const Delta& delta, const QString& SQL, QList<int>* FailedRows)
{
    UpdateSQL = SQL;
    lastApplyError.clear();
    const ApplyResult r = applyDelta(dwForRequest(), delta, TranslateSQL(SQL), false);
    if (r.failures() > 0) lastApplyError = r.firstError;
    lastDoubtRows = r.doubtRows;
    if (FailedRows) *FailedRows = r.failedRows;
    return r.failures();
}

int TKevraDM::UpdateDeltaDW(ClientDataSet& DataSet, const QString& SQL)
{
    AskAboutRowsInDoubt(DataSet);
    const Delta delta = DataSet.delta();
    QList<int> failed;
    const int failures = UpdateDeltaDW(delta, SQL, &failed);
    const QList<int> doubt = lastDoubtRows;
    DataSet.markInDoubt(doubt);
    mergeWritten(DataSet, delta.count(), failed);
    if (!doubt.isEmpty()) showWhatTheTableHolds(dwForRequest(), DataSet, TranslateSQL(SQL));
    return failures;
}

QVariant TKevraDM::GetSQLDataDW(const QString& SQL) { return firstValue(GetDataSetDW(SQL)); }

bool TKevraDM::dwHasSerialFunction()
{
    if (m_dwSerialFunction < 0) {
        const DataPacket p = DWMyConnection->query(
            QStringLiteral("select count(*) from information_schema.routines where routine_schema = database() and "
                           "routine_name = 'get_serialnumber' and routine_type = 'FUNCTION'"));
        m_dwSerialFunction = firstValue(p).toLongLong() > 0 ? 1 : 0;
    }
    return m_dwSerialFunction == 1;
}

int TKevraDM::GetSerialNumberDW(const QString& Name)
{
    Connection& dw = dwForRequest();
    return serialNumberOn(dw, Name, dwHasSerialFunction());
}

// ---------------------------------------------------------------------------------------
// Events

void TKevraDM::DataSetProvider1UpdateError(const QString& message, const QString& sqlText)
{
    try {
        const QString line = DateFormat::format(QStringLiteral("hh:nn:ss"), Clock::instance().now()) +
                             QStringLiteral(" Update error ") + message + QStringLiteral(" SQL=") + sqlText;
        if (KevraDMSink.appendMessageLine) KevraDMSink.appendMessageLine(line);
    } catch (...) {}
}

void TKevraDM::RtcHttpClient1DataIn(qint64 bytes)
{
    RemoteBytesIn += bytes;
    if (KevraDMSink.setStatusPanelText) KevraDMSink.setStatusPanelText(4, wholeNumberText(RemoteBytesIn));
}

void TKevraDM::RtcHttpClient1DataOut(qint64 bytes)
{
    RemoteBytesOut += bytes;
    if (KevraDMSink.setStatusPanelText) KevraDMSink.setStatusPanelText(5, wholeNumberText(RemoteBytesOut));
}

// ---------------------------------------------------------------------------------------
// The routines over the global instance

DataPacket Kevra_GetDataSet(const QString& SQL) { return instance().Kevra_GetDataSet(SQL); }
int Kevra_UpdateDelta(const Delta& delta, const QString& SQL, QList<int>* FailedRows)
{
    return instance().Kevra_UpdateDelta(delta, SQL, FailedRows);
}
int Kevra_UpdateDelta(ClientDataSet& DataSet, const QString& SQL) { return instance().Kevra_UpdateDelta(DataSet, SQL); }
QVariant GetSQLData(const QString& SQL) { return instance().GetSQLData(SQL); }
DataPacket Kevra_GetDataSet(const QString& SQL, const QVariantList& Params)
{
    return instance().Kevra_GetDataSet(SQL, Params);
}
DataPacket Kevra_GetDataSet(const QString& SQL, const QVariantMap& Params)
{
    return instance().Kevra_GetDataSet(SQL, Params);
}
QVariant GetSQLData(const QString& SQL, const QVariantList& Params) { return instance().GetSQLData(SQL, Params); }
QVariant GetSQLData(const QString& SQL, const QVariantMap& Params) { return instance().GetSQLData(SQL, Params); }
QStringList GetListFromQuery(const QString& SQL) { return instance().GetListFromQuery(SQL); }
QString GetSQLSubQueryData(const QString& SQL) { return instance().GetSQLSubQueryData(SQL); }
int GetSerialNumber(const QString& Name) { return instance().GetSerialNumber(Name); }
int PeekSerialNumber(const QString& Name) { return instance().PeekSerialNumber(Name); }
QString GetNewCode(const QString& Table, const QString& Field, const QString& Prefix, const QString& Default, int Len)
{
    return instance().GetNewCode(Table, Field, Prefix, Default, Len);
}
DataPacket GetDataSetDW(const QString& SQL) { return instance().GetDataSetDW(SQL); }
int UpdateDeltaDW(const Delta& delta, const QString& SQL, QList<int>* FailedRows)
{
    return instance().UpdateDeltaDW(delta, SQL, FailedRows);
}
int UpdateDeltaDW(ClientDataSet& DataSet, const QString& SQL) { return instance().UpdateDeltaDW(DataSet, SQL); }
QVariant GetSQLDataDW(const QString& SQL) { return instance().GetSQLDataDW(SQL); }
int GetSerialNumberDW(const QString& Name) { return instance().GetSerialNumberDW(Name); }
QString GetSysVar(const QString& Name) { return instance().GetSysVar(Name); }
void SetSysVar(const QString& Name, const QString& Value) { instance().SetSysVar(Name, Value); }
Connection& GetMainConnection() { return instance().GetMainConnection(); }
