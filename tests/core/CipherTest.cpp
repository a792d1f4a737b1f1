/*
 * Checks the SHA-1 and IDEA classes, and the string cipher built on them, against references
 * computed with Crypto++ directly. The IDEA tests cover errors, published vectors, IV setup, the
 * CBC rule for a short last block, and 8-bit CFB. The string tests rebuild the whole encrypted
 * form by hand and probe sizes near 8192-byte boundaries, malformed input and the site pass
 * phrase. The last group compares the hex, field and padding helpers of KevraDMU and MiscUtil case
 * by case.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cryptopp/idea.h>
#include <cryptopp/sha.h>

#include "tests/support/DataFolderScope.h"
#include "core/IDEA.h"
#include "core/KevraDMUText.h"
#include "core/MiscUtil.h"
#include "core/SHA1.h"
#include "platform/text/Cp874.h"
#include "platform/text/SiteSettings.h"

namespace {

const QString kPhrase = QStringLiteral("Ab3$kQ9z-Lm7pX2w&Rt5yUv8n");  // 25 characters

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// Reference pieces computed straight from Crypto++, independent of the classes under test.
QByteArray refSha1(const QByteArray& data)
{
    // A SHA-1 digest is 20 bytes, so the buffer is sized to that before Crypto++ writes into it.
    QByteArray d(20, 0);
    CryptoPP::SHA1().CalculateDigest(reinterpret_cast<CryptoPP::byte*>(d.data()),
                                     reinterpret_cast<const CryptoPP::byte*>(data.constData()), size_t(data.size()));
    return d;
}

struct RefIdea {
    CryptoPP::IDEA::Encryption enc;
    // key16 must hold at least 16 bytes, since exactly 16 are read as a 128-bit key.
    explicit RefIdea(const QByteArray& key16) : enc(reinterpret_cast<const CryptoPP::byte*>(key16.constData()), 16) {}
    // Takes the block by value and encrypts that copy in place with one ECB step, so the caller's
    // array is unchanged. The block must hold at least 8 bytes.
    QByteArray encrypt(QByteArray block)
    {
        enc.ProcessBlock(reinterpret_cast<CryptoPP::byte*>(block.data()));
        return block;
    }
};

QByteArray xorBytes(const QByteArray& a, const QByteArray& b, int n)
{
    QByteArray out(n, 0);
    // Both inputs must hold at least n bytes; only the first n are combined.
    for (int i = 0; i < n; ++i) out[i] = char(a[i] ^ b[i]);
    return out;
}

// The encrypted-string form built by hand from the rules: key block, header, CBC, tail.
QByteArray referenceForm(const QByteArray& plain, const QByteArray& phrase)
{
    // The key block is 32 bytes of 0xFF with the phrase's 20-byte SHA-1 written over the front, so
    // bytes 20 to 31 stay 0xFF. IDEA uses only the first 16 bytes.
    QByteArray k(32, char(0xFF));
    k.replace(0, 20, refSha1(phrase));
    RefIdea idea(k.left(16));
    // The IV is E(eight 0xFF bytes), the same IV TDCP_idea uses when Init gets none.
    const QByteArray iv = idea.encrypt(QByteArray(8, char(0xFF)));
    auto cbc = [&](const QByteArray& in) {
        // Each call starts again from the IV, so the key block and the text are chained
        // separately.
        QByteArray cv = iv, out;
        int at = 0;
        for (; at + 8 <= in.size(); at += 8) {
            // For each full block, cv = E(block XOR cv), and that cv is also the output block.
            cv = idea.encrypt(xorBytes(in.mid(at, 8), cv, 8));
            out += cv;
        }
        const int r = int(in.size()) - at;
        // A tail of r < 8 bytes is XORed with E(cv) and leaves cv unchanged. With 13 bytes, one
        // block is chained and 5 bytes take the tail rule.
        if (r) out += xorBytes(in.mid(at), idea.encrypt(cv), r);
        return out;
    };
    // The 32 key-block bytes give 64 hex characters and n text bytes give 2n, all in upper case.
    return (cbc(k) + cbc(plain)).toHex().toUpper();
}

QByteArray pattern(int n)
{
    QByteArray b(n, 0);
    // Because 37 is odd, any 256 consecutive indexes give every byte value exactly once; i=0 gives
    // 11 and i=1 gives 48.
    for (int i = 0; i < n; ++i) b[i] = char((i * 37 + 11) & 0xFF);
    return b;
}


}  // namespace

TEST(CipherSha1, DigestOfAbcAndLifeCycle)
{
    TDCP_sha1 h;
    // The size is in bits: 160 bits is the 20-byte digest.
    EXPECT_EQ(h.GetHashSize(), 160);
    try {
        h.UpdateStr("abc");
        FAIL() << "no error on an uninitialised hash";
    } catch (const EDCP_hash& e) {
        EXPECT_EQ(e.message(), "SHA1: Not initialized");
    }
    // Feeding "ab" and then "c" must equal the one-shot digest of "abc" checked below.
    h.Init();
    h.UpdateStr("ab");
    h.Update("c", 1);
    QByteArray d(20, 0);
    h.Final(d.data());
    EXPECT_EQ(d.toHex(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_FALSE(h.Initialized());  // Final clears the state
    EXPECT_THROW(h.Final(d.data()), EDCP_hash);
}

TEST(CipherIdea, KnownAnswersAndErrors)
{
    TDCP_idea c;
    EXPECT_EQ(c.GetAlgorithm(), "IDEA");
    // Sizes are reported in bits: a 64-bit block and a 128-bit key.
    EXPECT_EQ(c.GetBlockSize(), 64);
    EXPECT_EQ(c.GetMaxKeySize(), 128);
    char buf[8] = {};
    try {
        c.EncryptCBC(buf, buf, 8);
        FAIL() << "no error on an uninitialised cipher";
    } catch (const EDCP_blockcipher& e) {
        EXPECT_EQ(e.message(), "IDEA: Not initialized");
    }
    // Each size is refused with its own number in the message: zero, negative, not a whole number
    // of bytes, and above 128 bits.
    for (int bad : {0, -8, 12, 136, 256}) {
        try {
            c.Init(QByteArray(32, 'k').constData(), bad, nullptr);
            FAIL() << bad;
        } catch (const EDCP_blockcipher& e) {
            EXPECT_EQ(e.message(), QStringLiteral("IDEA: Invalid key size - %1").arg(bad));
        }
    }

    // The published IDEA test vectors.
    const struct {
        const char *key, *plain, *cipher;
    } vectors[] = {
        {"00010002000300040005000600070008", "0000000100020003", "11fbed2b01986de5"},
        {"2bd6459f82c5b300952c49104881ff48", "f129a6601ef62a47", "ea024714ad5c4d84"},
    };
    for (const auto& v : vectors) {
        c.Init(hex(v.key).constData(), 128, nullptr);
        QByteArray block = hex(v.plain);
        c.EncryptECB(block.constData(), block.data());
        EXPECT_EQ(block.toHex(), v.cipher);
        // Decrypting runs in place on the ciphertext and must give the plain block back.
        c.DecryptECB(block.constData(), block.data());
        EXPECT_EQ(block.toHex(), v.plain);
    }

    // Without an IV the IV is the encryption of eight $FF bytes; with one it is taken as given.
    const QByteArray key = hex("00010002000300040005000600070008");
    c.Init(key.constData(), 128, nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(c.IV().data()), 8),
              RefIdea(key).encrypt(QByteArray(8, char(0xFF))));
    c.Init(key.constData(), 128, "12345678");
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(c.CV().data()), 8), "12345678");
    // A 64-bit key is zero-padded.
    c.Init(key.constData(), 64, nullptr);
    // The expected key is the first 8 key bytes followed by 8 zero bytes.
    QByteArray padded = key.left(8) + QByteArray(8, 0);
    QByteArray b(8, 'x');
    c.EncryptECB(b.constData(), b.data());
    EXPECT_EQ(b, RefIdea(padded).encrypt(QByteArray(8, 'x')));
    c.Burn();
    EXPECT_FALSE(c.Initialized());
    // Burn drops the key, so Reset has nothing to return to and throws.
    EXPECT_THROW(c.Reset(), EDCP_blockcipher);
}

TEST(CipherIdea, CbcChainingTailRuleAndCfb)
{
    const QByteArray key = hex("2bd6459f82c5b300952c49104881ff48");
    RefIdea ref(key);
    TDCP_idea c;
    c.Init(key.constData(), 128, nullptr);
    // This is the IV TDCP_idea uses when Init is given none.
    const QByteArray iv = ref.encrypt(QByteArray(8, char(0xFF)));

    // 13 bytes: one block chained from the IV, then 5 bytes XORed with E(that block).
    const QByteArray plain = pattern(13);
    QByteArray data = plain;
    // Input and output share one buffer.
    c.EncryptCBC(data.constData(), data.data(), 13);  // in place
    const QByteArray y0 = ref.encrypt(xorBytes(plain.left(8), iv, 8));
    EXPECT_EQ(data.left(8), y0);
    EXPECT_EQ(data.mid(8), xorBytes(plain.mid(8), ref.encrypt(y0), 5));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(c.CV().data()), 8), y0);  // tail leaves CV

    // Reset puts CV back to the IV, so decryption starts from the same chain as encryption.
    c.Reset();
    c.DecryptCBC(data.constData(), data.data(), 13);
    EXPECT_EQ(data, plain);

    // Under 8 bytes only the tail rule applies: plain XOR E(IV).
    c.Reset();
    QByteArray five = "hello";
    c.EncryptCBC(five.constData(), five.data(), 5);
    EXPECT_EQ(five, xorBytes("hello", ref.encrypt(iv), 5));

    c.Reset();
    QByteArray cfb = pattern(21), back(21, 0);
    QByteArray enc(21, 0);
    c.EncryptCFB8bit(cfb.constData(), enc.data(), 21);
    // Only the first byte is compared with the reference: plain XOR the first byte of E(IV). The
    // remaining bytes are covered by the round trip.
    EXPECT_EQ(enc[0], char(cfb[0] ^ ref.encrypt(iv)[0]));
    // Reset comes before decrypting, because CFB also chains from the IV.
    c.Reset();
    c.DecryptCFB8bit(enc.constData(), back.data(), 21);
    EXPECT_EQ(back, cfb);
}

TEST(StringCipher, FormMatchesTheRulesAndRoundTrips)
{
    // The sizes sit near the 8192 and 16384 boundaries and below one block, where only the tail
    // rule applies. A size of 0 gives just the 64-character key block.
    for (int n : {0, 1, 5, 7, 8, 9, 13, 8191, 8192, 8193, 8195, 16383, 16384, 16385, 20000}) {
        const QByteArray plain = pattern(n);
        // Cp874 maps each byte to one character, so the text encrypts back to exactly these bytes.
        const QString text = Cp874::decode(plain);
        const QString enc = KevraDMU::EncryptString(text, kPhrase);
        ASSERT_EQ(enc.size(), 64 + 2 * n) << n;
        EXPECT_EQ(enc.toLatin1(), referenceForm(plain, kPhrase.toLatin1())) << n;
        EXPECT_EQ(enc, enc.toUpper());
        EXPECT_EQ(KevraDMU::EncryptString(text, kPhrase), enc) << "not deterministic at " << n;
        EXPECT_EQ(MiscUtil::EncryptString(text, kPhrase), enc);
        EXPECT_EQ(KevraDMU::DecryptString(enc, kPhrase), text) << n;
    }
    // 8195 bytes in 8192-byte chunks equal one pass of the cipher over the whole text.
    const QByteArray big = pattern(8195);
    // This is the same 32-byte key as in referenceForm; Init with 128 bits takes its first 16
    // bytes.
    QByteArray k(32, char(0xFF));
    k.replace(0, 20, refSha1(kPhrase.toLatin1()));
    TDCP_idea c;
    c.Init(k.constData(), 128, nullptr);
    QByteArray whole = big;
    c.EncryptCBC(whole.constData(), whole.data(), size_t(whole.size()));
    // Past the 64-character key block, the output must equal one CBC pass from the IV. So
    // splitting into chunks neither restarts the chain nor applies the tail rule at a chunk end.
    EXPECT_EQ(KevraDMU::EncryptString(Cp874::decode(big), kPhrase).mid(64).toLatin1(), whole.toHex().toUpper());

    // Thai text: one byte per character, back unchanged; other phrases give other texts.
    const QString thai = QString::fromUtf8("รหัสผ่านผู้ป่วย 1234");
    const QString enc = KevraDMU::EncryptString(thai, kPhrase);
    // Thai letters take one byte each in the code page, so the length rule 64 + 2n still holds.
    EXPECT_EQ(enc.size(), 64 + 2 * thai.size());
    EXPECT_EQ(KevraDMU::DecryptString(enc, kPhrase), thai);
    EXPECT_NE(KevraDMU::EncryptString(thai, kPhrase + "x"), enc);
    EXPECT_NE(KevraDMU::DecryptString(enc, QStringLiteral("another phrase entirely..")), thai);
}

TEST(StringCipher, DecryptOfShortOrMalformedTextGivesNothing)
{
    const QString good = KevraDMU::EncryptString("secret", kPhrase);
    const QString cases[] = {
        "",
        "ABC",
        good.left(62),                       // shorter than the key block
        good.left(63),                       // odd length
        good + "A",                          // odd length
        good.left(70) + "G" + good.mid(71),  // not a hex digit
        good.left(64) + " 1",                // blank inside
        QString::fromUtf8("ก").repeated(80),
    };
    // Each malformed input decrypts to an empty string and does not throw.
    for (const QString& s : cases) EXPECT_EQ(KevraDMU::DecryptString(s, kPhrase), "") << s.toStdString();
    EXPECT_EQ(KevraDMU::DecryptString(good.left(64), kPhrase), "");  // the empty text
    // Lower-case hex is accepted on input.
    EXPECT_EQ(KevraDMU::DecryptString(good.toLower(), kPhrase), "secret");
}

TEST(StringCipher, PassPhraseComesFromTheSiteSettings)
{
    // Inside this scope the settings start without CIPHER_PASSPHRASE, as the first expectation
    // shows.
    DataFolderScope scope;
    try {
        KevraDMU::EncryptString("x");
        FAIL() << "encrypted without a pass phrase";
    } catch (const CipherPassPhraseMissing& e) {
        // The message names the missing setting and the settings file's path.
        EXPECT_TRUE(e.message().contains("CIPHER_PASSPHRASE"));
        EXPECT_TRUE(e.message().contains(SiteSettings::path()));
    }
    EXPECT_THROW(KevraDMU::DecryptString(QString(64, u'0')), CipherPassPhraseMissing);
    EXPECT_THROW(MiscUtil::EncryptString("x"), CipherPassPhraseMissing);
    // An explicit empty phrase counts as missing too; it is not used as a key.
    EXPECT_THROW(KevraDMU::EncryptString("x", ""), CipherPassPhraseMissing);

    SiteSettings::setValue("CIPHER_PASSPHRASE", kPhrase);
    const QString enc = KevraDMU::EncryptString("opd1234");
    // Once the phrase is set, the one-argument forms use it and give the same text as passing it
    // directly.
    EXPECT_EQ(enc, KevraDMU::EncryptString("opd1234", kPhrase));
    EXPECT_EQ(MiscUtil::EncryptString("opd1234"), enc);
    EXPECT_EQ(KevraDMU::DecryptString(enc), "opd1234");
}

TEST(TextHelpers, ConvertHexAndHexToInt)
{
    // true turns bytes into upper-case hex, and false parses hex back into bytes.
    EXPECT_EQ(KevraDMU::ConvertHexBytes("\xAB\x01", true), "AB01");
    EXPECT_EQ(KevraDMU::ConvertHexBytes("ab", false), "\xAB");
    EXPECT_EQ(KevraDMU::ConvertHexBytes("", false), QByteArray(1, 0));  // one byte 0
    EXPECT_EQ(KevraDMU::ConvertHexBytes("ABC", false), "\xAB\x0C");     // last digit alone
    // A pair that is not hex gives a 0 byte rather than being skipped.
    EXPECT_EQ(KevraDMU::ConvertHexBytes("ZZ41", false), QByteArray("\0A", 2));
    // The QString form goes through the single-byte code page, one hex pair per character.
    EXPECT_EQ(KevraDMU::ConvertHex(QString::fromUtf8("กA"), true), "A141");
    EXPECT_EQ(MiscUtil::ConvertHex("A141", false), QString::fromUtf8("กA"));

    const struct {
        const char* text;
        int value;
    } ints[] = {{"FF", 255},      {"ff", 255},      {"$1F", 31}, {"-$10", -16}, {"7FFFFFFF", 0x7FFFFFFF},
                {"FFFFFFFF", -1}, {"100000000", 0}, {"", 0},     {"$", 0},      {"G1", 0},
                {" 1", 0},        {"1 ", 0},        {"1$2", 0},  {"-1", 0},     {"0x10", 0}};
    // A leading '-' is taken only before '$'. More than eight digits, blanks, a "0x" prefix or any
    // other character gives 0. Eight digits wrap to a 32-bit signed value, so FFFFFFFF is -1.
    for (const auto& c : ints) {
        EXPECT_EQ(KevraDMU::HexToInt(c.text), c.value) << c.text;
        EXPECT_EQ(MiscUtil::HexToInt(c.text), c.value) << c.text;
    }
}

TEST(TextHelpers, ExtractFieldOfBothModules)
{
    const struct {
        const char* text;
        int index;
        const char* kevra;  // KevraDMU's rules (10 fields)
        const char* misc;   // MiscUtil's rules (20 fields, text without ":" is field 1)
    } cases[] = {
        {"1:2:3:4", 4, "4", "4"},
        {"1:2:3:4", 5, " ", " "},
        {"1:2:3:4", 1, "1", "1"},
        {":a:b", 1, "a", "a"},
        {":a:b", 2, "b", "b"},
        {"a::b", 2, "", ""},
        {"a::b", 3, "b", "b"},
        {"abc", 1, "abc", "abc"},
        {"abc", 2, " ", ""},
        {"a", 1, " ", "a"},
        {"a", 2, " ", ""},
        {"", 1, " ", ""},
        {"x:y", 0, " ", " "},
        {"name:20:L:Y", 3, "L", "L"},
        {"ab:", 2, "", ""},
        {"a:b", 3, " ", " "},  // index not below the text's length
        {"1:2:3:4:5:6:7:8:9:10:11:12", 10, "10", "10"},
        {"1:2:3:4:5:6:7:8:9:10:11:12", 11, " ", "11"},
        {"1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17:18:19:20:21:22", 20, " ", "20"},
        {"1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17:18:19:20:21:22", 21, " ", " "},
    };
    // KevraDMU stops at ten fields and answers " " for a missing field. MiscUtil goes to twenty
    // fields and treats text without ':' as field 1 alone, giving "" for any other index. A
    // leading ':' opens no empty field, while '::' inside the text does.
    for (const auto& c : cases) {
        EXPECT_EQ(KevraDMU::ExtractField(QString::fromUtf8(c.text), c.index), QString::fromUtf8(c.kevra))
            << c.text << " #" << c.index;
        EXPECT_EQ(MiscUtil::ExtractField(QString::fromUtf8(c.text), c.index), QString::fromUtf8(c.misc))
            << c.text << " #" << c.index;
    }
    // Thai field text is split by the same rules.
    EXPECT_EQ(KevraDMU::ExtractField(QString::fromUtf8("ชื่อ:สกุล"), 2), QString::fromUtf8("สกุล"));
}

TEST(TextHelpers, ZeroPadLeft)
{
    EXPECT_EQ(KevraDMU::ZeroPadLeft("7", 4), "0007");
    EXPECT_EQ(KevraDMU::ZeroPadLeft("12345", 4), "12345");
    EXPECT_EQ(KevraDMU::ZeroPadLeft("", 2), "00");
    EXPECT_EQ(KevraDMU::ZeroPadLeft(3, 2), "03");
    EXPECT_EQ(MiscUtil::ZeroPadLeft("7", 4), "0007");
    // A negative width leaves the text as it is.
    EXPECT_EQ(MiscUtil::ZeroPadLeft("abc", -1), "abc");
}
