#include "platform/data/Connection.h"

#include "platform/data/ConnectionDriver.h"
#include "platform/data/ConnectionRecovery.h"
#include "platform/data/SqlAnalyzer.h"

#include <QDate>
#include <QDateTime>
#include <QtAlgorithms>
#include <QElapsedTimer>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>
#include <QTime>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
struct Monitors {
    QMutex mutex;
    std::map<int, TraceHook> hooks;
    int nextId = 1;
};
Monitors& monitors()
{
    static Monitors m;
    return m;
}

// Whether anyone sees the statements: the text of one is made only then.
bool tracingOn(const TraceHook& own)
{
    if (own) return true;
    Monitors& m = monitors();
    QMutexLocker lock(&m.mutex);
    return !m.hooks.empty();
}

// What a connection keeps beside its members: the owner's state hook, the session
// settings to replay after a reconnect, the server's packet limit, and what the session
// holds that a new one would not have.
struct Extras {
    ConnectionStateHook hook;
    QStringList sessionSettings;
    qint64 maxPacket = 0;
    bool autocommitOff = false;
    int namedLocks = 0;  // GET_LOCK calls not yet released
    bool tablesLocked = false;
    bool temporaryTables = false;
    bool userVariables = false;
    bool lost = false;          // the next statement opens a new session
    quint64 lostSession = 0;  // the server's id of a session lost with an unknown outcome
    bool lostTold = false;  // Lost was told and no Connected since
};
struct ExtrasTable {
    QMutex mutex;
    std::unordered_map<const Connection*, Extras> byConnection;
};
ExtrasTable& extrasTable()
{
    static ExtrasTable t;
    return t;
}
template <typename F>
auto withExtras(const Connection* c, F&& f)
{
    ExtrasTable& t = extrasTable();
    QMutexLocker lock(&t.mutex);
    return f(t.byConnection[c]);
}
void dropExtras(const Connection* c)
{
    ExtrasTable& t = extrasTable();
    QMutexLocker lock(&t.mutex);
    t.byConnection.erase(c);
}
void tell(const Connection* c, ConnectionState state)
{
    const ConnectionStateHook hook = withExtras(c, [state](Extras& x) {
        if (state != ConnectionState::Reconnecting) x.lostTold = state == ConnectionState::Lost;
        return x.hook;
    });
    if (hook) hook(state);
}

void forgetSession(const Connection* c, bool& inTransaction);
void readStatus(const Connection* c, ConnectionDriver* driver, bool& inTransaction);

QString timeText(const QTime& t)
{
    return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}
}  // namespace

Connection::Connection(const ConnectionParams& params) : m_params(params) { cacheDialect(); }

void Connection::cacheDialect()
{
    m_dialectKnown = false;
    if (protocolSupported(m_params.protocol)) {
        m_dialect = dialect();
        m_dialectKnown = true;
    }
}

Connection::~Connection()
{
    close();
    dropExtras(this);
}

void Connection::setParams(const ConnectionParams& params)
{
    close();
    withExtras(this, [](Extras& x) {
        x.lost = false;
        x.lostSession = 0;
        return 0;
    });
    m_params = params;
    cacheDialect();
}

bool Connection::protocolSupported(const QString& protocol)
{
    const QString p = protocol.trimmed().toLower();
    return p.startsWith(QLatin1String("mysql")) || p.startsWith(QLatin1String("sqlite"));
}

QString Connection::sessionSqlMode(const QString& serverMode)
{
    QStringList flags = serverMode.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const char* drop : {"ONLY_FULL_GROUP_BY", "ANSI_QUOTES", "NO_BACKSLASH_ESCAPES"})
        flags.removeAll(QLatin1String(drop));
    return flags.join(QLatin1Char(','));
}

SqlDialect Connection::dialect() const
{
    if (m_dialectKnown) return m_dialect;
    const QString p = m_params.protocol.trimmed().toLower();
    if (p.startsWith(QLatin1String("mysql"))) return SqlDialect::MySql;
    if (p.startsWith(QLatin1String("sqlite"))) return SqlDialect::Sqlite;
    throw DataError(QStringLiteral("Protocol \"%1\" is not supported: this program connects only to MySQL/MariaDB "
                                   "(\"mysql…\") and SQLite (\"sqlite…\") databases")
                        .arg(m_params.protocol));
}

bool Connection::isOpen() const { return m_driver && m_driver->isOpen(); }

