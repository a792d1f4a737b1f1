#include "registers/ImportMoiLogic.h"

#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/text/Cp874.h"
#include "platform/ui/Clock.h"
#include "registers/BatchUpsert.h"

#include <QFile>
#include <QRegularExpression>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>
#include <mysql.h>

namespace {

const QStringList kColumns = {"cid",    "pname",   "fname",    "lname",   "birthdate", "sex",   "tambon", "moi_status",
                              "datein", "dateexp", "hospmain", "hospsub", "pttype",    "mtext", "cardid", "subtype"};
const QStringList kDates = {"birthdate", "datein", "dateexp"};
bool isDateColumn(int i) { return i == 4 || i == 8 || i == 9; }

// The lines of a file, whatever their ends: LF, CR LF and CR alone each end a line, and a
// last line without an end counts too. A line longer than `limit` bytes is read through to
// its end without being held (only the reader's buffer is ever in memory) and reported as
// too long.
class LineReader {
public:
    enum Status { Got, TooLong, End };
    LineReader(QFile& file, qsizetype limit) : m_file(file), m_limit(limit), m_buf(1 << 20, Qt::Uninitialized) {}

    // The next line without its end into `line` (nullptr: only counted).
    Status next(QByteArray* line)
    {
        if (line) line->resize(0);  // keeps its room for the next line
        bool any = false, tooLong = false;
        qsizetype length = 0;
        for (;;) {
            if (m_pos == m_len && !fill()) return !any ? End : tooLong ? TooLong : Got;
            const char* p = m_buf.constData();
            if (m_skipLf) {  // the LF of a CR LF split between two reads
                m_skipLf = false;
                if (p[m_pos] == '\n') ++m_pos;
                continue;
            }
            any = true;
            const qsizetype from = m_pos;
            qsizetype e = from;
            while (e < m_len && p[e] != '\n' && p[e] != '\r') ++e;
            length += e - from;
            if (length > m_limit) {
                tooLong = true;
                if (line) line->clear();
            } else if (line) {
                line->append(p + from, e - from);
            }
            m_pos = e;
            if (e < m_len) {
                m_skipLf = p[e] == '\r';
                ++m_pos;
                return tooLong ? TooLong : Got;
            }
        }
    }
    // Lines from the start to the end (LF, CR and CR LF each end one; a last line without
    // an end counts too); the reader is left at the start.
    int count()
    {
        rewind();
        qint64 n = 0;
        char last = '\n', before = 0;
        while (fill()) {
            const char* p = m_buf.constData();
            n += std::count(p, p + m_len, '\n');
            const qint64 cr = std::count(p, p + m_len, '\r');
            if (cr > 0) {  // a CR LF is one line end, not two
                n += cr;
                if (before == '\r' && p[0] == '\n') --n;
                for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '\r', size_t(p + m_len - q))));)
                    if (++q < p + m_len && *q == '\n') --n;
            } else if (before == '\r' && p[0] == '\n') {
                --n;
            }
            before = last = p[m_len - 1];
        }
        rewind();
        return int(n + (last != '\n' && last != '\r' ? 1 : 0));
    }
    QString fileName() const { return m_file.fileName(); }
    void rewind()
    {
        if (!m_file.seek(0))
            throw DataError(QStringLiteral("Cannot read %1: %2").arg(m_file.fileName(), m_file.errorString()));
        m_pos = m_len = 0;
        m_skipLf = false;
    }

private:
    bool fill()
    {
        const qint64 n = m_file.read(m_buf.data(), m_buf.size());
        if (n < 0)
            throw DataError(QStringLiteral("Cannot read %1: %2").arg(m_file.fileName(), m_file.errorString()));
        m_pos = 0;
        m_len = n;
        return n > 0;
    }
    QFile& m_file;
    qsizetype m_limit;
    QByteArray m_buf;
    qsizetype m_pos = 0, m_len = 0;
    bool m_skipLf = false;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n' || c == char(0xA0); }

