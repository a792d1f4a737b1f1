// Remote data calls against the tests' own service peer over a DW test database: the
// remote-function and SOAP forms, retries, time limits, bounded waits, Thai text, and the
// DW login that checks on the service.
#include <gtest/gtest.h>

#include "core/DWLoginLogic.h"
#include "core/KevraDMUHelpers.h"
#include "core/RemoteData.h"
#include "platform/data/BinaryPacketFile.h"
#include "platform/data/PacketFile.h"
#include "platform/stream/StreamObject.h"
#include "platform/text/SiteSettings.h"
#include "tests/support/DataModuleSession.h"
#include "tests/support/RemoteDataPeer.h"

#include <QtEndian>
#include <zlib.h>

namespace {

class RemoteData : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        module = std::make_unique<ShellModule>(true);
        db = std::make_unique<Connection>(shellParams(module->dw->name()));
        module->dw->exec(QStringLiteral("INSERT INTO web_user (user_name, user_password) VALUES "
                                        "('som', 'Pa55'), ('มาลี', 'รหัสไทย')"));
        peer = std::make_unique<RemoteDataPeer>(*db);
        KevraDM->RemoteHost = peer->host();
        KevraDM->RemotePort = peer->port();
        KevraDM->RemoteSecureKey = QStringLiteral("peer-key");
        SOAPBaseURL = peer->soapBase();
        SiteSettings::setValue(QStringLiteral("SOAP_USER"), peer->soapUser);
        SiteSettings::setValue(QStringLiteral("SOAP_PASSWORD"), peer->soapPassword);
        UseSOAP = false;
        RemoteRetryCount = 3;
        RemoteCallTimeoutMs = 5000;
        RemoteReadyRetryPauseMs = 0;
        RemoteWaitPauseMs = 0;
        RemoteReadyMaxPolls = 60;
        DWLoggedIn = false;
    }
    void TearDown() override
    {
        UseSOAP = false;
        peer.reset();
        db.reset();
        module.reset();
    }
    QStringList memo() const { return sink.memo; }

    DataFolderScope data;
    SinkRecorder sink;
    std::unique_ptr<ShellModule> module;
    std::unique_ptr<Connection> db;
    std::unique_ptr<RemoteDataPeer> peer;
};

QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

QStringList userNames(const DataPacket& p)
{
    QStringList out;
    for (int r = 0; r < p.rowCount(); ++r) out << p.value(r, QStringLiteral("user_name")).toString();
    return out;
}

}  // namespace

TEST_F(RemoteData, BothFormsFetchThaiRowsRunStatementsAndApplyDeltas)
{
    for (bool soap : {false, true}) {
        UseSOAP = soap;
        const DataPacket rows = RemoteGetData("  select * from web_user order by user_name");
        EXPECT_EQ(userNames(rows), (QStringList{"som", "มาลี"})) << soap;

        // A statement is sent and gives no rows.
        EXPECT_EQ(RemoteGetData("update web_user set user_password='x' where user_name='nobody'").rowCount(), 0);

        // A delta with Thai text travels and is applied by the service.
        ClientDataSet ds;
        ds.setData(RemoteGetData("select * from web_user where user_name = \"มาลี\""));
        ASSERT_EQ(ds.recordCount(), 1);
        ds.edit();
        ds.setValue("user_password", soap ? "ผ่าน-soap" : "ผ่าน-rtc");
        ds.post();
        EXPECT_EQ(RemoteUpdateData("select * from web_user", ds), 0);
        EXPECT_EQ(QString::fromUtf8(module->dw->scalar("select user_password from web_user where user_name='มาลี'")),
                  soap ? "ผ่าน-soap" : "ผ่าน-rtc");
    }
    // The SOAP text goes with single quotes, as the service expects.
    EXPECT_EQ(peer->sqlSeen.last(), "select * from web_user");
    EXPECT_TRUE(peer->sqlSeen.contains("select * from web_user where user_name = 'มาลี'"));
}

