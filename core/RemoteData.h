#pragma once
// Remote data calls: the central data service reached over HTTP, either by remote functions
// under the module path "/CDS" (the default) or by the SOAP service `IIKevra` (sys_var
// "PCU_USE_SOAP" = "Y").
//
// Remote functions travel as our own small call form: the request body is an object text
// (platform/stream) of class "TRemoteCall" named after the function, one property per
// parameter; the answer is an object text of class "TRemoteResult" with a `Result` property
// (integer, text or Null) or an `Exception` text. The secure key goes in the header
// "X-Secure-Key". A client dataset travels in its component text form: an object text of
// class "TClientDataSet" whose binary `Data` property holds, as the class library streams it,
// a 4-byte little-endian length and then the dataset's binary data packet (with its change
// log, for a delta). An older peer's XML data packet there, with or without the length, is
// read as well.
//
// SOAP calls are SOAP 1.1 envelopes (rpc style) to SOAPBaseURL + "/soap/IIKevra" with the
// `TAuthHeader` header; byte arrays are base64, and the data of `Kevra_GetData` and the
// delta of `Kevra_UpdateDelta` are zlib streams (level 9) of the binary data packet (an
// answer holding the XML packet is read too).
//
// Every HTTP request has a time limit, every "not ready" wait is bounded, and waiting and
// pausing keep window events flowing. A failed call is an error, never an empty result.
#include "core/VariantCompression.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataError.h"
#include "platform/data/DataPacket.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>

class StreamObject;

// Time limits and pauses (tests make them short).
inline int RemoteCallTimeoutMs = 30000;     // one HTTP request, with no data moving
inline int RemoteReadyRetryPauseMs = 5000;  // after a failed readiness poll
inline int RemoteWaitPauseMs = 1000;        // between readiness polls that answer "not ready"
inline int RemoteReadyMaxPolls = 60;        // "not ready" answers before a wait gives up

// The remote functions travel in this program's own call form, so a central service is
// reached through SOAP. Said once per program run, in the message memo, when settings load
// with remote functions chosen.
QString RemoteFunctionFormNotice();
inline bool RemoteFunctionFormNoticeSaid = false;

// The texts of RaiseRTCError, by index 0..3.
QString RTCErrorText(int Index);
// Throws DataError(FuncName + the text of Index).
[[noreturn]] void RaiseRTCError(int Index, const QString& FuncName);

// The `Data` property of a streamed client dataset (length, then binary packet), and the
// packet inside such a property (a property without the length is taken whole).
QByteArray DataPropertyBytes(const ClientDataSet& DataSet);
QByteArray PacketOfDataProperty(const QByteArray& Data);
// The component text form of a client dataset (CR LF lines, a final CR LF) and back.
QString DataSetToText(const ClientDataSet& DataSet);
void TextToDataSet(const QString& Text, ClientDataSet& DataSet);


// A value a remote function returns.
struct RemoteValue {
    enum class Kind { None, Null, Integer, Text, Exception };
    Kind kind = Kind::None;
    qint64 integer = 0;
    QString text;
};

// One synchronous call of a remote function.
class TRTCGetCDS {
public:
    TRTCGetCDS(const QString& host, const QString& port, const QString& secureKey);

    int GetServerReady();
    QString GetCDSDW(const QString& SQL);
    int UpdateCDSDW(const ClientDataSet& DataSet, const QString& SQL);

    // 0 waiting, 1 returned, 255 aborted.
    quint8 State = 0;

    // The wire form (shared with the tests' peer).
    static QByteArray EncodeCall(const StreamObject& call);
    static StreamObject DecodeCall(const QByteArray& body);
    static QByteArray EncodeResult(const RemoteValue& value);
    static RemoteValue DecodeResult(const QByteArray& body);

private:
    RemoteValue call(const StreamObject& request, const QString& function);

    QString m_host;
    QString m_port;
    QString m_secureKey;
};

// The SOAP header.
struct TAuthHeader {
    QString UserName, Password, DB_Host, DB_Name, DB_User, DB_Password, DB_Protocol;
};

// The SOAP client of the service `IIKevra` (only the two methods the program calls).
class IIKevra {
public:
    explicit IIKevra(const QString& address) : m_address(address) {}
    void setHeader(const TAuthHeader& header) { m_header = header; }

    // The answer's bytes (a compressed data packet).
    QByteArray Kevra_GetData(const QString& SQLText);
    int Kevra_UpdateDelta(const QString& Value, const QByteArray& Delta);

    // The wire form (shared with the tests' peer): a request envelope, and the answer's
    // `return` text (a SOAP fault becomes a DataError with its fault string).
    static QByteArray Envelope(const TAuthHeader& header, const QString& operation,
                               const QList<std::pair<QString, QString>>& typedParams);
    static QString ReturnText(const QByteArray& answer);

private:
    QByteArray post(const QString& operation, const QByteArray& envelope);

    QString m_address;
    TAuthHeader m_header;
};

// The SOAP client factory: always a new client for the address (no WSDL).
std::unique_ptr<IIKevra> GetIIKevra(bool UseWSDL, const QString& Addr);

// The service's readiness answer (0 = ready); at most RemoteRetryCount + 1 tries, each
// failure a memo line; then DataError "Too many error : operation abort".
int RemoteServerReady();
// The rows of a remote query (an empty packet for a statement).
DataPacket RemoteGetData(const QString& SQL);
// Applies the dataset's changes remotely; the service's failure count.
int RemoteUpdateData(const QString& SQL, const ClientDataSet& Delta);