void Connection::open()
{
    if (isOpen()) return;
    const SqlDialect d = dialect();
    auto driver = d == SqlDialect::MySql ? makeMariaDbDriver() : makeSqliteDriver();
    // After a loss the new session gets the old one's settings and the owner is told.
    const bool again = withExtras(this, [](Extras& x) { return x.lost; });
    if (again) tell(this, ConnectionState::Reconnecting);
    try {
        driver->open(m_params);
    } catch (...) {
        if (again) tell(this, ConnectionState::Lost);
        throw;
    }
    m_driver = std::move(driver);
    forgetSession(this, m_inTransaction);
    readStatus(this, m_driver.get(), m_inTransaction);
    const qint64 maxPacket = m_driver->maxPacket();
    const bool wasLost = withExtras(this, [&](Extras& x) {
        x.maxPacket = maxPacket;
        return x.lostTold;
    });
    if (!again) {
        // A connection told lost and opened again by the next statement is back: say so, or
        // the owner would show the loss for the rest of the session.
        if (wasLost) tell(this, ConnectionState::Connected);
        return;
    }
    const QStringList settings = withExtras(this, [](Extras& x) { return x.sessionSettings; });
    for (const QString& setting : settings) {
        try {
            qint64 n = 0;
            m_driver->run(m_driver->encode(setting), &n);
        } catch (const DataError&) {}
    }
    readStatus(this, m_driver.get(), m_inTransaction);
    withExtras(this, [](Extras& x) {
        x.lost = false;
        return 0;
    });
    tell(this, ConnectionState::Connected);
}

void Connection::close()
{
    if (m_driver) m_driver->close();
    m_driver.reset();
    forgetSession(this, m_inTransaction);
}

void Connection::ensureOpen()
{
    if (!isOpen()) open();
}

void* Connection::nativeHandle()
{
    ensureOpen();
    return m_driver->handle();
}

void Connection::trace(const QString& sql, qint64 elapsedMs, const QString& error) const
{
    TraceEvent ev{this, sql, elapsedMs, error.isEmpty(), error};
    if (m_trace) m_trace(ev);
    Monitors& m = monitors();
    std::map<int, TraceHook> hooks;
    {
        QMutexLocker lock(&m.mutex);
        if (m.hooks.empty()) return;
        hooks = m.hooks;
    }
    for (const auto& [id, hook] : hooks) hook(ev);
}

int Connection::addMonitor(TraceHook hook)
{
    Monitors& m = monitors();
    QMutexLocker lock(&m.mutex);
    const int id = m.nextId++;
    m.hooks[id] = std::move(hook);
    return id;
}

void Connection::removeMonitor(int id)
{
    Monitors& m = monitors();
    QMutexLocker lock(&m.mutex);
    m.hooks.erase(id);
}

namespace {
constexpr int kServerGone = 2006;  // CR_SERVER_GONE_ERROR: the statement never reached the server
constexpr int kMaxSessionSettings = 32;

// The index of the quote that closes the one at `open` (n or past it when none does): a
// doubled quote stands for itself and, where the dialect has them, a backslash escapes the
// next character (never inside a `quoted` name).
qsizetype closingQuote(const QString& sql, qsizetype open, bool backslashEscapes)
{
    const QChar c = sql[open];
    const qsizetype n = sql.size();
    qsizetype i = open + 1;
    while (i < n) {
        if (sql[i] == QLatin1Char('\\') && c != QLatin1Char('`') && backslashEscapes) {
            i += 2;
            continue;
        }
        if (sql[i] == c) {
            if (i + 1 < n && sql[i + 1] == c) {
                i += 2;
                continue;
            }
            break;
        }
        ++i;
    }
    return i;
}

// The statement's code, upper case: string literals become '', quoted names and comments a
// blank; the code inside an executable comment ("/*!40101 ... */") stays, as the server
// runs it.
QString codeOnly(const QString& sql)
{
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    bool inExecutable = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            i = closingQuote(sql, i, true);
            out += c == QLatin1Char('`') ? QStringLiteral(" X ") : QStringLiteral("''");
            continue;
        }
        if ((c == QLatin1Char('-') && i + 2 < n && sql[i + 1] == QLatin1Char('-') && sql[i + 2].isSpace()) ||
            c == QLatin1Char('#')) {
            while (i < n && sql[i] != QLatin1Char('\n')) ++i;
            out += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            qsizetype j = i + 2;
            if (j < n && sql[j] == QLatin1Char('M')) ++j;
            if (j < n && sql[j] == QLatin1Char('!')) {
                ++j;
                while (j < n && sql[j].isDigit()) ++j;
                inExecutable = true;
                out += QLatin1Char(' ');
                i = j - 1;
                continue;
            }
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 1;
            out += QLatin1Char(' ');
            continue;
        }
        if (inExecutable && c == QLatin1Char('*') && i + 1 < n && sql[i + 1] == QLatin1Char('/')) {
            inExecutable = false;
            out += QLatin1Char(' ');
            ++i;
            continue;
        }
        if (c.unicode() < 0x80)
            out += c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : (c.isSpace() ? QChar(u' ') : c);
        else
            out += c.isSpace() ? QChar(u' ') : c.toUpper();
    }
    return out.simplified();
}

