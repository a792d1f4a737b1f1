/*
 * Maps a font's Windows charset to a text codec and converts template strings between their stored
 * form and the characters they mean. 8-bit strings sit in the object stream as code page 874 text,
 * one character per byte: decode turns them back into those bytes and reads them with the
 * charset's codec, and encode does the reverse. encode falls back to a UTF-8 value when the codec
 * cannot hold the text. Charsets with no codec in the table, and unknown numbers, use code page
 * 874 text as it is.
 */
#include "platform/report/FontCharset.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "platform/text/Cp874.h"

namespace report {

namespace {

// One row per charset: the identifier as templates spell it, its numeric value, and the name of
// the codec.
struct CharsetEntry {
    const char* name;
    int value;
    const char* codec;  // nullptr: code page 874
};

// The Windows charsets and the code pages they name.
const CharsetEntry kCharsets[] = {
    {"ANSI_CHARSET", 0, "windows-1252"},
    {"DEFAULT_CHARSET", 1, nullptr},
    {"SYMBOL_CHARSET", 2, "ISO-8859-1"},
    {"MAC_CHARSET", 77, "macintosh"},
    {"SHIFTJIS_CHARSET", 128, "Shift_JIS"},
    {"HANGEUL_CHARSET", 129, "windows-949"},
    {"JOHAB_CHARSET", 130, nullptr},
    {"GB2312_CHARSET", 134, "GBK"},
    {"CHINESEBIG5_CHARSET", 136, "Big5"},
    {"GREEK_CHARSET", 161, "windows-1253"},
    {"TURKISH_CHARSET", 162, "windows-1254"},
    {"VIETNAMESE_CHARSET", 163, "windows-1258"},
    {"HEBREW_CHARSET", 177, "windows-1255"},
    {"ARABIC_CHARSET", 178, "windows-1256"},
    {"BALTIC_CHARSET", 186, "windows-1257"},
    {"RUSSIAN_CHARSET", 204, "windows-1251"},
    {"THAI_CHARSET", 222, nullptr},
    {"EASTEUROPE_CHARSET", 238, "windows-1250"},
    {"OEM_CHARSET", 255, nullptr},
};

// Unknown numbers also give nullptr, so they take the code page 874 path.
const char* codecOf(int charset)
{
    for (const auto& e : kCharsets)
        if (e.value == charset) return e.codec;
    return nullptr;
}

bool isEightBit(const StreamValue& v)
{
    // Only short and long 8-bit strings need charset conversion; wide and UTF-8 values already
    // hold characters.
    return v.type() == StreamValue::Type::String || v.type() == StreamValue::Type::LString;
}

}  // namespace

int FontCharset::read(const StreamObject& node, const QString& prefix)
{
    const StreamValue* v = node.find(prefix + QStringLiteral("Charset"));
    if (!v) return Default;
    // A numeric charset is returned as it is, even if it is not in the table.
    if (v->isInteger()) return int(v->toInt());
    const QString name = v->toString();
    for (const auto& e : kCharsets)
        if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0) return e.value;
    return Default;
}

bool FontCharset::isThai(int charset) { return codecOf(charset) == nullptr; }

QString FontCharset::decode(const StreamValue& value, int charset)
{
    if (!isEightBit(value) || isThai(charset)) return value.toString();
    QStringDecoder decoder(codecOf(charset));
    // When Qt cannot build the codec, the code page 874 reading is returned unchanged.
    if (!decoder.isValid()) return value.text();
    // The stored characters go back to their original bytes through code page 874, and those bytes
    // are then read in the font's own code page.
    return decoder.decode(Cp874::encode(value.text()));
}

StreamValue FontCharset::encode(const QString& text, int charset, const StreamValue& old)
{
    using T = StreamValue::Type;
    // Wide and UTF-8 values keep their type and need no code page.
    if (old.type() == T::WString || old.type() == T::Utf8String) return StreamValue::stringOfType(old.type(), text);
    QByteArray bytes;
    bool lossless = false;
    if (isThai(charset)) {
        qsizetype unmapped = 0;
        bytes = Cp874::encode(text, &unmapped);
        lossless = unmapped == 0;
    } else {
        QStringEncoder encoder(codecOf(charset));
        if (encoder.isValid()) {
            bytes = encoder.encode(text);
            QStringDecoder back(codecOf(charset));
            // Lossless only when encoding reports no error and the bytes decode back to exactly
            // the same text.
            lossless = !encoder.hasError() && QString(back.decode(bytes)) == text;
        }
    }
    if (!lossless) return StreamValue::utf8String(text);
    // The bytes are stored again as code page 874 characters, the form that decode expects.
    const QString stored = Cp874::decode(bytes);
    // A long string stays long; any other old value, including none, gives a short string.
    return old.type() == T::LString ? StreamValue::stringOfType(T::LString, stored) : StreamValue::string(stored);
}

}  // namespace report