// The fields of a line in code page 874 bytes (every character one byte): ";" separates,
// a field may be enclosed in double quotes ("" inside is one quote), line ends outside
// quotes are dropped.
void splitQuoted(const QByteArray& line, QList<QByteArray>& fields);

// Lines without quotes or line ends (nearly all) are cut at each ";" without copying: the
// fields point into `line`, so they are used before `line` changes.
void splitBytes(const QByteArray& line, QList<QByteArray>& fields)
{
    const char* p = line.constData();
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] == '"' || p[i] == '\r' || p[i] == '\n') return splitQuoted(line, fields);
    fields.clear();
    qsizetype from = 0;
    for (;;) {
        const void* semi = std::memchr(p + from, ';', size_t(n - from));
        const qsizetype end = semi ? static_cast<const char*>(semi) - p : n;
        fields << QByteArray::fromRawData(p + from, end - from);
        if (!semi) return;
        from = end + 1;
    }
}

void splitQuoted(const QByteArray& line, QList<QByteArray>& fields)
{
    fields.clear();
    QByteArray cur;
    bool quoted = false, blankSoFar = true;
    const char* p = line.constData();
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char ch = p[i];
        if (quoted) {
            if (ch == '"') {
                if (i + 1 < n && p[i + 1] == '"') {
                    cur += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cur += ch;
            }
        } else if (ch == '"' && blankSoFar) {
            cur.clear();
            quoted = true;
            blankSoFar = false;
        } else if (ch == ';') {
            fields << cur;
            cur.clear();
            blankSoFar = true;
        } else if (ch != '\r' && ch != '\n') {
            cur += ch;
            blankSoFar = blankSoFar && isBlank(ch);
        }
    }
    fields << cur;
}