// Thai text, NULLs, blobs with every byte, dates, decimals: fetched through both transports
// from a current service (binary packets) and from an older one (XML packets), and a delta of
// an insert, two changes and a delete sent back as a binary packet with its change log.
TEST_F(RemoteData, BothTransportsCarryBinaryPacketsValueForValue)
{
    module->dw->exec(QStringLiteral(
        "CREATE TABLE remote_payload (id INT PRIMARY KEY, name VARCHAR(60) NULL, note TEXT NULL, pic LONGBLOB NULL, "
        "born DATE NULL, seen DATETIME NULL, amount DECIMAL(10,2) NULL, ratio DOUBLE NULL)"));
    const QString select = QStringLiteral("select * from remote_payload order by id");
    auto fill = [&] {
        module->dw->exec(QStringLiteral("DELETE FROM remote_payload"));
        module->dw->exec(QStringLiteral(
            "INSERT INTO remote_payload VALUES (1, 'สมชาย ใจดี', 'บันทึก\r\nบรรทัดสอง', x'00FF0D0A80', '2024-02-29', "
            "'2024-02-29 23:59:58', 1234.50, 0.25), (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
            "(3, 'มาลี', '', x'', '1999-12-31', NULL, -0.01, NULL)"));
    };
    auto sameRows = [](const DataPacket& got, const DataPacket& want) {
        ASSERT_EQ(got.fieldCount(), want.fieldCount());
        ASSERT_EQ(got.rowCount(), want.rowCount());
        for (int r = 0; r < want.rowCount(); ++r)
            for (int c = 0; c < want.fieldCount(); ++c)
                EXPECT_EQ(got.value(r, c), want.value(r, c)) << "row " << r << " " << want.fields[c].name.toStdString();
    };
    for (bool soap : {false, true}) {
        SCOPED_TRACE(soap ? "SOAP" : "remote functions");
        UseSOAP = soap;
        fill();
        const DataPacket direct = db->query(select);
        peer->xmlPayloads = true;
        sameRows(RemoteGetData(select), direct);
        peer->xmlPayloads = false;
        const DataPacket fetched = RemoteGetData(select);
        sameRows(fetched, direct);

        ClientDataSet ds;
        ds.setData(fetched);
        ASSERT_TRUE(ds.locate("id", 1));
        ds.edit();
        ds.setValue("name", QStringLiteral("สมชาย แก้ไข"));
        ds.setValue("pic", QByteArray("\x00\x01\xFE", 3));
        ds.setValue("note", QVariant());
        ds.post();
        ASSERT_TRUE(ds.locate("id", 2));
        ds.edit();
        ds.setValue("name", QStringLiteral("ไม่มีชื่อเดิม"));
        ds.post();
        ASSERT_TRUE(ds.locate("id", 3));
        ds.remove();
        ds.append();
        ds.setValue("id", 9);
        ds.setValue("name", QStringLiteral("ใหม่"));
        ds.setValue("pic", QByteArray(300, '\0'));
        ds.setValue("born", QDate(2025, 1, 1));
        ds.post();
        const int sent = int(peer->formsSeen.size());
        EXPECT_EQ(RemoteUpdateData("select * from remote_payload", ds), 0);
        EXPECT_EQ(peer->formsSeen.mid(sent), QStringList{"binary"});
        sameRows(db->query(select), ds.data());
        EXPECT_EQ(module->dw->scalar("select count(*) from remote_payload where id = 3"), "0");
        EXPECT_EQ(module->dw->scalar("select hex(pic) from remote_payload where id = 9"), QByteArray(600, '0'));
    }
}

