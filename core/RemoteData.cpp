/*
 * Sends SQL reads and data-set updates to a central data service in one of two ways. With UseSOAP
 * set it makes SOAP calls; otherwise it posts text-streamed call objects over HTTP to /CDS.
 * RemoteGetData and RemoteUpdateData each allow up to RemoteRetryCount+1 tries, log each failed
 * try to the message sink, and throw DataError when the tries run out. On the /CDS path they first
 * poll GetServerReady until it answers 0 and disable the focused window during each try. Pauses
 * run a local event loop, so window events keep being handled while a call waits.
 */
#include "core/RemoteData.h"

#include "core/DebugSQLU.h"
#include "core/Hooks.h"
#include "core/KevraDMU.h"
#include "platform/data/BinaryPacketFile.h"
#include "platform/data/PacketFile.h"
#include "platform/stream/StreamObject.h"
#include "platform/text/DateFormat.h"
#include "platform/text/SiteSettings.h"
#include "platform/ui/Clock.h"
#include "platform/ui/HttpClient.h"

#include <QApplication>
#include <QEventLoop>
#include <QtEndian>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Thrown when the /CDS tries or the ready checks run out.
const QString kTooMany = QStringLiteral("Too many error : operation abort");
const QString kSoapError = QStringLiteral("SOAP GetData Error");
const QString kSoapNs = QStringLiteral("urn:IKevraIntf-IIKevra");
const QString kEnvNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// A pause that keeps window events flowing.
void pauseMs(int ms)
{
    // Zero or less means one pass over pending events instead of a timed loop.
    if (ms <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    // A local loop lets input handlers run during the pause, which is why callers such as
    // TPatientSearchForm::runSearch must allow for being re-entered.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString stamp() { return DateFormat::format(QStringLiteral("dd hh:nn:ss"), Clock::instance().now()); }

void memoLine(const QString& line)
{
    if (KevraDMSink.appendMessageLine) KevraDMSink.appendMessageLine(line);
}

QString serverText()
{
    // Gives host:port of the data module, or just ":" when there is none.
    return KevraDM ? KevraDM->RemoteHost + QLatin1Char(':') + KevraDM->RemotePort : QStringLiteral(":");
}

// Example with RemoteRetryCount 3: the loops make four tries, labelled "[1/3] " to "[4/3] ".
QString tryText(int n) { return QStringLiteral("[%1/%2] ").arg(n).arg(RemoteRetryCount); }

void debugRow(const QString& text)
{
    // Anything thrown while writing the debug row is dropped, so the data call goes on.
    try {
        if (TDebugSQLForm* f = TDebugSQLForm::openForm())
            f->AddDebugRow(DateFormat::format(QStringLiteral("eemmdd hh:nn:ss.zzz"), Clock::instance().now()),
                           QStringLiteral("SOAP"), text, QString());
    } catch (...) {}
}

TRTCGetCDS makeCall()
{
    // Inside the retry loops this counts as one failed try, like any network error.
    if (!KevraDM) throw DataError(QStringLiteral("The data module is not created"));
    return TRTCGetCDS(KevraDM->RemoteHost, KevraDM->RemotePort, KevraDM->RemoteSecureKey);
}

// Polls until the service answers 0, pausing between polls; gives up after
// RemoteReadyMaxPolls "not ready" answers instead of waiting for ever.
void waitUntilReady()
{
    // Example with RemoteReadyMaxPolls 3: polls 0, 1 and 2 each answer "not ready", with pauses
    // between them. After poll 2, polls+1 reaches 3 and the wait stops with an error.
    // RemoteServerReady's own kTooMany also propagates from here.
    for (int polls = 0;; ++polls) {
        if (polls > 0) pauseMs(RemoteWaitPauseMs);
        if (RemoteServerReady() == 0) return;
        if (polls + 1 >= RemoteReadyMaxPolls)
            throw DataError(QStringLiteral("The data service is not ready : operation abort"));
    }
}

// The window that holds the focus stays disabled during one data try.
class DisableActiveForm {
public:
    // Takes the top-level window of the focused widget; if nothing has focus, nothing is disabled.
    DisableActiveForm()
    {
        if (QWidget* w = QApplication::focusWidget()) m_form = w->window();
        if (m_form) m_form->setEnabled(false);
    }
    ~DisableActiveForm()
    {
        // QPointer skips a window destroyed while events were pumped. The window is re-enabled on
        // any scope exit, including exceptions, once per try.
        if (m_form) m_form->setEnabled(true);
    }

private:
    QPointer<QWidget> m_form;
};

bool returnsRows(const QString& SQL)
{
    // Only a leading SELECT or DBCC counts, after trimming and in any case: "  select ..." returns
    // rows, a statement starting with WITH does not.
    const QString head = SQL.trimmed().toUpper();
    return head.startsWith(QLatin1String("SELECT")) || head.startsWith(QLatin1String("DBCC"));
}

QString singleQuoted(const QString& SQL)
{
    QString s = SQL;
    // Every double quote becomes a single quote before the SQL goes out over SOAP: name = "A" is
    // sent as name = 'A'.
    return s.replace(u'"', u'\'');
}

TAuthHeader soapHeader()
{
    // Only UserName and Password are filled, from site settings; the DB_ fields keep their
    // defaults and are sent as they are.
    TAuthHeader h;
    h.UserName = SiteSettings::value(QStringLiteral("SOAP_USER"));
    h.Password = SiteSettings::value(QStringLiteral("SOAP_PASSWORD"));
    return h;
}

}  // namespace

// ---------------------------------------------------------------------------------------

QString RTCErrorText(int Index)
{
    // call uses 0 for a time-out, 1 for an unreadable or wrongly typed answer, 2 for any other
    // HTTP failure and 3 for a null result. Every index above 2 gives the null text.
    switch (Index) {
    case 0:
        return QStringLiteral(": Error waiting for a response.");
    case 1:
        return QStringLiteral(": Server response had incorrect data type.");
    case 2:
        return QStringLiteral(": Server not listening.");
    default:
        return QStringLiteral(": Function returned NULL.");
    }
}

void RaiseRTCError(int Index, const QString& FuncName) { throw DataError(FuncName + RTCErrorText(Index)); }

QByteArray DataPropertyBytes(const ClientDataSet& DataSet)
{
    const QByteArray packet = BinaryPacketFile::toBinary(DataSet);
    QByteArray bytes(4, '\0');
    // The length is the packet size as 4 little-endian bytes: a 300-byte packet becomes 2C 01 00
    // 00 followed by the packet, 304 bytes in all.
    qToLittleEndian<quint32>(quint32(packet.size()), bytes.data());
    return bytes + packet;
}

QByteArray PacketOfDataProperty(const QByteArray& Data)
{
    // The first four bytes are dropped only when they equal the size of the rest, so data without
    // the prefix, and data shorter than 4 bytes, pass through whole.
    if (Data.size() >= 4 && qFromLittleEndian<quint32>(Data.constData()) == quint32(Data.size() - 4))
        return Data.mid(4);
    return Data;
}

QString DataSetToText(const ClientDataSet& DataSet)
{
    StreamObject object(QStringLiteral("TClientDataSet"), QStringLiteral("ClientDataSet1"));
    object.setProp(QStringLiteral("Data"), StreamValue::binary(DataPropertyBytes(DataSet)));
    QString text = ObjectStream::writeTextString(object);
    // The text always ends with CR LF.
    if (!text.endsWith(QLatin1String("\r\n"))) text += QLatin1String("\r\n");
    return text;
}

void TextToDataSet(const QString& Text, ClientDataSet& DataSet)
{
    const StreamObject object = ObjectStream::readTextString(Text);
    // The packet reader tells the binary form from the XML form by their first bytes.
    PacketFile::loadDataSetXml(DataSet, PacketOfDataProperty(object.binaryProp(u"Data")), QStringLiteral("remote data"));
}


// ---------------------------------------------------------------------------------------
// Remote functions

TRTCGetCDS::TRTCGetCDS(const QString& host, const QString& port, const QString& secureKey)
    : m_host(host)
    , m_port(port)
    , m_secureKey(secureKey)
{}

QByteArray TRTCGetCDS::EncodeCall(const StreamObject& call) { return ObjectStream::writeText(call); }
StreamObject TRTCGetCDS::DecodeCall(const QByteArray& body) { return ObjectStream::readText(body); }

QByteArray TRTCGetCDS::EncodeResult(const RemoteValue& value)
{
    StreamObject result(QStringLiteral("TRemoteResult"), QStringLiteral("Result"));
    // An exception goes into its own "Exception" property, which DecodeResult checks before
    // "Result"; other kinds, including Null, write a null Result.
    switch (value.kind) {
    case RemoteValue::Kind::Integer:
        result.setProp(QStringLiteral("Result"), StreamValue::integer(value.integer));
        break;
    case RemoteValue::Kind::Text:
        result.setProp(QStringLiteral("Result"), StreamValue::wideString(value.text));
        break;
    case RemoteValue::Kind::Exception:
        result.setProp(QStringLiteral("Exception"), StreamValue::wideString(value.text));
        break;
    default:
        result.setProp(QStringLiteral("Result"), StreamValue::null());
        break;
    }
    return ObjectStream::writeText(result);
}

RemoteValue TRTCGetCDS::DecodeResult(const QByteArray& body)
{
    RemoteValue v;
    const StreamObject result = ObjectStream::readText(body);
    // Any other class name returns a default-built value, as does a Result that is neither null,
    // integer nor string.
    if (result.className != QLatin1String("TRemoteResult")) return v;
    if (result.has(u"Exception")) {
        v.kind = RemoteValue::Kind::Exception;
        v.text = result.stringProp(u"Exception");
        return v;
    }
    const StreamValue& r = result.prop(u"Result");
    if (r.isNull()) {
        v.kind = RemoteValue::Kind::Null;
    } else if (r.isInteger()) {
        v.kind = RemoteValue::Kind::Integer;
        v.integer = r.toInt();
    } else if (r.isString()) {
        v.kind = RemoteValue::Kind::Text;
        v.text = r.toString();
    }
    return v;
}

RemoteValue TRTCGetCDS::call(const StreamObject& request, const QString& function)
{
    // State is 0 before the post, 255 when the HTTP request fails and 1 once an answer has
    // arrived.
    State = 0;
    QString base = m_host;
    if (!base.contains(QLatin1String("://"))) base = QStringLiteral("http://") + base;
    QUrl url(base);
    if (!m_port.trimmed().isEmpty()) url.setPort(m_port.trimmed().toInt());
    url.setPath(QStringLiteral("/CDS"));
    const HttpReply reply = HttpClient::instance().post(url, EncodeCall(request), "text/plain; charset=windows-874",
                                                        RemoteCallTimeoutMs, {{"X-Secure-Key", m_secureKey.toUtf8()}});
    if (!reply.ok()) {
        State = 255;
        // A time-out is recognised only by status 0 together with "time" in the error text; every
        // other failure is reported as "not listening".
        if (reply.status == 0 && reply.error.contains(QLatin1String("time"), Qt::CaseInsensitive))
            RaiseRTCError(0, function);
        RaiseRTCError(2, function);
    }
    State = 1;
    RemoteValue v;
    try {
        v = DecodeResult(reply.body);
    } catch (const std::exception&) {
        // Any std::exception while decoding becomes the "incorrect data type" error.
        RaiseRTCError(1, function);
    }
    // An exception the server reported is rethrown with its own text.
    if (v.kind == RemoteValue::Kind::Exception) throw DataError(v.text);
    if (v.kind == RemoteValue::Kind::Null) RaiseRTCError(3, function);
    return v;
}

int TRTCGetCDS::GetServerReady()
{
    StreamObject request(QStringLiteral("TRemoteCall"), QStringLiteral("GetServerReady"));
    request.setProp(QStringLiteral("hcode"), StreamValue::wideString(HospitalCode));
    const RemoteValue v = call(request, QStringLiteral("GetServerReady"));
    if (v.kind != RemoteValue::Kind::Integer) RaiseRTCError(1, QStringLiteral("GetServerReady"));
    // RemoteServerReady and waitUntilReady treat 0 as ready.
    return int(v.integer);
}

QString TRTCGetCDS::GetCDSDW(const QString& SQL)
{
    StreamObject request(QStringLiteral("TRemoteCall"), QStringLiteral("GetCDSDW"));
    request.setProp(QStringLiteral("hcode"), StreamValue::wideString(HospitalCode));
    request.setProp(QStringLiteral("sql"), StreamValue::wideString(SQL));
    request.setProp(QStringLiteral("version"), StreamValue::integer(1));
    const RemoteValue v = call(request, QStringLiteral("GetCDSDW"));
    if (v.kind != RemoteValue::Kind::Text) RaiseRTCError(1, QStringLiteral("GetCDSDW"));
    // The text is a streamed TClientDataSet, which TextToDataSet turns back into rows.
    return v.text;
}

int TRTCGetCDS::UpdateCDSDW(const ClientDataSet& DataSet, const QString& SQL)
{
    StreamObject request(QStringLiteral("TRemoteCall"), QStringLiteral("UpdateCDSDW"));
    request.setProp(QStringLiteral("hcode"), StreamValue::wideString(HospitalCode));
    request.setProp(QStringLiteral("sql"), StreamValue::wideString(SQL));
    request.setProp(QStringLiteral("version"), StreamValue::integer(1));
    // The data set travels as DataSetToText output next to the SQL it belongs to.
    request.setProp(QStringLiteral("mydata"), StreamValue::wideString(DataSetToText(DataSet)));
    const RemoteValue v = call(request, QStringLiteral("UpdateCDSDW"));
    if (v.kind != RemoteValue::Kind::Integer) RaiseRTCError(1, QStringLiteral("UpdateCDSDW"));
    return int(v.integer);
}

// ---------------------------------------------------------------------------------------
// SOAP

QByteArray IIKevra::Envelope(const TAuthHeader& header, const QString& operation,
                             const QList<std::pair<QString, QString>>& typedParams)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeNamespace(kEnvNs, QStringLiteral("SOAP-ENV"));
    w.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema"), QStringLiteral("xsd"));
    w.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("xsi"));
    w.writeStartElement(kEnvNs, QStringLiteral("Envelope"));
    w.writeStartElement(kEnvNs, QStringLiteral("Header"));
    w.writeStartElement(QStringLiteral("urn:IKevraIntf"), QStringLiteral("TAuthHeader"));
    // All seven header fields are written on every call; empty ones become empty elements.
    const QList<std::pair<const char*, QString>> fields = {
        {"UserName", header.UserName},      {"Password", header.Password}, {"DB_Host", header.DB_Host},
        {"DB_Name", header.DB_Name},        {"DB_User", header.DB_User},   {"DB_Password", header.DB_Password},
        {"DB_Protocol", header.DB_Protocol}};
    for (const auto& [name, value] : fields) w.writeTextElement(QString::fromLatin1(name), value);
    w.writeEndElement();
    w.writeEndElement();
    w.writeStartElement(kEnvNs, QStringLiteral("Body"));
    w.writeStartElement(kSoapNs, operation);
    // Parameters are read as pairs of entries; an odd last entry is ignored. Kevra_UpdateDelta
    // passes four entries, which gives two parameters.
    for (int i = 0; i + 1 < typedParams.size(); i += 2) {
        // Pairs of (name, xsd type) then (value, "").
        w.writeStartElement(typedParams[i].first);
        w.writeAttribute(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("type"),
                         typedParams[i].second);
        w.writeCharacters(typedParams[i + 1].first);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QString IIKevra::ReturnText(const QByteArray& answer)
{
    QXmlStreamReader r(answer);
    QString fault;
    bool inFault = false;
    // Names are compared without their namespace. After a Fault element is seen, "return" is no
    // longer taken and faultstring is kept instead.
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement()) continue;
        if (r.name() == QLatin1String("Fault")) inFault = true;
        if (inFault && r.name() == QLatin1String("faultstring")) fault = r.readElementText();
        if (!inFault && r.name() == QLatin1String("return")) return r.readElementText();
    }
    // Every path that reaches the end of the answer throws.
    if (inFault) throw DataError(fault.isEmpty() ? QStringLiteral("SOAP fault") : fault);
    throw DataError(r.hasError() ? QStringLiteral("SOAP answer unreadable: ") + r.errorString()
                                 : QStringLiteral("SOAP answer without a return value"));
}

