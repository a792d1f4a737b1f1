/*
 * Reads and stores the exchange's call records and serves the call list and the extension map.
 * readCapture walks the capture file line by line and parseCaptureLine classifies each line. A
 * page header sets the date used for the call lines after it until the next header, and storeCall
 * inserts or updates one pabx_log row per call. load fills m_calls and remembers its query and
 * parameters, so saveAnnotations can reload the same list after storing. m_map holds the extension
 * map, loaded by loadMap and stored by saveMap.
 */
#include "registers/PabxReaderListLogic.h"

#include "core/KevraDMU.h"

#include <QFile>
#include <QTextStream>

namespace {

// The filter every listed call must pass: a class other than BRD and a duration other than zero,
// with null values compared as empty text.
const char* kListed = "ifnull(tel_class, \"\") <> \"BRD\" and ifnull(duration, \"\") <> \"00:00:00\"";

// Characters from..to (1-based, both included) of the line, trimmed.
QString slice(const QString& s, int from, int to) { return s.mid(from - 1, to - from + 1).trimmed(); }

}  // namespace

PabxCaptureLine PabxReaderListLogic::parseCaptureLine(const QString& rawLine)
{
    QString s = rawLine;
    while (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r'))) s.chop(1);
    PabxCaptureLine out;
    // A class field shorter than three characters marks a blank or short line, and a line naming
    // CLASS is the column heading; both are skipped. Passing this test also means the line has at
    // least 6 characters, so s.at(3) below is in range.
    if (slice(s, 4, 6).size() < 3 || s.contains(QLatin1String("CLASS"))) return out;
    if (s.contains(QLatin1String("PAGE"))) {
        out.kind = PabxCaptureLine::Kind::PageHeader;
        out.date = parseCaptureDate(slice(s, 1, 10));
        return out;
    }
    const QChar c4 = s.at(3);
    // Only class fields starting with P or B are calls; any other line is skipped.
    if (c4 != QLatin1Char('P') && c4 != QLatin1Char('B')) return out;
    out.kind = PabxCaptureLine::Kind::Call;
    // Columns are fixed, for example the station at characters 36 to 38 and the dialled number at
    // 47 to 60; a line shorter than a column gives that field as empty.
    out.numOfDay = slice(s, 1, 2);
    out.telClass = slice(s, 4, 6);
    out.telTime = slice(s, 10, 14);
    out.line = slice(s, 16, 18);
    out.duration = slice(s, 27, 34);
    out.station = slice(s, 36, 38);
    out.dialled = slice(s, 47, 60);
    return out;
}

QDate PabxReaderListLogic::parseCaptureDate(const QString& text)
{
    const QString t = text.trimmed();
    // An ISO date is tried first, so 2024-03-05 needs no era handling.
    QDate iso = QDate::fromString(t, Qt::ISODate);
    if (iso.isValid()) return iso;
    const QStringList parts = t.split(QRegularExpression(QStringLiteral("[/.-]")));
    if (parts.size() != 3) return {};
    bool okD = false, okM = false, okY = false;
    const int d = parts[0].toInt(&okD), m = parts[1].toInt(&okM);
    int y = parts[2].toInt(&okY);
    if (!okD || !okM || !okY) return {};
    // Two-digit years are the Buddhist era's, as the system's short date format writes them.
    if (parts[2].size() <= 2)
        y += 2500 - 543;
    else if (y > 2400)
        y -= 543;
    // Out-of-range parts such as month 13 give an invalid date, which readCapture treats as an
    // unreadable header.
    return QDate(y, m, d);
}

QStringList PabxReaderListLogic::numberItems(bool admin, const QString& login) const
{
    QStringList items =
        admin ? stations()
              : GetListFromQuery(QStringLiteral("select tel_number from pabx_map where staff_login = \"") +
                                 EscapeSQLString(login) + QStringLiteral("\" order by tel_number"));
    // Null or empty results are dropped, so a list with no real numbers also gets no --- entry.
    items.removeAll(QString());
    if (!items.isEmpty()) items.prepend(QString::fromLatin1(AllNumbers));
    return items;
}

DataPacket PabxReaderListLogic::departmentItems()
{
    return Kevra_GetDataSet(QStringLiteral("select id, name from hospital_department order by name"));
}

DataPacket PabxReaderListLogic::userItems()
{
    return Kevra_GetDataSet(QStringLiteral("select loginname, name from opduser order by name"));
}

QStringList PabxReaderListLogic::stations() const
{
    return GetListFromQuery(QStringLiteral("select distinct station from pabx_log where ") + QLatin1String(kListed) +
                            QStringLiteral(" order by station"));
}

void PabxReaderListLogic::load(const QDate& from, const QDate& to, const QString& number, bool admin,
                               const QString& login)
{
    QString sql = QStringLiteral("select * from pabx_log where tel_date between ? and ? and ") + QLatin1String(kListed);
    QVariantList params{from.toString(Qt::ISODate), to.toString(Qt::ISODate)};
    const QString n = number.trimmed();
    if (n.isEmpty()) {
        // An empty number matches nothing but still runs the query, so the grid gets its columns
        // and an empty list.
        sql += QStringLiteral(" and 1=0");
    } else if (n == QLatin1String(AllNumbers)) {
        if (!admin) {
            // A user without admin rights sees only the extensions mapped to their login.
            sql += QStringLiteral(" and station in (select tel_number from pabx_map where staff_login = ?)");
            params << login;
        }
    } else {
        sql += QStringLiteral(" and station = ?");
        params << n;
    }
    sql += QStringLiteral(" order by tel_date, tel_time");
    m_calls.setData(Kevra_GetDataSet(sql, params));
    // Kept for saveAnnotations, which reloads with the same query after storing.
    m_select = sql;
    m_params = params;
}

void PabxReaderListLogic::saveAnnotations()
{
    // A row still being edited in the grid is posted first, or its change would be missing from
    // the delta.
    if (m_calls.state() == ClientDataSet::State::Edit || m_calls.state() == ClientDataSet::State::Insert)
        m_calls.post();
    if (m_calls.changeCount() == 0) return;
    // Returns the number of rows that could not be stored.
    const int failed = Kevra_UpdateDelta(m_calls, QStringLiteral("select * from pabx_log"));
    if (failed > 0)
        throw DataError(QStringLiteral("บันทึกรายละเอียดไม่สำเร็จ ") + QString::number(failed) + QStringLiteral(" รายการ"));
    // Reloaded so the grid shows the rows as stored.
    m_calls.setData(Kevra_GetDataSet(m_select, m_params));
}

void PabxReaderListLogic::loadMap() { m_map.setData(Kevra_GetDataSet(QStringLiteral("select * from pabx_map"))); }

void PabxReaderListLogic::saveMap()
{
    // A row started by entering the empty grid but never filled in is not stored.
    if (m_map.state() == ClientDataSet::State::Insert && m_map.value("tel_number").toString().trimmed().isEmpty())
        m_map.cancel();
    if (m_map.state() == ClientDataSet::State::Edit || m_map.state() == ClientDataSet::State::Insert) m_map.post();
    if (m_map.changeCount() == 0) return;
    const int failed = Kevra_UpdateDelta(m_map, QStringLiteral("select * from pabx_map "));
    if (failed > 0)
        throw DataError(QStringLiteral("บันทึกการตั้งค่าไม่สำเร็จ ") + QString::number(failed) + QStringLiteral(" รายการ"));
}

int PabxReaderListLogic::readCapture(const QString& sourcePath, const QString& localCopy,
                                     const std::function<void(int, const QString&)>& progress)
{
    if (sourcePath.trimmed().isEmpty()) throw DataError(QStringLiteral("ไม่ได้กำหนดแฟ้มข้อมูลโทรศัพท์ (PABX_CAPTURE_FILE)"));
    // Copy with overwrite; a failed copy leaves no stale copy behind to be read in its place.
    QFile::remove(localCopy);
    if (!QFile::copy(sourcePath, localCopy))
        throw DataError(QStringLiteral("คัดลอกแฟ้ม ") + sourcePath + QStringLiteral(" ไม่ได้"));
    QFile file(localCopy);
    if (!file.open(QIODevice::ReadOnly))
        throw DataError(QStringLiteral("เปิดแฟ้ม ") + localCopy + QStringLiteral(" ไม่ได้"));
    QDate date;
    int stored = 0, number = 0;
    while (!file.atEnd()) {
        // Read as Latin-1, one byte per character, so the fixed columns stay at their byte
        // positions.
        const QString raw = QString::fromLatin1(file.readLine());
        ++number;
        // Progress is reported for every line, before the line is classified.
        if (progress) progress(number, raw.trimmed());
        const PabxCaptureLine line = parseCaptureLine(raw);
        if (line.kind == PabxCaptureLine::Kind::PageHeader) {
            date = line.date;
        } else if (line.kind == PabxCaptureLine::Kind::Call && date.isValid()) {
            storeCall(line, date);
            ++stored;
        }
    }
    return stored;
}

void PabxReaderListLogic::storeCall(const PabxCaptureLine& call, const QDate& date)
{
    const QString isoDate = date.toString(Qt::ISODate);
    ClientDataSet row;
    // Station, time, date and class identify a call, so reading the same file again updates the
    // stored rows instead of adding new ones.
    row.setData(Kevra_GetDataSet(QStringLiteral("select * from pabx_log where station = ? and tel_time = ? and "
                                                "tel_date = ? and tel_class = ?"),
                                 {call.station, call.telTime, isoDate, call.telClass}));
    if (row.isEmpty()) {
        row.append();
        // A new row takes its key from the serial counter; the identifying fields are set only on
        // insert.
        row.setValue("pabx_id", GetSerialNumber(QStringLiteral("pabx_id")));
        row.setValue("station", call.station);
        row.setValue("tel_time", call.telTime);
        row.setValue("tel_date", date);
        row.setValue("tel_class", call.telClass);
    } else {
        row.edit();
    }
    row.setValue("num_of_day", call.numOfDay);
    row.setValue("duration", call.duration);
    row.setValue("line", call.line);
    row.setValue("dialled", call.dialled);
    row.post();
    // When the posted row records no change, no update is sent.
    if (row.changeCount() == 0) return;
    // The delta is applied against the one row with this key; any failed row is raised as an
    // error.
    if (Kevra_UpdateDelta(row, QStringLiteral("select * from pabx_log where pabx_id = ") +
                                   QString::number(row.value("pabx_id").toLongLong())) > 0)
        throw DataError(QStringLiteral("บันทึกรายการโทรของเบอร์ ") + call.station + QStringLiteral(" ไม่สำเร็จ"));
}
