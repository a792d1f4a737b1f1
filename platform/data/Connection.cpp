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
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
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
    // Plain session settings, rebuilt by the connection: (what it sets, the statement).
    QList<QPair<QString, QString>> sessionSettings;
    qint64 maxPacket = 0;
    bool autocommitOff = false;
    int namedLocks = 0;  // GET_LOCK calls not yet released
    bool tablesLocked = false;
    // Anything else a new session would lack: a temporary table or sequence, a user
    // variable, a setting that is not replayed, a global read lock, a backup stage... or a
    // statement the connection cannot vouch for. Held until the session ends.
    bool otherState = false;
    bool keyGenerated = false;  // the last statement generated an AUTO_INCREMENT key
    bool lost = false;          // the next statement opens a new session
    quint64 lostSession = 0;  // the server's id of a session lost with an unknown outcome
    bool lostTold = false;  // Lost was told and no Connected since
    // The session as its server reports it (see ConnectionDriver::SessionReport): the
    // tracked variables now, their values once the connection had set the session up, and
    // those changed since, in the order they changed (what a new session must be given).
    QMap<QString, QString> vars;
    QMap<QString, QString> opened;
    QStringList changed;
    QString transactionState;
    bool readBack = false;  // statements ran past the connection: read the variables first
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
void startPicture(const Connection* c, ConnectionDriver* driver);
void notePicture(const Connection* c, const ConnectionDriver::SessionReport& report, bool explained, bool inTransaction);
QList<QPair<QString, QString>> replayList(const Connection* c);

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
    // What the lost session had is what the new one is given: taken before the new
    // session's own report replaces the picture.
    const QList<QPair<QString, QString>> settings = again ? replayList(this) : QList<QPair<QString, QString>>();
    forgetSession(this, m_inTransaction);
    readStatus(this, m_driver.get(), m_inTransaction);
    startPicture(this, m_driver.get());
    const qint64 maxPacket = m_driver->maxPacket();
    const bool wasLost = withExtras(this, [&](Extras& x) {
        x.maxPacket = maxPacket;
        return x.lostTold;
    });
    if (!again) {
        // A session opened by choice starts with none of the last one's settings.
        withExtras(this, [](Extras& x) {
            x.sessionSettings.clear();
            x.changed.clear();
            return 0;
        });
        // A connection told lost and opened again by the next statement is back: say so, or
        // the owner would show the loss for the rest of the session.
        if (wasLost) tell(this, ConnectionState::Connected);
        return;
    }
    for (const auto& [what, setting] : settings) {
        try {
            qint64 n = 0;
            m_driver->run(m_driver->encode(setting), &n);
        } catch (const DataError& e) {
            // The new session would go on without a setting the caller made: that is an
            // error for this call. A setting the server refused is left out from then on; one
            // whose connection was lost meanwhile is kept for the next session.
            if (databaseErrorCause(e) != DatabaseErrorCause::ConnectionLost) {
                const QString key = what;
                withExtras(this, [&key](Extras& x) {
                    x.changed.removeAll(key);
                    x.sessionSettings.removeIf([&key](const QPair<QString, QString>& s) { return s.first == key; });
                    return 0;
                });
            }
            m_driver->close();
            m_driver.reset();
            tell(this, ConnectionState::Lost);
            throw DatabaseError(lostTransactionMessage(), 2006, setting);
        }
    }
    readStatus(this, m_driver.get(), m_inTransaction);
    notePicture(this, m_driver->takeReport(), true, m_inTransaction);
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
    // What runs through the handle the connection never sees: the session may hold
    // anything from now on.
    withExtras(this, [](Extras& x) {
        x.otherState = true;
        x.readBack = true;
        return 0;
    });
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

