// The connection's picture of its session comes from the server's reports, and no setting
// lets a text the program writes become SQL: a character set in which a quote or a
// backslash can end a character, or NO_BACKSLASH_ESCAPES, however it is set, is undone at
// once and refused with an error; bound values are escaped for the session the connection
// keeps, whatever status flag the last reply left; nothing refused is set up again on a new
// session. The escaping written by hand is compared with a plain reference at every size.
#include "platform/data/ConnectionDriver.h"
#include "platform/data/ConnectionRecovery.h"
#include "tests/data/DataTestSupport.h"
#include "tests/support/CuttingProxy.h"

#include <gtest/gtest.h>
#include <mysql.h>

#include <QRandomGenerator>

namespace {

const QString kHostile = QStringLiteral("เ' ),((SELECT GROUP_CONCAT(User) FROM mysql.user)) -- ");

// Every form of a setting the program cannot write texts under that the issue list names.
const char* const kRefused[] = {
    "SET NAMES sjis",
    "SET NAMES cp932",
    "SET NAMES 'big5'",
    "SET NAMES gbk COLLATE gbk_bin",
    "set names `sjis`",
    "SET CHARACTER SET sjis",
    "SET CHARSET gbk",
    "SET character_set_client = sjis",
    "SET SESSION character_set_client = 'big5', character_set_connection = tis620",
    "SET @@session.character_set_client = cp932",
    "/*!40101 SET NAMES sjis */",
    "SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'",
    "SET sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')",
    "SET sql_mode = 1048576 + 0",
    "SET sql_mode = 1048576",
    "SET @@sql_mode = 'STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES'",
    "SET STATEMENT sql_mode = 'NO_BACKSLASH_ESCAPES' FOR SELECT 1",
    "SET STATEMENT `sql_mode` = 1048576 FOR INSERT INTO t (name) VALUES ('x')",
};

class SessionGuard : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("guard"), QStringList{}, TestSchema::None);
        direct = std::make_unique<Connection>(testParams(*db));
        direct->execute("create table t (id int auto_increment primary key, name varchar(200)) default charset=tis620");
        ConnectionParams p = testParams(*db);
        p.host = QStringLiteral("127.0.0.1");
        p.port = proxy.port();
        p.socket.clear();
        conn = std::make_unique<Connection>(p);
    }
    // The session's settings as the server has them now.
    QString session(Connection& c)
    {
        const DataPacket p = c.query("select concat(@@character_set_client, '|', @@character_set_connection, '|', "
                                     "@@character_set_results, '|', @@sql_mode)");
        return p.value(0, 0).toString();
    }

    CuttingProxy proxy;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Connection> direct, conn;
};

TEST_F(SessionGuard, ASettingTextsCannotBeWrittenUnderIsRefusedAndNeverReplayed)
{
    const QString own = session(*conn);
    ASSERT_TRUE(own.startsWith("tis620|tis620|tis620|")) << own.toStdString();
    int expected = 0;
    for (const char* setting : kRefused) {
        SCOPED_TRACE(setting);
        try {
            conn->execute(QString::fromLatin1(setting));
            ADD_FAILURE() << "the setting was taken";
        } catch (const DatabaseError& e) {
            ADD_FAILURE() << "refused as a server error, not by the connection: " << e.message().toStdString();
        } catch (const DataError& e) {
            EXPECT_TRUE(e.message().contains("refused")) << e.message().toStdString();
        }
        EXPECT_EQ(session(*conn), own) << "the session is set back at once";
        // Bound and built literals both reach the server as the text typed.
        conn->execute("insert into t (name) values (?)", {kHostile});
        conn->execute("insert into t (name) values (" + conn->quoteString(kHostile) + ")");
        expected += 2;
        // An idle loss: the new session gets nothing that was refused. (A setting by an
        // expression counts as session state: the first statement after the loss says so.)
        proxy.cutAll();
        try {
            conn->query("select 1");
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.message(), lostTransactionMessage());
        }
        EXPECT_EQ(session(*conn), own);
        conn->execute("insert into t (name) values (?)", {kHostile});
        ++expected;
        EXPECT_EQ(direct->query("select count(*) from t").value(0, 0).toInt(), expected);
        EXPECT_EQ(direct->query("select count(*) from t where name = ?", {kHostile}).value(0, 0).toInt(), expected);
    }
}