// What a statement does to the session beyond its own result.
struct SessionEffects {
    int namedLocksTaken = 0;
    int namedLocksReleased = 0;
    bool allNamedLocksReleased = false;
    bool locksTables = false;
    bool unlocksTables = false;
    bool temporaryTable = false;
    bool userVariable = false;
    bool mayCommit = false;  // commits, explicitly or implicitly, what the session holds
    bool setsAutocommit = false;
};

// The first words of statements that leave a transaction's rows as they are: a lost reply
// to one of them inside a transaction means the server rolled everything back.
const QStringList& transactionKeepers()
{
    static const QStringList keeps = {
        QStringLiteral("SELECT"),  QStringLiteral("INSERT"),   QStringLiteral("UPDATE"),    QStringLiteral("DELETE"),
        QStringLiteral("REPLACE"), QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE"),
        QStringLiteral("DO"),      QStringLiteral("SHOW"),     QStringLiteral("WITH"),      QStringLiteral("VALUES"),
        QStringLiteral("SET"),     QStringLiteral("DESC"),     QStringLiteral("DESCRIBE"),  QStringLiteral("EXPLAIN"),
        QStringLiteral("(")};
    return keeps;
}

// Whether the text at `at` reads `word` (lower-case ASCII letters) in any case.
bool readsWord(const char16_t* p, qsizetype at, qsizetype n, const char* word)
{
    if (at < 0) return false;
    for (; *word; ++word, ++at)
        if (at >= n || (p[at] | 0x20) != char16_t(*word)) return false;
    return true;
}

// The effects of the usual statement, read in one pass over its text without the copy the
// full reading makes: a first word of ASCII letters (or an opening parenthesis) after
// nothing but blanks, and nowhere a "@" or the words LOCK, TEMPORARY or AUTOCOMMIT in any
// case (nor the two lower-case letters outside ASCII whose capitals are ASCII), so none of
// the effects the full reading looks for can be there. nullopt for any other text.
std::optional<SessionEffects> plainEffects(const QString& sql)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(sql.constData());
    const qsizetype n = sql.size();
    qsizetype start = 0;
    while (start < n && QChar::isSpace(p[start])) ++start;
    if (start == n) return std::nullopt;
    qsizetype end = start;
    if (p[start] != u'(') {
        while (end < n && (p[end] | 0x20) >= u'a' && (p[end] | 0x20) <= u'z') ++end;
        if (end == start || (end < n && !QChar::isSpace(p[end]))) return std::nullopt;
    }
    // Each word is looked for from a letter that is rare in SQL: the K of LOCK, the Y of
    // TEMPORARY, the U of AUTOCOMMIT.
    for (qsizetype i = start; i < n; ++i) {
#ifdef __SSE2__
        // Eight characters at a time while none of them is one the loop below acts on: the
        // four letters above and "@" (both cases), and the two capitals' small forms.
        while (n - i >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i folded = _mm_or_si128(v, _mm_set1_epi16(0x20));
            __m128i hit = _mm_cmpeq_epi16(folded, _mm_set1_epi16(u'k'));
            hit = _mm_or_si128(hit, _mm_cmpeq_epi16(folded, _mm_set1_epi16(u'y')));
            hit = _mm_or_si128(hit, _mm_cmpeq_epi16(folded, _mm_set1_epi16(u'u')));
            hit = _mm_or_si128(hit, _mm_cmpeq_epi16(folded, _mm_set1_epi16(u'`')));
            hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, _mm_set1_epi16(0x131)));
            hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, _mm_set1_epi16(0x17F)));
            const int mask = _mm_movemask_epi8(hit);
            if (mask) {
                i += qCountTrailingZeroBits(unsigned(mask)) / 2;
                break;
            }
            i += 8;
        }
        if (i >= n) break;