// The statement's code, upper case: string literals become '', comments a blank, a name in
// back quotes the word it names (characters outside names as "_"), since the server calls
// `GET_LOCK`(...) as it calls GET_LOCK(...); the code inside an executable comment
// ("/*!40101 ... */") stays, as the server runs it.
QString codeOnly(const QString& sql, qsizetype stopAt = -1, bool* cut = nullptr)
{
    QString out;
    const qsizetype n = sql.size();
    out.reserve(stopAt >= 0 ? qMin(n, stopAt + 16) : n);
    bool inExecutable = false;
    for (qsizetype i = 0; i < n; ++i) {
        // Only the start wanted: what is written stays as it is, so this is the start of the
        // whole statement's code.
        if (stopAt >= 0 && out.size() >= stopAt) {
            if (cut) *cut = true;
            break;
        }
        const QChar c = sql[i];
        if (c == QLatin1Char('`')) {
            const qsizetype close = closingQuote(sql, i, true);
            out += QLatin1Char(' ');
            for (qsizetype k = i + 1; k < close && k < n; ++k) {
                const QChar q = sql[k];
                if (q == QLatin1Char('`')) ++k;  // a doubled back quote
                out += q.isLetterOrNumber() || q == QLatin1Char('_') || q == QLatin1Char('$') ? q.toUpper()
                                                                                               : QChar(u'_');
            }
            out += QLatin1Char(' ');
            i = close;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            i = closingQuote(sql, i, true);
            out += QStringLiteral("''");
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
    // May leave something a new session would not have: every statement except those known
    // to leave nothing (see statelessStarts), and those too when they touch a user
    // variable, a sequence, a temporary object or take a locking read.
    bool holdsState = false;
    bool mayCommit = false;  // commits, explicitly or implicitly, what the session holds
    bool setsAutocommit = false;
    // A SET of only the variables the server reports the values of, by values that read
    // and change nothing else: what it did is what the server reports.
    bool reportedSettings = false;
    // A SET of plain session settings only: each setting as the connection rebuilt it
    // (what it sets, the statement to run again on a new session).
    QList<QPair<QString, QString>> settings;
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

// The first words of statements known to leave nothing in the session but what the
// server's reply reports (a transaction, autocommit), as long as they call no lock or
// sequence function, take no locking read and name no user variable or temporary object:
// reads and writes of rows, metadata, the end of a transaction and changes of objects
// that live on the server. Anything else (USE, CALL, FLUSH, BACKUP, HANDLER, PREPARE, XA,
// a SET that is not a plain setting...) counts as holding state.
const QStringList& statelessStarts()
{
    static const QStringList words = {
        QStringLiteral("SELECT"),    QStringLiteral("INSERT"),   QStringLiteral("UPDATE"),   QStringLiteral("DELETE"),
        QStringLiteral("REPLACE"),   QStringLiteral("SHOW"),     QStringLiteral("DESC"),     QStringLiteral("DESCRIBE"),
        QStringLiteral("EXPLAIN"),   QStringLiteral("WITH"),     QStringLiteral("VALUES"),   QStringLiteral("DO"),
        QStringLiteral("COMMIT"),    QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE"),
        QStringLiteral("CREATE"),    QStringLiteral("ALTER"),    QStringLiteral("DROP"),     QStringLiteral("RENAME"),
        QStringLiteral("TRUNCATE"),  QStringLiteral("ANALYZE"),  QStringLiteral("OPTIMIZE"), QStringLiteral("KILL")};
    return words;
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
// full reading makes: a first word of ASCII letters that starts a statement known to leave
// nothing (or an opening parenthesis) after nothing but blanks, and nowhere a "@", the
// words LOCK, TEMPORARY or AUTOCOMMIT, a sequence function (NEXTVAL, SETVAL, LASTVAL,
// NEXT/PREVIOUS VALUE FOR) or FOR UPDATE, in any case (nor the two lower-case letters
// outside ASCII whose capitals are ASCII), so none of the effects the full reading looks
// for can be there. nullopt for any other text.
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
        bool known = false;
        for (const QString& word : statelessStarts()) {
            if (word.size() != end - start) continue;
            qsizetype k = 0;
            while (k < word.size() && (p[start + k] & ~0x20) == word[k].unicode()) ++k;
            if (k == word.size()) known = true;
        }
        if (!known) return std::nullopt;
    }
    // Each word is looked for from a letter that is rare in SQL: the K of LOCK, the Y of
    // TEMPORARY, the U of AUTOCOMMIT and UPDATE, the V of the sequence functions.
    for (qsizetype i = start; i < n; ++i) {
#ifdef __SSE2__
        // Eight characters at a time while none of them is one the loop below acts on: the
        // five letters above and "@" (both cases), and the two capitals' small forms.
        while (n - i >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i folded = _mm_or_si128(v, _mm_set1_epi16(0x20));
            __m128i hit = _mm_cmpeq_epi16(folded, _mm_set1_epi16(u'k'));
            hit = _mm_or_si128(hit, _mm_cmpeq_epi16(folded, _mm_set1_epi16(u'y')));
            hit = _mm_or_si128(hit, _mm_cmpeq_epi16(folded, _mm_set1_epi16(u'u')));
            hit = _mm_or_si128(hit, _mm_cmpeq_epi16(folded, _mm_set1_epi16(u'v')));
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
            // FOR UPDATE: a locking read.
            if (i > start && readsWord(p, i, n, "update")) {
                qsizetype b = i - 1;
                while (b > start && QChar::isSpace(p[b])) --b;
                if (b < i - 1 && readsWord(p, b - 2, n, "for")) return std::nullopt;
            }
            break;
        case u'v':
            if (readsWord(p, i - 4, n, "nextval") || readsWord(p, i - 4, n, "lastval") ||
                readsWord(p, i - 3, n, "setval"))
                return std::nullopt;
            // NEXT VALUE FOR, PREVIOUS VALUE FOR (VALUES is the usual word here).
            if (readsWord(p, i, n, "value") && !readsWord(p, i, n, "values")) return std::nullopt;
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

// A statement read as tokens, for the one kind the connection rebuilds: SET. Comments are
// skipped (an executable comment's code read), strings decoded, names in back quotes kept
// apart from plain words.
struct SqlToken {
    enum Kind { Word, QuotedName, Number, String, SystemVariable, UserVariable, Punct, End } kind = End;
    QString text;
};

QList<SqlToken> sqlTokens(const QString& sql)
{
    QList<SqlToken> out;
    const qsizetype n = sql.size();
    bool inExecutable = false;
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if ((c == u'-' && i + 2 < n && sql[i + 1] == u'-' && sql[i + 2].isSpace()) ||
            (c == u'-' && i + 2 == n && sql[i + 1] == u'-') || c == u'#') {
            while (i < n && sql[i] != u'\n') ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            qsizetype j = i + 2;
            if (j < n && sql[j] == u'M') ++j;
            if (j < n && sql[j] == u'!') {
                ++j;
                while (j < n && sql[j].isDigit()) ++j;
                inExecutable = true;
                i = j;
                continue;
            }
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
            continue;
        }
        if (inExecutable && c == u'*' && i + 1 < n && sql[i + 1] == u'/') {
            inExecutable = false;
            i += 2;
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            const qsizetype close = closingQuote(sql, i, true);
            QString text;
            for (qsizetype k = i + 1; k < close && k < n; ++k) {
                QChar q = sql[k];
                if (q == c) {
                    ++k;  // doubled
                } else if (q == u'\\' && c != u'`' && k + 1 < close) {
                    q = sql[++k];
                    switch (q.unicode()) {
                    case 'n': q = u'\n'; break;
                    case 't': q = u'\t'; break;
                    case 'r': q = u'\r'; break;
                    case 'b': q = u'\b'; break;
                    case '0': q = QChar(0); break;
                    case 'Z': q = QChar(0x1A); break;
                    case '%':
                    case '_': text += u'\\'; break;
                    default: break;
                    }
                }
                text += q;
            }
            if (close >= n) return out << SqlToken{SqlToken::Punct, QStringLiteral("<unclosed>")};
            out << SqlToken{c == u'`' ? SqlToken::QuotedName : SqlToken::String, text};
            i = close + 1;
            continue;
        }
        if (c == u'@') {
            const bool system = i + 1 < n && sql[i + 1] == u'@';
            qsizetype j = i + (system ? 2 : 1);
            const qsizetype from = j;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_' || sql[j] == u'$' || sql[j] == u'.')) ++j;
            out << SqlToken{system ? SqlToken::SystemVariable : SqlToken::UserVariable, sql.mid(from, j - from)};
            i = j;
            continue;
        }
        if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
            qsizetype j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'.' || sql[j] == u'_' ||
                             ((sql[j] == u'+' || sql[j] == u'-') && (sql[j - 1] == u'e' || sql[j - 1] == u'E'))))
                ++j;
            out << SqlToken{SqlToken::Number, sql.mid(i, j - i)};
            i = j;
            continue;
        }
        if (c.isLetterOrNumber() || c == u'_' || c == u'$') {
            qsizetype j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_' || sql[j] == u'$')) ++j;
            out << SqlToken{SqlToken::Word, sql.mid(i, j - i)};
            i = j;
            continue;
        }
        if (c == u':' && i + 1 < n && sql[i + 1] == u'=') {
            out << SqlToken{SqlToken::Punct, QStringLiteral(":=")};
            i += 2;
            continue;
        }
        out << SqlToken{SqlToken::Punct, QString(c)};
        ++i;
    }
    return out;
}

bool isPlainName(const QString& s)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return name.match(s).hasMatch();
}

