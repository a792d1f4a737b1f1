/*
 * Thin wrappers that pass straight through to KevraDMU, except ExtractField, which splits on ':'
 * itself.
 */
#include "core/MiscUtil.h"

namespace MiscUtil {

QString EncryptString(const QString& S) { return KevraDMU::EncryptString(S); }

QString EncryptString(const QString& S, const QString& passPhrase) { return KevraDMU::EncryptString(S, passPhrase); }

QString ConvertHex(const QString& S, bool ToHex) { return KevraDMU::ConvertHex(S, ToHex); }

int HexToInt(const QString& S) { return KevraDMU::HexToInt(S); }

QString ExtractField(const QString& S, int Index)
{
    // A text with no ':' is one field: ExtractField("abc", 1) gives "abc", any other index gives
    // an empty text.
    if (!S.contains(u':')) return Index == 1 ? S : QString();
    return StringCipher::extractField(S, Index, 20);
}

QString ZeroPadLeft(const QString& S, int Len) { return KevraDMU::ZeroPadLeft(S, Len); }

}  // namespace MiscUtil
