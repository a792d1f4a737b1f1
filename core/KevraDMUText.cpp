/*
 * Turns text into the encrypted-string form and back, and supplies small text helpers: hex
 * conversion, hex-number parsing, field extraction and zero padding. Encryption and decryption
 * both start in keyedCipher, which hashes the pass phrase into a 32-byte key block, keys IDEA with
 * it and encrypts that block as the header. The text's bytes then go through CBC in 8192-byte
 * pieces. The KevraDMU wrappers convert QString through code page 874 and take the pass phrase
 * from the site setting or from the caller.
 */
#include "core/KevraDMUText.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/IDEA.h"
#include "core/SHA1.h"
#include "platform/text/Cp874.h"
#include "platform/text/SiteSettings.h"

namespace {

constexpr int kKeyBlock = 32;  // bytes of the key block that heads every encrypted string
constexpr int kChunk = 8192;   // the text streams through a buffer of this size

// Steps shared by encryption and decryption: the key block from the pass phrase, the
// cipher keyed with its first 128 bits, and the encrypted key block (the header).
QByteArray keyedCipher(TDCP_idea& cipher, const QByteArray& passPhrase)
{
    // SHA-1 writes only 20 bytes over this block, so the last 12 keep the 0xFF fill; encrypt and
    // decrypt must build the same block to get the same key.
    QByteArray k(kKeyBlock, char(0xFF));
    TDCP_sha1 hash;
    hash.Init();
    hash.UpdateStr(passPhrase);
    hash.Final(k.data());  // bytes 0-19; 20-31 stay $FF
    cipher.Init(k.constData(), std::min(cipher.GetMaxKeySize(), 256), nullptr);
    cipher.EncryptCBC(k.constData(), k.data(), std::size_t(kKeyBlock));
    // Both directions reset here after the header, so the text is encrypted and decrypted from the
    // same cipher state.
    cipher.Reset();
    return k;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

QByteArray phraseBytes(const QString& passPhrase)
{
    if (passPhrase.isEmpty()) throw CipherPassPhraseMissing();
    return Cp874::encode(passPhrase);
}

}  // namespace

CipherPassPhraseMissing::CipherPassPhraseMissing()
    : DataError(QStringLiteral("Passwords cannot be encrypted or read: ") +
                SiteSettings::missingMessage(QStringLiteral("CIPHER_PASSPHRASE")))
{}

QByteArray CipherPassPhrase() { return phraseBytes(SiteSettings::value(QStringLiteral("CIPHER_PASSPHRASE"))); }

namespace StringCipher {

QByteArray encrypt(const QByteArray& plain, const QByteArray& passPhrase)
{
    if (passPhrase.isEmpty()) throw CipherPassPhraseMissing();
    TDCP_idea cipher;
    QByteArray out = keyedCipher(cipher, passPhrase);
    // CBC here keeps the byte count: a 3-byte text gives 32 + 3 = 35 bytes, which is 70 hex
    // digits. Decrypt relies on this when it demands an even length of at least 64.
    std::vector<char> buffer(kChunk);
    for (qsizetype at = 0; at < plain.size(); at += kChunk) {
        const qsizetype n = std::min<qsizetype>(kChunk, plain.size() - at);
        std::memcpy(buffer.data(), plain.constData() + at, size_t(n));
        cipher.EncryptCBC(buffer.data(), buffer.data(), size_t(n));
        out.append(buffer.data(), n);
    }
    cipher.Burn();
    std::fill(buffer.begin(), buffer.end(), 0);
    return KevraDMU::ConvertHexBytes(out, true);
}

QByteArray decrypt(const QByteArray& hexText, const QByteArray& passPhrase, bool* ok)
{
    if (passPhrase.isEmpty()) throw CipherPassPhraseMissing();
    // Anything but an even number of hexadecimal digits covering at least the key block
    // is not an encrypted string: give nothing rather than read past its end.
    const bool wellFormed = hexText.size() >= 2 * kKeyBlock && hexText.size() % 2 == 0 &&
                            std::all_of(hexText.begin(), hexText.end(), isHexDigit);
    if (ok) *ok = wellFormed;
    if (!wellFormed) return {};
    const QByteArray bytes = KevraDMU::ConvertHexBytes(hexText, false);
    TDCP_idea cipher;
    keyedCipher(cipher, passPhrase);  // the header in the text is not checked
    QByteArray out;
    out.reserve(bytes.size() - kKeyBlock);
    std::vector<char> buffer(kChunk);
    // Starts right after the 32 header bytes and steps in the same 8192-byte pieces that encrypt
    // used.
    for (qsizetype at = kKeyBlock; at < bytes.size(); at += kChunk) {
        const qsizetype n = std::min<qsizetype>(kChunk, bytes.size() - at);
        std::memcpy(buffer.data(), bytes.constData() + at, size_t(n));
        cipher.DecryptCBC(buffer.data(), buffer.data(), size_t(n));
        out.append(buffer.data(), n);
    }
    cipher.Burn();
    std::fill(buffer.begin(), buffer.end(), 0);
    return out;
}

QString extractField(const QString& S, int Index, int maxFields)
{
    const QString blank = QStringLiteral(" ");
    // Example: "a:b:c" with Index 2 passes the checks (2 < 5 characters, two colons) and gives
    // "b"; "a::c" with Index 2 gives "", not " ".
    if (S.isEmpty() || Index < 1 || Index > maxFields || Index >= S.size() || S.count(u':') < Index - 1) return blank;
    std::vector<QString> fields(size_t(maxFields), blank);
    QStringView rest(S);
    // Only one leading colon is skipped, so ":a:b" counts "a" as field 1.
    if (rest.startsWith(u':')) rest = rest.mid(1);
    size_t next = 0;
    for (qsizetype colon = rest.indexOf(u':'); colon >= 0; colon = rest.indexOf(u':')) {
        // Fields past the limit are dropped: callers never ask for them.
        if (next < fields.size()) fields[next] = rest.left(colon).toString();
        ++next;
        rest = rest.mid(colon + 1);
    }
    if (next < fields.size()) fields[next] = rest.toString();
    return fields[size_t(Index - 1)];
}

}  // namespace StringCipher

namespace KevraDMU {

QString EncryptString(const QString& S)
{
    return QString::fromLatin1(StringCipher::encrypt(Cp874::encode(S), CipherPassPhrase()));
}

QString EncryptString(const QString& S, const QString& passPhrase)
{
    return QString::fromLatin1(StringCipher::encrypt(Cp874::encode(S), phraseBytes(passPhrase)));
}

QString DecryptString(const QString& S)
{
    return Cp874::decode(StringCipher::decrypt(S.toLatin1(), CipherPassPhrase()));
}

QString DecryptString(const QString& S, const QString& passPhrase)
{
    return Cp874::decode(StringCipher::decrypt(S.toLatin1(), phraseBytes(passPhrase)));
}

QByteArray ConvertHexBytes(const QByteArray& S, bool ToHex)
{
    if (ToHex) return S.toHex().toUpper();
    QByteArray out;
    out.reserve(S.size() / 2 + 1);
    qsizetype at = 0;
    // The loop runs once even for "", giving one 0 byte. An odd length ends with a one-character
    // piece read as one digit, so "ABC" gives 0xAB, 0x0C.
    do {
        out.append(char(HexToInt(QString::fromLatin1(S.mid(at, 2))) & 0xFF));
        at += 2;
    } while (at < S.size());
    return out;
}

QString ConvertHex(const QString& S, bool ToHex)
{
    if (ToHex) return QString::fromLatin1(ConvertHexBytes(Cp874::encode(S), true));
    return Cp874::decode(ConvertHexBytes(Cp874::encode(S), false));
}

int HexToInt(const QString& S)
{
    // "$" is put first only when S holds none anywhere. So " FF" becomes "$ FF" and gives 0, while
    // " $FF" skips its space and gives 255.
    const QString t = S.contains(u'$') ? S : u'$' + S;
    qsizetype i = 0;
    while (i < t.size() && t[i] == u' ') ++i;
    bool negative = false;
    // A sign must come before the "$": "-$10" gives -16, but "-10" becomes "$-10" and gives 0.
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
    if (i >= t.size() || t[i] != u'$') return 0;
    ++i;
    if (i >= t.size()) return 0;
    quint64 v = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else
            return 0;
        v = v * 16 + quint64(d);
        // Checking after each digit stops v from growing without bound; "100000000" passes 32 bits
        // and gives 0.
        if (v > 0xFFFFFFFFull) return 0;
    }
    // Eight digits wrap into the negative range, as 32-bit integers do.
    const quint32 bits = quint32(v);
    // Example: "FFFFFFFF" is 4294967295, and its bits read as -1; "-$1" gives 0 - 1 as bits, also
    // -1.
    return qint32(negative ? quint32(0u - bits) : bits);
}

// Index 11 or more gives " ".
QString ExtractField(const QString& S, int Index) { return StringCipher::extractField(S, Index, 10); }

// A text that is already Len characters or longer comes back unchanged, not cut.
QString ZeroPadLeft(const QString& S, int Len) { return S.size() >= Len ? S : QString(Len - S.size(), u'0') + S; }

}  // namespace KevraDMU
