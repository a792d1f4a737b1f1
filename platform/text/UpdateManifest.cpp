/*
 * Validates a downloaded update manifest. check() first decodes the publisher key and splits the
 * text at its last "signature=" line. It then parses exactly the four known fields and verifies
 * the Ed25519 signature with Crypto++. Only after that does it compare product name and version.
 * Every refusal goes through refuse(), so a Result carries a status, a reason and, after the
 * signature holds, the parsed manifest.
 */
#include "platform/text/UpdateManifest.h"

#include "platform/text/SiteSettings.h"

#include <QList>
#include <QSet>

#include <cryptopp/xed25519.h>

namespace UpdateManifest {

namespace {

const QByteArray kHeader = QByteArrayLiteral("ravelle-update-manifest 1");
const QByteArray kSignatureKey = QByteArrayLiteral("signature=");

bool isHex(const QByteArray& text)
{
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

QByteArray fromHex(const QByteArray& text, int bytes)
{
    // Length and digits are checked first, so a wrong length or a stray character gives an empty
    // result rather than a partial decode; for example, 63 digits for a 32-byte key are refused.
    if (text.size() != bytes * 2 || !isHex(text)) return {};
    return QByteArray::fromHex(text);
}

QByteArray chopLineEnd(QByteArray line)
{
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

Result refuse(Status status, const QString& reason, const Manifest& manifest = {})
{
    Result r;
    r.status = status;
    r.reason = reason;
    r.manifest = manifest;
    return r;
}

Result malformed()
{
    return refuse(Status::Malformed, QStringLiteral("its signed manifest is incomplete or not a manifest"));
}

}  // namespace

bool verifySignature(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey)
{
    if (publicKey.size() != int(CryptoPP::ed25519PublicKey::PUBLIC_KEYLENGTH) ||
        signature.size() != int(CryptoPP::ed25519PrivateKey::SIGNATURE_LENGTH))
        return false;
    try {
        CryptoPP::ed25519Verifier verifier(reinterpret_cast<const CryptoPP::byte*>(publicKey.constData()));
        return verifier.VerifyMessage(
            reinterpret_cast<const CryptoPP::byte*>(data.constData()), static_cast<size_t>(data.size()),
            reinterpret_cast<const CryptoPP::byte*>(signature.constData()), static_cast<size_t>(signature.size()));
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}

std::optional<int> compareVersions(const QString& a, const QString& b)
{
    auto parse = [](const QString& text) -> std::optional<QList<qint64>> {
        const QStringList fields = text.split(u'.');
        if (fields.size() != 4) return std::nullopt;
        QList<qint64> numbers;
        for (const QString& f : fields) {
            if (f.isEmpty() || f.size() > 9) return std::nullopt;
            for (QChar c : f)
                if (c < u'0' || c > u'9') return std::nullopt;
            numbers << f.toLongLong();
        }
        return numbers;
    };
    const auto x = parse(a);
    const auto y = parse(b);
    if (!x || !y) return std::nullopt;
    for (int i = 0; i < 4; ++i) {
        if ((*x)[i] != (*y)[i]) return (*x)[i] < (*y)[i] ? -1 : 1;
    }
    return 0;
}

QUrl manifestUrl(const QUrl& installer)
{
    QUrl url(installer);
    // Only the path is extended: /dl/setup.exe becomes /dl/setup.exe.manifest, and any query is
    // left as it was.
    url.setPath(url.path() + QStringLiteral(".manifest"));
    return url;
}

Result check(const QByteArray& text, const QString& publisherKeyHex, const QString& installedVersion)
{
    const QString keySetting = QStringLiteral("UPDATE_PUBLISHER_KEY");
    if (publisherKeyHex.trimmed().isEmpty()) return refuse(Status::NoKey, SiteSettings::missingMessage(keySetting));
    const QByteArray key = fromHex(publisherKeyHex.trimmed().toLatin1(), 32);
    if (key.isEmpty()) {
        return refuse(Status::BadKey, QStringLiteral("the update publisher key (%1 in %2) is not 64 hex digits")
                                          .arg(keySetting, SiteSettings::path()));
    }

    // Split off the signature line; it must be the last line and begin a line.
    if (text.size() > kMaxBytes) return malformed();
    // Searching for the preceding LF means the key must start a line, and the last such line is
    // used as the signature line.
    const qsizetype at = text.lastIndexOf("\n" + kSignatureKey);
    if (at < 0) return malformed();
    // The signed part keeps its final LF: exactly the bytes before the signature line.
    const QByteArray signedPart = text.left(at + 1);
    QByteArray signatureLine = text.mid(at + 1 + kSignatureKey.size());
    if (signatureLine.endsWith('\n')) signatureLine.chop(1);
    // Anything after the 128 digits other than one line end gives the wrong length, so fromHex
    // refuses it.
    const QByteArray signature = fromHex(chopLineEnd(signatureLine), 64);
    if (signature.isEmpty()) return malformed();

    QList<QByteArray> lines = signedPart.split('\n');
    // split leaves an empty last element after that final LF. Once it is dropped, a blank line
    // anywhere else fails the eq <= 0 test.
    lines.removeLast();  // the signed part ends in a line end
    if (lines.isEmpty() || chopLineEnd(lines.takeFirst()) != kHeader) return malformed();
    QHash<QByteArray, QByteArray> fields;
    static const QSet<QByteArray> known = {"name", "version", "size", "sha256"};
    for (const QByteArray& raw : lines) {
        const QByteArray line = chopLineEnd(raw);
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0) return malformed();
        const QByteArray name = line.left(eq);
        // Unknown names and repeated names are both refused, so with the size check below each of
        // the four keys appears exactly once.
        if (!known.contains(name) || fields.contains(name)) return malformed();
        fields.insert(name, line.mid(eq + 1));
    }
    if (fields.size() != known.size()) return malformed();

    if (!verifySignature(signedPart, signature, key)) {
        return refuse(Status::BadSignature, QStringLiteral("the signature of its manifest does not match the update "
                                                           "publisher key (%1)")
                                                .arg(keySetting));
    }

    Manifest m;
    m.name = QString::fromUtf8(fields.value("name"));
    m.version = QString::fromLatin1(fields.value("version"));
    bool sizeOk = false;
    m.size = fields.value("size").toLongLong(&sizeOk);
    m.sha256 = fromHex(fields.value("sha256"), 32);
    // Comparing the version with itself yields a value only when it has four numeric fields, so
    // this call is the format check.
    if (!sizeOk || m.size < 0 || m.sha256.isEmpty() || !compareVersions(m.version, m.version)) return malformed();
    if (m.name != productName()) {
        return refuse(Status::OtherProduct,
                      QStringLiteral("its manifest is for \"%1\", not %2").arg(m.name, productName()), m);
    }
    const std::optional<int> order = compareVersions(m.version, installedVersion);
    // An installed version that cannot be parsed gives no order and refuses the update, as does an
    // equal or older version.
    if (!order || *order <= 0) {
        return refuse(Status::NotNewer,
                      QStringLiteral("its version %1 is not newer than the installed version %2")
                          .arg(m.version, installedVersion.isEmpty() ? QStringLiteral("(unknown)") : installedVersion),
                      m);
    }
    Result ok;
    ok.status = Status::Valid;
    ok.manifest = m;
    return ok;
}

}  // namespace UpdateManifest