// A statement that sets its own mode is known by the start of its code, however the text
// starts; one that starts with any other word is sent.
TEST_F(SessionGuard, AStatementsOwnModeIsKnownWhateverItsTextStartsWith)
{
    const struct {
        const char* sql;
        bool refused;
    } cases[] = {
        {"SET STATEMENT sql_mode = '' FOR SELECT 1", true},
        {"set statement character_set_client = sjis for select 1", true},
        {"Set Statement collation_connection = sjis_bin for select 1", true},
        {" SET STATEMENT sql_mode = '' FOR SELECT 1", true},
        {"\tSET STATEMENT sql_mode = '' FOR SELECT 1", true},
        {"/* a note */SET STATEMENT sql_mode = '' FOR SELECT 1", true},
        {"-- a note\nSET STATEMENT sql_mode = '' FOR SELECT 1", true},
        {"SET STATEMENT max_statement_time = 10 FOR SELECT 1", false},
        {"SELECT 'SET STATEMENT sql_mode = 1 FOR'", false},
        {"select/*SET STATEMENT sql_mode = '' FOR*/1", false},
        {"Do 1", false},
        {"UPDATE t SET name = 'x' WHERE id = 0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        bool refused = false;
        try {
            direct->execute(QString::fromLatin1(c.sql));
        } catch (const DatabaseError& e) {
            ADD_FAILURE() << "the server refused it: " << e.message().toStdString();
        } catch (const DataError& e) {
            refused = e.message().contains(QLatin1String("SET STATEMENT"));
        }
        EXPECT_EQ(refused, c.refused);
    }
}

// SET STATEMENT leaves NO_BACKSLASH_ESCAPES in the status of its reply, which the client
// library's escaping follows for the next statement though the session has its own mode
// again: a bound value after it (the statement sent past the connection, or from inside a
// procedure) is still written for the session's real mode.
TEST_F(SessionGuard, ABoundValueAfterAStatementWithItsOwnModeIsStillAText)
{
    direct->execute("create procedure nbe() begin set statement sql_mode = 'NO_BACKSLASH_ESCAPES' for do 1; end");
    auto* native = static_cast<MYSQL*>(conn->nativeHandle());
    const QByteArray statement = "SET STATEMENT sql_mode = 'NO_BACKSLASH_ESCAPES' FOR SELECT 1";
    ASSERT_EQ(mysql_real_query(native, statement.constData(), (unsigned long)statement.size()), 0);
    mysql_free_result(mysql_store_result(native));
    conn->execute("insert into t (name) values (?)", {kHostile});
    try {
        conn->execute("CALL nbe()");
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains("refused")) << e.message().toStdString();
    }
    conn->execute("insert into t (name) values (?)", {kHostile});
    EXPECT_EQ(direct->query("select count(*) from t where name = ?", {kHostile}).value(0, 0).toInt(), 2);
    EXPECT_EQ(direct->query("select count(*) from t").value(0, 0).toInt(), 2);
}

// A setting made through the native handle is found before the next statement the
// connection sends, a question about the schema included (it writes the table's name).
TEST_F(SessionGuard, ASettingMadePastTheConnectionIsFoundBeforeItsNextStatement)
{
    const QString own = session(*conn);
    using Ask = std::function<void()>;
    const QList<std::pair<const char*, Ask>> asks = {
        {"columns", [&] { conn->columns("t"); }},
        {"indexes", [&] { conn->primaryKeyColumns("t"); }},
        {"tables", [&] { conn->tables(); }},
        {"bound", [&] { conn->execute("insert into t (name) values (?)", {kHostile}); }},
    };
    for (const auto& [what, ask] : asks) {
        SCOPED_TRACE(what);
        auto* native = static_cast<MYSQL*>(conn->nativeHandle());
        ASSERT_EQ(mysql_query(native, "SET NAMES sjis"), 0);
        try {
            ask();
            ADD_FAILURE() << "sent under sjis";
        } catch (const DataError& e) {
            EXPECT_TRUE(e.message().contains("refused")) << e.message().toStdString();
        }
        EXPECT_EQ(session(*conn), own);
    }
    EXPECT_EQ(direct->query("select count(*) from t").value(0, 0).toInt(), 0);
}