QByteArray IIKevra::post(const QString& operation, const QByteArray& envelope)
{
    const HttpReply reply = HttpClient::instance().post(
        QUrl(m_address), envelope, "text/xml; charset=utf-8", RemoteCallTimeoutMs,
        {{"SOAPAction", (QLatin1Char('"') + kSoapNs + QLatin1Char('#') + operation + QLatin1Char('"')).toUtf8()}});
    // A fault comes back with status 500 and an envelope that says why.
    if (!reply.ok() && !(reply.status == 500 && reply.body.contains("Fault")))
        throw DataError(QStringLiteral("SOAP ") + operation + QStringLiteral(": ") + reply.error);
    return reply.body;
}

QByteArray IIKevra::Kevra_GetData(const QString& SQLText)
{
    const QByteArray envelope = Envelope(m_header, QStringLiteral("Kevra_GetData"),
                                         {{QStringLiteral("SQLText"), QStringLiteral("xsd:string")}, {SQLText, {}}});
    // The return text is base64; RemoteGetData decompresses the decoded bytes.
    return QByteArray::fromBase64(ReturnText(post(QStringLiteral("Kevra_GetData"), envelope)).toLatin1());
}

int IIKevra::Kevra_UpdateDelta(const QString& Value, const QByteArray& Delta)
{
    const QByteArray envelope = Envelope(m_header, QStringLiteral("Kevra_UpdateDelta"),
                                         {{QStringLiteral("Value"), QStringLiteral("xsd:string")},
                                          {Value, {}},
                                          {QStringLiteral("Delta"), QStringLiteral("xsd:base64Binary")},
                                          {QString::fromLatin1(Delta.toBase64()), {}}});
    bool ok = false;
    // The answer must parse as an integer after trimming; otherwise the "incorrect data type"
    // error is thrown.
    const int n = ReturnText(post(QStringLiteral("Kevra_UpdateDelta"), envelope)).trimmed().toInt(&ok);
    if (!ok) throw DataError(QStringLiteral("Kevra_UpdateDelta") + RTCErrorText(1));
    return n;
}

