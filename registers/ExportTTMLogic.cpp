#include "registers/ExportTTMLogic.h"

#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/text/Cp874.h"
#include "platform/text/DateFormat.h"

#include <QDir>
#include <QSaveFile>

namespace {

QString blanks(int n) { return QStringLiteral("REPEAT(' ',%1)").arg(n); }
QString blanks(int n, int times)
{
    QStringList l;
    for (int i = 0; i < times; ++i) l << blanks(n);
    return l.join(u',');
}

// Patient columns of a visit line, up to the service type.
const QString kVisitHead = QStringLiteral(
    "SELECT ?,p.cid,p.hn,p.pname,p.fname,p.lname,p.sex,p.marrystatus,' ',p.occupation,p.addrpart,p.moopart,"
    "p.chwpart,p.amppart,p.tmbpart,p.birthday,s.vn,s.service_time,s.health_med_service_type_id,");
const QString kOthers =
    QStringLiteral("' ',' ','ICD10-TTM','ABC','OTHER1','OTHER2','OTHER3','OTHER4','OTHER5','OTHER6',");
const QString kRange =
    QStringLiteral(" AND s.service_date BETWEEN ? AND ? ORDER BY s.service_date,s.health_med_service_id");

QString operations(const QString& columns, int type)
{
    return QStringLiteral("SELECT ?,%1 FROM health_med_service s"
                          " JOIN health_med_service_operation o ON o.health_med_service_id=s.health_med_service_id"
                          " LEFT JOIN health_med_operation_item it ON "
                          "it.health_med_operation_item_id=o.health_med_operation_item_id"
                          " LEFT JOIN health_med_operation_type t ON "
                          "t.health_med_operation_type_id=it.health_med_operation_type_id"
                          " LEFT JOIN health_med_organ g ON g.health_med_organ_id=o.health_med_organ_id"
                          " WHERE s.health_med_service_type_id=%2")
               .arg(columns)
               .arg(type) +
           kRange + QStringLiteral(",o.health_med_service_operation_id");
}

QString medications(int type)
{
    return QStringLiteral("SELECT ?,s.health_med_service_id,m.icode,m.unitprice,m.qty,m.drugusage,%1,1,1"
                          " FROM health_med_service s"
                          " JOIN health_med_service_medication m ON m.health_med_service_id=s.health_med_service_id"
                          " WHERE s.health_med_service_type_id=%2")
               .arg(blanks(20))
               .arg(type) +
           kRange + QStringLiteral(",m.health_med_service_medication_id");
}

QString cellText(const QVariant& v, FieldType type)
{
    if (v.isNull()) return {};
    switch (type) {
    case FieldType::Date:
        return DateFormat::format(QStringLiteral("dd/mm/eeee"), v.toDate());
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0)) return DateFormat::format(QStringLiteral("dd/mm/eeee"), dt.date());
        return DateFormat::format(QStringLiteral("dd/mm/eeee hh:nn:ss"), dt);
    }
    case FieldType::Time:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case FieldType::Float:
        return QString::number(v.toDouble(), 'g', 15);
    case FieldType::Bytes:
    case FieldType::Blob:
        return Cp874::decode(v.toByteArray());
    default:
        return v.toString();
    }
}

}  // namespace

