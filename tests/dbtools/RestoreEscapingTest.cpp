// The restore writes every text it sends anew: the dump's literal is read into its bytes
// (SqlLexer::stringValue) and escaped again (appendText, through writeValues). Both against
// plain references, with random bytes of every kind a literal carries: the escaping against
// QByteArray::replace, the reading against the client library's own escaping, and the
// written literal against what the server itself reads from it.
#include "dbtools/DumpRestoreParts.h"
#include "tests/support/EdgeText.h"
#include "tests/support/TestConnection.h"

#include <gtest/gtest.h>

#include <mysql.h>

namespace {

QByteArray plainEscaped(QByteArray v)
{
    v.replace('\\', "\\\\").replace('\0', "\\0").replace('\'', "\\'").replace('\n', "\\n").replace('\r', "\\r");
    return '\'' + v.replace('\x1a', "\\Z") + '\'';
}

// The client library's escaping (for a handle that is not connected: its default character
// set, in which every byte stands for itself).
QByteArray libraryEscaped(const QByteArray& v)
{
    static MYSQL* const handle = mysql_init(nullptr);
    QByteArray out(v.size() * 2 + 1, Qt::Uninitialized);
    out.resize(qsizetype(mysql_real_escape_string(handle, out.data(), v.constData(), (unsigned long)v.size())));
    return '\'' + out + '\'';
}

// Values around the sizes the restore cuts at (its parameters from a size on), and small.
constexpr qsizetype kLongFrom = 64;

TEST(RestoreEscaping, TextsAreEscapedAsPlainCodeAndReadAsTheLibraryWritesThem)
{
    edgetext::Generator g(874, {kLongFrom, 256});
    for (int round = 0; round < 5000; ++round) {
        const QByteArray v = g.chance(50) ? g.bytes(g.length()) : g.text(g.length()).toUtf8();
        QByteArray written = "lead";
        DumpParts::appendText(written, v);
        ASSERT_EQ(written, "lead" + plainEscaped(v)) << "round " << round;

        // The library's literal, a doubled quote in place of a backslash one, and the text
        // with no escapes (backslashes read as they are): each read back as its bytes.
        for (int form = 0; form < 3; ++form) {
            QByteArray literal;
            DumpQuoting dialect;
            if (form == 0) {
                literal = libraryEscaped(v);
            } else if (form == 1) {
                literal = libraryEscaped(v).mid(1).chopped(1).replace("\\'", "''");
                literal = '\'' + literal + '\'';
            } else {
                dialect.noBackslashEscapes = true;
                literal = '\'' + QByteArray(v).replace('\'', "''") + '\'';
            }
            SqlLexer lx(literal, dialect);
            const SqlToken t = lx.next();
            ASSERT_EQ(t.kind, SqlToken::String) << "round " << round << ", form " << form;
            ASSERT_EQ(t.end, literal.size()) << "round " << round << ", form " << form;
            ASSERT_EQ(lx.stringValue(t), v) << "round " << round << ", form " << form;
        }

        // A row of the dump written for the session: the short texts as literals, the long
        // ones as parameters holding their bytes.
        const QByteArray row = "(" + libraryEscaped(v) + ",_binary " + libraryEscaped(v) + ")";
        DumpSession session;
        QList<QByteArray> params;
        const QByteArray out = DumpParts::writeValues(row, session, &params, kLongFrom, false);
        if (v.size() >= kLongFrom) {
            ASSERT_EQ(params, (QList<QByteArray>{v, v})) << "round " << round;
            ASSERT_EQ(out, "(?,?)");
        } else {
            ASSERT_TRUE(params.isEmpty()) << "round " << round;
            ASSERT_EQ(out, "(_binary" + plainEscaped(v) + ",_binary" + plainEscaped(v) + ")") << "round " << round;
        }
    }
}

// What the server reads from the written literals is the bytes they were written from.
TEST(RestoreEscaping, TheServerReadsTheWrittenTextsAsTheirBytes)
{
    REQUIRE_TEST_SERVER();
    MYSQL* m = mysql_init(nullptr);
    const QByteArray host = TestServer::host().toUtf8(), user = TestServer::user().toUtf8(),
                     pass = TestServer::password().toUtf8(), sock = TestServer::socket().toUtf8();
    ASSERT_TRUE(mysql_real_connect(m, host.constData(), user.constData(), pass.constData(), nullptr,
                                   unsigned(TestServer::port()), sock.isEmpty() ? nullptr : sock.constData(), 0))
        << mysql_error(m);
    struct Close {
        MYSQL* m;
        ~Close() { mysql_close(m); }
    } close{m};
    ASSERT_EQ(mysql_query(m, "SET NAMES utf8mb4, sql_mode=''"), 0) << mysql_error(m);
    edgetext::Generator g(620, {kLongFrom, 256});
    for (int batch = 0; batch < 20; ++batch) {
        // A hundred values a query: SELECT HEX(<written>), ...
        QList<QByteArray> values;
        QByteArray sql = "SELECT ";
        for (int i = 0; i < 100; ++i) {
            const QByteArray v = g.chance(50) ? g.bytes(g.length()) : g.text(g.length()).toUtf8();
            values << v;
            const QByteArray written = DumpParts::writeValues("_binary " + libraryEscaped(v), DumpSession{}, nullptr,
                                                              DumpParts::kLongValue, false);
            sql += (i ? ",HEX(" : "HEX(") + written + ")";
        }
        ASSERT_EQ(mysql_real_query(m, sql.constData(), (unsigned long)sql.size()), 0) << mysql_error(m);
        MYSQL_RES* res = mysql_store_result(m);
        ASSERT_NE(res, nullptr);
        MYSQL_ROW row = mysql_fetch_row(res);
        ASSERT_NE(row, nullptr);
        for (int i = 0; i < values.size(); ++i)
            EXPECT_EQ(QByteArray(row[i]), values[i].toHex().toUpper()) << "batch " << batch << ", value " << i;
        mysql_free_result(res);
    }
}

}  // namespace