TEST_F(RemoteData, SoapRetriesAreCountedThenGiveUp)
{
    UseSOAP = true;
    peer->failNext = 2;
    EXPECT_EQ(RemoteGetData("select * from web_user").rowCount(), 2);
    ASSERT_EQ(memo().size(), 2);
    EXPECT_TRUE(memo()[0].contains(" SOAP-GETDATA [1/3] ")) << memo()[0].toStdString();
    EXPECT_TRUE(memo()[1].contains(" SOAP-GETDATA [2/3] "));

    sink.memo.clear();
    peer->failNext = 100;
    EXPECT_EQ(errorOf([] { RemoteGetData("select * from web_user"); }), "SOAP GetData Error");
    EXPECT_EQ(memo().size(), 4);
    peer->failNext = 0;
    // A fault of the service is an error of the call, never an empty result.
    SiteSettings::setValue(QStringLiteral("SOAP_PASSWORD"), QStringLiteral("wrong"));
    sink.memo.clear();
    EXPECT_EQ(errorOf([] { RemoteGetData("select * from web_user"); }), "SOAP GetData Error");
    EXPECT_TRUE(memo().value(0).contains("Access denied"));
}

TEST_F(RemoteData, RemoteFunctionsRetryWaitWithinLimitsAndReportWrongAnswers)
{
    // Every request fails: the readiness poll gives up after four tries.
    peer->failNext = 100;
    EXPECT_EQ(errorOf([] { RemoteGetData("select * from web_user"); }), "Too many error : operation abort");
    EXPECT_EQ(memo().size(), 4);
    EXPECT_TRUE(memo()[3].contains(" RTC-GetServerReady [4/3] "));
    peer->failNext = 0;

    // A request that hangs ends at the time limit and counts as one failed try.
    sink.memo.clear();
    RemoteCallTimeoutMs = 300;
    peer->hangNext = 1;
    EXPECT_EQ(RemoteServerReady(), 0);
    ASSERT_EQ(memo().size(), 1);
    EXPECT_TRUE(memo()[0].contains("GetServerReady: Error waiting for a response.")) << memo()[0].toStdString();

    // "Not ready" is asked again a bounded number of times.
    RemoteReadyMaxPolls = 3;
    peer->notReadyNext = 1000;
    peer->calls.clear();
    EXPECT_EQ(errorOf([] { RemoteGetData("select * from web_user"); }),
              "The data service is not ready : operation abort");
    EXPECT_EQ(peer->calls.count("GetServerReady"), 3);
    peer->notReadyNext = 2;
    EXPECT_EQ(RemoteGetData("select * from web_user").rowCount(), 2);

    // An answer of the wrong type names the function.
    peer->textAnswerFor = "UpdateCDSDW";
    ClientDataSet ds;
    TRTCGetCDS call(peer->host(), peer->port(), "peer-key");
    EXPECT_EQ(errorOf([&] { call.UpdateCDSDW(ds, "select * from web_user"); }),
              "UpdateCDSDW: Server response had incorrect data type.");
    // A wrong secure key is refused by the service, and the refusal is the error.
    TRTCGetCDS stranger(peer->host(), peer->port(), "other-key");
    EXPECT_EQ(errorOf([&] { stranger.GetServerReady(); }), "Secure key mismatch");
}