#endif
        const char16_t c = p[i];
        if (c >= 0x80) {
            if (c == 0x131 || c == 0x17F) return std::nullopt;
            continue;
        }
        switch (c | 0x20) {
        case u'`':
            if (c == u'@') return std::nullopt;
            break;
        case u'k':
            if (readsWord(p, i - 3, n, "lock")) return std::nullopt;
            break;
        case u'y':
            if (readsWord(p, i - 8, n, "temporary")) return std::nullopt;
            break;
        case u'u':
            if (readsWord(p, i - 1, n, "autocommit")) return std::nullopt;
            break;
        default:
            break;
        }
    }
    SessionEffects e;
    if (end > start) {
        // ASCII letters only: compared with the upper-case words letter by letter.
        e.mayCommit = true;
        for (const QString& keep : transactionKeepers()) {
            if (keep.size() != end - start) continue;
            qsizetype k = 0;
            while (k < keep.size() && (p[start + k] & ~0x20) == keep[k].unicode()) ++k;
            if (k == keep.size()) e.mayCommit = false;
        }
    }
    return e;
}

SessionEffects sessionEffects(const QString& sql)
{
    if (const std::optional<SessionEffects> plain = plainEffects(sql)) return *plain;
    static const QRegularExpression getLock(QStringLiteral("\\bGET_LOCK\\s*\\("));
    static const QRegularExpression releaseLock(QStringLiteral("\\bRELEASE_LOCK\\s*\\("));
    static const QRegularExpression releaseAll(QStringLiteral("\\bRELEASE_ALL_LOCKS\\s*\\("));
    static const QRegularExpression temporary(QStringLiteral("\\bCREATE\\s+(OR\\s+REPLACE\\s+)?TEMPORARY\\s+TABLE\\b"));
    static const QRegularExpression userVar(QStringLiteral("(^|[^@])@(?!@)"));
    static const QRegularExpression autocommit(QStringLiteral("\\bAUTOCOMMIT\\b"));
    const QString code = codeOnly(sql);
    SessionEffects e;
    // Every statement passes here: a pattern is tried only when the word it looks for is in
    // the text at all, so a plain SELECT costs a few scans rather than six pattern matches.
    if (code.contains(QLatin1String("LOCK"))) {
        e.namedLocksTaken = int(code.count(getLock));
        e.namedLocksReleased = int(code.count(releaseLock));
        e.allNamedLocksReleased = code.contains(releaseAll);
        e.locksTables = code.startsWith(QLatin1String("LOCK TABLE"));
        e.unlocksTables = code.startsWith(QLatin1String("UNLOCK TABLE"));
    }
    e.temporaryTable = code.contains(QLatin1String("TEMPORARY")) && code.contains(temporary);
    e.userVariable = code.contains(u'@') && code.contains(userVar);
    e.setsAutocommit = code.startsWith(QLatin1String("SET ")) && code.contains(autocommit);
    const qsizetype blank = code.indexOf(u' ');
    const QString first = blank < 0 ? code : code.left(blank);
    e.mayCommit = (!transactionKeepers().contains(first) && !first.startsWith(QLatin1Char('('))) || e.setsAutocommit;
    return e;
}

// A session SET of the caller's, kept to be run again after a reconnect. User variables
// and autocommit are not: the caller is told that they were lost.
void rememberSessionSetting(const Connection* c, const QString& sql, const SessionEffects& effects)
{
    const QString t = sql.trimmed();
    if (!t.startsWith(QLatin1String("SET "), Qt::CaseInsensitive)) return;
    if (effects.userVariable || effects.setsAutocommit) return;
    const QString rest = t.mid(4).trimmed().toUpper();
    for (const char* global : {"GLOBAL", "PASSWORD", "TRANSACTION", "@@GLOBAL", "ROLE", "DEFAULT ROLE"})
        if (rest.startsWith(QLatin1String(global))) return;
    withExtras(c, [&](Extras& x) {
        x.sessionSettings.removeAll(t);
        x.sessionSettings.append(t);
        while (x.sessionSettings.size() > kMaxSessionSettings) x.sessionSettings.removeFirst();
        return 0;
    });
}
}  // namespace

