/*
 * onRead buffers each socket until the head and its Content-Length body are complete, then checks
 * the hang and fail counters and dispatches by request line to remoteFunction or soap. Both run
 * the decoded call against m_db and append to the public lists that tests read afterwards. apply
 * is shared by the two update operations: it loads a ClientDataSet from the received payload and
 * resolves its delta with the given SQL. The public knobs are read on each request, so tests set
 * them before the program sends.
 */
#pragma once
// The tests' stand-in for the central data service: an HTTP server on 127.0.0.1 that speaks
// the program's remote-function form ("/CDS") and its SOAP form ("/soap/IIKevra") over a
// test database. It can be told to fail, hang or answer "not ready" a number of times.
// Datasets go out as binary data packets, as the central service sends them, or as XML
// packets when it plays an older service (`xmlPayloads`); what the program sent in is read in
// either form and its form recorded.
#include "core/RemoteData.h"
#include "platform/data/BinaryPacketFile.h"
#include "platform/data/Connection.h"
#include "platform/data/PacketFile.h"
#include "platform/data/Resolver.h"
#include "platform/stream/StreamObject.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

class RemoteDataPeer : public QObject {
public:
    // Remote-function requests must carry an X-Secure-Key header containing this key.
    explicit RemoteDataPeer(Connection& db, const QByteArray& secureKey = "peer-key") : m_db(db), m_key(secureKey)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
            }
        });
    }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    QString port() const { return QString::number(m_server.serverPort()); }
    QString soapBase() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    // Checked only after hangNext, so a request that hangs does not use up a failure.
    int failNext = 0;       // answer 500 to this many requests
    int hangNext = 0;       // accept and never answer this many requests
    int notReadyNext = 0;   // GetServerReady answers 1 this many times
    // Compared before every other name, so it also overrides GetServerReady and the data
    // functions.
    QString textAnswerFor;  // this function answers a text whatever it should answer
    QString soapUser = QStringLiteral("soap-user");
    QString soapPassword = QStringLiteral("soap-pass");
    // Affects the SELECT answers of GetCDSDW and Kevra_GetData. Received payloads are read in
    // either form regardless.
    bool xmlPayloads = false;  // answer with XML packets (no length before them), as an older service
    // SOAP operations are recorded before the credentials check. Remote-function names are
    // recorded only after the key check and decoding succeed.
    QStringList calls;  // function or operation names, in order
    QStringList sqlSeen;
    // Only UpdateCDSDW and Kevra_UpdateDelta add entries.
    QStringList formsSeen;  // "binary" or "xml" per dataset or delta received

