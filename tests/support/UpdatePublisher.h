#pragma once
// A publisher of updates for tests: a fresh Ed25519 key and the signed manifests
// ("ravelle-update-manifest 1") it would publish beside an installer.
#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <cryptopp/osrng.h>
#include <cryptopp/xed25519.h>

struct UpdatePublisher {
    CryptoPP::AutoSeededRandomPool rng;
    CryptoPP::ed25519Signer signer;

    UpdatePublisher() { signer.AccessPrivateKey().GenerateRandom(rng); }

    QString publicKeyHex()
    {
        CryptoPP::ed25519Verifier verifier(signer);
        const auto& key = dynamic_cast<const CryptoPP::ed25519PublicKey&>(verifier.GetPublicKey());
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(key.GetPublicKeyBytePtr()), 32).toHex());
    }

    QByteArray sign(const QByteArray& data)
    {
        QByteArray sig(static_cast<int>(signer.MaxSignatureLength()), '\0');
        signer.SignMessage(rng, reinterpret_cast<const CryptoPP::byte*>(data.constData()), data.size(),
                           reinterpret_cast<CryptoPP::byte*>(sig.data()));
        return sig;
    }

    // The signed part of a manifest for `installer`.
    static QByteArray body(const QByteArray& installer, const QString& version, const QString& name = "Ravelle")
    {
        return "ravelle-update-manifest 1\nname=" + name.toUtf8() + "\nversion=" + version.toLatin1() +
               "\nsize=" + QByteArray::number(installer.size()) +
               "\nsha256=" + QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex() + "\n";
    }

    // `signedPart` followed by its signature line.
    QByteArray seal(const QByteArray& signedPart)
    {
        return signedPart + "signature=" + sign(signedPart).toHex() + "\n";
    }

    QByteArray manifest(const QByteArray& installer, const QString& version, const QString& name = "Ravelle")
    {
        return seal(body(installer, version, name));
    }
};