namespace {
void forgetSession(const Connection* c, bool& inTransaction)
{
    inTransaction = false;
    withExtras(c, [](Extras& x) {
        x.autocommitOff = false;
        x.namedLocks = 0;
        x.tablesLocked = x.temporaryTables = x.userVariables = false;
        return 0;
    });
}

// The transaction state the server reported with its last reply.
void readStatus(const Connection* c, ConnectionDriver* driver, bool& inTransaction)
{
    if (!driver) return;
    const ConnectionDriver::SessionStatus s = driver->sessionStatus();
    inTransaction = s.inTransaction;
    withExtras(c, [&](Extras& x) {
        x.autocommitOff = !s.autocommit;
        return 0;
    });
}

bool holdsState(const Connection* c, bool inTransaction)
{
    return inTransaction || withExtras(c, [](Extras& x) {
               return x.autocommitOff || x.namedLocks > 0 || x.tablesLocked || x.temporaryTables || x.userVariables;
           });
}

void noteSession(const Connection* c, SqlDialect dialect, const QString& sql, const DataPacket* result)
{
    const SessionEffects e = sessionEffects(sql);
    // "SELECT GET_LOCK(...)" answered 0 or NULL: the lock was not taken.
    const bool refused = e.namedLocksTaken == 1 && result && result->fieldCount() == 1 && result->rowCount() == 1 &&
                         result->value(0, 0).toInt() != 1;
    const bool changes = e.namedLocksTaken || e.namedLocksReleased || e.allNamedLocksReleased || e.locksTables ||
                         e.unlocksTables || e.temporaryTable || e.userVariable;
    if (changes)
        withExtras(c, [&](Extras& x) {
            if (!refused) x.namedLocks += e.namedLocksTaken;
            x.namedLocks = e.allNamedLocksReleased ? 0 : qMax(0, x.namedLocks - e.namedLocksReleased);
            if (e.locksTables) x.tablesLocked = true;
            if (e.unlocksTables) x.tablesLocked = false;
            if (e.temporaryTable) x.temporaryTables = true;
            if (e.userVariable) x.userVariables = true;
            return 0;
        });
    if (dialect == SqlDialect::MySql) rememberSessionSetting(c, sql, e);
}

// Opens a new session in place of a lost one, with the caller's session settings.
void reconnect(Connection& self)
{
    withExtras(&self, [](Extras& x) {
        x.lost = true;
        return 0;
    });
    self.close();
    self.open();
}

// Runs `work` (the statements `statements`) on the open driver, taking up a lost
// connection (see ConnectionRecovery.h).
template <typename Work>
auto recovering(Connection& self, std::unique_ptr<ConnectionDriver>& driver, bool& inTransaction,
                const QStringList& statements, Work&& work)
{
    if (!self.isOpen()) self.open();
    auto lose = [&](bool outcomeKnown) {
        const quint64 id = outcomeKnown || !driver ? 0 : driver->sessionId();
        withExtras(&self, [&](Extras& x) {
            x.lostSession = id;
            x.lost = true;
            return 0;
        });
        self.close();
        tell(&self, ConnectionState::Lost);
    };
    // Lost while idle: nothing of this statement has left, so it may go on a new session,
    // unless the old one held something the new one would not have.
    if (driver->peerClosed()) {
        if (holdsState(&self, inTransaction)) {
            lose(true);
            throw DatabaseError(lostTransactionMessage(), kServerGone, statements.join(QStringLiteral(";\n")));
        }
        reconnect(self);
    }
    for (int attempt = 0;; ++attempt) {
        try {
            auto result = work();
            readStatus(&self, driver.get(), inTransaction);
            return result;
        } catch (const DatabaseError& e) {
            if (databaseErrorCause(e.code()) != DatabaseErrorCause::ConnectionLost) {
                readStatus(&self, driver.get(), inTransaction);
                throw;
            }
            const bool held = holdsState(&self, inTransaction);
            const bool sent = e.code() != kServerGone;
            // Only a statement that provably never left the client goes again.
            if (!sent && !held && attempt == 0) {
                reconnect(self);
                continue;
            }
            bool commits = false;
            for (const QString& s : statements) commits = commits || sessionEffects(s).mayCommit;
            // The server rolls back what an open transaction held; a statement that could
            // have committed it, or that ran in autocommit, may or may not have been stored.
            const bool autocommitOff = withExtras(&self, [](Extras& x) { return x.autocommitOff; });
            const bool rolledBack = !sent || ((inTransaction || autocommitOff) && !commits);
            lose(rolledBack);
            throw DatabaseError(rolledBack ? lostTransactionMessage() : unknownOutcomeMessage(), e.code(), e.sql());
        }
    }
}
}  // namespace

