/*
 * Implements the IDEA cipher class on Crypto++'s IDEA. Init builds both subkey sets from a
 * zero-padded 128-bit key and sets the IV and the chaining value. Every other operation but Burn
 * needs a prior Init, and Burn wipes the key material, IV and chaining value. ECB transforms one
 * 8-byte block, while the CBC and CFB modes carry their state between calls in cv_, which Reset
 * returns to the IV.
 */
#include "core/IDEA.h"

#include <cryptopp/idea.h>
#include <cstring>

struct TDCP_idea::Keys {
    CryptoPP::IDEA::Encryption enc;
    CryptoPP::IDEA::Decryption dec;
    // Crypto++ always receives 16 key bytes; Init pads a shorter key before calling this.
    Keys(const std::uint8_t* key) : enc(key, 16), dec(key, 16) {}
};

namespace {
// Writes through a volatile pointer, so the compiler cannot drop the zeroing of a buffer that is
// about to go out of use.
void wipe(void* p, std::size_t n)
{
    volatile auto* b = static_cast<volatile std::uint8_t*>(p);
    while (n--) *b++ = 0;
}
}  // namespace

TDCP_idea::TDCP_idea() = default;

TDCP_idea::~TDCP_idea() { Burn(); }

void TDCP_idea::checkInitialized() const
{
    if (!fInitialized) throw EDCP_blockcipher(QStringLiteral("IDEA: Not initialized"));
}

void TDCP_idea::Init(const void* Key, int Size, const void* InitVector)
{
    // Size is in bits: 64 copies 8 key bytes, while 60 or 136 throws.
    if (Size <= 0 || Size > GetMaxKeySize() || Size % 8 != 0)
        throw EDCP_blockcipher(QStringLiteral("IDEA: Invalid key size - %1").arg(Size));
    // Reinitialising wipes the previous key, IV and chaining value first.
    if (fInitialized) Burn();
    // A shorter key is padded with zero bytes to the cipher's 128 bits.
    std::uint8_t key[16] = {};
    std::memcpy(key, Key, std::size_t(Size / 8));
    keys_ = std::make_unique<Keys>(key);
    wipe(key, sizeof key);
    fInitialized = true;
    // A given IV is read as one full 8-byte block.
    if (InitVector) {
        std::memcpy(iv_.data(), InitVector, iv_.size());
    } else {
        iv_.fill(0xFF);
        EncryptECB(iv_.data(), iv_.data());
    }
    // Chaining starts from the IV.
    cv_ = iv_;
}

void TDCP_idea::Burn()
{
    keys_.reset();  // Crypto++ wipes the subkeys when they go
    wipe(iv_.data(), iv_.size());
    wipe(cv_.data(), cv_.size());
    fInitialized = false;
}

void TDCP_idea::Reset()
{
    checkInitialized();
    cv_ = iv_;
}

void TDCP_idea::EncryptECB(const void* InData, void* OutData)
{
    checkInitialized();
    Block b;
    // Working on a local block lets InData and OutData overlap or be the same buffer.
    std::memcpy(b.data(), InData, 8);
    keys_->enc.ProcessBlock(b.data());
    std::memcpy(OutData, b.data(), 8);
}

void TDCP_idea::DecryptECB(const void* InData, void* OutData)
{
    checkInitialized();
    Block b;
    std::memcpy(b.data(), InData, 8);
    keys_->dec.ProcessBlock(b.data());
    std::memcpy(OutData, b.data(), 8);
}

void TDCP_idea::EncryptCBC(const void* InData, void* OutData, std::size_t Size)
{
    checkInitialized();
    auto in = static_cast<const std::uint8_t*>(InData);
    auto out = static_cast<std::uint8_t*>(OutData);
    for (std::size_t n = Size / 8; n > 0; --n, in += 8, out += 8) {
        Block b;
        for (int i = 0; i < 8; ++i) b[i] = in[i] ^ cv_[i];
        EncryptECB(b.data(), b.data());
        std::memcpy(out, b.data(), 8);
        // The ciphertext block becomes the next chaining value.
        cv_ = b;
    }
    if (const std::size_t r = Size % 8) {
        Block pad;
        EncryptECB(cv_.data(), pad.data());
        for (std::size_t i = 0; i < r; ++i) out[i] = in[i] ^ pad[i];
    }
}

void TDCP_idea::DecryptCBC(const void* InData, void* OutData, std::size_t Size)
{
    checkInitialized();
    auto in = static_cast<const std::uint8_t*>(InData);
    auto out = static_cast<std::uint8_t*>(OutData);
    for (std::size_t n = Size / 8; n > 0; --n, in += 8, out += 8) {
        Block y, x;
        // The ciphertext is saved before out is written, so in-place decryption still chains on
        // the ciphertext.
        std::memcpy(y.data(), in, 8);
        DecryptECB(y.data(), x.data());
        for (int i = 0; i < 8; ++i) out[i] = x[i] ^ cv_[i];
        cv_ = y;
    }
    if (const std::size_t r = Size % 8) {
        Block pad;
        EncryptECB(cv_.data(), pad.data());
        // The tail uses the same encrypted chaining value as encryption did, so the XOR undoes
        // itself.
        for (std::size_t i = 0; i < r; ++i) out[i] = in[i] ^ pad[i];
    }
}

void TDCP_idea::EncryptCFB8bit(const void* InData, void* OutData, std::size_t Size)
{
    checkInitialized();
    auto in = static_cast<const std::uint8_t*>(InData);
    auto out = static_cast<std::uint8_t*>(OutData);
    for (std::size_t i = 0; i < Size; ++i) {
        Block pad;
        EncryptECB(cv_.data(), pad.data());
        const std::uint8_t c = in[i] ^ pad[0];
        out[i] = c;
        // The register shifts left one byte and takes in the ciphertext byte.
        std::memmove(cv_.data(), cv_.data() + 1, 7);
        cv_[7] = c;
    }
}

void TDCP_idea::DecryptCFB8bit(const void* InData, void* OutData, std::size_t Size)
{
    checkInitialized();
    auto in = static_cast<const std::uint8_t*>(InData);
    auto out = static_cast<std::uint8_t*>(OutData);
    for (std::size_t i = 0; i < Size; ++i) {
        Block pad;
        EncryptECB(cv_.data(), pad.data());
        // Decryption feeds the received ciphertext byte into the register, so it stays identical
        // to the encrypting side's.
        const std::uint8_t c = in[i];
        out[i] = c ^ pad[0];
        std::memmove(cv_.data(), cv_.data() + 1, 7);
        cv_[7] = c;
    }
}