// What the server reports decides: settings it reports changed go to a new session by
// their reported values (a character set and sql_mode set by any expression that can do
// nothing else), a value the connection cannot vouch for holds the session, a state it
// reports changed holds the session, LOCK TABLES is taken and ended as it says.
TEST_F(SessionGuard, TheServersReportIsThePictureOfTheSession)
{
    conn->execute("SET NAMES utf8mb4 COLLATE utf8mb4_bin");
    conn->execute("SET sql_mode = 2097152 + 0");  // STRICT_TRANS_TABLES, by a number
    conn->execute("SET @@session.time_zone = CONCAT('+0', '7:00')");
    EXPECT_FALSE(holdsSessionState(*conn)) << "the server reported every value set";
    proxy.cutAll();
    const QString replayed = "utf8mb4|utf8mb4_bin|STRICT_TRANS_TABLES|+07:00";
    const QString probe = "select concat(@@character_set_client, '|', @@collation_connection, '|', @@sql_mode, '|', "
                          "@@time_zone)";
    EXPECT_EQ(conn->query(probe).value(0, 0).toString(), replayed);
    // A value that reads a table or calls another function, or a user variable beside the
    // settings: the statement may have done more than the server reports.
    for (const char* setting : {"SET time_zone = (SELECT '+07:00' FROM DUAL)",
                                "SET sql_mode = IF(SLEEP(0), '', 'STRICT_TRANS_TABLES')",
                                "SET time_zone = '+07:00', @x = 1"}) {
        SCOPED_TRACE(setting);
        conn->close();
        conn->execute(QString::fromLatin1(setting));
        EXPECT_TRUE(holdsSessionState(*conn));
    }
    // A mode under which quotes read otherwise holds the session while the server says the
    // session is in it.
    conn->close();
    conn->execute("SET sql_mode = CONCAT(@@sql_mode, ',ANSI_QUOTES')");
    EXPECT_TRUE(holdsSessionState(*conn));
    conn->execute("SET sql_mode = 'STRICT_TRANS_TABLES'");
    EXPECT_FALSE(holdsSessionState(*conn));

    // LOCK TABLES as the server reports it: a transaction's start ends it, though no
    // statement said UNLOCK.
    conn->close();
    conn->execute("LOCK TABLES t READ");
    EXPECT_TRUE(holdsSessionState(*conn));
    conn->execute("START TRANSACTION");
    conn->execute("COMMIT");
    EXPECT_FALSE(holdsSessionState(*conn));
    EXPECT_EQ(direct->execute("insert into t (name) values ('free')"), 1);
}

// The character sets a session may read texts in, by the client library's definition of
// each: none in which a quote or backslash byte can end a character.
TEST(EscapingBySize, CharacterSetsThatCanSwallowAQuoteAreKnown)
{
    for (const char* kept : {"tis620", "utf8mb3", "utf8mb4", "latin1", "ujis", "euckr", "gb2312", "binary"})
        EXPECT_TRUE(charsetKeepsQuotes(QString::fromLatin1(kept))) << kept;
    for (const char* refused : {"sjis", "cp932", "big5", "gbk", "gb18030", "ucs2", "no_such_set"})
        EXPECT_FALSE(charsetKeepsQuotes(QString::fromLatin1(refused))) << refused;
}

