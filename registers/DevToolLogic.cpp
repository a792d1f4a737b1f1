#include "registers/DevToolLogic.h"

#include "platform/text/SiteSettings.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace {

const char* kJoins = " from devhis d"
                     " left outer join hrperson hr on hr.perid = d.perid"
                     " left outer join cprefix pf on pf.pcode = hr.pcode"
                     " left outer join cprovince pv on pv.provcode = d.provcode"
                     " left outer join cfperson cft on cft.fperson = d.ftype"
                     " left outer join cdev cd on cd.cdevcode = d.cdevcode"
                     " left outer join cmanage cm on cm.cmanagecode = d.cmanagecode"
                     " left outer join cposition pt on pt.poscode = hr.poscode"
                     " left outer join cworkgroup wc on wc.workcode = hr.workcode";

QString range(const QDate& from, const QDate& to)
{
    return QStringLiteral(" where d.startdate between '") + from.toString(Qt::ISODate) + QStringLiteral("' and '") +
           to.toString(Qt::ISODate) + QLatin1Char('\'');
}

}  // namespace

QString DevToolLogic::totalsSql(const QDate& from, const QDate& to)
{
    return QStringLiteral("select sum(d.daycount) as daycount, hr.fname || ' ' || hr.lname as pname, pt.longpre, "
                          "pt.posname, wc.workname") +
           QLatin1String(kJoins) + range(from, to) +
           QStringLiteral(" group by hr.perid, hr.fname, hr.lname, pt.longpre, pt.posname, wc.workname"
                          " order by wc.workname, hr.fname");
}

QString DevToolLogic::attendanceSql(const QDate& from, const QDate& to)
{
    return QStringLiteral("select pf.prefix || '-' || hr.fname || ' ' || hr.lname as pname, hr.poscode, pt.longpre, "
                          "pt.posname, wc.workname, d.cname, cd.cdevname, d.traincenter, cm.cmanagename, "
                          "d.startdate, d.enddate, pv.shortpre, pv.provname, d.daycount, d.moneybudget1, "
                          "d.moneybudget2, d.moneybudget3, d.moneybudget4") +
           QLatin1String(kJoins) + range(from, to) + QStringLiteral(" order by hr.workcode, pname, d.startdate");
}

void DevToolLogic::refresh(const QDate& from, const QDate& to)
{
    DataPacket totals = m_run(totalsSql(from, to));
    DataPacket attendance = m_run(attendanceSql(from, to));
    m_totals.setData(totals);
    m_attendance.setData(attendance);
}

QString DevDatabase::notConfigured()
{
    const QString key = QStringLiteral("DEV_ODBC_DSN");
    // Said to the user in Thai; where the setting lives is the administrator's business
    // (README, "Site settings").
    return SiteSettings::value(key).isEmpty()
               ? QStringLiteral("ยังไม่ได้ตั้งค่าการเชื่อมต่อฐานข้อมูลบุคลากร กรุณาแจ้งผู้ดูแลระบบ")
               : QString();
}

DevDatabase::DevDatabase() : m_name(QStringLiteral("dev-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

DevDatabase::~DevDatabase()
{
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
}

DataPacket DevDatabase::query(const QString& sql)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        throw DataError(QStringLiteral("ฐานข้อมูลบุคลากร: ไม่พบ ODBC driver ของ Qt (libqt6sql6-odbc)"));
    if (const QString missing = notConfigured(); !missing.isEmpty()) throw DataError(missing);
    if (!QSqlDatabase::contains(m_name)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
        db.setDatabaseName(SiteSettings::value(QStringLiteral("DEV_ODBC_DSN")));
        db.setUserName(SiteSettings::value(QStringLiteral("DEV_ODBC_USER"), QStringLiteral("dev")));
        db.setPassword(SiteSettings::value(QStringLiteral("DEV_ODBC_PASSWORD")));
    }
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.isOpen() && !db.open())
        throw DataError(QStringLiteral("ติดต่อฐานข้อมูลบุคลากร ") + db.databaseName() + QStringLiteral(" ไม่ได้: ") +
                        db.lastError().text());
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) throw DataError(q.lastError().text());
    DataPacket packet;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        FieldDef f;
        f.name = rec.fieldName(i);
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
    while (q.next()) {
        Row row;
        for (int i = 0; i < rec.count(); ++i) row << q.value(i);
        packet.rows.append(row);
    }
    return packet;
}