// The first argument is ignored; each RemoteGetData or RemoteUpdateData call creates one client.
std::unique_ptr<IIKevra> GetIIKevra(bool /*UseWSDL*/, const QString& Addr) { return std::make_unique<IIKevra>(Addr); }

// ---------------------------------------------------------------------------------------
// The routines

QString RemoteFunctionFormNotice()
{
    return QStringLiteral("บริการข้อมูลส่วนกลาง: โปรแกรมนี้เรียกฟังก์ชันระยะไกลในรูปแบบของโปรแกรมเอง "
                          "จึงต้องติดต่อบริการส่วนกลางผ่าน SOAP โปรดตั้งค่า sys_var \"PCU_USE_SOAP\" = \"Y\"");
}

int RemoteServerReady()
{
    // Returns the first answer, whatever its value. Example with RemoteRetryCount 3: failures one
    // to three each pause and retry, and the fourth throws kTooMany, so there are at most four
    // calls.
    for (int attempts = 0;;) {
        try {
            TRTCGetCDS call = makeCall();
            return call.GetServerReady();
        } catch (const std::exception& e) {
            ++attempts;
            memoLine(stamp() + QStringLiteral(" RTC-GetServerReady ") + tryText(attempts) +
                     QString::fromUtf8(e.what()) + QLatin1Char(' ') + serverText());
            if (attempts > RemoteRetryCount) throw DataError(kTooMany);
            pauseMs(RemoteReadyRetryPauseMs);
        }
    }
}