private:
    void onRead(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int headEnd = int(buffer.indexOf("\r\n\r\n"));
        if (headEnd < 0) return;
        const QByteArray head = buffer.left(headEnd);
        int length = 0;
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toInt();
        // For example, with headEnd 100 and length 42, nothing happens until 146 bytes have
        // arrived.
        if (buffer.size() < headEnd + 4 + length) return;
        const QByteArray body = buffer.mid(headEnd + 4, length);
        // The buffer is cleared before the hang check, so a hung request leaves its socket open
        // but forgets its bytes.
        m_buffers.remove(socket);
        if (hangNext > 0) {
            --hangNext;
            return;
        }
        int status = 200;
        QByteArray answer;
        // A forced failure skips decoding entirely, so nothing is added to calls or sqlSeen.
        if (failNext > 0) {
            --failNext;
            status = 500;
            answer = "<html>busy</html>";
        } else if (head.startsWith("POST /CDS ")) {
            answer = remoteFunction(head, body);
        } else if (head.startsWith("POST /soap/IIKevra ")) {
            answer = soap(body, &status);
        } else {
            // Other paths get 404 with an empty body.
            status = 404;
        }
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
        socket->disconnectFromHost();
    }

    QByteArray remoteFunction(const QByteArray& head, const QByteArray& body)
    {
        // An unrecognised function name returns this value as constructed.
        RemoteValue result;
        try {
            // A key mismatch and any other std::exception below come back as an Exception result
            // inside a normal 200 response.
            if (!head.contains("X-Secure-Key: " + m_key)) throw DataError(QStringLiteral("Secure key mismatch"));
            const StreamObject call = TRTCGetCDS::DecodeCall(body);
            calls << call.name;
            if (call.name == textAnswerFor) {
                result.kind = RemoteValue::Kind::Text;
                result.text = QStringLiteral("unexpected");
            } else if (call.name == QLatin1String("GetServerReady")) {
                result.kind = RemoteValue::Kind::Integer;
                // With notReadyNext at 2, the first two calls answer 1 and the third answers 0.
                result.integer = notReadyNext > 0 ? (notReadyNext--, 1) : 0;
            } else if (call.name == QLatin1String("GetCDSDW")) {
                const QString sql = call.stringProp(u"sql");
                sqlSeen << sql;
                result.kind = RemoteValue::Kind::Text;
                // Only statements starting with SELECT, after trimming and in any case, return a
                // dataset. Anything else is executed and answers an empty text.
                if (sql.trimmed().toUpper().startsWith(QLatin1String("SELECT"))) {
                    ClientDataSet ds;
                    ds.setData(m_db.query(sql));
                    result.text = xmlPayloads ? xmlText(ds) : DataSetToText(ds);
                } else {
                    m_db.execute(sql);
                }
            } else if (call.name == QLatin1String("UpdateCDSDW")) {
                result.kind = RemoteValue::Kind::Integer;
                const QString text = call.stringProp(u"mydata");
                // The form of the Data property's bytes is recorded before the delta is applied.
                note(PacketOfDataProperty(ObjectStream::readTextString(text).binaryProp(u"Data")));
                // Answers whatever integer resolver.apply returns for the delta.
                result.integer = apply(call.stringProp(u"sql"), [&](ClientDataSet& ds) { TextToDataSet(text, ds); });
            } else if (call.name == QLatin1String("NullAnswer")) {
                result.kind = RemoteValue::Kind::Null;
            }
        } catch (const std::exception& e) {
            result.kind = RemoteValue::Kind::Exception;
            result.text = QString::fromUtf8(e.what());
        }
        return TRTCGetCDS::EncodeResult(result);
    }

    // load fills the dataset from the received payload, and its delta is then resolved against
    // m_db using `sql` as the apply statement.
    int apply(const QString& sql, const std::function<void(ClientDataSet&)>& load)
    {
        ClientDataSet ds;
        load(ds);
        Resolver resolver(m_db);
        resolver.setApplySql(sql);
        return resolver.apply(ds.delta());
    }

    QByteArray soap(const QByteArray& body, int* status)
    {
        // Leaves are collected at any depth, and a repeated name keeps its last value.
        static const QStringList kLeaves = {"UserName", "Password", "SQLText", "Value", "Delta"};
        QXmlStreamReader r(body);
        QMap<QString, QString> values;
        QString operation;
        bool inBody = false;
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement()) continue;
            // name() is the local name, so any namespace prefix is ignored. The operation is the
            // first element opened after Body.
            if (r.name() == QLatin1String("Body")) {
                inBody = true;
            } else if (inBody && operation.isEmpty()) {
                operation = r.name().toString();
            } else if (kLeaves.contains(r.name().toString())) {
                values[r.name().toString()] = r.readElementText();
            }
        }
        calls << operation;
        QString answer;
        QString type = QStringLiteral("xsd:int");
        try {
            // A missing UserName or Password element reads as an empty string.
            if (values.value("UserName") != soapUser || values.value("Password") != soapPassword)
                throw DataError(QStringLiteral("Access denied"));
            if (operation == QLatin1String("Kevra_GetData")) {
                sqlSeen << values.value("SQLText");
                const DataPacket p = m_db.query(values.value("SQLText"));
                const QByteArray packet = xmlPayloads ? PacketFile::toXml(p) : BinaryPacketFile::toBinary(p);
                // The packet is passed through CompressVariant and then base64-encoded.
                // Kevra_UpdateDelta undoes these steps in reverse on what it receives.
                answer = QString::fromLatin1(CompressVariant(packet).toBase64());
                type = QStringLiteral("xsd:base64Binary");
            } else if (operation == QLatin1String("Kevra_UpdateDelta")) {
                sqlSeen << values.value("Value");
                const QByteArray delta = DecompressVariant(QByteArray::fromBase64(values.value("Delta").toLatin1()));
                note(delta);
                answer = QString::number(
                    apply(values.value("Value"), [&](ClientDataSet& ds) { PacketFile::loadDataSetXml(ds, delta); }));
            } else {
                throw DataError(QStringLiteral("Unknown operation ") + operation);
            }
        } catch (const std::exception& e) {
            *status = 500;
            return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
                   "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>" +
                   QString::fromUtf8(e.what()).toHtmlEscaped().toUtf8() +
                   "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body>"
                   "</SOAP-ENV:Envelope>";
        }
        QByteArray out;
        QXmlStreamWriter w(&out);
        w.writeStartDocument();
        w.writeStartElement(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"), QStringLiteral("Envelope"));
        w.writeStartElement(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"), QStringLiteral("Body"));
        w.writeStartElement(QStringLiteral("urn:IKevraIntf-IIKevra"), operation + QStringLiteral("Response"));
        w.writeStartElement(QStringLiteral("return"));
        w.writeAttribute(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("type"), type);
        w.writeCharacters(answer);
        // writeEndDocument closes return, the response element, Body and Envelope.
        w.writeEndDocument();
        return out;
    }

    void note(const QByteArray& packet)
    {
        // Anything that is not recognised as a binary packet is recorded as "xml".
        formsSeen << (BinaryPacketFile::isBinaryPacket(packet) ? QStringLiteral("binary") : QStringLiteral("xml"));
    }

    // The component text an older service sent: the XML packet as the whole `Data` property.
    static QString xmlText(const ClientDataSet& ds)
    {
        StreamObject object(QStringLiteral("TClientDataSet"), QStringLiteral("ClientDataSet1"));
        object.setProp(QStringLiteral("Data"), StreamValue::binary(PacketFile::toXml(ds)));
        return ObjectStream::writeTextString(object);
    }

    Connection& m_db;
    QByteArray m_key;
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
