#include "core/KevraDMUAccess.h"

#include "core/KevraDMU.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DialogService.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

namespace {

TKevraDM& module()
{
    if (!KevraDM) throw DataError(QStringLiteral("The data module is not created"));
    return *KevraDM;
}

QString dq(TKevraDM& dm, const QString& value)
{
    return QLatin1Char('"') + dm.EscapeSQLString(value) + QLatin1Char('"');
}

int asCount(const QVariant& v) { return v.isNull() ? 0 : v.toInt(); }

int firstInt(const DataPacket& p) { return (p.rowCount() > 0 && p.fieldCount() > 0) ? asCount(p.value(0, 0)) : 0; }

constexpr qint64 kPurgeEveryMs = 3600000;
constexpr int kStaleLockMinutes = 15;
const char kNamedLock[] = "ravelle.vn_lock";

// "now minus n minutes" on the server's own clock, for the connection's dialect.
QString serverTimeMinus(SqlDialect dialect, int minutes)
{
    if (dialect == SqlDialect::Sqlite) return QStringLiteral("datetime('now','localtime','-%1 minutes')").arg(minutes);
    return QStringLiteral("(now() - interval %1 minute)").arg(minutes);
}

QString serverNow(SqlDialect dialect)
{
    return dialect == SqlDialect::Sqlite ? QStringLiteral("datetime('now','localtime')") : QStringLiteral("now()");
}

// Serialises lock takers of every workstation: a named lock on MariaDB, the database's
// write lock (an immediate transaction) on SQLite. Released on every path.
class VisitLockGuard {
public:
    explicit VisitLockGuard(Connection& conn) : m_conn(conn), m_dialect(conn.dialect())
    {
        if (m_dialect == SqlDialect::Sqlite) {
            m_conn.execute(QStringLiteral("BEGIN IMMEDIATE"));
            m_held = true;
            return;
        }
        const DataPacket p = m_conn.query(QStringLiteral("select get_lock(?, ?)"),
                                          {QString::fromLatin1(kNamedLock), qMax(0, VNLockWaitSeconds)});
        m_held = firstInt(p) == 1;
    }
    ~VisitLockGuard()
    {
        if (!m_held) return;
        try {
            if (m_dialect == SqlDialect::Sqlite)
                m_conn.execute(m_committed ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
            else
                m_conn.query(QStringLiteral("select release_lock(?)"), {QString::fromLatin1(kNamedLock)});
        } catch (...) {}
    }
    bool held() const { return m_held; }
    void commit()
    {
        if (m_dialect == SqlDialect::Sqlite && m_held) {
            m_conn.execute(QStringLiteral("COMMIT"));
            m_committed = true;
            m_held = false;
        }
    }

private:
    Connection& m_conn;
    SqlDialect m_dialect;
    bool m_held = false;
    bool m_committed = false;
};

}  // namespace

VNLockBusy::VNLockBusy()
    : DataError(QStringLiteral("The visit lock could not be checked: another workstation is taking a visit lock. "
                               "Try again."))
{}

bool RightsTextGrants(const QString& rightsText, const QString& RightName)
{
    // The rights text is matched as a plain text: a right is granted when its name stands
    // anywhere in it, so "ICNP_CONFIG" also grants "ICNP" and a ward right such as
    // "VIEW_WARD_อายุรกรรม" is granted by "VIEW_WARD_อายุรกรรม ชาย". The hospital's other
    // programs read the same opduser rows this way. Only the administrator's right is a
    // whole bracketed name: a right that merely contains the letters (a telephone log's
    // "PABX_ADMIN") must not make its holder an administrator, nor pass a check of "ADMIN".
    static const QString admin = QStringLiteral("ADMIN");
    const QString text = rightsText.toUpper();
    const QString wanted = RightName.toUpper();
    if (text.contains(QLatin1Char('[') + admin + QLatin1Char(']'))) return true;
    return !wanted.isEmpty() && wanted != admin && text.contains(wanted);
}

bool CheckAccessRight(const QString& RightName) { return CheckAccessRight(module(), RightName); }

bool CheckAccessRight(TKevraDM& dm, const QString& RightName)
{
    LastRightName = RightName;

    // A right seen for the first time is registered, so the user manager can grant it.
    const QString countSql = QStringLiteral("select count(rightname) as cc from accessoperation  where rightname=") +
                             dq(dm, RightName) + QStringLiteral(" ");
    if (asCount(dm.GetSQLData(countSql)) == 0) {
        const QString sql = QStringLiteral("select * from accessoperation limit 0");
        ClientDataSet cds;
        cds.setData(dm.Kevra_GetDataSet(sql));
        cds.append();
        cds.setValue(QStringLiteral("rightname"), RightName);
        cds.setValue(QStringLiteral("accessname"), QStringLiteral("Access_") + RightName);
        cds.post();
        // A right another workstation registered meanwhile is fine; any other failure is not.
        if (dm.Kevra_UpdateDelta(cds.delta(), sql) > 0 && asCount(dm.GetSQLData(countSql)) == 0)
            throw DataError(QStringLiteral("The right %1 could not be registered").arg(RightName));
    }

    // A database without users grants everything.
    if (asCount(dm.GetSQLData(QStringLiteral("select count(loginname) as cc from opduser"))) <= 0) return true;

    const DataPacket p = dm.Kevra_GetDataSet(QStringLiteral("select accessright from opduser where loginname=") +
                                             dq(dm, CurrentLoginName));
    if (p.rowCount() == 0) return false;
    return RightsTextGrants(p.value(0, 0).toString(), RightName);
}

bool CheckOnlineAccessRight(const QString& RightName) { return CheckOnlineAccessRight(module(), RightName); }

bool CheckOnlineAccessRight(TKevraDM& dm, const QString& RightName)
{
    LastRightName = RightName;
    const bool online = OnlineStateHook ? OnlineStateHook() : dm.Online();
    if (!online) {
        DialogService::instance().showMessage(
            QStringLiteral("Cannot Connect Online Server \r Check Your Internet Connecttion "));
        return false;
    }

    // The DW server's own tables, with the values bound as parameters.
    Connection& dw = dm.DWConnection();
    const int known = firstInt(
        dw.query(QStringLiteral("select count(rightname) as cc from accessoperation  where rightname=?"), {RightName}));
    if (known == 0)
        dw.execute(QStringLiteral("insert into accessoperation (rightname,accessname) values (?,?)"),
                   {RightName, QStringLiteral("Access_") + RightName});

    if (firstInt(dw.query(QStringLiteral("select count(loginname) as cc from opduser"))) <= 0) return true;

    const DataPacket p =
        dw.query(QStringLiteral("select accessright from opduser where loginname=?"), {CurrentLoginName});
    if (p.rowCount() == 0) return false;
    return RightsTextGrants(p.value(0, 0).toString(), RightName);
}

void ShowAccessDenied() { DialogService::instance().showError(QStringLiteral("Access denied\r") + LastRightName); }

void ShowOnlineAccessDenied()
{
    DialogService::instance().showError(QStringLiteral("Access denied\r") + LastRightName + QStringLiteral("\r") +
                                        QStringLiteral(" ขอใช้ระบบบได้ที่เมนู Online -->ตั้งค่าระบบ "));
}

QString GetAccessRightName(const QString& AccessName)
{
    TKevraDM& dm = module();
    const DataPacket p = dm.Kevra_GetDataSet(QStringLiteral("select rightname from accessoperation where accessname=") +
                                             dq(dm, AccessName));
    if (p.rowCount() == 0) return QStringLiteral("[]");
    return QLatin1Char('[') + p.value(0, 0).toString() + QLatin1Char(']');
}

QString GetComputerName()
{
    QString name = QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0);
    return name.left(15).toUpper();
}

