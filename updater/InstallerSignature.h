#pragma once
// Detached Ed25519 signature of a downloaded installer, checked against the publisher key
// from the site settings. This stands in for the operating system's code-signature check,
// which Linux does not have.
#include <QByteArray>
#include <QString>

namespace InstallerSignature {

enum class Result { Valid, NoKey, BadKey, BadSignatureFormat, Invalid };

// `publicKeyHex`: 64 hex digits (32 bytes), surrounding blanks ignored.
// `signature`: the 64 raw bytes, or their 128 hex digits (blanks and line ends ignored).
Result verify(const QByteArray& data, const QByteArray& signature, const QString& publicKeyHex);

// The same for the bytes of a file; a file that cannot be read is Invalid.
Result verifyFile(const QString& path, const QByteArray& signature, const QString& publicKeyHex);

// Parses a signature in either form; empty when it is neither.
QByteArray parseSignature(const QByteArray& signature);

}  // namespace InstallerSignature
