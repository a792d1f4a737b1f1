#pragma once
// Hash classes of the string cipher: the base `TDCP_hash` and SHA-1 (`TDCP_sha1`).
// The compression function is Crypto++'s; the object's life cycle (Init, Update, Final,
// Burn, and the "not initialized" guard) is this program's.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace CryptoPP {
class SHA1;
}

// Errors of the hash classes; what() is UTF-8 of message().
class EDCP_hash : public std::runtime_error {
public:
    explicit EDCP_hash(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

class TDCP_hash {
public:
    virtual ~TDCP_hash() = default;
    virtual QString GetAlgorithm() const = 0;
    virtual int GetHashSize() const = 0;  // in bits
    virtual void Init() = 0;
    virtual void Burn() = 0;
    virtual void Update(const void* buffer, std::size_t size) = 0;
    // Writes GetHashSize()/8 bytes and clears the state (Init is needed again).
    virtual void Final(void* digest) = 0;
    // The bytes of `s` without terminator.
    void UpdateStr(const QByteArray& s) { Update(s.constData(), std::size_t(s.size())); }
    bool Initialized() const { return fInitialized; }

protected:
    bool fInitialized = false;
};

class TDCP_sha1 : public TDCP_hash {
public:
    TDCP_sha1();
    ~TDCP_sha1() override;
    QString GetAlgorithm() const override { return QStringLiteral("SHA1"); }
    int GetHashSize() const override { return 160; }
    void Init() override;
    void Burn() override;
    void Update(const void* buffer, std::size_t size) override;
    void Final(void* digest) override;

private:
    std::unique_ptr<CryptoPP::SHA1> state_;
};
