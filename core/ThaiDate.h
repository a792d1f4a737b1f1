#pragma once
// Buddhist-era date texts and amounts of money in Thai words.
#include <QDate>
#include <QString>

// "dd/mm/yy" or "dd/mm/25yy"-style text in the Buddhist era to a date. Anything that is not
// such a date gives 1 January 1990, the value forms have always stored for it.
QDate ThaiStrToDate(const QString& S);
// The same, telling the caller whether the text was a date: callers that store the value
// must not take the fallback for a real date.
QDate ThaiStrToDate(const QString& S, bool* ok);

// The amount in baht and satang words: 21 -> "ยี่สิบเอ็ดบาท", 0.75 -> "บาทเจ็ดสิบห้าสตางค์".
// Every digit group is read, so 10 000 000 is "สิบล้านบาท" and amounts of any size keep
// their leading digits. The sign is not read.
QString MoneyToThaiString(double Amount);
