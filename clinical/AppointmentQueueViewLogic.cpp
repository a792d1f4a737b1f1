/*
 * Backs the appointment queue view. It builds the SQL for two lists, appointments in a date range
 * and missed ones, and loads the result into the row set cds. It then turns that row set into
 * print jobs, a spreadsheet, or rows uploaded to DW tables. Clinic, doctor and room filters arrive
 * as names and are turned into codes first. Printing, exporting and sending walk cds and move its
 * cursor, so Show must come first; the two send methods call it themselves. Free helpers format
 * grid dates and times and mask names and addresses.
 */
#include "clinical/AppointmentQueueViewLogic.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"
#include "platform/data/DataError.h"
#include "platform/office/XlsxExport.h"
#include "platform/text/DateFormat.h"
#include "platform/ui/Clock.h"
#include "reporting/ReportPrint.h"

namespace AppointmentQueue {

QStringList CardReports()
{
    return {QStringLiteral("FORM-Appointment-รพ.Norvane"), QStringLiteral("FORM-Appointment-รพ.Norvane-OPD"),
            QStringLiteral("FORM-Appointment-รพ.Norvane-LexmarkE120")};
}

namespace {

// Accepts a date, the date part of a date-time, or ISO text. Null and invalid values give no date,
// and the grid then shows ---.
std::optional<QDate> dateOf(const QVariant& v)
{
    if (v.isNull()) return std::nullopt;
    if (v.typeId() == QMetaType::QDate) return v.toDate().isValid() ? std::optional(v.toDate()) : std::nullopt;
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().isValid() ? std::optional(v.toDate()) : std::nullopt;
    return DateFormat::parseIsoDate(v.toString());
}

// Text is trimmed and tried as HH:mm:ss, then HH:mm. So " 09:30 " gives 09:30, while "9.30"
// matches neither and gives no time.
std::optional<QTime> timeOf(const QVariant& v)
{
    if (v.isNull()) return std::nullopt;
    if (v.typeId() == QMetaType::QTime) return v.toTime().isValid() ? std::optional(v.toTime()) : std::nullopt;
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().isValid() ? std::optional(v.toTime()) : std::nullopt;
    const QString s = v.toString().trimmed();
    QTime t = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
    if (!t.isValid()) t = QTime::fromString(s, QStringLiteral("HH:mm"));
    return t.isValid() ? std::optional(t) : std::nullopt;
}

}  // namespace

QString GridDateText(const QVariant& value)
{
    const auto d = dateOf(value);
    return d ? DateFormat::format(QStringLiteral("dd/mm/ee"), *d) : QStringLiteral("---");
}

QString GridTimeText(const QVariant& value)
{
    const auto t = timeOf(value);
    return t ? t->toString(QStringLiteral("HH:mm")) : QStringLiteral("---");
}

QString RangeText(const QDate& first, const QDate& last)
{
    // Both ends use the same long pattern, joined by " - ". PrintList stores the result in each
    // printed row's name6.
    const QString pattern = QStringLiteral("d mmmm eeee");
    return DateFormat::format(pattern, first) + QStringLiteral(" - ") + DateFormat::format(pattern, last);
}

QString MaskPersonName(const QString& fullName)
{
    // Collapsing the whitespace first makes the first blank end the first word. The first word
    // stays whole; what follows keeps three characters plus xxx. Example: pname "Mr", fname
    // "Anan", lname "Sukjai" arrive as "MrAnan  Sukjai", become "MrAnan Sukjai" and then "MrAnan
    // Sukxxx". A single word "Anan" gives "Anaxxx".
    const QString s = fullName.simplified();
    if (s.isEmpty()) return {};
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    if (blank < 0) return s.left(3) + QStringLiteral("xxx");
    return s.left(blank) + QLatin1Char(' ') + s.mid(blank + 1).left(3) + QStringLiteral("xxx");
}

QString MaskAddress(const QString& address)
{
    // Blank addresses stay empty. Others keep their first 25 characters and gain one x, so a
    // 40-character address becomes 26 long.
    if (address.trimmed().isEmpty()) return {};
    return address.left(25) + QLatin1Char('x');
}

bool NeedsDoctorFinder(const QString& text)
{
    // Only non-empty text under five characters is looked up. It needs the finder when no doctor
    // has exactly that name, or when that doctor's code is empty or 0.
    if (text.isEmpty() || text.size() >= 5) return false;
    const QVariant code = GetSQLData(QStringLiteral("select code from doctor where name=?"), QVariantList{text});
    return code.isNull() || code.toString().isEmpty() || code.toString() == QLatin1String("0");
}

}  // namespace AppointmentQueue