bool holdsSessionState(const Connection& connection) { return holdsState(&connection, connection.inTransaction()); }

bool settleLostSession(Connection& connection, int timeoutMs)
{
    const quint64 id = withExtras(&connection, [](Extras& x) { return x.lostSession; });
    if (!id || connection.dialect() != SqlDialect::MySql) return true;
    try {
        try {
            connection.execute(QStringLiteral("KILL CONNECTION %1").arg(id));
        } catch (const DatabaseError& e) {
            if (databaseErrorCause(e) == DatabaseErrorCause::ConnectionLost) throw;
            // Gone already (1094), or not ours to end: wait for the server to end it.
        }
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            const DataPacket p = connection.query(
                QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1").arg(id));
            if (p.value(0, 0).toLongLong() == 0) break;
            if (timer.elapsed() > timeoutMs) return false;
            QThread::msleep(50);
        }
    } catch (const DataError&) {
        return false;
    }
    withExtras(&connection, [&](Extras& x) {
        if (x.lostSession == id) x.lostSession = 0;
        return 0;
    });
    return true;
}

namespace {
// The trace's text of a bound statement: a long value shown by its size, since its literal
// could be megabytes.
QString traceText(const Connection& c, const QStringList& pieces, const QVariantList& values)
{
    constexpr qsizetype kTraceValueLimit = 64 * 1024;
    QString out = pieces.value(0);
    for (qsizetype k = 0; k < values.size(); ++k) {
        const QVariant& v = values[k];
        const qsizetype size = v.metaType().id() == QMetaType::QByteArray ? v.toByteArray().size()
                               : v.metaType().id() == QMetaType::QString  ? v.toString().size()
                                                                          : 0;
        out += size >= kTraceValueLimit ? QStringLiteral("<%1 bytes>").arg(size) : c.literal(v);
        out += pieces.value(k + 1);
    }
    return out;
}
}  // namespace

void setConnectionStateHook(Connection& connection, ConnectionStateHook hook)
{
    withExtras(&connection, [&](Extras& x) {
        x.hook = std::move(hook);
        return 0;
    });
}

qint64 maxAllowedPacket(Connection& connection)
{
    if (!connection.isOpen()) connection.open();
    return withExtras(&connection, [](Extras& x) { return x.maxPacket; });
}

DataPacket Connection::query(const QString& sql)
{
    QElapsedTimer timer;
    timer.start();
    qint64 affected = 0;
    try {
        DataPacket p = recovering(*this, m_driver, m_inTransaction, QStringList{sql},
                                  [&] { return m_driver->run(m_driver->encode(sql), &affected); });
        m_lastAffected = affected;
        noteSession(this, m_dialect, sql, &p);
        if (tracingOn(m_trace)) trace(sql, timer.elapsed(), {});
        return p;
    } catch (const DataError& e) {
        if (tracingOn(m_trace)) trace(sql, timer.elapsed(), e.message());
        throw;
    }
}

qint64 Connection::execute(const QString& sql)
{
    query(sql);
    return m_lastAffected;
}

DataPacket Connection::runBound(const Bound& bound)
{
    QElapsedTimer timer;
    timer.start();
    qint64 affected = 0;
    // The statement's own text, values as placeholders: what decides its effects on the
    // session is the code, never a value.
    const QString code = bound.pieces.join(QLatin1Char('?'));
    try {
        DataPacket p = recovering(*this, m_driver, m_inTransaction, QStringList{code},
                                  [&] { return m_driver->runBound(bound.pieces, bound.values, &affected); });
        m_lastAffected = affected;
        noteSession(this, m_dialect, code, &p);
        if (tracingOn(m_trace)) trace(traceText(*this, bound.pieces, bound.values), timer.elapsed(), {});
        return p;
    } catch (const DataError& e) {
        if (tracingOn(m_trace)) trace(traceText(*this, bound.pieces, bound.values), timer.elapsed(), e.message());
        throw;
    }
}

DataPacket Connection::query(const QString& sql, const QVariantList& params)
{
    return runBound(splitParams(sql, &params, nullptr));
}