// An era date "yyyymmdd" of 8 characters once trimmed (see ImportMoiLogic::eraDate).
std::optional<QDate> eraDateBytes(QByteArrayView b)
{
    qsizetype s = 0, e = b.size();
    while (s < e && isBlank(b[s])) ++s;
    while (e > s && isBlank(b[e - 1])) --e;
    const QByteArrayView t = b.sliced(s, e - s);
    if (t.size() != 8) return std::nullopt;
    int v[8];
    for (int i = 0; i < 8; ++i) {
        if (t[i] < '0' || t[i] > '9') return QDate();
        v[i] = t[i] - '0';
    }
    return QDate(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3] - 543, v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

QByteArray trimmedBytes(const QByteArray& b)
{
    qsizetype s = 0, e = b.size();
    while (s < e && isBlank(b[s])) ++s;
    while (e > s && isBlank(b[e - 1])) --e;
    return b.mid(s, e - s);
}

// One line checked and prepared: false when it is passed over (no citizen number) or
// skipped (logged). Dates are an invalid QDate where the column keeps its stored value.
struct Line {
    QList<QByteArray> fields;
    QDate dates[3];
};

enum class LineUse { Store, PassOver, Skip };

// The longest value each field's column holds (characters, one byte each in code page 874);
// -1 where there is no limit to check (dates, or a database that keeps any length).
using ColumnLimits = std::array<qint64, ImportMoiLogic::kFieldCount>;

// A comma inside a field has always reached `hipdata` as "^": programs that read the table
// expect it there.
void markCommas(QByteArray& raw) { raw.replace(',', '^'); }

LineUse prepare(QByteArray& raw, int number, Line& line, const ColumnLimits& limits,
                const std::function<void(const QString&)>& say)
{
    markCommas(raw);
    splitBytes(raw, line.fields);
    if (trimmedBytes(line.fields[0]).size() != 13) return LineUse::PassOver;
    if (line.fields.size() < ImportMoiLogic::kFieldCount) {
        say(QStringLiteral("Line %1: %2 fields, %3 needed; skipped")
                .arg(number)
                .arg(line.fields.size())
                .arg(ImportMoiLogic::kFieldCount));
        return LineUse::Skip;
    }
    line.fields[0] = trimmedBytes(line.fields[0]);
    // A value its column cannot hold whole is never stored cut: the line is told and skipped.
    for (int i = 0; i < ImportMoiLogic::kFieldCount; ++i)
        if (limits[i] >= 0 && line.fields[i].size() > limits[i]) {
            say(QStringLiteral("Line %1: %2 \"%3\" is %4 characters, the column holds %5; skipped")
                    .arg(number)
                    .arg(kColumns[i], Cp874::decode(line.fields[i].left(40)))
                    .arg(line.fields[i].size())
                    .arg(limits[i]));
            return LineUse::Skip;
        }
    static const char* names[3] = {"birthdate", "begindate", "enddate"};
    const int at[3] = {4, 8, 9};
    for (int d = 0; d < 3; ++d) {
        const auto date = eraDateBytes(line.fields[at[d]]);
        if (date && !date->isValid())
            say(QStringLiteral("Line %1: Error : convert %2").arg(number).arg(QLatin1String(names[d])));
        line.dates[d] = date && date->isValid() ? *date : QDate();
    }
    return LineUse::Store;
}

// The next line read and prepared; a line too long to read is told and skipped.
LineUse readLine(LineReader& reader, QByteArray& raw, int number, qsizetype maxLine, Line& line,
                 const ColumnLimits& limits, const std::function<void(const QString&)>& say)
{
    switch (reader.next(&raw)) {
    case LineReader::TooLong:
        say(QStringLiteral("Line %1: longer than %2 characters; skipped").arg(number).arg(maxLine));
        return LineUse::Skip;
    case LineReader::End:  // the file got shorter since it was counted
        return LineUse::PassOver;
    case LineReader::Got: break;
    }
    return prepare(raw, number, line, limits, say);
}

// A value for LOAD DATA's default format: tab between fields, backslash escapes, \N = NULL.
void appendEscaped(QByteArray& out, const QByteArray& v)
{
    bool plain = true;
    for (char c : v)
        if (c == '\\' || c == '\t' || c == '\n' || c == '\r' || c == '\0') {
            plain = false;
            break;
        }
    if (plain) {
        out += v;
        return;
    }
    for (char c : v) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default: out += c;
        }
    }
}

void appendDate(QByteArray& out, const QDate& d)
{
    if (!d.isValid()) {
        out += "\\N";
        return;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    out += buf;
}

// The file fed to the server's bulk load line by line as it asks for data, so the file is
// never held whole and the server works while the next lines are prepared.
struct Feed {
    LineReader* reader = nullptr;
    qsizetype maxLine = 0;
    const ColumnLimits* limits = nullptr;
    std::vector<int> rowLines;  // the file line of each row sent, for the server's warnings
    QByteArray raw;
    int lines = 0, n = 0;
    ImportMoiLogic::Result* result = nullptr;
    std::function<void(const QString&)> say;
    std::function<bool(int, int)> progress;
    QByteArray pending;
    qsizetype at = 0;
    bool started = false, cancelled = false;
    QString error;
    Line line;
};

int feedInit(void** ptr, const char*, void* userdata)
{
    auto* f = static_cast<Feed*>(userdata);
    f->started = true;
    *ptr = f;
    return 0;
}

int feedRead(void* ptr, char* buf, unsigned int len)
{
    auto* f = static_cast<Feed*>(ptr);
    if (f->at > 0) {  // what the server took goes, once per request
        f->pending.remove(0, f->at);
        f->at = 0;
    }
    try {
        while (f->pending.size() < qsizetype(len) && f->n < f->lines) {
            const int number = ++f->n;
            if (f->progress && !f->progress(number, f->lines)) {
                f->cancelled = true;
                return -1;
            }
            const LineUse use = readLine(*f->reader, f->raw, number, f->maxLine, f->line, *f->limits, f->say);
            if (use == LineUse::Skip) ++f->result->skipped;
            if (use == LineUse::Store) {
                for (int i = 0; i < ImportMoiLogic::kFieldCount; ++i) {
                    if (i > 0) f->pending += '\t';
                    if (isDateColumn(i))
                        appendDate(f->pending, f->line.dates[i == 4 ? 0 : i == 8 ? 1 : 2]);
                    else
                        appendEscaped(f->pending, f->line.fields[i]);
                }
                f->pending += '\n';
                f->rowLines.push_back(number);
                ++f->result->stored;
            }
            if (number % 1000 == 0)
                f->say(QStringLiteral("%1 - %2 Records")
                           .arg(Clock::instance().now().time().toString(QStringLiteral("HH:mm:ss")))
                           .arg(number));
        }
    } catch (const std::exception& e) {
        f->error = QString::fromUtf8(e.what());
        return -1;
    }
    const qsizetype take = qMin<qsizetype>(len, f->pending.size() - f->at);
    std::memcpy(buf, f->pending.constData() + f->at, size_t(take));
    f->at += take;
    return int(take);
}

void feedEnd(void*) {}

int feedError(void* ptr, char* msg, unsigned int len)
{
    auto* f = static_cast<Feed*>(ptr);
    const QByteArray m = f->cancelled ? QByteArray("cancelled") : f->error.toUtf8();
    std::snprintf(msg, len, "%s", m.constData());
    return 2000;
}

}  // namespace

