#pragma once
// The string cipher and the small text helpers of the data module's source module.
//
// Stored passwords (the settings file's database password, the users' passwords) are kept
// in the encrypted-string form: upper-case hexadecimal of a 32-byte key block followed by
// the text's bytes (code page 874) encrypted with IDEA in CBC under a key derived by
// SHA-1 from the site's pass phrase. The form has no random element, so logins compare
// stored texts with EncryptString of the typed password.
//
// The pass phrase is the site setting CIPHER_PASSPHRASE (no built-in value). Without it the
// routines raise CipherPassPhraseMissing, whose message can be shown to the user.
#include <QByteArray>
#include <QString>

#include "platform/data/DataError.h"

class CipherPassPhraseMissing : public DataError {
public:
    CipherPassPhraseMissing();
};

// The site's pass phrase as code page 874 bytes; raises CipherPassPhraseMissing when unset.
QByteArray CipherPassPhrase();

// The encrypted-string form and its inverse for explicit byte strings (shared by the two
// modules' copies of the routines).
namespace StringCipher {
QByteArray encrypt(const QByteArray& plain, const QByteArray& passPhrase);
// `ok` (when given) is false when hexText is not a well-formed encrypted-string form; the
// result is then empty.
QByteArray decrypt(const QByteArray& hexText, const QByteArray& passPhrase, bool* ok = nullptr);
// ExtractField's common rules with `maxFields` fields.
QString extractField(const QString& S, int Index, int maxFields);
}  // namespace StringCipher

namespace KevraDMU {

QString EncryptString(const QString& S);
QString EncryptString(const QString& S, const QString& passPhrase);
// A text shorter than the 64-digit key block, of odd length or with a character that is
// not a hexadecimal digit gives "".
QString DecryptString(const QString& S);
QString DecryptString(const QString& S, const QString& passPhrase);

// ToHex: each byte as two upper-case digits. Otherwise pairs of digits back to bytes
// (a pair that is not hexadecimal gives byte 0; "" gives one byte 0; a last single
// character is read as one digit).
QString ConvertHex(const QString& S, bool ToHex);
QByteArray ConvertHexBytes(const QByteArray& S, bool ToHex);
// S read as a hexadecimal number ("$" put in front unless S holds one); 0 when it is not.
int HexToInt(const QString& S);
// The Index-th ":"-separated field (at most 10); " " when missing.
QString ExtractField(const QString& S, int Index);
// S with "0" in front until it is Len characters long.
QString ZeroPadLeft(const QString& S, int Len);
inline QString ZeroPadLeft(int N, int Len) { return ZeroPadLeft(QString::number(N), Len); }

}  // namespace KevraDMU