using namespace AppointmentQueue;

namespace {

// The fields of both lists. The patient's name keeps the system's two blanks before the
// last name; a missing title or name part leaves the rest of the name standing.
const char* const kSelect =
    "select v.oqueue, o.oapp_id, o.doctor, o.hn, o.vstdate, o.nextdate, o.nexttime, o.note, o.vn, o.depcode, "
    "o.spclty, concat(ifnull(p.pname,\"\"), ifnull(p.fname,\"\"), \"  \", ifnull(p.lname,\"\")) as ptname, "
    "c.name as clinic_name, d.name as doctor_name, k.department, p.cid, p.chwpart, p.amppart, p.tmbpart, "
    "p.addrpart, p.moopart, p.hometel, p.informaddr, p.informrelation, p.informname, p.informtel, h.hospcode, "
    "concat(ifnull(h.hosptype,\"\"), \" \", ifnull(h.name,\"\")) as hospname, count(distinct v.vn) as visit_count "
    "from oapp o left outer join patient p on p.hn=o.hn left outer join clinic c on c.clinic=o.clinic "
    "left outer join doctor d on d.code=o.doctor left outer join znbdepartment k on k.depcode=o.depcode ";
// Matches a hospital on the patient's three area parts. Several hospitals sharing those parts
// repeat the appointment row; the group by o.oapp_id in ListStatement folds those rows back into
// one.
const char* const kHospJoin =
    "left outer join hospcode h on p.chwpart=h.chwpart and p.amppart=h.amppart and p.tmbpart=h.tmbpart ";

// The code of a typed name, or DataError naming what was not found.
QString codeOf(const QString& sql, const QString& name, const QString& what)
{
    // Only a null result counts as not found. An empty code is returned as it is.
    const QVariant code = GetSQLData(sql, QVariantList{name});
    if (code.isNull()) throw DataError(QStringLiteral("ไม่พบ%1 \"%2\"").arg(what, name));
    return code.toString();
}

// Fields that send() copies unchanged to the DW row. nexttime, both names and both addresses are
// written separately after these.
const QStringList kSentColumns = {"cid",         "hospname",    "hospcode",       "hn",       "oqueue",  "clinic_name",
                                  "doctor_name", "vstdate",     "nextdate",       "note",     "depcode", "spclty",
                                  "department",  "visit_count", "chwpart",        "amppart",  "tmbpart", "addrpart",
                                  "moopart",     "hometel",     "informrelation", "informtel"};

}  // namespace

// Field, caption, width and alignment for the grid. ExportExcel reuses each field and caption
// pair, so a column added here also reaches the spreadsheet.
QList<ColumnSpec> AppointmentQueueViewLogic::Columns()
{
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment centre = Qt::AlignCenter;
    return {{"oqueue", "คิว ที่", 5, right},
            {"hn", "HN", 9},
            {"vn", "VN", 13},
            {"ptname", "ชื่อผู้ป่วย", 22},
            {"clinic_name", "คลินิก", 14},
            {"doctor_name", "แพทย์ผู้นัด", 16},
            {"department", "ห้องตรวจ", 12},
            {"vstdate", "วันที่มา", 9, centre},
            {"nextdate", "วันที่นัด", 9, centre},
            {"nexttime", "เวลา", 6, centre},
            {"note", "หมายเหตุ", 16},
            {"visit_count", "Visit", 5, right},
            {"cid", "cid", 14}};
}

QStringList AppointmentQueueViewLogic::ClinicNames()
{
    return GetListFromQuery(QStringLiteral("select name from clinic"));
}

QStringList AppointmentQueueViewLogic::RoomNames()
{
    return GetListFromQuery(QStringLiteral("select department from znbdepartment order by department "));
}

