/*
 * Builds the SQL of the eleven TTM files and writes their results as CSV bytes. run creates the
 * folder and reads the hospital code. Then, for each entry of files(), it binds the code (and the
 * date range for service files), queries m_db and streams the packet through appendCsvLines into a
 * QSaveFile, 256 rows at a time. appendCsvLines picks one CellWriter per column with writerFor.
 * Plain columns are copied straight from the packet's arrays in blocks; the rest go through
 * cellText, the cell rule csvLine uses, with separators blanked. kCellByte, ByteSink and writeDate
 * serve those direct paths.
 */
#include "registers/ExportTTMLogic.h"

#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/text/Cp874.h"
#include "platform/text/DateFormat.h"

#include <QDir>
#include <QSaveFile>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// A SQL expression giving n spaces, used as a filler column: blanks(3) gives "REPEAT(' ',3)".
QString blanks(int n) { return QStringLiteral("REPEAT(' ',%1)").arg(n); }
// times filler columns joined by commas: blanks(200, 3) gives three 200-space columns.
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
// Ten constant columns placed after the diagnoses, dates, doctor and patient type of a visit line.
const QString kOthers =
    QStringLiteral("' ',' ','ICD10-TTM','ABC','OTHER1','OTHER2','OTHER3','OTHER4','OTHER5','OTHER6',");
// Binds the second and third placeholders to the first and last service date, both included by
// BETWEEN. Callers extend the ORDER BY with their own row id, so lines of one service keep a fixed
// order.
const QString kRange =
    QStringLiteral(" AND s.service_date BETWEEN ? AND ? ORDER BY s.service_date,s.health_med_service_id");

// Operation lines of one service type. Item, type and organ are left-joined, so an operation
// without those codes still gives a line; columns follows the hospital-code column.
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

// Medication lines of one service type: code, price, quantity and usage, then a 20-space filler
// and two constant columns.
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

// A null value gives an empty cell in every type. A date-time at exactly midnight is written as
// its date alone. Floats keep up to 15 significant digits, so 0.5 gives "0.5". Binary fields are
// read as code page 874 text.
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

// How appendCsvLines writes the cells of one column: by hand where the column's storage and
// the field's type give a cell whose text is plain to make, else through cellText.
enum class CellWriter : quint8 {
    Text,    // code page 874 bytes (text or binary fields), copied through kCellByte
    Number,  // whole numbers, in decimal digits
    Date,    // dd/mm/eeee
    Time,    // hh:mm:ss
    Other,   // cellText, then cleaned and encoded as csvLine does
};

// The direct writer is used only where the storage and the declared type agree; for example, an
// Int32 column declared Date goes to Other and is formatted by cellText instead of being printed
// as digits. Any storage not listed falls back to Other.
CellWriter writerFor(PacketColumn::Storage storage, FieldType type)
{
    using S = PacketColumn::Storage;
    switch (storage) {
    case S::Text:  // cellText decodes these through toString()
        return isTextType(type) || type == FieldType::Unknown ? CellWriter::Text : CellWriter::Other;
    case S::Bytes:  // ... and these through Cp874::decode
        return isBinaryType(type) ? CellWriter::Text : CellWriter::Other;
    case S::Int32:
    case S::Int64:  // toString() gives the digits
        return type == FieldType::Date || type == FieldType::DateTime || type == FieldType::Time ||
                       type == FieldType::Float || isBinaryType(type)
                   ? CellWriter::Other
                   : CellWriter::Number;
    case S::Date:
        return type == FieldType::Date ? CellWriter::Date : CellWriter::Other;
    case S::Time:
        return type == FieldType::Time ? CellWriter::Time : CellWriter::Other;
    default:
        return CellWriter::Other;
    }
}

// What a byte of a code page 874 cell becomes in the file: decoded and encoded again (every
// byte survives that), a separator or line break made a blank.
struct CellBytes {
    char to[256];
    CellBytes()
    {
        // Runs once for the constant kCellByte, so each byte of a Text cell later costs one table
        // look-up.
        for (int b = 0; b < 256; ++b) {
            const char16_t ch = Cp874::charFor(static_cast<unsigned char>(b));
            // A comma, CR or LF becomes a blank as in csvLine. ASCII keeps its byte; other
            // characters are encoded again, and a negative byteFor result is written as '?'.
            const int back = ch == u',' || ch == u'\r' || ch == u'\n' ? ' ' : ch < 0x80 ? int(ch) : Cp874::byteFor(ch);
            to[b] = char(back < 0 ? '?' : back);
        }
    }
};
const CellBytes kCellByte;

