/*
 * Parses the publisher key and the detached signature, each from hex text or raw bytes, and runs
 * an Ed25519 check with Crypto++ over the whole data. verifyFile reads the file fully into memory
 * first. Checks run in a fixed order: missing key, malformed key, malformed signature, then the
 * signature itself.
 */
#include "updater/InstallerSignature.h"

#include <QFile>

#include <cryptopp/xed25519.h>

namespace InstallerSignature {

namespace {

QByteArray fromStrictHex(QByteArray text, int bytes)
{
    // simplified() turns every run of blanks and line ends into one space and trims the ends; the
    // spaces are then removed, so "ab cd\nef" becomes "abcdef".
    text = text.simplified().replace(' ', "");
    // Only exactly twice the byte count of hex digits is accepted, and any other character makes
    // the result empty.
    if (text.size() != bytes * 2) return {};
    for (char c : text) {
        if (!QByteArrayLiteral("0123456789abcdefABCDEF").contains(c)) return {};
    }
    return QByteArray::fromHex(text);
}

}  // namespace

QByteArray parseSignature(const QByteArray& signature)
{
    constexpr int kLength = static_cast<int>(CryptoPP::ed25519PrivateKey::SIGNATURE_LENGTH);
    // Exactly 64 bytes are taken as the raw signature; 128 hex digits fall through to hex parsing.
    if (signature.size() == kLength) return signature;
    return fromStrictHex(signature, kLength);
}

Result verify(const QByteArray& data, const QByteArray& signature, const QString& publicKeyHex)
{
    if (publicKeyHex.trimmed().isEmpty()) return Result::NoKey;
    const QByteArray key = fromStrictHex(publicKeyHex.toLatin1(), CryptoPP::ed25519PublicKey::PUBLIC_KEYLENGTH);
    if (key.isEmpty()) return Result::BadKey;
    const QByteArray sig = parseSignature(signature);
    if (sig.isEmpty()) return Result::BadSignatureFormat;
    try {
        CryptoPP::ed25519Verifier verifier(reinterpret_cast<const CryptoPP::byte*>(key.constData()));
        const bool ok = verifier.VerifyMessage(
            reinterpret_cast<const CryptoPP::byte*>(data.constData()), static_cast<size_t>(data.size()),
            reinterpret_cast<const CryptoPP::byte*>(sig.constData()), static_cast<size_t>(sig.size()));
        return ok ? Result::Valid : Result::Invalid;
    } catch (const CryptoPP::Exception&) {
        return Result::BadKey;
    }
}

Result verifyFile(const QString& path, const QByteArray& signature, const QString& publicKeyHex)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // With no key configured, NoKey wins even when the file is unreadable.
        return publicKeyHex.trimmed().isEmpty() ? Result::NoKey : Result::Invalid;
    }
    const QByteArray data = file.readAll();
    file.close();
    return verify(data, signature, publicKeyHex);
}

}  // namespace InstallerSignature