// The session variable a SET assigns at token `i` ([SESSION | LOCAL] name, @@name or
// @@session.name, then "=" or ":="), `i` left after the "="; empty when the tokens there are
// no such assignment.
QString assignedVariable(const QList<SqlToken>& t, qsizetype& i)
{
    auto at = [&](qsizetype k) { return k < t.size() ? t[k] : SqlToken{}; };
    auto isWord = [&](qsizetype k, const char* w) {
        return at(k).kind == SqlToken::Word && at(k).text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    if (isWord(i, "session") || isWord(i, "local")) ++i;
    QString name;
    if (at(i).kind == SqlToken::Word) {
        name = at(i).text;
    } else if (at(i).kind == SqlToken::SystemVariable) {
        QStringList parts = at(i).text.split(u'.');
        if (parts.size() == 2 && (parts[0].compare(QLatin1String("session"), Qt::CaseInsensitive) == 0 ||
                                  parts[0].compare(QLatin1String("local"), Qt::CaseInsensitive) == 0))
            parts.removeFirst();
        if (parts.size() == 1) name = parts[0];
    }
    ++i;
    if (at(i).kind != SqlToken::Punct || (at(i).text != u"=" && at(i).text != u":=")) return {};
    ++i;
    return name;
}

// A SET statement of plain session settings only, each rebuilt from what was read:
//   SET [SESSION | LOCAL] name = literal [, ...]   (also @@name, @@session.name)
//   SET NAMES charset [COLLATE collation]
//   SET CHARACTER SET charset
// a literal being a number, a string (quoted again by the connection) or a word such as
// ON or DEFAULT. Autocommit is left to the server's reply (`setsAutocommit`). nullopt for
// anything else: SET STATEMENT ... FOR, GLOBAL, a value that calls a function, reads a
// table or a variable, a user variable, a password, a role, a transaction's character.
std::optional<SessionEffects> plainSettings(const Connection* c, const QString& sql)
{
    // Code the server may or may not run (by its version) is no plain setting.
    if (sql.contains(QLatin1String("/*!")) || sql.contains(QLatin1String("/*M!"))) return std::nullopt;
    const QList<SqlToken> t = sqlTokens(sql);
    qsizetype i = 0;
    auto at = [&](qsizetype k) { return k < t.size() ? t[k] : SqlToken{}; };
    auto isWord = [&](qsizetype k, const char* w) {
        return at(k).kind == SqlToken::Word && at(k).text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    if (!isWord(i++, "set")) return std::nullopt;
    // A character set or collation name, bare or quoted.
    auto charsetName = [&]() -> std::optional<QString> {
        const SqlToken tok = at(i);
        if ((tok.kind != SqlToken::Word && tok.kind != SqlToken::String) || !isPlainName(tok.text)) return std::nullopt;
        ++i;
        return tok.text;
    };
    static const QStringList notPlain = {
        QStringLiteral("GLOBAL"),       QStringLiteral("PERSIST"),  QStringLiteral("PERSIST_ONLY"),
        QStringLiteral("PASSWORD"),     QStringLiteral("TRANSACTION"), QStringLiteral("ROLE"),
        QStringLiteral("DEFAULT"),      QStringLiteral("STATEMENT"),
        // Spent by the next statement (a key, a seed): made again on a later session they
        // would give its first INSERT a key the caller never asked for there.
        QStringLiteral("INSERT_ID"),    QStringLiteral("LAST_INSERT_ID"), QStringLiteral("IDENTITY"),
        QStringLiteral("RAND_SEED1"),   QStringLiteral("RAND_SEED2")};
    static const QStringList serverWords = {
        QStringLiteral("CURRENT_USER"), QStringLiteral("CURRENT_ROLE"),   QStringLiteral("CURRENT_DATE"),
        QStringLiteral("CURRENT_TIME"), QStringLiteral("CURRENT_TIMESTAMP"), QStringLiteral("LOCALTIME"),
        QStringLiteral("LOCALTIMESTAMP"), QStringLiteral("UTC_DATE"),    QStringLiteral("UTC_TIME"),
        QStringLiteral("UTC_TIMESTAMP")};
    SessionEffects e;
    for (;;) {
        if (isWord(i, "names")) {
            ++i;
            const std::optional<QString> cs = charsetName();
            if (!cs) return std::nullopt;
            QString text = QStringLiteral("SET NAMES ") + *cs;
            if (isWord(i, "collate")) {
                ++i;
                const std::optional<QString> co = charsetName();
                if (!co) return std::nullopt;
                text += QStringLiteral(" COLLATE ") + *co;
            }
            e.settings.append({QStringLiteral("names"), text});
        } else if (isWord(i, "charset") || (isWord(i, "character") && isWord(i + 1, "set"))) {
            i += isWord(i, "charset") ? 1 : 2;
            const std::optional<QString> cs = charsetName();
            if (!cs) return std::nullopt;
            e.settings.append({QStringLiteral("charset"), QStringLiteral("SET CHARACTER SET ") + *cs});
        } else {
            const QString name = assignedVariable(t, i);
            if (!isPlainName(name) || notPlain.contains(name.toUpper())) return std::nullopt;
            QString value;
            const SqlToken v = at(i);
            if (v.kind == SqlToken::Punct && (v.text == u"-" || v.text == u"+") && at(i + 1).kind == SqlToken::Number) {
                value = v.text;
                ++i;
            }
            const SqlToken lit = at(i++);
            static const QRegularExpression number(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
            if (lit.kind == SqlToken::Number && number.match(lit.text).hasMatch())
                value += lit.text;
            else if (value.isEmpty() && lit.kind == SqlToken::String)
                value = c->quoteString(lit.text);
            else if (value.isEmpty() && lit.kind == SqlToken::Word && isPlainName(lit.text) &&
                     !serverWords.contains(lit.text.toUpper()))
                value = lit.text;
            else
                return std::nullopt;
            // A mode that changes how the connection reads quotes and backslashes would
            // make its reading of later statements differ from the server's.
            if (name.compare(QLatin1String("sql_mode"), Qt::CaseInsensitive) == 0)
                for (const char* mode : {"NO_BACKSLASH_ESCAPES", "ANSI", "ORACLE", "MSSQL", "DB2", "POSTGRESQL", "MAXDB"})
                    if (value.contains(QLatin1String(mode), Qt::CaseInsensitive)) return std::nullopt;
            if (name.compare(QLatin1String("autocommit"), Qt::CaseInsensitive) == 0)
                e.setsAutocommit = true;
            else
                e.settings.append({name.toLower(), QStringLiteral("SET SESSION %1 = %2").arg(name, value)});
        }
        if (at(i).kind == SqlToken::End) break;
        if (at(i).kind != SqlToken::Punct || at(i).text != u",") return std::nullopt;
        ++i;
    }
    return e;
}

// The session variables the server reports whenever a statement changes them (and that
// the connection reads back where it does not).
bool isReportedVariable(const QString& name)
{
    static const QStringList names = {QStringLiteral("character_set_client"), QStringLiteral("character_set_connection"),
                                      QStringLiteral("character_set_results"), QStringLiteral("collation_connection"),
                                      QStringLiteral("sql_mode"),             QStringLiteral("time_zone"),
                                      QStringLiteral("autocommit")};
    return names.contains(name.toLower());
}

// A SET statement that gives only reported variables values built of literals, reads of
// system variables, operators and a few text functions of the server, so it can leave
// nothing in the session but what the server then reports:
//   SET [SESSION | LOCAL] name = expression [, ...]   (also @@name, @@session.name)
// No user variable, no table read, no other function (a stored one may do anything), no
// code the server may or may not run.
bool setsReportedVariablesOnly(const QString& sql)
{
    if (sql.contains(QLatin1String("/*!")) || sql.contains(QLatin1String("/*M!"))) return false;
    static const QStringList functions = {QStringLiteral("CONCAT"), QStringLiteral("CONCAT_WS"),
                                          QStringLiteral("REPLACE"), QStringLiteral("UPPER"),
                                          QStringLiteral("LOWER"),   QStringLiteral("UCASE"),
                                          QStringLiteral("LCASE"),   QStringLiteral("TRIM"),
                                          QStringLiteral("IF"),      QStringLiteral("IFNULL"),
                                          QStringLiteral("COALESCE")};
    static const QStringList words = {QStringLiteral("ON"),  QStringLiteral("OFF"), QStringLiteral("TRUE"),
                                      QStringLiteral("FALSE"), QStringLiteral("NULL"), QStringLiteral("AND"),
                                      QStringLiteral("OR"),  QStringLiteral("NOT"), QStringLiteral("XOR"),
                                      QStringLiteral("DIV"), QStringLiteral("MOD")};
    static const QString operators = QStringLiteral("+-*/%()<>=!|&^~");
    const QList<SqlToken> t = sqlTokens(sql);
    qsizetype i = 0;
    auto at = [&](qsizetype k) { return k < t.size() ? t[k] : SqlToken{}; };
    auto isWord = [&](qsizetype k, const char* w) {
        return at(k).kind == SqlToken::Word && at(k).text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    if (!isWord(i++, "set")) return false;
    for (;;) {
        if (!isReportedVariable(assignedVariable(t, i))) return false;
        int depth = 0;
        bool any = false;
        for (;; ++i) {
            const SqlToken tok = at(i);
            if (tok.kind == SqlToken::End) break;
            if (tok.kind == SqlToken::Punct && tok.text == u"," && depth == 0) break;
            any = true;
            switch (tok.kind) {
            case SqlToken::Number:
            case SqlToken::String:
            case SqlToken::SystemVariable:
                continue;
            case SqlToken::Word:
                if (at(i + 1).kind == SqlToken::Punct && at(i + 1).text == u"(") {
                    if (!functions.contains(tok.text.toUpper())) return false;
                } else if (!words.contains(tok.text.toUpper())) {
                    return false;
                }
                continue;
            case SqlToken::Punct:
                if (tok.text == u"(") {
                    ++depth;
                } else if (tok.text == u")") {
                    if (--depth < 0) return false;
                } else if (!(tok.text == u"," && depth > 0) &&
                           !(tok.text.size() == 1 && operators.contains(tok.text[0]))) {
                    return false;
                }
                continue;
            default:
                return false;
            }
        }
        if (!any || depth != 0) return false;
        if (at(i).kind == SqlToken::End) return true;
        ++i;  // the comma before the next setting
    }
}

SessionEffects sessionEffects(const Connection* c, const QString& sql)
{
    if (const std::optional<SessionEffects> plain = plainEffects(sql)) return *plain;
    static const QRegularExpression getLock(QStringLiteral("\\bGET_LOCK\\s*\\("));
    static const QRegularExpression releaseLock(QStringLiteral("\\bRELEASE_LOCK\\s*\\("));
    static const QRegularExpression releaseAll(QStringLiteral("\\bRELEASE_ALL_LOCKS\\s*\\("));
    static const QRegularExpression sequence(
        QStringLiteral("\\b(NEXTVAL|LASTVAL|SETVAL)\\s*\\(|\\b(NEXT|PREVIOUS)\\s+VALUE\\s+FOR\\b"));
    static const QRegularExpression lockingRead(
        QStringLiteral("\\bFOR\\s+UPDATE\\b|\\bLOCK\\s+IN\\s+SHARE\\s+MODE\\b|\\bFOR\\s+SHARE\\b"));
    static const QRegularExpression temporary(QStringLiteral("\\bTEMPORARY\\b"));
    // A user variable given a value (SET @v = ... is a SET that is not plain); reading one
    // leaves nothing.
    static const QRegularExpression userVar(QStringLiteral("(^|[^@])@(''|[A-Z0-9_$.]+)\\s*:=|\\bINTO\\s+@(?!@)"));
    static const QRegularExpression autocommit(QStringLiteral("\\bAUTOCOMMIT\\b"));
    const QString code = codeOnly(sql);
    SessionEffects e;
    const QStringList words = code.split(u' ', Qt::SkipEmptyParts);
    const QString first = words.value(0);
    const QString second = words.value(1);
    // A pattern is tried only when the word it looks for is in the text at all.
    if (code.contains(QLatin1String("LOCK"))) {
        e.namedLocksTaken = int(code.count(getLock));
        e.namedLocksReleased = int(code.count(releaseLock));
        e.allNamedLocksReleased = code.contains(releaseAll);
        e.locksTables = first == QLatin1String("LOCK") && second.startsWith(QLatin1String("TABLE"));
        e.unlocksTables = first == QLatin1String("UNLOCK") && second.startsWith(QLatin1String("TABLE"));
    }
    if (first == QLatin1String("SET")) {
        if (std::optional<SessionEffects> set = plainSettings(c, sql)) {
            e.settings = std::move(set->settings);
            e.setsAutocommit = set->setsAutocommit;
        } else {
            e.reportedSettings = setsReportedVariablesOnly(sql);
            e.holdsState = !e.reportedSettings;
            e.setsAutocommit = code.contains(autocommit);
        }
    } else {
        const bool known = statelessStarts().contains(first) || first.startsWith(u'(') ||
                           (first == QLatin1String("BEGIN") && (second.isEmpty() || second == QLatin1String("WORK"))) ||
                           (first == QLatin1String("START") && second == QLatin1String("TRANSACTION"));
        e.holdsState = !known && !e.locksTables && !e.unlocksTables;
    }
    // ":=" assigns and does nothing else outside a SET, whatever the variable's name looks like.
    if ((code.contains(u'@') && code.contains(userVar)) || (first != QLatin1String("SET") && code.contains(u":=")) ||
        code.contains(sequence) || code.contains(lockingRead) || code.contains(temporary))
        e.holdsState = true;
    e.mayCommit = (!transactionKeepers().contains(first) && !first.startsWith(u'(')) || e.setsAutocommit;
    return e;
}
}  // namespace

namespace {
void forgetSession(const Connection* c, bool& inTransaction)
{
    inTransaction = false;
    withExtras(c, [](Extras& x) {
        x.autocommitOff = false;
        x.namedLocks = 0;
        x.tablesLocked = x.otherState = x.keyGenerated = false;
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

bool quotingMode(const QString& modes);

// A session in a mode under which the connection reads quotes differently from the server
// is not set up again on a new one: it holds state for as long as the server reports it.
bool holdsState(const Connection* c, bool inTransaction)
{
    return inTransaction || withExtras(c, [](Extras& x) {
               return x.autocommitOff || x.namedLocks > 0 || x.tablesLocked || x.otherState || x.keyGenerated ||
                      quotingMode(x.vars.value(QStringLiteral("sql_mode")));
           });
}

// Follows what a statement that ran left in the session. `generatedKey`: the AUTO_INCREMENT
// key it generated (LAST_INSERT_ID() now answers with it until the next statement).
void noteSession(const Connection* c, SqlDialect dialect, const QString& sql, const DataPacket* result,
                 qint64 generatedKey, const std::optional<SessionEffects>& plain = std::nullopt)
{
    const SessionEffects e = plain ? *plain : sessionEffects(c, sql);
    // "SELECT GET_LOCK(...)" answered 0 or NULL: the lock was not taken. A release counts
    // only when its answer is seen (a lone RELEASE_LOCK answering 1, a lone
    // RELEASE_ALL_LOCKS): one inside an expression may not have run.
    const bool oneCell = result && result->fieldCount() == 1 && result->rowCount() == 1;
    const bool refused = e.namedLocksTaken == 1 && oneCell && result->value(0, 0).toInt() != 1;
    const bool released = e.namedLocksReleased == 1 && oneCell && result->value(0, 0).toInt() == 1;
    const bool releasedAll = e.allNamedLocksReleased && oneCell && e.namedLocksReleased == 0;
    const bool settings = dialect == SqlDialect::MySql && !e.settings.isEmpty();
    withExtras(c, [&](Extras& x) {
        if (!refused) x.namedLocks += e.namedLocksTaken;
        if (releasedAll && e.namedLocksTaken == 0) x.namedLocks = 0;
        if (released && e.namedLocksTaken == 0) x.namedLocks = qMax(0, x.namedLocks - 1);
        if (e.locksTables) x.tablesLocked = true;
        if (e.unlocksTables) x.tablesLocked = false;
        if (e.holdsState && dialect == SqlDialect::MySql) x.otherState = true;
        x.keyGenerated = generatedKey != 0;
        if (settings)
            for (const auto& setting : e.settings) {
                x.sessionSettings.removeIf([&](const QPair<QString, QString>& s) { return s.first == setting.first; });
                x.sessionSettings.append(setting);
                while (x.sessionSettings.size() > kMaxSessionSettings) x.sessionSettings.removeFirst();
            }
        return 0;
    });
}

const QString kClient = QStringLiteral("character_set_client");
const QString kSqlMode = QStringLiteral("sql_mode");

bool hasMode(const QString& modes, const char* mode)
{
    return modes.split(QLatin1Char(','), Qt::SkipEmptyParts).contains(QLatin1String(mode), Qt::CaseInsensitive);
}

// A mode under which the connection's reading of statements differs from the server's
// (quotes, backslashes): a session with it is not set up again on a new session.
bool quotingMode(const QString& modes)
{
    for (const char* mode : {"NO_BACKSLASH_ESCAPES", "ANSI_QUOTES", "ANSI", "ORACLE", "MSSQL", "DB2", "POSTGRESQL",
                             "MAXDB"})
        if (hasMode(modes, mode)) return true;
    return false;
}

// The session the connection set up, as the server reported it once it was set up.
void startPicture(const Connection* c, ConnectionDriver* driver)
{
    if (!driver || c->dialect() != SqlDialect::MySql) return;
    const ConnectionDriver::SessionReport r = driver->takeReport();
    withExtras(c, [&](Extras& x) {
        x.vars.clear();
        for (const auto& [name, value] : r.variables) x.vars[name] = value;
        x.opened = x.vars;
        x.transactionState.clear();
        x.readBack = false;
        return 0;
    });
}

// Takes what the server reported of the session into the connection's picture of it.
// `explained`: the statements were plain settings the connection sets up again itself, so
// a change of state the server reports is theirs.
void notePicture(const Connection* c, const ConnectionDriver::SessionReport& r, bool explained, bool inTransaction)
{
    if (c->dialect() != SqlDialect::MySql) return;
    withExtras(c, [&](Extras& x) {
        bool varChanged = false;
        for (const auto& [name, value] : r.variables) {
            const auto it = x.vars.constFind(name);
            if (it != x.vars.constEnd() && *it == value) continue;
            x.vars[name] = value;
            varChanged = true;
            x.changed.removeAll(name);
            x.changed.append(name);
        }
        if (r.transactionState) {
            x.transactionState = *r.transactionState;
            // LOCK TABLES as the server says, whatever statement took or ended it.
            x.tablesLocked = x.transactionState.size() >= 8 && x.transactionState[7] == QLatin1Char('L');
        }
        if (r.stateChanged && !explained) x.otherState = true;
        // Rows came back and the session changed outside a transaction, in nothing tracked.
        if (r.resultStateChanged && !inTransaction && !x.autocommitOff && !varChanged) x.otherState = true;
        return 0;
    });
}

// What a new session in place of a lost one is given: the tracked variables the server
// reported changed (their values, never a statement's text), then the caller's other plain
// settings as the connection rebuilt them. Nothing the program cannot write texts under.
QList<QPair<QString, QString>> replayList(const Connection* c)
{
    return withExtras(c, [&](Extras& x) {
        QList<QPair<QString, QString>> out;
        for (const QString& name : std::as_const(x.changed)) {
            const QString value = x.vars.value(name);
            if (name == QLatin1String("autocommit") || value == x.opened.value(name)) continue;
            if (name.startsWith(QLatin1String("character_set_")) && !charsetKeepsQuotes(value)) continue;
            if (name == kSqlMode && quotingMode(value)) continue;
            static const QRegularExpression plainValue(QStringLiteral("^[A-Za-z0-9_,:+\\-./ ]*$"));
            if (!plainValue.match(value).hasMatch()) continue;
            out.append({name, QStringLiteral("SET SESSION %1 = '%2'").arg(name, value)});
        }
        for (const auto& setting : std::as_const(x.sessionSettings)) {
            // Character sets and the tracked variables come from the server's report.
            const QString& what = setting.first;
            if (what == QLatin1String("names") || what == QLatin1String("charset") || x.opened.contains(what)) continue;
            out.append(setting);
        }
        return out;
    });
}

// A setting the program cannot write texts under, named by the server's report: undone on
// the session at once and refused with an error. A session that cannot be set back ends.
void guardSession(Connection& self, std::unique_ptr<ConnectionDriver>& driver,
                  const ConnectionDriver::SessionReport& report, const QString& modeBefore, bool inTransaction)
{
    // The picture was checked when it last changed.
    if (report.variables.isEmpty() && !report.noBackslashEscapes) return;
    const auto [charset, mode, openedMode] = withExtras(&self, [](Extras& x) {
        return std::make_tuple(x.vars.value(kClient), x.vars.value(kSqlMode), x.opened.value(kSqlMode));
    });
    const bool badCharset = !charset.isEmpty() && !charsetKeepsQuotes(charset);
    const bool badMode = report.noBackslashEscapes || hasMode(mode, "NO_BACKSLASH_ESCAPES");
    if (!badCharset && !badMode) return;
    const QString restoreMode = !quotingMode(modeBefore) ? modeBefore : openedMode;
    QString message;
    if (badCharset)
        message = QStringLiteral("The character set %1 is refused: in it a quote or a backslash can be read as part "
                                 "of a character, so texts this program sends could be read as SQL. The connection "
                                 "reads and writes TIS-620 again.")
                      .arg(charset);
    else
        message = QStringLiteral("The SQL mode NO_BACKSLASH_ESCAPES is refused: under it texts this program sends "
                                 "could be read as SQL. The connection's SQL mode is %1 again.")
                      .arg(restoreMode.isEmpty() ? QStringLiteral("''") : restoreMode);
    try {
        if (!driver) throw DataError(message);
        qint64 n = 0;
        if (badCharset) driver->run("SET NAMES tis620", &n);
        if (badMode) {
            static const QRegularExpression words(QStringLiteral("^[A-Za-z0-9_,]*$"));
            if (quotingMode(restoreMode) || !words.match(restoreMode).hasMatch()) throw DataError(message);
            driver->run("SET SESSION sql_mode = '" + restoreMode.toLatin1() + "'", &n);
        }
        const ConnectionDriver::SessionReport after = driver->takeReport();
        notePicture(&self, after, true, inTransaction);
        const bool still = withExtras(&self, [](Extras& x) {
            return !charsetKeepsQuotes(x.vars.value(kClient)) || hasMode(x.vars.value(kSqlMode), "NO_BACKSLASH_ESCAPES");
        });
        if (still || after.noBackslashEscapes) throw DataError(message);
    } catch (const DataError&) {
        self.close();
    }
    throw DataError(message);
}

// After statements ran (or failed after replies): the server's report of the session goes
// into the connection's picture, and a setting texts cannot be written under is refused.
void afterStatements(Connection& self, std::unique_ptr<ConnectionDriver>& driver, const QStringList& statements,
                     bool inTransaction)
{
    if (!driver || self.dialect() != SqlDialect::MySql) return;
    const ConnectionDriver::SessionReport report = driver->takeReport();
    // The statements are read again only when the server says they changed the session.
    bool explained = true;
    for (qsizetype i = 0; report.stateChanged && explained && i < statements.size(); ++i) {
        const SessionEffects e = sessionEffects(&self, statements[i]);
        explained = !e.holdsState && (!e.settings.isEmpty() || e.setsAutocommit || e.reportedSettings);
    }
    if (report.variables.isEmpty() && !report.noBackslashEscapes && !report.stateChanged &&
        !report.resultStateChanged && !report.transactionState)
        return;
    const QString modeBefore = withExtras(&self, [](Extras& x) { return x.vars.value(kSqlMode); });
    notePicture(&self, report, explained, inTransaction);
    guardSession(self, driver, report, modeBefore, inTransaction);
}

// Before a statement is sent: statements that ran past the connection (its native handle)
// may have changed the session; the server is asked first.
void beforeStatement(Connection& self, std::unique_ptr<ConnectionDriver>& driver, bool inTransaction)
{
    if (!driver || self.dialect() != SqlDialect::MySql) return;
    if (!withExtras(&self, [](Extras& x) { return x.readBack; })) return;
    withExtras(&self, [](Extras& x) {
        x.readBack = false;
        return 0;
    });
    driver->readVariables();
    afterStatements(self, driver, {}, inTransaction);
}

// A statement that sets sql_mode for itself alone (SET STATEMENT sql_mode = ... FOR ...)
// would read texts this program wrote under that mode: refused before it is sent.
void refuseStatementMode(const QString& sql)
{
    static const QLatin1String setStatement("SET STATEMENT");
    // A statement that starts at once with an ASCII letter other than S has code that starts
    // with that letter (nothing before it can be a comment, a quote or a blank): no SET.
    if (!sql.isEmpty()) {
        const char16_t first = sql.front().unicode() | 0x20;
        if (first >= u'a' && first <= u'z' && first != u's') return;
    }
    // The start of the code decides; a batch's long statements are not read whole for it.
    bool cut = false;
    const QString head = codeOnly(sql, 64, &cut);
    if (!(cut && head.size() <= setStatement.size()) && !head.startsWith(setStatement)) return;
    const QString code = cut ? codeOnly(sql) : head;
    if (!code.startsWith(setStatement)) return;
    const qsizetype forAt = code.indexOf(QLatin1String(" FOR "));
    const QString settings = forAt < 0 ? code : code.left(forAt);
    static const QRegularExpression names(QStringLiteral("\\b(SQL_MODE|CHARACTER_SET_\\w*|COLLATION_\\w*)\\b"));
    if (settings.contains(names))
        throw DataError(QStringLiteral("A statement that sets its own SQL mode or character set (SET STATEMENT ... "
                                       "FOR) is refused: texts this program sends could be read as SQL under it. "
                                       "Nothing was sent."));
}

// After a statement failed: what its replies reported still counts (a batch's statements
// before the failing one ran); a refusal then goes before the failure.
void reportAfterFailure(Connection& self, std::unique_ptr<ConnectionDriver>& driver, const QStringList& statements,
                        bool inTransaction)
{
    if (!driver || !self.isOpen()) return;
    afterStatements(self, driver, statements, inTransaction);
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
            for (const QString& s : statements) commits = commits || sessionEffects(&self, s).mayCommit;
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
        if (dialect() == SqlDialect::MySql) refuseStatementMode(sql);
        DataPacket p = recovering(*this, m_driver, m_inTransaction, QStringList{sql}, [&] {
            beforeStatement(*this, m_driver, m_inTransaction);
            return m_driver->run(m_driver->encode(sql), &affected);
        });
        m_lastAffected = affected;
        const qint64 key = m_driver->generatedKey();
        noteSession(this, m_dialect, sql, &p, key);
        afterStatements(*this, m_driver, QStringList{sql}, m_inTransaction);
        if (tracingOn(m_trace)) trace(sql, timer.elapsed(), {});
        return p;
    } catch (const DataError& e) {
        reportAfterFailure(*this, m_driver, QStringList{sql}, m_inTransaction);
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
        if (dialect() == SqlDialect::MySql) refuseStatementMode(code);
        DataPacket p = recovering(*this, m_driver, m_inTransaction, QStringList{code}, [&] {
            beforeStatement(*this, m_driver, m_inTransaction);
            return m_driver->runBound(bound.pieces, bound.values, &affected);
        });
        m_lastAffected = affected;
        noteSession(this, m_dialect, code, &p, m_driver->generatedKey());
        afterStatements(*this, m_driver, QStringList{code}, m_inTransaction);
        if (tracingOn(m_trace)) trace(traceText(*this, bound.pieces, bound.values), timer.elapsed(), {});
        return p;
    } catch (const DataError& e) {
        reportAfterFailure(*this, m_driver, QStringList{code}, m_inTransaction);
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

void Connection::executeBatch(const QStringList& statements, QList<qint64>& affected, QList<qint64>* insertIds,
                              const std::function<void()>& whileWaiting)
{
    affected.clear();
    if (insertIds) insertIds->clear();
    if (statements.isEmpty()) return;
    // What each statement does to the session, where it is plain: read once, used again
    // when its reply is noted.
    QList<std::optional<SessionEffects>> known;
    if (dialect() == SqlDialect::MySql) {
        for (const QString& s : statements) refuseStatementMode(s);
        // Statements after one that may change the session would be read under the change
        // before the server could report it: such a list goes one statement at a time.
        bool plain = true;
        known.reserve(statements.size());
        for (qsizetype i = 0; i < statements.size() && plain; ++i) {
            known.append(plainEffects(statements[i]));
            if (i + 1 < statements.size()) plain = known.last().has_value();
        }
        if (!plain) {
            for (const QString& s : statements) {
                query(s);
                affected.append(m_lastAffected);
                if (insertIds) insertIds->append(lastGeneratedKey());
            }
            return;
        }
    }
    auto text = [&] { return statements.join(QStringLiteral(";\n")); };
    QElapsedTimer timer;
    timer.start();
    QList<qint64> ids;
    try {
        try {
            recovering(*this, m_driver, m_inTransaction, statements, [&] {
                beforeStatement(*this, m_driver, m_inTransaction);
                affected.clear();
                ids.clear();
                QList<QByteArray> encoded;
                encoded.reserve(statements.size());
                for (const QString& s : statements) encoded.append(m_driver->encode(s));
                m_driver->runBatch(encoded, affected, &ids, whileWaiting);
                return 0;
            });
        } catch (const DataError&) {
            // The statements before the failing one ran.
            for (qsizetype i = 0; i < affected.size() && i < statements.size(); ++i)
                noteSession(this, m_dialect, statements[i], nullptr, ids.value(i), known.value(i));
            if (insertIds) *insertIds = ids;
            reportAfterFailure(*this, m_driver, statements.mid(0, affected.size()), m_inTransaction);
            throw;
        }
        for (qsizetype i = 0; i < statements.size(); ++i)
            noteSession(this, m_dialect, statements[i], nullptr, ids.value(i), known.value(i));
        afterStatements(*this, m_driver, statements, m_inTransaction);
        if (insertIds) *insertIds = ids;
        m_lastAffected = affected.isEmpty() ? 0 : affected.last();
        if (tracingOn(m_trace)) trace(text(), timer.elapsed(), {});
    } catch (const DataError& e) {
        if (tracingOn(m_trace)) trace(text(), timer.elapsed(), e.message());
        throw;
    }
}

qint64 Connection::lastInsertId() const { return isOpen() ? m_driver->lastInsertId() : 0; }
qint64 Connection::lastGeneratedKey() const { return isOpen() ? m_driver->generatedKey() : 0; }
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

// MySQL rules for a single-byte character set (mysql_real_escape_string).
char16_t* writeEscaped(char16_t* w, QStringView text)
{
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    for (; p != end; ++p) {
        const char16_t c = *p;
        // Every character escaped is one of these, all at most a backslash.
        if (c > u'\\') {
            *w++ = c;
            continue;
        }
        char16_t escaped;
        switch (c) {
        case 0: escaped = u'0'; break;
        case '\n': escaped = u'n'; break;
        case '\r': escaped = u'r'; break;
        case '\\': escaped = u'\\'; break;
        case '\'': escaped = u'\''; break;
        case '"': escaped = u'"'; break;
        case 0x1A: escaped = u'Z'; break;
        default: *w++ = c; continue;
        }
        *w++ = u'\\';
        *w++ = escaped;
    }
    return w;
}

namespace {
void appendEscaped(QString& out, QStringView text)
{
    // Every character is written at most twice: the room for that is made once, then cut
    // to what was written.
    const qsizetype start = out.size();
    out.resize(start + 2 * text.size());
    char16_t* begin = reinterpret_cast<char16_t*>(out.data());
    out.resize(writeEscaped(begin + start, text) - begin);
}
}  // namespace

void appendEscapedBytes(QByteArray& out, QByteArrayView text)
{
    // Every byte is written at most twice: the room for that is made once, then cut to
    // what was written.
    const qsizetype start = out.size();
    out.resize(start + 2 * text.size());
    char* w = out.data() + start;
    for (const char c : text) {
        switch (c) {
        case 0: *w++ = '\\'; *w++ = '0'; break;
        case '\n': *w++ = '\\'; *w++ = 'n'; break;
        case '\r': *w++ = '\\'; *w++ = 'r'; break;
        case '\\': *w++ = '\\'; *w++ = '\\'; break;
        case '\'': *w++ = '\\'; *w++ = '\''; break;
        case '"': *w++ = '\\'; *w++ = '"'; break;
        case 0x1A: *w++ = '\\'; *w++ = 'Z'; break;
        default: *w++ = c; break;
        }
    }
    out.resize(w - out.constData());
}

QString Connection::escapeString(const QString& text) const
{
    if (dialect() == SqlDialect::Sqlite) return QString(text).replace(QLatin1Char('\''), QStringLiteral("''"));
    QString out;
    out.reserve(text.size() + 8);
    appendEscaped(out, text);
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

void Connection::appendLiteral(QString& out, const QVariant& v) const
{
    if (!v.isNull()) {
        switch (v.metaType().id()) {
        case QMetaType::QString:
            if (dialect() != SqlDialect::MySql) break;
            out += QLatin1Char('\'');
            appendEscaped(out, QStringView(*static_cast<const QString*>(v.constData())));
            out += QLatin1Char('\'');
            return;
        case QMetaType::Int:
        case QMetaType::LongLong: {
            char digits[24];
            const auto r = std::to_chars(digits, digits + sizeof digits, v.toLongLong());
            out += QLatin1StringView(digits, r.ptr);
            return;
        }
        default:
            break;
        }
    }
    out += literal(v);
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

namespace {
// A question about the schema, sent as SQL on the session like any statement: asked only
// once the session is one texts can be written for, its replies read into the picture.
template <typename Ask>
auto askSchema(Connection& self, std::unique_ptr<ConnectionDriver>& driver, bool inTransaction, Ask&& ask)
{
    beforeStatement(self, driver, inTransaction);
    auto answer = ask();
    afterStatements(self, driver, {}, inTransaction);
    return answer;
}
}  // namespace

QStringList Connection::tables()
{
    ensureOpen();
    return askSchema(*this, m_driver, m_inTransaction, [&] { return m_driver->tables(); });
}

QList<ColumnInfo> Connection::columns(const QString& table)
{
    ensureOpen();
    return askSchema(*this, m_driver, m_inTransaction, [&] { return m_driver->columns(table); });
}

QList<IndexInfo> Connection::indexes(const QString& table)
{
    ensureOpen();
    return askSchema(*this, m_driver, m_inTransaction, [&] { return m_driver->indexes(table); });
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