// A growing byte buffer written through a pointer; `room` makes space for `n` more bytes.
class ByteSink {
public:
    explicit ByteSink(QByteArray& out) : m_out(out), m_used(out.size()) {}
    // out only has its final size once the sink is gone; until then it may be longer than what was
    // written.
    ~ByteSink() { m_out.resize(m_used); }
    char* room(qsizetype n)
    {
        // Grows to at least twice the old size plus 4096 bytes, so many small appends cost few
        // reallocations. A pointer from an earlier room is void once this resizes.
        if (m_used + n > m_out.size()) m_out.resize(std::max(m_used + n, 2 * m_out.size() + 4096));
        return m_out.data() + m_used;
    }
    void commit(qsizetype n) { m_used += n; }
    void put(char c) { *room(1) = c, ++m_used; }
    void put(const QByteArray& bytes)
    {
        memcpy(room(bytes.size()), bytes.constData(), size_t(bytes.size()));
        m_used += bytes.size();
    }

private:
    QByteArray& m_out;
    qsizetype m_used;
};

// v must be 0..99; 7 gives "07".
inline char* twoDigits(char* p, int v)
{
    p[0] = char('0' + v / 10);
    p[1] = char('0' + v % 10);
    return p + 2;
}

// dd/mm/eeee of a Julian day; false for a day whose era year is not four digits (cellText
// writes those).
bool writeDate(char* p, qint64 julianDay)
{
    // Proleptic Gregorian civil date of the day, as QDate reckons it for years after 0.
    const qint64 z = julianDay - 2440588 + 719468;
    // z counts days from 1 March of year 0 (Julian day 2440588 is 1 January 1970, 719468 days
    // after that start), so a leap day falls last in its year. 146097 days make a 400-year era,
    // and the negative branch makes the division round down.
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    // The divisions remove the leap days of the 4-, 100- and 400-year cycles. Worked example:
    // Julian day 2440588 gives z 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, so day 1,
    // month 1, year 369 + 1600 + 1 = 1970.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next civil year, because the computed year starts in
    // March.
    const qint64 year = yoe + era * 400 + (month <= 2);
    const qint64 eraYear = year + DateFormat::kEraOffset;
    // Only four-digit era years fit the ten bytes the caller reserves; other days return before
    // any byte is written.
    if (year < 1 || eraYear < 1000 || eraYear > 9999) return false;
    p = twoDigits(p, day);
    *p++ = '/';
    p = twoDigits(p, month);
    *p++ = '/';
    p = twoDigits(p, int(eraYear / 100));
    twoDigits(p, int(eraYear % 100));
    return true;
}

}  // namespace

// Built on the first call and kept afterwards; run writes the files in this order. Every query
// binds the hospital code to its first placeholder and selects it as the first column. ranged
// marks the queries that also take kRange's two dates.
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
    // The trailing '/' lets the result be joined straight onto the export folder path.
    return DateFormat::format(pattern, first) + QStringLiteral(" ถึง ") + DateFormat::format(pattern, last) + u'/';
}

// The string form of a line, built with cellText cell by cell; appendCsvLines writes the same
// cells as bytes.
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

