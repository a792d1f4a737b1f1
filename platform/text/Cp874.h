#pragma once
// Code page 874 (TIS-620 with the Windows extras) <-> QString.
//
// Every byte decodes: the 97 defined characters map as the code page says, and the bytes
// the code page leaves undefined (0x81-0x84, 0x86-0x90, 0x98-0x9F, 0xDB-0xDE, 0xFC-0xFF)
// map onto the matching unassigned code points (U+0080+n in the C1 range, U+0E3B-0E3E,
// U+0E5C-0E5F), so any byte string read from a TIS-620 column survives a round trip
// byte-exactly. On the way out, code points with no byte become "?" and are counted.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

class Cp874 {
public:
    static QString decode(QByteArrayView bytes);
    static QString decode(const char* bytes, qsizetype len) { return decode(QByteArrayView(bytes, len)); }
    // `unmapped`, when given, receives the number of characters written as "?".
    static QByteArray encode(QStringView text, qsizetype* unmapped = nullptr);
    // The byte for one code point, or -1 when the code page has none.
    static int byteFor(char16_t ch);
    static char16_t charFor(unsigned char byte);
};