qint64 Connection::execute(const QString& sql, const QVariantList& params)
{
    runBound(splitParams(sql, &params, nullptr));
    return m_lastAffected;
}

DataPacket Connection::query(const QString& sql, const QVariantMap& params)
{
    return runBound(splitParams(sql, nullptr, &params));
}

qint64 Connection::execute(const QString& sql, const QVariantMap& params)
{
    runBound(splitParams(sql, nullptr, &params));
    return m_lastAffected;
}

void Connection::executeScript(const QString& sql)
{
    for (const QString& s : SqlAnalyzer::splitStatements(sql)) execute(s);
}

void Connection::executeBatch(const QStringList& statements, QList<qint64>& affected)
{
    affected.clear();
    if (statements.isEmpty()) return;
    const QString text = statements.join(QStringLiteral(";\n"));
    QElapsedTimer timer;
    timer.start();
    try {
        try {
            recovering(*this, m_driver, m_inTransaction, statements, [&] {
                affected.clear();
                QList<QByteArray> encoded;
                encoded.reserve(statements.size());
                for (const QString& s : statements) encoded.append(m_driver->encode(s));
                m_driver->runBatch(encoded, affected);
                return 0;
            });
        } catch (const DataError&) {
            // The statements before the failing one ran.
            for (qsizetype i = 0; i < affected.size() && i < statements.size(); ++i)
                noteSession(this, m_dialect, statements[i], nullptr);
            throw;
        }
        for (const QString& s : statements) noteSession(this, m_dialect, s, nullptr);
        m_lastAffected = affected.isEmpty() ? 0 : affected.last();
        if (tracingOn(m_trace)) trace(text, timer.elapsed(), {});
    } catch (const DataError& e) {
        if (tracingOn(m_trace)) trace(text, timer.elapsed(), e.message());
        throw;
    }
}

qint64 Connection::lastInsertId() const { return isOpen() ? m_driver->lastInsertId() : 0; }
qint64 Connection::lastAffectedRows() const { return m_lastAffected; }

void Connection::begin()
{
    execute(dialect() == SqlDialect::MySql ? QStringLiteral("START TRANSACTION") : QStringLiteral("BEGIN"));
}

void Connection::commit() { execute(QStringLiteral("COMMIT")); }

void Connection::rollback()
{
    // No session, no transaction: nothing to connect for.
    if (!isOpen()) {
        m_inTransaction = false;
        return;
    }
    try {
        execute(QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError& e) {
        // A lost session's transaction is gone on the server: rolled back as asked.
        if (databaseErrorCause(e) != DatabaseErrorCause::ConnectionLost) throw;
    }
    m_inTransaction = false;
}

QString Connection::escapeString(const QString& text) const
{
    if (dialect() == SqlDialect::Sqlite) return QString(text).replace(QLatin1Char('\''), QStringLiteral("''"));
    // MySQL rules for a single-byte character set (mysql_real_escape_string).
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 0:
            out += QLatin1String("\\0");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\'':
            out += QLatin1String("\\'");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case 0x1A:
            out += QLatin1String("\\Z");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString Connection::quoteString(const QString& text) const
{
    return QLatin1Char('\'') + escapeString(text) + QLatin1Char('\'');
}

QString Connection::quoteIdentifier(const QString& name) const
{
    const bool my = dialect() == SqlDialect::MySql;
    const QChar q = my ? QLatin1Char('`') : QLatin1Char('"');
    QStringList parts = name.split(QLatin1Char('.'));
    for (QString& p : parts) p = q + QString(p).replace(q, QString(q) + q) + q;
    return parts.join(QLatin1Char('.'));
}

std::optional<QString> plainLiteral(const QVariant& v)
{
    if (v.isNull()) return QStringLiteral("NULL");
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
        return QString::number(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return QString::number(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d)) return QStringLiteral("NULL");
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return QStringLiteral("X'") + QString::fromLatin1(b.toHex()) + QLatin1Char('\'');
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return d.isValid() ? QLatin1Char('\'') + d.toString(Qt::ISODate) + QLatin1Char('\'') : QStringLiteral("NULL");
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        return t.isValid() ? QLatin1Char('\'') + timeText(t) + QLatin1Char('\'') : QStringLiteral("NULL");
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid()) return QStringLiteral("NULL");
        return QLatin1Char('\'') + dt.date().toString(Qt::ISODate) + QLatin1Char(' ') + timeText(dt.time()) +
               QLatin1Char('\'');
    }
    default:
        return std::nullopt;
    }
}