// pieces holds the filter conditions with ? marks. Their values must follow the two range dates.
// For the missed list, the range must come again after them for the NOT EXISTS subquery.
QString AppointmentQueueViewLogic::ListStatement(int tag, const QString& pieces)
{
    QString sql = QString::fromUtf8(kSelect);
    if (tag == ShowAppointments) {
        // The visit at which the appointment was made.
        sql += QStringLiteral("left outer join ovst v on v.vn=o.vn and v.hn=o.hn ") + QString::fromUtf8(kHospJoin) +
               QStringLiteral("where o.nextdate between ? and ? ") + pieces;
    } else {
        // The visit on the appointment day (none, for a missed one). A patient with any visit
        // in the range did come; NOT EXISTS stays right when ovst holds rows without an hn,
        // where NOT IN would list nothing. Today's appointments of patients who have not come
        // yet are listed too.
        sql += QStringLiteral("left outer join ovst v on v.vstdate=o.nextdate and v.hn=o.hn ") +
               QString::fromUtf8(kHospJoin) + QStringLiteral("where o.nextdate between ? and ? ") +
               pieces +
               QStringLiteral(" and not exists (select 1 from ovst x where x.hn=o.hn and x.vstdate between ? and ?)");
    }
    // Grouping per appointment removes rows repeated by the ovst and hospcode joins, and it makes
    // visit_count count each appointment's joined visits.
    return sql + QStringLiteral(" group by o.oapp_id order by o.nextdate, o.nexttime, o.oapp_id");
}

DataPacket AppointmentQueueViewLogic::query(int tag, const Filter& f) const
{
    QVariantList params;
    QString pieces;
    // Each filter name becomes a code before the list query runs. An unknown name throws DataError
    // here, so nothing is loaded.
    if (!f.clinicName.isEmpty()) {
        pieces += QStringLiteral(" and o.clinic=? ");
        params << codeOf(QStringLiteral("select clinic from clinic where name=?"), f.clinicName,
                         QStringLiteral("คลินิก"));
    }
    if (!f.doctorName.isEmpty()) {
        pieces += QStringLiteral(" and o.doctor=? ");
        params << codeOf(QStringLiteral("select code from doctor where name=?"), f.doctorName, QStringLiteral("แพทย์"));
    }
    if (!f.roomName.isEmpty()) {
        pieces += QStringLiteral(" and o.depcode=? ");
        params << codeOf(QStringLiteral("select depcode from znbdepartment where department=?"), f.roomName,
                         QStringLiteral("ห้องตรวจ"));
    }
    // Example for the missed list with a clinic filter: params become first, last, clinic code,
    // first, last, which matches the ? marks in order.
    const QVariantList range{DateFormat::isoDate(f.first), DateFormat::isoDate(f.last)};
    if (tag == ShowAppointments)
        params = range + params;
    else
        params = range + params + range;
    const QString sql = ListStatement(tag, pieces);
    return Kevra_GetDataSet(sql, params);
}

bool AppointmentQueueViewLogic::Show(int tag, const Filter& filter)
{
    if (tag != ShowAppointments && tag != ShowMissed) return false;
    const DataPacket rows = query(tag, filter);  // throws before cds changes
    // The current sort field is saved and applied again after the new data, so a new search keeps
    // the grid's order.
    const QString sort = cds.indexFieldNames();
    cds.setData(rows);
    if (!sort.isEmpty()) cds.setIndexFieldNames(sort);
    // Leaves the cursor on the first row. QueueCards walks from the current row, so it relies on
    // this.
    cds.first();
    return true;
}

void AppointmentQueueViewLogic::SortBy(const QString& field)
{
    // Unknown field names and an inactive set are ignored.
    if (cds.active() && cds.fieldIndex(field) >= 0) cds.setIndexFieldNames(field);
}

