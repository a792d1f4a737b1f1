#pragma once
// The signed manifest that vouches for an installer: which product it installs, which
// version, how long it is and its SHA-256, signed with the publisher's Ed25519 key. The
// signature covers the version, so a validly signed but older installer cannot be passed
// off as an update, and the SHA-256 ties the manifest to exactly one file.
//
// It is published as "<installer address>.manifest" and reads:
//
//   ravelle-update-manifest 1
//   name=Ravelle
//   version=1.0.0.2
//   size=48213504
//   sha256=<64 hex digits>
//   signature=<128 hex digits>
//
// Lines end in LF (CR LF is accepted). The signature is the Ed25519 signature of every byte
// before the "signature=" line. Each of the four keys appears exactly once, nothing else
// appears, and the signature line is the last line.
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace UpdateManifest {

// The product this program updates; a manifest naming another product is refused.
inline QString productName() { return QStringLiteral("Ravelle"); }
// The longest manifest accepted; anything larger is not one.
constexpr int kMaxBytes = 4096;

struct Manifest {
    QString name;
    QString version;
    qint64 size = -1;
    QByteArray sha256;  // 32 raw bytes
};

enum class Status {
    Valid,
    NoKey,         // no publisher key configured
    BadKey,        // the configured key is not 64 hex digits
    Malformed,     // missing, cut short or not in the format above
    BadSignature,  // signed by another key, or the signed text was changed
    OtherProduct,  // signed, but for another product
    NotNewer,      // signed, but its version is not newer than the installed one
};

struct Result {
    Status status = Status::Malformed;
    Manifest manifest;  // filled once the signature is valid
    // A sentence for the user saying why the update is refused; empty when Valid.
    QString reason;
    bool valid() const { return status == Status::Valid; }
};

// Checks `text` against the publisher key (64 hex digits, surrounding blanks ignored) and
// the installed version (four dotted numbers).
Result check(const QByteArray& text, const QString& publisherKeyHex, const QString& installedVersion);

// Where the manifest of an installer is published: its address with ".manifest" appended
// to the path (a query stays a query).
QUrl manifestUrl(const QUrl& installer);

// Compares two versions of four dotted numbers field by field: <0, 0 or >0; nothing when
// either is not such a version.
std::optional<int> compareVersions(const QString& a, const QString& b);

// The Ed25519 check underneath: true only for a valid signature of `data` by the key.
// `publicKey` and `signature` are raw bytes (32 and 64).
bool verifySignature(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey);

}  // namespace UpdateManifest