QString Connection::literal(const QVariant& v) const
{
    if (std::optional<QString> plain = plainLiteral(v)) return *plain;
    const QString text = v.toString();
    // SQLite's parser stops at a NUL byte: such a text goes in as its UTF-8 bytes.
    if (dialect() == SqlDialect::Sqlite && text.contains(QChar(0)))
        return QStringLiteral("CAST(X'") + QString::fromLatin1(text.toUtf8().toHex()) + QStringLiteral("' AS TEXT)");
    return quoteString(text);
}

namespace {
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }
}  // namespace

Connection::Bound Connection::splitParams(const QString& sql, const QVariantList* list, const QVariantMap* map) const
{
    const bool my = dialect() == SqlDialect::MySql;
    Bound out;
    QString piece;
    QStringList names;  // names in order of first appearance (list form)
    bool positional = false, named = false;
    const int n = int(sql.size());
    auto context = [&] { return sql.left(200); };
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            const int start = i;
            i = int(closingQuote(sql, i, my));
            piece += QStringView(sql).mid(start, qMin(i, n - 1) - start + 1);
            continue;
        }
        const bool lineComment =
            (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) || (my && c == QLatin1Char('#'));
        if (lineComment) {
            const int end = int(sql.indexOf(QLatin1Char('\n'), i));
            const int stop = end < 0 ? n : end;
            piece += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
            const int stop = end < 0 ? n : end + 2;
            piece += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c == QLatin1Char('?')) {
            if (map) throw DataError(QStringLiteral("A \"?\" parameter needs a list of values: %1").arg(context()));
            positional = true;
            if (out.values.size() >= list->size())
                throw DataError(QStringLiteral("Too few parameters for the statement: %1").arg(context()));
            out.values.append(list->at(out.values.size()));
            out.pieces.append(piece);
            piece.clear();
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_')) &&
            (i == 0 || (!isWordChar(sql[i - 1]) && sql[i - 1] != QLatin1Char(':')))) {
            int j = i + 1;
            while (j < n && isWordChar(sql[j])) ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            named = true;
            if (map) {
                const auto it = map->constFind(name);
                if (it == map->constEnd())
                    throw DataError(QStringLiteral("No value for the parameter :%1 of: %2").arg(name, context()));
                out.values.append(*it);
            } else {
                int k = int(names.indexOf(name));
                if (k < 0) {
                    if (names.size() >= list->size())
                        throw DataError(QStringLiteral("Too few parameters for the statement: %1").arg(context()));
                    names.append(name);
                    k = int(names.size()) - 1;
                }
                out.values.append(list->at(k));
            }
            out.pieces.append(piece);
            piece.clear();
            i = j - 1;
            continue;
        }
        piece += c;
    }
    out.pieces.append(piece);
    if (positional && named)
        throw DataError(QStringLiteral("\"?\" and named parameters cannot be mixed: %1").arg(context()));
    const qsizetype used = named ? names.size() : out.values.size();
    if (list && used != list->size())
        throw DataError(QStringLiteral("Too many parameters for the statement: %1").arg(context()));
    return out;
}

QString Connection::boundText(const Bound& bound) const
{
    QString out = bound.pieces.value(0);
    for (qsizetype k = 0; k < bound.values.size(); ++k) out += literal(bound.values[k]) + bound.pieces.value(k + 1);
    return out;
}

QString Connection::bindParams(const QString& sql, const QVariantList& params) const
{
    return boundText(splitParams(sql, &params, nullptr));
}

QString Connection::bindParams(const QString& sql, const QVariantMap& params) const
{
    return boundText(splitParams(sql, nullptr, &params));
}

QStringList Connection::tables()
{
    ensureOpen();
    return m_driver->tables();
}

QList<ColumnInfo> Connection::columns(const QString& table)
{
    ensureOpen();
    return m_driver->columns(table);
}

QList<IndexInfo> Connection::indexes(const QString& table)
{
    ensureOpen();
    return m_driver->indexes(table);
}

QStringList Connection::primaryKeyColumns(const QString& table)
{
    for (const IndexInfo& i : indexes(table))
        if (i.primary) return i.columns;
    return {};
}

QString Connection::serverVersion()
{
    ensureOpen();
    return m_driver->serverVersion();
}