QStringList ImportMoiLogic::splitLine(const QString& line)
{
    QList<QByteArray> bytes;
    QByteArray raw = Cp874::encode(line);
    markCommas(raw);
    splitBytes(raw, bytes);
    QStringList fields;
    for (const QByteArray& b : bytes) fields << Cp874::decode(b);
    return fields;
}

std::optional<QDate> ImportMoiLogic::eraDate(const QString& text)
{
    return eraDateBytes(text.toLatin1());
}

namespace {

ColumnLimits columnLimits(Connection& db)
{
    ColumnLimits limits;
    limits.fill(-1);
    if (db.dialect() != SqlDialect::MySql) return limits;
    const DataPacket p = db.query(QStringLiteral("select column_name, character_maximum_length from "
                                                 "information_schema.columns where table_schema = database() and "
                                                 "table_name = 'hipdata'"));
    for (int r = 0; r < p.rowCount(); ++r) {
        const int i = kColumns.indexOf(p.value(r, 0).toString().toLower());
        if (i >= 0 && !isDateColumn(i) && !p.value(r, 1).isNull()) limits[i] = p.value(r, 1).toLongLong();
    }
    return limits;
}

// What one pass over the file needs, shared by both paths.
struct Pass {
    LineReader& reader;
    qsizetype maxLine;
    const ColumnLimits& limits;
};

// MariaDB: the lines go through the server's bulk load (LOAD DATA LOCAL, fed by our own
// reader, never a file the server names) into a private staging table, then into
// `hipdata` in one statement that updates the rows already there. Multi-row INSERTs cost
// the server two to three times the bulk load. False when the server refuses local loads
// (nothing done; the caller imports through INSERTs instead).
//
// Values are checked against their columns before they are sent; should the server still
// change one (it only warns during a local load), the warnings are told with their lines
// and nothing is stored.
bool bulkImport(Connection& main, const Pass& pass, ImportMoiLogic::Result& result,
                const std::function<void(const QString&)>& say, const std::function<bool(int, int)>& progress)
{
    // A connection of its own: the window pumps events while the server reads the lines,
    // and nothing else may then talk on the main connection's half-finished statement.
    Connection db(main.params());
    auto* mysql = static_cast<MYSQL*>(db.nativeHandle());
    const QString cols = kColumns.join(u',');
    const QString fileName = pass.reader.fileName();
    Feed feed;
    QString error;
    int code = 0;
    // One pass of the file into `into` ("INTO TABLE x", "IGNORE INTO TABLE x"); false when
    // the server did not take it (error and code set, the feed says whether it was cancelled).
    const auto load = [&](const QString& into, bool quiet) {
        pass.reader.rewind();
        feed = Feed{};
        feed.reader = &pass.reader;
        feed.maxLine = pass.maxLine;
        feed.limits = &pass.limits;
        feed.lines = result.lines;
        feed.result = &result;
        feed.say = quiet ? std::function<void(const QString&)>([](const QString&) {}) : say;
        feed.progress = progress;
        result.stored = result.skipped = 0;
        mysql_set_local_infile_handler(mysql, feedInit, feedRead, feedEnd, feedError, &feed);
        const QByteArray sql = QStringLiteral("LOAD DATA LOCAL INFILE 'population' %1 "
                                              "CHARACTER SET tis620 FIELDS TERMINATED BY '\\t' ESCAPED BY '\\\\' "
                                              "LINES TERMINATED BY '\\n' (%2)")
                                   .arg(into, cols)
                                   .toLatin1();
        const int rc = mysql_real_query(mysql, sql.constData(), (unsigned long)sql.size());
        error = rc != 0 ? QString::fromUtf8(mysql_error(mysql)) : QString();
        code = rc != 0 ? int(mysql_errno(mysql)) : 0;
        mysql_set_local_infile_default(mysql);
        return rc == 0;
    };
    // The server's warnings of the last load other than skipped repeats, with their lines.
    const auto changedValues = [&]() {
        QStringList out;
        if (mysql_warning_count(mysql) == 0) return out;
        const DataPacket w = db.query(QStringLiteral("SHOW WARNINGS"));
        static const QRegularExpression atRow(QStringLiteral(" at row (\\d+)"));
        for (int r = 0; r < w.rowCount(); ++r) {
            if (w.value(r, 1).toInt() == 1062) continue;  // a repeated number, handled below
            QString message = w.value(r, 2).toString();
            const QRegularExpressionMatch m = atRow.match(message);
            const qsizetype row = m.hasMatch() ? m.captured(1).toLongLong() : 0;
            if (row >= 1 && row <= qsizetype(feed.rowLines.size()))
                message = QStringLiteral("Line %1: ").arg(feed.rowLines[size_t(row - 1)]) + message.left(m.capturedStart());
            out << message;
        }
        return out;
    };
    const auto refuseChanged = [&](const QStringList& changed) {
        for (const QString& l : changed) say(l);
        throw DataError(QStringLiteral("The server would have changed %1 value(s) of %2; nothing was stored")
                            .arg(changed.size())
                            .arg(fileName));
    };
    const auto dropStage = [&] {
        try {
            db.execute(QStringLiteral("DROP TEMPORARY TABLE IF EXISTS moi_import_stage"));
        } catch (...) {}
    };
    // A load the server refused: nothing is kept.
    const auto failed = [&]() -> bool {
        db.rollback();
        dropStage();
        if (feed.cancelled) {
            result.cancelled = true;
            result.stored = 0;
            say(QStringLiteral("Cancelled: nothing of %1 was stored").arg(fileName));
            return true;
        }
        if (!feed.started) return false;  // local loads refused: nothing was read
        throw DatabaseError(feed.error.isEmpty() ? error : feed.error, code);
    };

    db.begin();
    bool quiet = false;
    try {
        // A first import (the table is empty) takes the lines straight in. Only when the file
        // repeats a citizen number (the server skipped lines) does it go again through the
        // staging table below, in the same transaction, whose upsert then gives each number
        // its last line exactly as it does for a table that had rows.
        if (db.query(QStringLiteral("SELECT 1 FROM hipdata LIMIT 1")).rowCount() == 0) {
            if (!load(QStringLiteral("IGNORE INTO TABLE hipdata"), false)) return failed();
            const char* rawInfo = mysql_info(mysql);
            const QString info = QString::fromLatin1(rawInfo ? rawInfo : "");  // before the next statement
            const QStringList changed = changedValues();
            if (!changed.isEmpty()) refuseChanged(changed);
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Skipped: (\\d+)")).match(info);
            if (m.hasMatch() && m.captured(1).toLongLong() == 0) {
                db.commit();
                return true;
            }
            quiet = true;  // the lines' problems were told in the first pass
        }
        db.execute(QStringLiteral("DROP TEMPORARY TABLE IF EXISTS moi_import_stage"));
        db.execute(QStringLiteral("CREATE TEMPORARY TABLE moi_import_stage ENGINE=MyISAM SELECT %1 FROM hipdata WHERE 1=0")
                       .arg(cols));
        if (!load(QStringLiteral("INTO TABLE moi_import_stage"), quiet)) return failed();
        const QStringList changed = changedValues();
        if (!changed.isEmpty()) refuseChanged(changed);
        db.execute(QStringLiteral("INSERT INTO hipdata (%1) SELECT %1 FROM moi_import_stage").arg(cols) +
                   BatchUpsert::updateClause(QStringLiteral("hipdata"), kColumns, kDates));
        db.commit();
    } catch (...) {
        if (db.inTransaction()) db.rollback();
        dropStage();
        throw;
    }
    dropStage();
    return true;
}

}  // namespace

