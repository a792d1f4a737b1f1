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
#include <cstring>
#include <mysql.h>

namespace {

const QStringList kColumns = {"cid",    "pname",   "fname",    "lname",   "birthdate", "sex",   "tambon", "moi_status",
                              "datein", "dateexp", "hospmain", "hospsub", "pttype",    "mtext", "cardid", "subtype"};
const QStringList kDates = {"birthdate", "datein", "dateexp"};
bool isDateColumn(int i) { return i == 4 || i == 8 || i == 9; }

// Lines of a file: a last line without its end counts too.
int countLines(QFile& file)
{
    int lines = 0;
    char last = '\n';
    QByteArray buf(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buf.data(), buf.size());
        if (n < 0) throw DataError(QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString()));
        if (n == 0) break;
        lines += int(std::count(buf.constData(), buf.constData() + n, '\n'));
        last = buf[n - 1];
    }
    return lines + (last != '\n' ? 1 : 0);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n' || c == char(0xA0); }

// The fields of a line in code page 874 bytes (every character one byte): ";" separates,
// a field may be enclosed in double quotes ("" inside is one quote), line ends outside
// quotes are dropped.
void splitBytes(const QByteArray& line, QList<QByteArray>& fields)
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

LineUse prepare(const QByteArray& raw, int number, Line& line, const std::function<void(const QString&)>& say)
{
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
    static const char* names[3] = {"birthdate", "begindate", "enddate"};
    const int at[3] = {4, 8, 9};
    for (int d = 0; d < 3; ++d) {
        const auto date = ImportMoiLogic::eraDate(QString::fromLatin1(line.fields[at[d]]));
        if (date && !date->isValid())
            say(QStringLiteral("Line %1: Error : convert %2").arg(number).arg(QLatin1String(names[d])));
        line.dates[d] = date && date->isValid() ? *date : QDate();
    }
    return LineUse::Store;
}

// A value for LOAD DATA's default format: tab between fields, backslash escapes, \N = NULL.
void appendEscaped(QByteArray& out, const QByteArray& v)
{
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
    QFile* file = nullptr;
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
            const QByteArray raw = f->file->readLine();
            const LineUse use = prepare(raw, number, f->line, f->say);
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
    splitBytes(Cp874::encode(line), bytes);
    QStringList fields;
    for (const QByteArray& b : bytes) fields << Cp874::decode(b);
    return fields;
}

std::optional<QDate> ImportMoiLogic::eraDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() != 8) return std::nullopt;
    bool okY = false, okM = false, okD = false;
    const int y = t.left(4).toInt(&okY), m = t.mid(4, 2).toInt(&okM), d = t.mid(6, 2).toInt(&okD);
    if (!okY || !okM || !okD) return QDate();
    return QDate(y - 543, m, d);
}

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
    result.lines = countLines(file);
    say(QStringLiteral("Read %1 Lines").arg(result.lines));
    if (!file.seek(0)) throw DataError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));

    if (m_bulk && m_db.dialect() == SqlDialect::MySql && bulkImport(file, result, say, progress)) return result;
    result.stored = result.skipped = 0;
    if (!file.seek(0)) throw DataError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));

    BatchUpsert out(m_db, QStringLiteral("hipdata"), kColumns, kDates);
    QVariantList values;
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
            const LineUse use = prepare(file.readLine(), n, line, say);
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

// MariaDB: the lines go through the server's bulk load (LOAD DATA LOCAL, fed by our own
// reader, never a file the server names) into a private staging table, then into
// `hipdata` in one statement that updates the rows already there. Multi-row INSERTs cost
// the server two to three times the bulk load. False when the server refuses local loads
// (nothing done; the caller imports through INSERTs instead).
bool ImportMoiLogic::bulkImport(QFile& file, Result& result, const std::function<void(const QString&)>& say,
                                const std::function<bool(int, int)>& progress)
{
    // A connection of its own: the window pumps events while the server reads the lines,
    // and nothing else may then talk on the main connection's half-finished statement.
    Connection db(m_db.params());
    auto* mysql = static_cast<MYSQL*>(db.nativeHandle());
    const QString cols = kColumns.join(u',');
    Feed feed;
    QString error;
    int code = 0;
    // One pass of the file into `into` ("INTO TABLE x", "IGNORE INTO TABLE x"); false when
    // the server did not take it (error and code set, the feed says whether it was cancelled).
    const auto load = [&](const QString& into, bool quiet) {
        if (!file.seek(0)) throw DataError(QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString()));
        feed = Feed{};
        feed.file = &file;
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
            say(QStringLiteral("Cancelled: nothing of %1 was stored").arg(file.fileName()));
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
            const char* info = mysql_info(mysql);
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("Skipped: (\\d+)")).match(QString::fromLatin1(info ? info : ""));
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