DataPacket RemoteGetData(const QString& SQL)
{
    // Pending window events run before the call begins.
    QCoreApplication::processEvents();
    debugRow(QStringLiteral("SOAP Call : ") + SQL);
    if (UseSOAP) {
        const auto client = GetIIKevra(false, SOAPBaseURL + QStringLiteral("/soap/IIKevra"));
        const TAuthHeader header = soapHeader();
        // On the SOAP path the tries follow each other without a pause, and the header is set
        // again on each try.
        for (int n = 1; n <= RemoteRetryCount + 1; ++n) {
            try {
                client->setHeader(header);
                const QByteArray packet = DecompressVariant(client->Kevra_GetData(singleQuoted(SQL)));
                // The binary packet, or the XML packet an older service sends.
                return packet.isEmpty() ? DataPacket() : PacketFile::fromXml(packet, QStringLiteral("remote data"));
            } catch (const std::exception& e) {
                memoLine(stamp() + QStringLiteral(" SOAP-GETDATA ") + tryText(n) + QString::fromUtf8(e.what()) +
                         QLatin1Char(' ') + serverText());
            }
        }
        throw DataError(kSoapError);
    }
    waitUntilReady();
    for (int n = 1; n <= RemoteRetryCount + 1; ++n) {
        DisableActiveForm disabled;
        try {
            TRTCGetCDS call = makeCall();
            if (returnsRows(SQL)) {
                ClientDataSet ds;
                TextToDataSet(call.GetCDSDW(SQL), ds);
                return ds.data();
            }
            // A statement that returns no rows is still sent through GetCDSDW; its answer is
            // discarded.
            call.GetCDSDW(SQL);
            return DataPacket();
        } catch (const std::exception& e) {
            const QString message = QString::fromUtf8(e.what());
            memoLine(stamp() + QStringLiteral(" RTC-GETDATA ") + tryText(n) + message + QLatin1Char(' ') +
                     serverText());
            // This error ends the retries at once, and its message carries the SQL.
            if (message.contains(QLatin1String("Missing data provider or data packet")))
                throw DataError(QStringLiteral("Missing data provider or data packet\rSQL error\r") + SQL);
        }
        // The service is checked again only when another try follows.
        if (n <= RemoteRetryCount) waitUntilReady();
    }
    throw DataError(kTooMany);
}