bool LockVN(const QString& VN) { return LockVN(module(), GetComputerName(), VN); }

bool LockVN(TKevraDM& dm, const QString& ComputerName, const QString& VN)
{
    Connection& conn = dm.GetMainConnection();
    const SqlDialect dialect = conn.dialect();
    VisitLockGuard guard(conn);
    if (!guard.held()) throw VNLockBusy();  // another workstation is busy taking locks: do not guess

    const int foreign = firstInt(conn.query(QStringLiteral("select count(*) as cc from vn_lock where vn=? and "
                                                           "lock_computer<>? and lock_date_time >= ") +
                                                serverTimeMinus(dialect, VNLockAge),
                                            {VN, ComputerName}));
    if (foreign > 0) return false;

    conn.execute(QStringLiteral("delete from vn_lock where vn=?"), {VN});
    conn.execute(QStringLiteral("insert into vn_lock (vn,lock_date_time,lock_computer) values (?,") +
                     serverNow(dialect) + QStringLiteral(",?)"),
                 {VN, ComputerName});
    guard.commit();
    return true;
}

void UnlockVN() { UnlockVN(module(), GetComputerName()); }

void UnlockVN(TKevraDM& dm, const QString& ComputerName)
{
    Connection& conn = dm.GetMainConnection();
    conn.execute(QStringLiteral("delete from vn_lock where lock_computer=?"), {ComputerName});

    const qint64 tick = Clock::instance().msecsSinceStart();
    if (LastLockPurgeTick < 0 || tick - LastLockPurgeTick > kPurgeEveryMs) {
        conn.execute(QStringLiteral("delete from vn_lock where lock_date_time < ") +
                     serverTimeMinus(conn.dialect(), kStaleLockMinutes));
        LastLockPurgeTick = tick;
    }
}

void ResyncVN(const QString& VN)
{
    if (ResyncVNHook) ResyncVNHook(VN);
}

QString BoolToYN(bool B) { return B ? QStringLiteral("Y") : QStringLiteral("N"); }

QString GetNewGUID() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

void RefreshIdleTime() {}
