#include "registers/ImportMoiLogic.h"

#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/text/Cp874.h"
#include "platform/ui/Clock.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QStringList kColumns = {"cid",    "pname",   "fname",    "lname",   "birthdate", "sex",   "tambon", "moi_status",
                              "datein", "dateexp", "hospmain", "hospsub", "pttype",    "mtext", "cardid", "subtype"};
const int kBatch = 500;

QString upsertHead() { return QStringLiteral("INSERT INTO hipdata (%1) VALUES ").arg(kColumns.join(u',')); }
QString upsertTail()
{
    // A date that could not be read leaves the stored one as it was.
    QStringList sets;
    for (const QString& c : kColumns.mid(1)) {
        if (c == "birthdate" || c == "datein" || c == "dateexp")
            sets << QStringLiteral("%1=IFNULL(VALUES(%1),%1)").arg(c);
        else
            sets << QStringLiteral("%1=VALUES(%1)").arg(c);
    }
    return QStringLiteral(" ON DUPLICATE KEY UPDATE ") + sets.join(u',');
}

}  // namespace

QStringList ImportMoiLogic::splitLine(const QString& line)
{
    QStringList fields;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        if (quoted) {
            if (ch == u'"') {
                if (i + 1 < line.size() && line[i + 1] == u'"') {
                    cur += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cur += ch;
            }
        } else if (ch == u'"' && cur.trimmed().isEmpty()) {
            cur.clear();
            quoted = true;
        } else if (ch == u';') {
            fields << cur;
            cur.clear();
        } else if (ch != u'\r' && ch != u'\n') {
            cur += ch;
        }
    }
    fields << cur;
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
    const QByteArray all = file.readAll();
    QList<QByteArray> raw = all.split('\n');
    if (!raw.isEmpty() && raw.last().isEmpty()) raw.removeLast();
    result.lines = int(raw.size());
    say(QStringLiteral("Read %1 Lines").arg(result.lines));

    const QString head = upsertHead(), tail = upsertTail();
    QStringList values;
    const auto flush = [&] {
        if (values.isEmpty()) return;
        m_db.execute(head + values.join(u',') + tail);
        values.clear();
    };
    const QString rowPattern = QStringLiteral("(") + QStringList(kFieldCount, QStringLiteral("?")).join(u',') + u')';
    m_db.begin();
    try {
        for (int n = 0; n < result.lines; ++n) {
            if (progress && !progress(n + 1, result.lines)) {
                m_db.rollback();
                result.cancelled = true;
                result.stored = 0;
                say(QStringLiteral("Cancelled: nothing of %1 was stored").arg(path));
                return result;
            }
            const QStringList f = splitLine(Cp874::decode(raw[n]));
            if (f.value(0).trimmed().size() != 13) continue;
            if (f.size() < kFieldCount) {
                ++result.skipped;
                say(QStringLiteral("Line %1: %2 fields, %3 needed; skipped").arg(n + 1).arg(f.size()).arg(kFieldCount));
                continue;
            }
            QVariantList params;
            for (int i = 0; i < kFieldCount; ++i) {
                const QString& c = kColumns[i];
                if (c == "birthdate" || c == "datein" || c == "dateexp") {
                    const auto d = eraDate(f[i]);
                    if (d && !d->isValid()) {
                        const char* what = c == "birthdate" ? "birthdate" : c == "datein" ? "begindate" : "enddate";
                        say(QStringLiteral("Line %1: Error : convert %2").arg(n + 1).arg(QLatin1String(what)));
                    }
                    params << (d && d->isValid() ? QVariant(*d) : QVariant(QMetaType(QMetaType::QDate)));
                } else {
                    params << (i == 0 ? f[i].trimmed() : f[i]);
                }
            }
            values << m_db.bindParams(rowPattern, params);
            ++result.stored;
            if (values.size() >= kBatch) flush();
            if ((n + 1) % 1000 == 0)
                say(QStringLiteral("%1 - %2 Records")
                        .arg(Clock::instance().now().time().toString(QStringLiteral("HH:mm:ss")))
                        .arg(n + 1));
        }
        flush();
        m_db.commit();
    } catch (...) {
        m_db.rollback();
        throw;
    }
    return result;
}