int RemoteUpdateData(const QString& SQL, const ClientDataSet& Delta)
{
    debugRow(QStringLiteral("SOAP Update : ") + SQL);
    if (UseSOAP) {
        const auto client = GetIIKevra(false, SOAPBaseURL + QStringLiteral("/soap/IIKevra"));
        const TAuthHeader header = soapHeader();
        // The delta is packed and compressed once, before the loop; every try sends the same
        // bytes.
        const QByteArray delta = CompressVariant(BinaryPacketFile::toBinary(Delta));
        for (int n = 1; n <= RemoteRetryCount + 1; ++n) {
            try {
                client->setHeader(header);
                return client->Kevra_UpdateDelta(singleQuoted(SQL), delta);
            } catch (const std::exception& e) {
                memoLine(stamp() + QStringLiteral(" SOAP-UpdateDATA ") + tryText(n) + QString::fromUtf8(e.what()) +
                         QLatin1Char(' ') + serverText());
            }
        }
        throw DataError(kSoapError);
    }
    waitUntilReady();
    for (int n = 1; n <= RemoteRetryCount + 1; ++n) {
        DisableActiveForm disabled;
        try {
            TRTCGetCDS call = makeCall();
            // This path sends the data set as text through UpdateCDSDW, not as the compressed
            // packet.
            return call.UpdateCDSDW(Delta, SQL);
        } catch (const std::exception& e) {
            memoLine(stamp() + QStringLiteral(" RTC-UPDATEDATA ") + tryText(n) + QString::fromUtf8(e.what()));
        }
        if (n <= RemoteRetryCount) waitUntilReady();
    }
    throw DataError(kTooMany);
}