ImportMoiLogic::ImportMoiLogic(Connection& connection) : m_db(connection) {}

ImportMoiLogic::Result ImportMoiLogic::importFile(const QString& path, const std::function<void(const QString&)>& log,
                                                  const std::function<bool(int, int)>& progress)
{
    Result result;
    QFile file(path);
    if (!file.exists()) return result;
    if (!file.open(QIODevice::ReadOnly))
        throw DataError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    const auto say = [&](const QString& l) {
        if (log) log(l);
    };
    say(QStringLiteral("Read text file %1 - %2").arg(path).arg(QLocale(QLocale::English).toString(file.size())));
    // Read twice, never held whole: once to count the lines for the progress, then the import.
    LineReader reader(file, m_maxLine);
    result.lines = reader.count();
    say(QStringLiteral("Read %1 Lines").arg(result.lines));
    const ColumnLimits limits = columnLimits(m_db);
    const Pass pass{reader, m_maxLine, limits};

    if (m_bulk && m_db.dialect() == SqlDialect::MySql && bulkImport(m_db, pass, result, say, progress)) return result;
    result.stored = result.skipped = 0;
    reader.rewind();

    BatchUpsert out(m_db, QStringLiteral("hipdata"), kColumns, kDates);
    QVariantList values;
    QByteArray raw;
    Line line;
    m_db.begin();
    try {
        for (int n = 1; n <= result.lines; ++n) {
            if (progress && !progress(n, result.lines)) {
                m_db.rollback();
                result.cancelled = true;
                result.stored = 0;
                say(QStringLiteral("Cancelled: nothing of %1 was stored").arg(path));
                return result;
            }
            const LineUse use = readLine(reader, raw, n, m_maxLine, line, limits, say);
            if (use == LineUse::Skip) ++result.skipped;
            if (use == LineUse::Store) {
                values.clear();
                for (int i = 0; i < kFieldCount; ++i)
                    values << (isDateColumn(i) ? (line.dates[i == 4 ? 0 : i == 8 ? 1 : 2].isValid()
                                                      ? QVariant(line.dates[i == 4 ? 0 : i == 8 ? 1 : 2])
                                                      : QVariant(QMetaType(QMetaType::QDate)))
                                               : QVariant(Cp874::decode(line.fields[i])));
                out.add(values);
                ++result.stored;
            }
            if (n % 1000 == 0)
                say(QStringLiteral("%1 - %2 Records")
                        .arg(Clock::instance().now().time().toString(QStringLiteral("HH:mm:ss")))
                        .arg(n));
        }
        out.flush();
        m_db.commit();
    } catch (...) {
        m_db.rollback();
        throw;
    }
    return result;
}