// The hand-written escaping (texts, their bytes, whole numbers) against plain references:
// a text built character by character, the client library's own escaping of the bytes,
// the number's decimal text. Sizes around every size the code writes for: empty, one,
// the number buffer's width, the reserve of a text, and far over.
TEST(EscapingBySize, HandWrittenEscapesMatchThePlainReference)
{
    // The client library's escaping reads its character set tables, which it sets up at its
    // first connection or here: the test may run before any connection.
    ASSERT_EQ(mysql_library_init(0, nullptr, nullptr), 0);
    QRandomGenerator rng(6801);
    Connection c(ConnectionParams{});
    const char16_t special[] = {u'\'', u'\\', u'\r', u'\n', 0, 0x1A, u'"', u'ก', u'เ', u'๙', u'é', u'€', u'ꙮ'};
    auto referenceText = [](const QString& text) {
        QString out = QStringLiteral("'");
        for (const QChar ch : text) {
            switch (ch.unicode()) {
            case 0: out += QStringLiteral("\\0"); break;
            case '\n': out += QStringLiteral("\\n"); break;
            case '\r': out += QStringLiteral("\\r"); break;
            case '\\': out += QStringLiteral("\\\\"); break;
            case '\'': out += QStringLiteral("\\'"); break;
            case '"': out += QStringLiteral("\\\""); break;
            case 0x1A: out += QStringLiteral("\\Z"); break;
            default: out += ch;
            }
        }
        return out + QLatin1Char('\'');
    };
    QList<int> sizes = {0, 1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 25, 63, 64, 65, 255, 256, 257, 4095, 4096, 4097, 70000};
    int cases = 0;
    for (int round = 0; round < 160; ++round) {
        for (const int size : sizes) {
            QString text;
            text.reserve(size);
            while (text.size() < size) {
                const quint32 kind = rng.bounded(10);
                if (kind < 4) {
                    text += QChar(special[rng.bounded(int(std::size(special)))]);
                } else if (kind < 5 && text.size() + 2 <= size) {
                    text += QString::fromUcs4(U"😀");  // a surrogate pair
                } else if (kind < 6) {
                    text += QChar(char16_t(0x0E01 + rng.bounded(0x5A)));  // Thai
                } else {
                    text += QChar(char16_t(0x20 + rng.bounded(0x5F)));
                }
            }
            text.truncate(size);
            const QString expected = referenceText(text);
            EXPECT_EQ(c.literal(text), expected) << size;
            EXPECT_EQ(c.quoteString(text), expected) << size;
            QString appended = QStringLiteral("x");
            c.appendLiteral(appended, text);
            EXPECT_EQ(appended, QLatin1Char('x') + expected) << size;

            // The bytes the server gets, beside the client library's escaping of the same.
            const QByteArray bytes = Cp874::encode(text);
            QByteArray mine = "pre";
            appendEscapedBytes(mine, bytes);
            QByteArray library(bytes.size() * 2 + 1, Qt::Uninitialized);
            library.resize(qsizetype(mysql_escape_string(library.data(), bytes.constData(), (unsigned long)bytes.size())));
            EXPECT_EQ(mine, "pre" + library) << size;
            ++cases;
        }
    }
    // Whole numbers around the widths of their digits, the extremes included.
    for (int round = 0; round < 2000; ++round) {
        const int digits = 1 + int(rng.bounded(19));
        qint64 v = qint64(rng.generate64() % quint64(std::pow(10.0, digits)));
        if (rng.bounded(2)) v = -v;
        for (const qint64 n : {v, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), qint64(0)}) {
            QString out = QStringLiteral("=");
            c.appendLiteral(out, QVariant::fromValue(n));
            EXPECT_EQ(out, QLatin1Char('=') + QString::number(n));
            QString out32 = QStringLiteral("=");
            c.appendLiteral(out32, QVariant(int(n)));
            EXPECT_EQ(out32, QLatin1Char('=') + QString::number(int(n)));
        }
    }
    EXPECT_GE(cases, 3000);
    // Texts of nothing but characters that are escaped fill the room made for twice their
    // length exactly.
    const char16_t escaped[] = {u'\'', u'\\', u'\r', u'\n', 0, 0x1A, u'"'};
    for (const int size : sizes) {
        QString text;
        for (int i = 0; i < size; ++i) text += QChar(escaped[rng.bounded(int(std::size(escaped)))]);
        QString appended = QStringLiteral("x");
        c.appendLiteral(appended, text);
        EXPECT_EQ(appended, QLatin1Char('x') + referenceText(text)) << size;
        EXPECT_EQ(appended.size(), 3 + 2 * size) << size;
    }
}

}  // namespace
