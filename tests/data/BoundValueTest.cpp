// Long values travel bound to prepared statements (their own size on the wire), a value
// over the server's packet limit is refused before sending, and a failed row says why.
#include "platform/data/ClientDataSet.h"
#include "platform/data/Resolver.h"
#include "platform/text/Cp874.h"
#include "platform/data/ConnectionRecovery.h"
#include "tests/data/DataTestSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

class BoundValueTest : public DataDbTest {
protected:
    void SetUp() override
    {
        DataDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        db->exec("create table big_values (id int not null primary key, pic longblob null, memo longtext null, "
                 "short_text varchar(5) null) default charset=tis620");
    }

    // Every 256 byte values, in a random order.
    static QByteArray blobOf(qsizetype size)
    {
        QByteArray b(size, Qt::Uninitialized);
        QRandomGenerator gen(34);
        gen.fillRange(reinterpret_cast<quint32*>(b.data()), size / 4);
        for (int i = 0; i < 256; ++i) b[i] = char(i);
        return b;
    }
    // Thai text with the characters that need escaping, as long as asked.
    static QString thaiOf(qsizetype size)
    {
        const QString unit = QStringLiteral("ผู้ป่วยนอก 'quote' \"dq\" back\\slash\r\n\t") + QChar(0) + QChar(0x0E3F);
        QString s;
        s.reserve(size);
        while (s.size() < size) s += unit;
        s.truncate(size);
        return s;
    }

    int apply(ClientDataSet& ds, QStringList* messages = nullptr)
    {
        Resolver r(*conn);
        r.setApplySql("select * from big_values");
        r.onFailure = [messages](const Delta&, const DeltaRow&, UpdateKind, const DataError& e) {
            if (messages) messages->append(e.message());
        };
        return r.apply(ds.delta());
    }
};

TEST_F(BoundValueTest, TwelveMegabyteBlobAndFiveMegabyteThaiTextRoundTripOnADefaultPacketServer)
{
    const qint64 limit = maxAllowedPacket(*conn);
    // As hex literals these rows would be twice the blob's size, over the server's limit.
    const QByteArray pic = blobOf(12 * 1024 * 1024);
    ASSERT_GT(pic.size() * 2, limit) << "the server's packet limit is larger than this test assumes";
    ASSERT_LT(pic.size(), limit);
    const QString memo = thaiOf(5 * 1024 * 1024);

    ClientDataSet ds;
    ds.setData(conn->query("select * from big_values"));
    ds.append();
    ds.setValue("id", 1);
    ds.setValue("pic", pic);
    ds.setValue("memo", memo);
    ds.post();
    QStringList messages;
    ASSERT_EQ(apply(ds, &messages), 0) << messages.join('\n').toStdString();

    auto check = [&](const QByteArray& wantPic, const QString& wantMemo) {
        ClientDataSet back;
        back.setData(conn->query("select * from big_values where id = 1"));
        ASSERT_EQ(back.recordCount(), 1);
        EXPECT_TRUE(back.value("pic").toByteArray() == wantPic);
        EXPECT_TRUE(back.value("memo").toString() == wantMemo);
        // The server's own view of the bytes: code page 874, length for length.
        EXPECT_EQ(conn->query("select length(pic), length(memo), md5(pic) from big_values").value(0, 0).toLongLong(),
                  wantPic.size());
        EXPECT_EQ(conn->query("select length(memo) from big_values").value(0, 0).toLongLong(),
                  Cp874::encode(wantMemo).size());
        EXPECT_EQ(conn->query("select md5(pic) from big_values").value(0, 0).toString(),
                  QString::fromLatin1(QCryptographicHash::hash(wantPic, QCryptographicHash::Md5).toHex()));
    };
    check(pic, memo);

    // A modify with long values both in SET and (all-columns mode) not in WHERE.
    ClientDataSet ds2;
    ds2.setData(conn->query("select * from big_values"));
    QByteArray pic2 = pic;
    pic2[pic2.size() - 1] = char(pic2.back() ^ 0x5a);
    const QString memo2 = memo.left(memo.size() - 3) + QStringLiteral("จบ!");
    ds2.edit();
    ds2.setValue("pic", pic2);
    ds2.setValue("memo", memo2);
    ds2.post();
    ASSERT_EQ(apply(ds2, &messages), 0) << messages.join('\n').toStdString();
    check(pic2, memo2);

    // The same through a bound statement of the caller's own.
    EXPECT_EQ(conn->execute("update big_values set pic = ?, memo = ? where id = 1", QVariantList{pic, memo}), 1);
    check(pic, memo);
}

TEST_F(BoundValueTest, ValueOverThePacketLimitIsRefusedNamingFieldAndLimitAndTheConnectionStaysUsable)
{
    const qint64 limit = maxAllowedPacket(*conn);
    ASSERT_GT(limit, 0);
    ClientDataSet ds;
    ds.setData(conn->query("select * from big_values"));
    ds.append();
    ds.setValue("id", 2);
    ds.setValue("pic", QByteArray(limit + 1, 'x'));
    ds.post();
    QStringList messages;
    EXPECT_EQ(apply(ds, &messages), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("\"pic\"")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QString::number(limit))) << messages[0].toStdString();

    // A caller's own statement is refused the same way, and nothing reached the server.
    EXPECT_THROW(conn->execute("insert into big_values (id, memo) values (3, ?)", QVariantList{QString(limit + 1, 'a')}),
                 DataError);
    EXPECT_EQ(conn->query("select 1 + 1").value(0, 0).toInt(), 2);
    EXPECT_EQ(conn->query("select count(*) from big_values").value(0, 0).toInt(), 0);
}

// Each cause of a failed row has its own message; the generic "not found" is kept for the
// row that is really gone.
TEST_F(BoundValueTest, FailedRowsAreNamedByTheirCause)
{
    db->exec("insert into big_values (id, short_text) values (1, 'a')");
    struct Case {
        const char* what;
        std::function<void(ClientDataSet&)> change;
        QStringList mustContain;
    };
    const QList<Case> cases{
        {"duplicate key",
         [](ClientDataSet& ds) {
             ds.append();
             ds.setValue("id", 1);
             ds.post();
         },
         {"same key", "big_values"}},
        {"too long",
         [this](ClientDataSet& ds) {
             // The column became shorter than the loaded field: only the server can tell.
             db->exec("alter table big_values modify short_text varchar(3)");
             ds.edit();
             ds.setValue("short_text", QStringLiteral("ยาวไป"));
             ds.post();
         },
         {"\"short_text\"", "at most 3"}},
        {"not found",
         [this](ClientDataSet& ds) {
             db->exec("delete from big_values where id = 1");
             ds.edit();
             ds.setValue("short_text", "b");
             ds.post();
         },
         {"Record not found or changed by another user"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClientDataSet ds;
        ds.setData(conn->query("select * from big_values"));
        c.change(ds);
        QStringList messages;
        EXPECT_EQ(apply(ds, &messages), 1);
        ASSERT_EQ(messages.size(), 1);
        for (const QString& part : c.mustContain)
            EXPECT_TRUE(messages[0].contains(part)) << messages[0].toStdString();
    }
}

}  // namespace
