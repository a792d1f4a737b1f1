#pragma once
// Block-cipher classes of the string cipher: the base `TDCP_blockcipher` and IDEA
// (`TDCP_idea`). The IDEA rounds and key schedule are Crypto++'s; the chaining (CBC with
// its rule for a short last piece, 8-bit CFB), the default IV and the life cycle are
// this program's, because stored values depend on exactly these rules.
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

// Errors of the cipher classes; what() is UTF-8 of message().
class EDCP_blockcipher : public std::runtime_error {
public:
    explicit EDCP_blockcipher(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

class TDCP_blockcipher {
public:
    virtual ~TDCP_blockcipher() = default;
    virtual QString GetAlgorithm() const = 0;
    virtual int GetBlockSize() const = 0;   // in bits
    virtual int GetMaxKeySize() const = 0;  // in bits

    // Key of `Size` bits; InitVector (one block) may be null.
    virtual void Init(const void* Key, int Size, const void* InitVector) = 0;
    virtual void Burn() = 0;
    virtual void Reset() = 0;  // chaining value := IV
    virtual void EncryptECB(const void* InData, void* OutData) = 0;
    virtual void DecryptECB(const void* InData, void* OutData) = 0;
    // In and out may be the same buffer.
    virtual void EncryptCBC(const void* InData, void* OutData, std::size_t Size) = 0;
    virtual void DecryptCBC(const void* InData, void* OutData, std::size_t Size) = 0;
    virtual void EncryptCFB8bit(const void* InData, void* OutData, std::size_t Size) = 0;
    virtual void DecryptCFB8bit(const void* InData, void* OutData, std::size_t Size) = 0;

    bool Initialized() const { return fInitialized; }

protected:
    bool fInitialized = false;
};

class TDCP_idea : public TDCP_blockcipher {
public:
    using Block = std::array<std::uint8_t, 8>;

    TDCP_idea();
    ~TDCP_idea() override;
    TDCP_idea(const TDCP_idea&) = delete;
    TDCP_idea& operator=(const TDCP_idea&) = delete;

    QString GetAlgorithm() const override { return QStringLiteral("IDEA"); }
    int GetBlockSize() const override { return 64; }
    int GetMaxKeySize() const override { return 128; }

    // A Size that is not positive, above 128 or not a multiple of 8 raises
    // "IDEA: Invalid key size - <Size>". Without an IV the IV is the encryption of eight
    // $FF bytes under the new key.
    void Init(const void* Key, int Size, const void* InitVector) override;
    void Burn() override;
    void Reset() override;
    void EncryptECB(const void* InData, void* OutData) override;
    void DecryptECB(const void* InData, void* OutData) override;
    // Whole blocks chain as CBC; a last piece of r < 8 bytes is XORed with the first r
    // bytes of the encrypted chaining value, which stays as it was.
    void EncryptCBC(const void* InData, void* OutData, std::size_t Size) override;
    void DecryptCBC(const void* InData, void* OutData, std::size_t Size) override;
    void EncryptCFB8bit(const void* InData, void* OutData, std::size_t Size) override;
    void DecryptCFB8bit(const void* InData, void* OutData, std::size_t Size) override;

    const Block& IV() const { return iv_; }
    const Block& CV() const { return cv_; }

private:
    void checkInitialized() const;

    struct Keys;  // the encryption and decryption subkeys
    std::unique_ptr<Keys> keys_;
    Block iv_{};
    Block cv_{};
};
