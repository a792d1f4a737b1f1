/*
 * Builds and runs the two personnel training reports over a start-date range, reading a separate
 * personnel database through Qt's ODBC driver. DevToolLogic composes a totals query and an
 * attendance query over the same joins, and runs both through its query function before replacing
 * either data set. DevDatabase owns one uniquely named Qt connection, set up from site settings on
 * the first query and opened on demand. After each open it switches a MySQL or MariaDB session to
 * treat || as concatenation. Results are copied into a DataPacket, with column types mapped from
 * the driver's field types.
 */
#include "registers/DevToolLogic.h"

#include "platform/text/SiteSettings.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QUuid>

namespace {

// Every join is left outer, so a training record with no matching person or code row still
// appears, with nulls for the missing names.
const char* kJoins = " from devhis d"
                     " left outer join hrperson hr on hr.perid = d.perid"
                     " left outer join cprefix pf on pf.pcode = hr.pcode"
                     " left outer join cprovince pv on pv.provcode = d.provcode"
                     " left outer join cfperson cft on cft.fperson = d.ftype"
                     " left outer join cdev cd on cd.cdevcode = d.cdevcode"
                     " left outer join cmanage cm on cm.cmanagecode = d.cmanagecode"
                     " left outer join cposition pt on pt.poscode = hr.poscode"
                     " left outer join cworkgroup wc on wc.workcode = hr.workcode";

// The connection setting as it may be shown: a password written into a connection string is
// masked.
QString shownSource(const QString& source)
{
    // For example, "DSN=x;PWD=abc;UID=u" becomes "DSN=x;PWD=***;UID=u", and a braced value such as
    // "PWD={a;b}" is masked whole, braces included; the key keeps its case as written.
    static const QRegularExpression password(QStringLiteral("(PWD|PASSWORD)\\s*=\\s*(\\{[^}]*\\}|[^;]*)"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString shown = source;
    return shown.replace(password, QStringLiteral("\\1=***"));
}

// Why the personnel database did not open, naming the setting to look at. A driver the driver
// manager cannot find or load is said as such: the fix is installing it or correcting the
// setting, not the database.
QString openFailure(const QString& source, const QString& error)
{
    const QString setting = QStringLiteral("DEV_ODBC_DSN \"%1\"").arg(shownSource(source));
    // The texts matched are driver-manager messages and SQLSTATE codes; any error containing "not
    // found" also gets the driver wording.
    const bool noDriver = error.contains(QLatin1String("Can't open lib"), Qt::CaseInsensitive) ||
                          error.contains(QLatin1String("IM002")) || error.contains(QLatin1String("IM003")) ||
                          error.contains(QLatin1String("not found"), Qt::CaseInsensitive);
    if (noDriver)
        return QStringLiteral("ฐานข้อมูลบุคลากร: ไม่พบ ODBC driver หรือแหล่งข้อมูลตามค่า %1 "
                              "(ติดตั้ง ODBC driver ของฐานข้อมูลนั้น หรือแก้ค่าให้ถูกต้อง): %2")
            .arg(setting, error);
    return QStringLiteral("ติดต่อฐานข้อมูลบุคลากรตามค่า %1 ไม่ได้: %2").arg(setting, error);
}

// The windows' statements join texts with "||", as standard SQL does. A MariaDB or MySQL
// server reads "||" as OR unless the session says otherwise, so such a session is told to
// concatenate; "select @@sql_mode" answers only there, and other engines are left alone.
void concatenateWithPipes(const QSqlDatabase& db)
{
    QSqlQuery probe(db);
    // An engine that rejects the statement or returns no row is left unchanged.
    if (!probe.exec(QStringLiteral("select @@sql_mode")) || !probe.next()) return;
    QStringList modes = probe.value(0).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (modes.contains(QLatin1String("PIPES_AS_CONCAT"), Qt::CaseInsensitive)) return;
    // The probe's result is released before the same connection runs the set statement.
    probe.finish();
    modes.append(QStringLiteral("PIPES_AS_CONCAT"));
    modes.removeIf([](const QString& m) { return m.contains(QLatin1Char('\'')); });  // names only, never quotes
    QSqlQuery set(db);
    if (!set.exec(QStringLiteral("set session sql_mode = '%1'").arg(modes.join(QLatin1Char(',')))))
        throw DataError(QStringLiteral("ฐานข้อมูลบุคลากร: ตั้ง PIPES_AS_CONCAT ไม่ได้: ") + set.lastError().text());
}

// The dates go in as quoted ISO text; d.startdate alone decides membership, with both ends
// included.
QString range(const QDate& from, const QDate& to)
{
    return QStringLiteral(" where d.startdate between '") + from.toString(Qt::ISODate) + QStringLiteral("' and '") +
           to.toString(Qt::ISODate) + QLatin1Char('\'');
}

}  // namespace

QString DevToolLogic::totalsSql(const QDate& from, const QDate& to)
{
    // One row per person with the summed daycount; the name and position columns are grouped too,
    // so they can be selected.
    return QStringLiteral("select sum(d.daycount) as daycount, hr.fname || ' ' || hr.lname as pname, pt.longpre, "
                          "pt.posname, wc.workname") +
           QLatin1String(kJoins) + range(from, to) +
           QStringLiteral(" group by hr.perid, hr.fname, hr.lname, pt.longpre, pt.posname, wc.workname"
                          " order by wc.workname, hr.fname");
}

QString DevToolLogic::attendanceSql(const QDate& from, const QDate& to)
{
    // One row per training record, ordered by work group, name and start date.
    return QStringLiteral("select pf.prefix || '-' || hr.fname || ' ' || hr.lname as pname, hr.poscode, pt.longpre, "
                          "pt.posname, wc.workname, d.cname, cd.cdevname, d.traincenter, cm.cmanagename, "
                          "d.startdate, d.enddate, pv.shortpre, pv.provname, d.daycount, d.moneybudget1, "
                          "d.moneybudget2, d.moneybudget3, d.moneybudget4") +
           QLatin1String(kJoins) + range(from, to) + QStringLiteral(" order by hr.workcode, pname, d.startdate");
}

void DevToolLogic::refresh(const QDate& from, const QDate& to)
{
    // Both queries run before either data set is replaced, so a throw from the second leaves both
    // showing the previous range.
    DataPacket totals = m_run(totalsSql(from, to));
    DataPacket attendance = m_run(attendanceSql(from, to));
    m_totals.setData(totals);
    m_attendance.setData(attendance);
}

QString DevDatabase::notConfigured()
{
    // Only whether DEV_ODBC_DSN is set is checked; an empty result means configured.
    const QString key = QStringLiteral("DEV_ODBC_DSN");
    // Said to the user in Thai; where the setting lives is the administrator's business
    // (README, "Site settings").
    return SiteSettings::value(key).isEmpty()
               ? QStringLiteral("ยังไม่ได้ตั้งค่าการเชื่อมต่อฐานข้อมูลบุคลากร กรุณาแจ้งผู้ดูแลระบบ")
               : QString();
}

// A fresh UUID for each instance keeps its connection apart from the others in Qt's global
// connection list.
DevDatabase::DevDatabase() : m_name(QStringLiteral("dev-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

DevDatabase::~DevDatabase()
{
    if (QSqlDatabase::contains(m_name)) {
        // The handle from database() is a temporary gone by the end of the statement, so
        // removeDatabase finds no copy still in use.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
}

DataPacket DevDatabase::query(const QString& sql)
{
    // Checked first, so a missing Qt ODBC plugin is reported before the settings are.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        throw DataError(QStringLiteral("ฐานข้อมูลบุคลากร: ไม่พบ ODBC driver ของ Qt (libqt6sql6-odbc)"));
    if (const QString missing = notConfigured(); !missing.isEmpty()) throw DataError(missing);
    // The connection is registered once per object with the settings of that moment; later changes
    // to the settings need a new DevDatabase.
    if (!QSqlDatabase::contains(m_name)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
        db.setDatabaseName(SiteSettings::value(QStringLiteral("DEV_ODBC_DSN")));
        db.setUserName(SiteSettings::value(QStringLiteral("DEV_ODBC_USER"), QStringLiteral("dev")));
        db.setPassword(SiteSettings::value(QStringLiteral("DEV_ODBC_PASSWORD")));
    }
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    // A closed connection is reopened here, and the pipe setting is applied again because it
    // belongs to the session.
    if (!db.isOpen()) {
        if (!db.open()) throw DataError(openFailure(db.databaseName(), db.lastError().text()));
        concatenateWithPipes(db);
    }
    QSqlQuery q(db);
    // Forward-only lets the driver hand the rows over without keeping them for scrolling back.
    q.setForwardOnly(true);
    if (!q.exec(sql)) throw DataError(q.lastError().text());
    DataPacket packet;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        FieldDef f;
        f.name = rec.fieldName(i);
        // Integers of either width become LargeInt and doubles an 8-byte Float; every other type,
        // including text and booleans, becomes Memo.
        switch (rec.field(i).metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            f.type = FieldType::LargeInt;
            break;
        case QMetaType::Double:
            f.type = FieldType::Float, f.size = 8;
            break;
        case QMetaType::QDate:
            f.type = FieldType::Date;
            break;
        case QMetaType::QDateTime:
            f.type = FieldType::DateTime;
            break;
        default:
            f.type = FieldType::Memo;
            break;
        }
        packet.addField(f);
    }
    // Field types come from the record before the first row; each row then copies every column
    // value as the driver returns it.
    while (q.next()) {
        Row row;
        for (int i = 0; i < rec.count(); ++i) row << q.value(i);
        packet.rows.append(row);
    }
    return packet;
}