TEST(RemoteDataLimits, AnAnswerThatUnpacksPast64MBIsRefused)
{
    // A zlib stream of 1 GiB of blanks (about 1 MB), as a hostile peer could answer.
    QByteArray bomb;
    {
        z_stream z{};
        ASSERT_EQ(deflateInit(&z, 9), Z_OK);
        const QByteArray chunk(1 << 20, ' ');
        char buf[1 << 16];
        for (int i = 0; i <= 1024; ++i) {
            const QByteArray in = i == 0 ? QByteArray("<?xml version=\"1.0\"?>") : chunk;
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
            z.avail_in = uInt(in.size());
            do {
                z.next_out = reinterpret_cast<Bytef*>(buf);
                z.avail_out = sizeof buf;
                deflate(&z, i == 1024 ? Z_FINISH : Z_NO_FLUSH);
                bomb.append(buf, qsizetype(sizeof buf - z.avail_out));
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
    }
    EXPECT_EQ(errorOf([&] { DecompressVariant(bomb); }), "The remote answer is larger than 64 MB unpacked; it was refused");
    // Up to the limit is fine.
    const QByteArray bytes(4096, 'x');
    EXPECT_EQ(DecompressVariant(CompressVariant(bytes), 4096), bytes);
    EXPECT_FALSE(errorOf([&] { DecompressVariant(CompressVariant(bytes), 4095); }).isEmpty());
}

TEST_F(RemoteData, CompressionAndTheComponentTextForm)
{
    // Nothing packed is still a whole zlib stream (level 9) that unpacks to nothing.
    const QByteArray none = CompressVariant({});
    EXPECT_EQ(none.toHex(), "78da030000000001");
    EXPECT_TRUE(DecompressVariant(none).isEmpty());
    EXPECT_TRUE(DecompressVariant({}).isEmpty());
    const QByteArray bytes = QByteArray("ข้อมูล ").repeated(500);
    const QByteArray packed = CompressVariant(bytes);
    EXPECT_EQ(packed.left(2), QByteArray("\x78\xDA"));  // zlib header, best compression
    EXPECT_EQ(DecompressVariant(packed), bytes);
    EXPECT_FALSE(errorOf([&] { DecompressVariant(packed.left(packed.size() / 2)); }).isEmpty());

    ClientDataSet ds;
    ds.setData(db->query("select * from web_user order by user_name"));
    const QString text = DataSetToText(ds);
    EXPECT_TRUE(text.startsWith("object ClientDataSet1: TClientDataSet\r\n")) << text.left(60).toStdString();
    EXPECT_TRUE(text.endsWith("\r\n"));
    // `Data` is streamed as the class library streams it: the packet's length, then the packet.
    const QByteArray data = ObjectStream::readTextString(text).binaryProp(u"Data");
    QByteArray length(4, '\0');
    qToLittleEndian<quint32>(quint32(data.size() - 4), length.data());
    EXPECT_EQ(data.left(8), length + QByteArray(BinaryPacketFile::kMagic, 4));
    EXPECT_EQ(PacketOfDataProperty(data), data.mid(4));
    ClientDataSet back;
    TextToDataSet(text, back);
    EXPECT_EQ(userNames(back.data()), (QStringList{"som", "มาลี"}));
    // An older peer's XML packet, bare or after a length, reads the same.
    for (bool withLength : {false, true}) {
        QByteArray xml = PacketFile::toXml(ds);
        if (withLength) {
            qToLittleEndian<quint32>(quint32(xml.size()), length.data());
            xml.prepend(length);
        }
        StreamObject object(QStringLiteral("TClientDataSet"), QStringLiteral("ClientDataSet1"));
        object.setProp(QStringLiteral("Data"), StreamValue::binary(xml));
        ClientDataSet old;
        TextToDataSet(ObjectStream::writeTextString(object), old);
        EXPECT_EQ(userNames(old.data()), (QStringList{"som", "มาลี"})) << withLength;
    }
}

TEST_F(RemoteData, DWLoginChecksOnTheServiceWithoutFetchingPasswords)
{
    module->dw->exec(QStringLiteral("INSERT INTO web_user (user_name, user_password) VALUES "
                                    "('quote', 'a\\\"b''c\\\\d'), ('blank', '')"));
    struct Case {
        const char* user;
        const char* password;
        bool ok;
    } cases[] = {
        {"som", "Pa55", true},   {"so'm", "Pa55", true},   // quotes leave the name
        {"som", "pa55", false},  {"som", "Pa55 ", false},  // exactly the stored text
        {"มาลี", "รหัสไทย", true}, {"som\" or \"1\"=\"1", "x", false},
        {"quote", "a\"b'c\\d", true}, {"quote", "a'b'c\\d", false},  // any character, kept as typed
        {"blank", "", true},     {"som", "", false},       // empty matches only empty
    };
    for (bool soap : {false, true}) {
        UseSOAP = soap;
        for (const Case& c : cases) {
            EXPECT_EQ(DWLoginLogic::Login(QString::fromUtf8(c.user), QString::fromUtf8(c.password)), c.ok)
                << c.user << " / " << c.password << (soap ? " (SOAP)" : "");
            EXPECT_EQ(DWLoggedIn, c.ok);
            EXPECT_TRUE(peer->sqlSeen.last().startsWith("select count(*) as cc from web_user"));
        }
    }
}