void ExportTTMLogic::appendCsvLines(QByteArray& out, const DataPacket& packet, int from, int to)
{
    // Columns past the packet's stored columns keep Other, so the direct paths only read columns
    // that exist.
    const int n = packet.fieldCount();
    std::vector<CellWriter> writers(size_t(n), CellWriter::Other);
    for (int c = 0; c < n && c < packet.rows.columnCount(); ++c)
        writers[size_t(c)] = writerFor(packet.rows.column(c).storage(), packet.fields[c].type);
    ByteSink sink(out);
    // A cell the way csvLine makes it, encoded.
    const auto slow = [&](int r, int c) {
        QString text = cellText(packet.value(r, c), packet.fields[c].type);
        for (QChar& ch : text)
            if (ch == u',' || ch == u'\r' || ch == u'\n') ch = u' ';
        sink.put(Cp874::encode(text));
    };
    // Rows go in blocks: the cells of a block are first read column by column (each column's
    // arrays in order, which the processor's caches follow), then written row by row.
    constexpr int kBlock = 128;
    struct Cell {
        const char* data;  // Text: the bytes
        qint64 value;      // Text: the length; else the number, day or milliseconds
        bool null;
    };
    // Column-major: cell i of column c sits at c*128 + i. Slots of Other columns are never filled
    // or read.
    std::vector<Cell> cells(size_t(n) * kBlock);
    for (int r0 = from; r0 < to; r0 += kBlock) {
        const int rows = std::min(kBlock, to - r0);
        for (int c = 0; c < n; ++c) {
            const CellWriter w = writers[size_t(c)];
            if (w == CellWriter::Other) continue;
            const PacketColumn& col = packet.rows.column(c);
            const bool wide = col.storage() == PacketColumn::Storage::Int64;
            Cell* cell = cells.data() + size_t(c) * kBlock;
            for (int i = 0; i < rows; ++i) {
                const int r = r0 + i;
                cell[i].null = col.isNull(r);
                if (cell[i].null) continue;
                if (w == CellWriter::Text) {
                    const QByteArrayView bytes = col.bytesAt(r);
                    // The pointer refers into the packet's column and so stays valid while packet
                    // lives. The prefetch starts loading those bytes before the write pass needs
                    // them.
                    cell[i].data = bytes.data();
                    cell[i].value = bytes.size();
#if defined(__GNUC__)
                    __builtin_prefetch(bytes.data());
#endif
                } else {
                    // Date storage gives the day number writeDate reads, Time storage the
                    // milliseconds, Number the value itself; Int32 is widened.
                    cell[i].value = wide ? col.int64At(r) : col.int32At(r);
                }
            }
        }
        for (int i = 0; i < rows; ++i) {
            const int r = r0 + i;
            for (int c = 0; c < n; ++c) {
                // The comma comes before each cell after the first, so a null cell, which writes
                // nothing, still takes its place and the line keeps its column count.
                if (c > 0) sink.put(',');
                const CellWriter w = writers[size_t(c)];
                if (w == CellWriter::Other) {
                    slow(r, c);
                    continue;
                }
                const Cell& cell = cells[size_t(c) * kBlock + size_t(i)];
                if (cell.null) continue;
                switch (w) {
                case CellWriter::Text: {
                    char* p = sink.room(cell.value);
                    const auto* src = reinterpret_cast<const unsigned char*>(cell.data);
                    // kCellByte maps one byte to one byte, so exactly cell.value bytes are
                    // reserved and committed.
                    for (qint64 k = 0; k < cell.value; ++k) p[k] = kCellByte.to[src[k]];
                    sink.commit(cell.value);
                    break;
                }
                case CellWriter::Number: {
                    // 24 bytes hold any 64-bit integer in decimal (up to 19 digits plus a sign);
                    // only the characters written are committed.
                    char* p = sink.room(24);
                    sink.commit(std::to_chars(p, p + 24, cell.value).ptr - p);
                    break;
                }
                case CellWriter::Date: {
                    // The bytes are reserved but not committed, so when writeDate declines, slow
                    // writes over the same place.
                    char* p = sink.room(10);
                    // The unset day (an invalid QDate) and far years go the long way.
                    if (cell.value != std::numeric_limits<qint32>::min() && writeDate(p, cell.value))
                        sink.commit(10);
                    else
                        slow(r, c);
                    break;
                }
                case CellWriter::Time: {
                    if (cell.value < 0 || cell.value >= 86400000) {  // an invalid QTime: cellText writes it
                        slow(r, c);
                        break;
                    }
                    // Milliseconds are cut to whole seconds: 45296789 gives 45296 s, written
                    // "12:34:56".
                    const int secs = int(cell.value / 1000);
                    char* p = sink.room(8);
                    p = twoDigits(p, secs / 3600);
                    *p++ = ':';
                    p = twoDigits(p, secs / 60 % 60);
                    *p++ = ':';
                    twoDigits(p, secs % 60);
                    sink.commit(8);
                    break;
                }
                case CellWriter::Other:
                    break;
                }
            }
            sink.put('\r');
            sink.put('\n');
        }
    }
}

ExportTTMLogic::ExportTTMLogic(Connection& connection) : m_db(connection) {}

QString ExportTTMLogic::hospitalCode()
{
    const DataPacket p = m_db.query(QStringLiteral("SELECT hospitalcode FROM opdconfig LIMIT 1"));
    // The first row's code, or an empty string when opdconfig has no rows.
    return p.rowCount() ? p.value(0, 0).toString() : QString();
}

void ExportTTMLogic::run(const QString& folder, const QDate& first, const QDate& last,
                         const std::function<void(const QString&)>& log, const std::function<void(int, int)>& progress)
{
    if (!QDir().mkpath(folder)) throw DataError(QStringLiteral("Could not create ") + folder);
    // Read once for all eleven files: it starts each file name and fills each query's first
    // placeholder.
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
        // The error is built when thrown, so it carries the file's error text at that moment.
        const auto failed = [&] { return DataError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString())); };
        if (!file.open(QIODevice::WriteOnly)) throw failed();
        QByteArray chunk;
        // flush writes the chunk whenever it passes 256 KiB and empties it without giving back its
        // room, so memory stays near one chunk rather than the whole file.
        chunk.reserve(512 * 1024);
        const auto flush = [&] {
            if (file.write(chunk) < 0) throw failed();
            chunk.truncate(0);  // keeps its room
        };
        const int count = packet.rowCount();
        // progress gets the first row of each 256-row step and, when the last step has more than
        // one row, also (count, count). With 600 rows: (1,600), (257,600), (513,600), (600,600).
        // With 513 rows the last step already reports (513,513). With no rows there are no calls
        // and the file is empty.
        for (int r = 0; r < count; r += 256) {
            const int end = std::min(r + 256, count);
            if (progress) {
                progress(r + 1, count);
                if (end == count && end - 1 != r) progress(count, count);
            }
            appendCsvLines(chunk, packet, r, end);
            if (chunk.size() >= 256 * 1024) flush();
        }
        // The remainder goes out before commit, which puts the file under its name; if an
        // exception comes earlier, the QSaveFile discards what was written.
        flush();
        if (!file.commit()) throw failed();
    }
}