AppointmentQueueViewLogic::PrintJob AppointmentQueueViewLogic::PrintList(const Filter& filter)
{
    // Print rows go to the shared tempreport table, keyed by this report name and the login ID.
    // With limit 0 the select returns no rows, only the table's fields, which serve as the
    // template for appends and for Kevra_UpdateDelta.
    const QString id = LoginOnlineID;
    const QString select = QStringLiteral("select * from tempreport where reportname=\"%1\" and id=\"%2\" limit 0")
                               .arg(ListReportName, EscapeSQLString(id));
    const QString rangeText = RangeText(filter.first, filter.last);
    Connection& conn = KevraDM ? KevraDM->GetMainConnection() : GetMainConnection();
    // The old rows go and the new ones come together, or not at all.
    conn.begin();
    // Kevra_UpdateDelta reports the rows it could not write as a count rather than throwing. Any
    // count above zero undoes the whole job below.
    int failed = 0;
    QString firstError;
    try {
        Kevra_GetDataSet(QStringLiteral("delete from tempreport where reportname=? and id=?"),
                         QVariantList{ListReportName, id});
        ClientDataSet rows;
        rows.setData(Kevra_GetDataSet(select));
        auto apply = [&] {
            // Pending rows are written in batches of just over 100, then the template is reloaded
            // empty, so the change log stays small.
            const int n = Kevra_UpdateDelta(rows, select);
            failed += n;
            rows.setData(Kevra_GetDataSet(select));
        };
        if (cds.active()) {
            // The grid's row is remembered and restored after the walk. A recNo of 0 or less is
            // not restored.
            const int keep = cds.recNo();
            int num = 0;
            for (cds.first(); !cds.eof(); cds.next()) {
                rows.append();
                rows.setValue("reportname", ListReportName);
                rows.setValue("id", id);
                // num counts from 1 in the order of cds, so the printout follows the grid's
                // current sort.
                rows.setValue("num", ++num);
                rows.setValue("name", cds.value("ptname"));
                rows.setValue("name1", cds.value("clinic_name"));
                rows.setValue("name2", cds.value("doctor_name"));
                rows.setValue("name3", cds.value("hn"));
                rows.setValue("name4", cds.value("note"));
                rows.setValue("name5", cds.value("vn"));
                rows.setValue("name6", rangeText);
                rows.setValue("name7", cds.value("department"));
                rows.setValue("num2", cds.value("visit_count"));
                rows.setValue("date1", cds.value("vstdate"));
                rows.setValue("date2", cds.value("nextdate"));
                rows.setValue("date3", cds.value("nexttime"));
                rows.post();
                if (rows.changeCount() > 100) apply();
            }
            if (keep > 0) cds.setRecNo(keep);
        }
        // Writes the final batch, which holds at most 100 rows.
        if (rows.changeCount() > 0) apply();
    } catch (...) {
        conn.rollback();
        throw;
    }
    // A partial write is not kept. The delete is undone as well, so the earlier list stays in
    // tempreport.
    if (failed > 0) {
        conn.rollback();
        throw DataError(QStringLiteral("เขียนรายการพิมพ์ไม่สำเร็จ %1 รายการ").arg(failed));
    }
    conn.commit();
    // The report gets the report name and login ID to select these rows. The printer is empty, so
    // RunPrintJob takes the plain print call.
    return {ListReport, {ListReportName, id}, {}};
}

QList<AppointmentQueueViewLogic::PrintJob> AppointmentQueueViewLogic::QueueCards(bool currentOnly,
                                                                                 const QString& printer)
{
    QList<PrintJob> jobs;
    if (!cds.active() || cds.isEmpty()) return jobs;
    // Only rows with a queue number above 0 give a card. Its values are a fixed "--", the
    // patient's age text and the VN.
    auto add = [&] {
        if (cds.value("oqueue").toInt() > 0)
            jobs << PrintJob{QueueCardReport,
                             {QStringLiteral("--"), GetAgeText(cds.value("hn").toString()), cds.value("vn").toString()},
                             printer};
    };
    if (currentOnly) {
        add();
        return jobs;
    }
    // Starts at the current row, not the first. After Show that is the first row, and the loop
    // leaves cds at eof.
    for (; !cds.eof(); cds.next()) add();
    return jobs;
}

std::optional<AppointmentQueueViewLogic::PrintJob> AppointmentQueueViewLogic::Card(const QString& report,
                                                                                   const QString& printer) const
{
    if (!cds.active() || cds.isEmpty()) return std::nullopt;
    // The card is for the current row's appointment, picked by its oapp_id.
    return PrintJob{report, {cds.value("oapp_id").toString()}, printer};
}

void AppointmentQueueViewLogic::ExportExcel(const QString& path) const
{
    QList<XlsxColumn> columns;
    for (const ColumnSpec& c : Columns()) columns << XlsxColumn{c.field, c.caption};
    // An inactive set still writes a file, with no rows and no columns.
    if (!cds.active()) {
        XlsxExport::write(path, DataPacket(), {});
        return;
    }
    XlsxExport::write(path, cds, columns);
}

