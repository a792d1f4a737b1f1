#pragma once
// The utility module's copies of the cipher and text helpers. EncryptString, ConvertHex,
// HexToInt and ZeroPadLeft behave exactly as KevraDMU's; ExtractField follows its own
// rules (up to 20 fields, and a text without ":" is its own first field).
#include <QString>

#include "core/KevraDMUText.h"

namespace MiscUtil {

QString EncryptString(const QString& S);
QString EncryptString(const QString& S, const QString& passPhrase);
QString ConvertHex(const QString& S, bool ToHex);
int HexToInt(const QString& S);
QString ExtractField(const QString& S, int Index);
QString ZeroPadLeft(const QString& S, int Len);
inline QString ZeroPadLeft(int N, int Len) { return ZeroPadLeft(QString::number(N), Len); }

}  // namespace MiscUtil