const QList<ExportTTMLogic::FileQuery>& ExportTTMLogic::files()
{
    static const QList<FileQuery> list = {
        {"-Doctor.csv",
         "SELECT ?,health_med_doctor_id,pname,fname,lname,license_number,health_med_curriculum_id,"
         "health_med_educational_id,health_med_institute_type_id,health_med_institute_id,health_med_license_type_id,"
         "health_med_doctor_type_id,health_med_curriculum_other,health_med_educational_other,"
         "health_med_institute_type_other," +
             blanks(200) + ",health_med_institute_other," + blanks(200, 3) + "," + blanks(13) +
             " FROM health_med_doctor ORDER BY health_med_doctor_id",
         false},
        {"-Diag.csv",
         "SELECT ?,health_med_provider_id,health_med_provider_pname,health_med_provider_fname,"
         "health_med_provider_lname,health_med_provider_license_no,health_med_curriculum_id,"
         "health_med_educational_id,health_med_institute_type_id,health_med_institute_id,health_med_license_type_id,"
         "health_med_provider_type_id,health_med_provider_category_id," +
             blanks(200, 6) + "," + blanks(13) + " FROM health_med_provider ORDER BY health_med_provider_id",
         false},
        {"-Drug.csv",
         "SELECT ?,health_med_medication_code,health_med_medication_name,price,'Y',drugusage"
         " FROM health_med_medication ORDER BY health_med_medication_code",
         false},
        {"-Service.csv",
         "SELECT ?,t.health_med_provider_service_type_code," + blanks(200, 12) +
             ",t.health_med_provider_service_type_code FROM health_med_provider_service_type_list l"
             " LEFT JOIN health_med_provider_service_type t"
             " ON t.health_med_provider_service_type_id=l.health_med_provider_service_type_id"
             " ORDER BY l.health_med_provider_service_type_list_id",
         false},
        {"-PHDrug.csv",
         "SELECT ?,health_med_product_id,health_med_product_name,health_med_product_type_id," + blanks(25, 3) +
             " FROM health_med_product ORDER BY health_med_product_id",
         false},
        {"-OPDVisit.csv",
         kVisitHead +
             "v.pdx,v.dx1,v.dx2,v.dx3,v.dx4,v.dx5,s.service_date,s.service_date,s.health_med_doctor_id,v.pttype," +
             kOthers +
             "'O','01','Y','Y',0,0,0 FROM health_med_service s LEFT JOIN patient p ON p.hn=s.hn"
             " LEFT JOIN vn_stat v ON v.vn=s.vn WHERE s.health_med_service_type_id=1" +
             kRange,
         true},
        {"-OPDDiag.csv",
         operations("s.health_med_service_id,CONCAT(COALESCE(g.health_med_organ_code,''),'-',"
                    "COALESCE(t.health_med_operation_type_code,''),'-',COALESCE(it.health_med_operation_item_code,'')),"
                    "o.service_price,o.health_med_organ_id,s.health_med_doctor_id,"
                    "o.health_med_service_operation_time_minute,'O',1",
                    1),
         true},
        {"-OPDDrug.csv", medications(1), true},
        {"-IPDVisit.csv",
         kVisitHead +
             "a.pdx,a.dx1,a.dx2,a.dx3,a.dx4,a.dx5,s.service_date,s.service_date,s.health_med_doctor_id,a.pttype," +
             kOthers +
             "1,1,'REFER','Y','Y',0,0,0 FROM health_med_service s LEFT JOIN patient p ON p.hn=s.hn"
             " LEFT JOIN an_stat a ON a.an=s.an WHERE s.health_med_service_type_id=2" +
             kRange,
         true},
        {"-IPDDiag.csv",
         operations("s.health_med_service_id,it.health_med_operation_type_id,o.service_price,o.health_med_organ_id,"
                    "s.health_med_doctor_id,1,o.health_med_service_operation_time_minute,'I',1",
                    2),
         true},
        {"-IPDDrug.csv", medications(2), true},
    };
    return list;
}

QString ExportTTMLogic::rangeFolderName(const QDate& first, const QDate& last)
{
    const QString pattern = QStringLiteral("dd-mm-eeee");
    return DateFormat::format(pattern, first) + QStringLiteral(" ถึง ") + DateFormat::format(pattern, last) + u'/';
}

QString ExportTTMLogic::csvLine(const DataPacket& packet, int row)
{
    QStringList cells;
    cells.reserve(packet.fieldCount());
    for (int c = 0; c < packet.fieldCount(); ++c) {
        QString text = cellText(packet.value(row, c), packet.fields[c].type);
        for (QChar& ch : text)
            if (ch == u',' || ch == u'\r' || ch == u'\n') ch = u' ';
        cells << text;
    }
    return cells.join(u',');
}

ExportTTMLogic::ExportTTMLogic(Connection& connection) : m_db(connection) {}

QString ExportTTMLogic::hospitalCode()
{
    const DataPacket p = m_db.query(QStringLiteral("SELECT hospitalcode FROM opdconfig LIMIT 1"));
    return p.rowCount() ? p.value(0, 0).toString() : QString();
}

void ExportTTMLogic::run(const QString& folder, const QDate& first, const QDate& last,
                         const std::function<void(const QString&)>& log, const std::function<void(int, int)>& progress)
{
    if (!QDir().mkpath(folder)) throw DataError(QStringLiteral("Could not create ") + folder);
    const QString hcode = hospitalCode();
    const QString dir = folder.endsWith(u'/') ? folder : folder + u'/';
    for (const FileQuery& f : files()) {
        QVariantList params{hcode};
        if (f.ranged) params << first << last;
        const DataPacket packet = m_db.query(f.sql, params);
        const QString path = dir + hcode + f.suffix;
        if (log)
            log(QStringLiteral(" Output File : %1 : %2 Records ")
                    .arg(QDir::toNativeSeparators(path))
                    .arg(packet.rowCount()));
        // Written as it is made, a few hundred lines at a time; the file appears whole at the
        // end or not at all.
        QSaveFile file(path);
        const auto failed = [&] { return DataError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString())); };
        if (!file.open(QIODevice::WriteOnly)) throw failed();
        QString chunk;
        const auto flush = [&] {
            if (file.write(Cp874::encode(chunk)) < 0) throw failed();
            chunk.clear();
        };
        for (int r = 0; r < packet.rowCount(); ++r) {
            if (progress && (r % 256 == 0 || r + 1 == packet.rowCount())) progress(r + 1, packet.rowCount());
            chunk += csvLine(packet, r);
            chunk += QStringLiteral("\r\n");
            if (chunk.size() >= 256 * 1024) flush();
        }
        flush();
        if (!file.commit()) throw failed();
    }
}