AppointmentQueue::Gate AppointmentQueueViewLogic::NoShowGate(QString* hospcode)
{
    // Reads the hospital named in opdconfig along with its hospcode row. The gate is refused when
    // there is no row or the type lacks one of the three hospital prefixes. A matching type with
    // an empty code gives NoCode. Otherwise the code is written to hospcode when a pointer is
    // given, and the gate opens.
    const DataPacket p =
        Kevra_GetDataSet(QStringLiteral("select o.hospitalcode,h.hospcode,h.hosptype from opdconfig o  left outer "
                                        "join hospcode h on(o.hospitalcode=h.hospcode )  "));
    if (p.rowCount() == 0) return Gate::Refused;
    const QString type = p.value(0, 2).toString();
    if (!type.startsWith(QStringLiteral("รพ")) && !type.startsWith(QStringLiteral("ร.พ")) &&
        !type.startsWith(QStringLiteral("โรง")))
        return Gate::Refused;
    const QString code = p.value(0, 1).toString();
    if (code.isEmpty()) return Gate::NoCode;
    if (hospcode) *hospcode = code;
    return Gate::Open;
}

AppointmentQueueViewLogic::SendResult AppointmentQueueViewLogic::SendNoShows(const Filter& filter,
                                                                             const QString& hospcode)
{
    // Show throws on an unknown filter name, so nothing is sent then. Otherwise every missed row
    // it loads is sent.
    Show(ShowMissed, filter);
    return send(QStringLiteral("not_appointment"), hospcode);
}

AppointmentQueueViewLogic::SendResult AppointmentQueueViewLogic::SendAppointments(const Filter& filter)
{
    // Without a hospital code nothing is loaded or sent, and a default SendResult comes back.
    if (HospitalCode.isEmpty()) return {};
    Show(ShowAppointments, filter);
    return send(QStringLiteral("www_oapp"), HospitalCode);
}

AppointmentQueueViewLogic::SendResult AppointmentQueueViewLogic::send(const QString& table, const QString& hospcode)
{
    SendResult result;
    // rows is the count loaded. failed counts rows that threw or that UpdateDeltaDW reported as
    // not written. firstError keeps only the first message.
    result.rows = cds.recordCount();
    for (cds.first(); !cds.eof(); cds.next()) {
        const QString vn = cds.value("vn").toString().trimmed();
        // A row is found by the visit and the sending hospital: the DW tables, shared with
        // other hospitals and the web site, hold no appointment number.
        const QString sql = QStringLiteral("select * from %1 where trim(vn)=\"%2\" and mainhospcode=\"%3\"")
                                .arg(table, EscapeSQLString(vn), EscapeSQLString(hospcode));
        // Each row is handled on its own. A failure is counted and the loop goes on to the next
        // row.
        try {
            ClientDataSet row;
            row.setData(GetDataSetDW(sql));
            // A new DW row is keyed by the trimmed vn and the sending hospital. An existing row is
            // edited in place, so sending twice updates instead of adding a copy.
            if (row.isEmpty()) {
                row.append();
                row.setValue("vn", vn);
                row.setValue("mainhospcode", hospcode);
            } else {
                row.edit();
            }
            for (const QString& c : kSentColumns) row.setValue(c, cds.value(c));
            const QVariant time = cds.value("nexttime");  // the DW keeps the time as text
            // Example: a time of 9:05 is sent as "09:05:00", and a null time stays null.
            row.setValue("nexttime", time.isNull() ? QVariant() : QVariant(time.toTime().toString(u"HH:mm:ss")));
            // Names and addresses are masked after the plain copy. The patient address is looked
            // up by HN, not taken from the list.
            row.setValue("ptname", MaskPersonName(cds.value("ptname").toString()));
            row.setValue("ptaddress", MaskAddress(GetPatientAddress(cds.value("hn").toString())));
            row.setValue("informname", MaskPersonName(cds.value("informname").toString()));
            row.setValue("informaddr", MaskAddress(cds.value("informaddr").toString()));
            row.post();
            if (UpdateDeltaDW(row, sql) > 0) {
                ++result.failed;
                if (result.firstError.isEmpty()) result.firstError = RecordChangedMessage();
            }
        } catch (const std::exception& e) {
            ++result.failed;
            if (result.firstError.isEmpty()) result.firstError = QString::fromUtf8(e.what());
        }
    }
    cds.first();
    return result;
}

void RunPrintJob(const AppointmentQueue::PrintJob& job)
{
    // An empty printer name uses the plain print call. A named printer gets the report directly.
    if (job.printer.isEmpty())
        PrintReportWithValues(job.report, job.values);
    else
        PrintReportToPrinterWithValues(job.report, job.values, job.printer);
}
