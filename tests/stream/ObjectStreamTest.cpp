/*
 * Tests for the form stream reader and writer, which work on a binary form and an indented text
 * form of the same object tree. `Bytes` builds binary streams by hand, so the reader is checked
 * against known bytes and not against the writer. `everyTypeStream` and `everyTypeText` are a
 * matched pair: the converters must turn each one into the other and back byte for byte. Further
 * tests cover the tree accessors, the choice of the smallest wire type, float formatting, the
 * resource header, error messages that name their place, and truncated, nested, random and mangled
 * input.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <random>

#include "platform/stream/StreamObject.h"
#include "platform/text/Cp874.h"
#include "tests/support/EdgeText.h"

namespace {

// Builds binary streams byte by byte, independently of the writer under test.
struct Bytes {
    // The stream being built. Each builder method appends to it and returns the builder, so calls
    // chain.
    QByteArray b;
    Bytes& u8(int v)
    {
        b.append(char(quint8(v)));
        return *this;
    }
    // Writes the lowest n bytes, lowest first, and drops the bits above them. For example,
    // `le(300, 2)` appends 0x2C and then 0x01, and `le(quint16(-129), 2)` appends 0x7F and then
    // 0xFF.
    Bytes& le(quint64 v, int n)
    {
        for (int i = 0; i < n; ++i) b.append(char(quint8(v >> (8 * i))));
        return *this;
    }
    Bytes& raw(const QByteArray& d)
    {
        b.append(d);
        return *this;
    }
    // A short string is one length byte followed by the bytes. Class names, object names, property
    // names, set members and `vaString` values all use this layout.
    Bytes& sstr(const QByteArray& s) { return u8(int(s.size())).raw(s); }
    Bytes& sstr(const char* s) { return sstr(QByteArray(s)); }
    // Property name and value type.
    Bytes& prop(const char* name, int type) { return sstr(name).u8(type); }
};

// These are the value-type tags that follow each property name, and their numbers are the bytes
// written to the stream. A tag outside this range, such as 99, is expected to be refused as
// unknown.
enum : int {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21
};

// Copies the first 10 bytes of the long double, which hold the 80-bit value; the rest is padding.
// The assert stops the build on a platform whose long double is not in that format, since the
// bytes would then be wrong.
QByteArray extendedBytes(long double v)
{
    static_assert(LDBL_MANT_DIG == 64, "the test builds extended values from x87 long doubles");
    char raw[sizeof(long double)] = {};
    std::memcpy(raw, &v, sizeof v);
    return QByteArray(raw, 10);
}

// These take the bytes in host order. That matches the stream's lowest-byte-first layout on the
// x87 platforms that the assert above already requires.
QByteArray bits(float f) { return QByteArray(reinterpret_cast<const char*>(&f), 4); }
QByteArray bits(double d) { return QByteArray(reinterpret_cast<const char*>(&d), 8); }

// 300 bytes is more than a length byte can say, so this value needs `vaLString`. In text it is
// split into quoted pieces of 64 characters.
const QByteArray kLong300(300, 'a');

// A stream that holds every value type the text form can carry back unchanged, nested
// objects with each prefix flag, nested lists and collections with and without order values.
QByteArray everyTypeStream()
{
    Bytes s;
    // The stream starts with the four-byte signature, then the root's class name, then its object
    // name.
    s.raw("TPF0").sstr("TForm1").sstr("Form1");
    s.prop("Left", vaInt8).u8(10);
    s.prop("Neg", vaInt8).u8(0x80);  // -128
    s.prop("Top", vaInt16).le(300, 2);
    // The two's-complement bytes of -129 must read back as the signed value, as the expected text
    // shows.
    s.prop("Small", vaInt16).le(quint16(-129), 2);
    s.prop("Width", vaInt32).le(70000, 4);
    s.prop("Tag", vaInt64).le(5000000000ULL, 8);
    s.prop("Ratio", vaExtended).raw(QByteArray::fromHex("00000000000000C0FF3F"));  // 1.5
    s.prop("Minus", vaExtended).raw(QByteArray::fromHex("00000000000000B000C0"));  // -2.75
    // These values are built from long doubles so that their exact bits are known. Huge is
    // expected to switch to exponent form (1E20), while Tiny and Third keep fixed notation.
    s.prop("Huge", vaExtended).raw(extendedBytes(1e20L));
    s.prop("Tiny", vaExtended).raw(extendedBytes(1.5e-7L));
    s.prop("Third", vaExtended).raw(extendedBytes(0.333333333333333L));
    s.prop("Scale", vaSingle).raw(bits(0.25f));
    s.prop("Tenth", vaSingle).raw(bits(0.1f));
    // Currency is stored as an integer scaled by 10000, so 125000 / 10000 gives the 12.5 that
    // `floatProp` returns. The text form keeps the raw integer with a `c` suffix.
    s.prop("Price", vaCurrency).le(125000, 8);  // 12.5
    s.prop("When", vaDate).raw(bits(45000.5));
    // The CR, LF and apostrophe are expected in text as `#13#10` and `#39` between quoted runs.
    s.prop("Caption", vaString).sstr("Hello\r\nit's");
    s.prop("Empty", vaString).sstr("");
    s.prop("Thai", vaString).sstr(Cp874::encode(u"ภาษาไทย"));
    // A four-byte character count (4) is followed by 8 bytes of UTF-16 code units. The expected
    // text ends in two empty `''` pieces. Together with the other tests, trailing empty pieces
    // mark the wire type: one for LString, two for WString and three for an otherwise plain UTF-8
    // string.
    s.prop("Wide", vaWString).le(4, 4).raw(QByteArray::fromHex("010E320E62006300"));  // "กาbc"
    s.prop("Cursor", vaIdent).sstr("crHandPoint");
    s.prop("Visible", vaFalse);
    s.prop("Enabled", vaTrue);
    s.prop("PopupMenu", vaNil);
    s.prop("Value", vaNull);
    // A binary value is a four-byte length followed by the data. The text form shows it as hex in
    // braces.
    s.prop("Data", vaBinary).le(3, 4).raw(QByteArray::fromHex("0102FF"));
    // A set is a list of member names ended by an empty name, that is, a 0 byte. NoStyle holds
    // only that terminator and comes out as `[]`.
    s.prop("Anchors", vaSet).sstr("akLeft").sstr("akTop").u8(0);
    s.prop("NoStyle", vaSet).u8(0);
    // Each list value carries its own tag, and a 0 byte ends the list. This list holds 'a', 1 and
    // the nested list on the next line, so it counts as three values.
    s.prop("Items.Strings", vaList).u8(vaString).sstr("a").u8(vaInt8).u8(1);
    s.u8(vaList).u8(vaInt8).u8(2).u8(vaString).sstr("b").u8(0);  // nested list
    s.u8(0);
    // Each item may start with a `vaInt8` order value. It then has a list tag and its own
    // properties, ended by 0. The first item has no order and prints as `item`; the second has
    // order 3 and prints as `item [3]`.
    s.prop("Columns", vaCollection);
    s.u8(vaList).prop("FieldName", vaString).sstr("hn").prop("Width", vaInt8).u8(64).u8(0);
    s.u8(vaInt8).u8(3).u8(vaList).prop("FieldName", vaString).sstr("name").u8(0);
    s.u8(0);
    // A collection that holds only its closing 0 is expected as `<>`.
    s.prop("Rows", vaCollection).u8(0);
    // 40 bytes is more than the 32 bytes (64 hex digits) that the text form puts on one line, so
    // Big wraps to a line of 32 bytes and a line of 8.
    QByteArray big;
    for (int i = 0; i < 40; ++i) big.append(char(i));
    s.prop("Big", vaBinary).le(40, 4).raw(big);
    s.prop("Hint", vaLString).le(300, 4).raw(kLong300);
    // A 0 byte ends the root's properties. Each child then follows as class name, name,
    // properties, 0, its own children and a closing 0.
    s.u8(0);  // end of properties
    // children
    s.sstr("TPanel").sstr("Panel1").prop("Align", vaIdent).sstr("alTop").u8(0);
    // The prefix byte 0xF3 with an Int8 order value of 2 is expected as `inherited Button1:
    // TButton [2]`, with the flags Inherited and ChildPos. The two trailing zeros end Button1's
    // properties and its children.
    s.u8(0xF3).u8(vaInt8).u8(2).sstr("TButton").sstr("Button1").prop("Caption", vaString).sstr("OK").u8(0).u8(0);
    s.u8(0);  // end of Panel1's children
    // The prefix byte 0xF4 carries no order value here and is expected as `inline Frame1:
    // TFrame1`.
    s.u8(0xF4).sstr("TFrame1").sstr("Frame1").u8(0).u8(0);
    // An empty object name is expected in text as `object TTimer`, with no name and no colon.
    s.sstr("TTimer").sstr("").u8(0).u8(0);
    s.u8(0);  // end of Form1's children
    return s.b;
}

QString everyTypeText()
{
    // This builds the 300-character Hint as 64-character pieces joined by ` +`. With `at` at 0,
    // 64, 128, 192 and 256, the last piece is 300 - 256 = 44 characters. Because 256 + 64 is not
    // below 300, that piece gets no ` +`.
    QString hint = "  Hint = \r\n";
    for (int at = 0; at < 300; at += 64) {
        hint += "    '" + QString(qMin(64, 300 - at), 'a') + "'";
        hint += at + 64 < 300 ? " +\r\n" : "\r\n";
    }
    // The expected text uses CRLF line ends and two spaces of indent per level. Floats are written
    // fixed with 18 decimals, with suffixes `s` for single, `c` for currency and `d` for date, and
    // no suffix for extended. Tenth shows the exact value of the single 0.1f, so its bits survive
    // the trip back.
    return QStringLiteral("object Form1: TForm1\r\n"
                          "  Left = 10\r\n"
                          "  Neg = -128\r\n"
                          "  Top = 300\r\n"
                          "  Small = -129\r\n"
                          "  Width = 70000\r\n"
                          "  Tag = 5000000000\r\n"
                          "  Ratio = 1.500000000000000000\r\n"
                          "  Minus = -2.750000000000000000\r\n"
                          "  Huge = 1E20\r\n"
                          "  Tiny = 0.000000150000000000\r\n"
                          "  Third = 0.333333333333333000\r\n"
                          "  Scale = 0.250000000000000000s\r\n"
                          "  Tenth = 0.100000001490116119s\r\n"
                          "  Price = 125000c\r\n"
                          "  When = 45000.500000000000000000d\r\n"
                          "  Caption = 'Hello'#13#10'it'#39's'\r\n"
                          "  Empty = ''\r\n"
                          "  Thai = 'ภาษาไทย'\r\n"
                          "  Wide = #3585#3634'bc' + '' + ''\r\n"
                          "  Cursor = crHandPoint\r\n"
                          "  Visible = False\r\n"
                          "  Enabled = True\r\n"
                          "  PopupMenu = nil\r\n"
                          "  Value = Null\r\n"
                          "  Data = {0102FF}\r\n"
                          "  Anchors = [akLeft, akTop]\r\n"
                          "  NoStyle = []\r\n"
                          "  Items.Strings = (\r\n"
                          "    'a'\r\n"
                          "    1\r\n"
                          "    (\r\n"
                          "      2\r\n"
                          "      'b'))\r\n"
                          "  Columns = <\r\n"
                          "    item\r\n"
                          "      FieldName = 'hn'\r\n"
                          "      Width = 64\r\n"
                          "    end\r\n"
                          "    item [3]\r\n"
                          "      FieldName = 'name'\r\n"
                          "    end>\r\n"
                          "  Rows = <>\r\n"
                          "  Big = {\r\n"
                          "    000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\r\n"
                          "    2021222324252627}\r\n") +
           hint +
           QStringLiteral("  object Panel1: TPanel\r\n"
                          "    Align = alTop\r\n"
                          "    inherited Button1: TButton [2]\r\n"
                          "      Caption = 'OK'\r\n"
                          "    end\r\n"
                          "  end\r\n"
                          "  inline Frame1: TFrame1\r\n"
                          "  end\r\n"
                          "  object TTimer\r\n"
                          "  end\r\n"
                          "end\r\n");
}

}  // namespace

// The text must match the expected text, and the text converted back must give the original bytes.
// Both byte checks compare hex strings, so a failure shows where the bytes part.
TEST(ObjectStream, BinaryToTextToBinaryIsByteExactForEveryValueType)
{
    const QByteArray binary = everyTypeStream();
    const QByteArray text = ObjectStream::binaryToText(binary);
    // The converter's text is code page 874 bytes. It is decoded so it can be compared with the
    // Thai in the literal.
    EXPECT_EQ(Cp874::decode(text), everyTypeText());
    const QByteArray again = ObjectStream::textToBinary(text);
    EXPECT_EQ(again.toHex().toStdString(), binary.toHex().toStdString());
    // Reading and writing each form on its own is exact as well.
    EXPECT_EQ(ObjectStream::writeBinary(ObjectStream::readBinary(binary)), binary);
    // The tree read from the text must also write back to identical text.
    EXPECT_EQ(ObjectStream::writeText(ObjectStream::readText(text)), text);
}

TEST(ObjectStream, TreeKeepsTypesFlagsAndOrder)
{
    const StreamObject root = ObjectStream::readBinary(everyTypeStream());
    EXPECT_EQ(root.className, "TForm1");
    EXPECT_EQ(root.name, "Form1");
    EXPECT_EQ(root.properties().front().name, "Left");
    // Property lookup ignores case, so `top` finds Top. The tree keeps the wire type Int16 and
    // does not widen it.
    EXPECT_EQ(root.prop(u"top").type(), StreamValue::Type::Int16);
    EXPECT_EQ(root.intProp(u"Tag"), 5000000000LL);
    EXPECT_DOUBLE_EQ(root.floatProp(u"Minus"), -2.75);
    // `floatProp` on a currency value applies the 10000 scale and gives 12.5 from the raw 125000.
    EXPECT_DOUBLE_EQ(root.floatProp(u"Price"), 12.5);
    EXPECT_EQ(root.stringProp(u"Thai"), u"ภาษาไทย");
    EXPECT_EQ(root.stringProp(u"Wide"), u"กาbc");
    EXPECT_EQ(root.stringProp(u"Hint").size(), 300);
    // The second argument is the default. The stored False wins over the default true.
    EXPECT_FALSE(root.boolProp(u"Visible", true));
    EXPECT_TRUE(root.boolProp(u"Enabled"));
    EXPECT_EQ(root.identProp(u"Cursor"), "crHandPoint");
    EXPECT_EQ(root.setMembersProp(u"Anchors"), QStringList({"akLeft", "akTop"}));
    EXPECT_EQ(root.binaryProp(u"Data"), QByteArray::fromHex("0102FF"));
    // The nested list counts as one value, which gives 'a', 1 and the list.
    EXPECT_EQ(root.prop(u"Items.Strings").values().size(), 3u);
    const auto& cols = root.prop(u"Columns").items();
    ASSERT_EQ(cols.size(), 2u);
    // The order value is optional and stays empty for an item written without one.
    EXPECT_FALSE(cols[0].order.has_value());
    EXPECT_EQ(cols[1].order->toInt(), 3);
    EXPECT_EQ(cols[1].stringProp(u"FieldName"), "name");
    // Defaults when missing or of another type.
    EXPECT_EQ(root.intProp(u"Missing", 7), 7);
    // A property of another type gives the default and is not converted. Caption is a string, so
    // the result is -1, and Left is an integer, so the result is "x".
    EXPECT_EQ(root.intProp(u"Caption", -1), -1);
    EXPECT_EQ(root.stringProp(u"Left", "x"), "x");
    EXPECT_TRUE(root.prop(u"Missing").isNull());

    // `findDescendant` finds Button1 inside Panel1 and matches names without regard to case.
    const StreamObject* button = root.findDescendant(u"button1");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->flags, StreamObject::Inherited | StreamObject::ChildPos);
    EXPECT_EQ(button->childPos->toInt(), 2);
    EXPECT_EQ(root.child(u"Frame1")->flags, StreamObject::Inline);
    EXPECT_EQ(root.children.back().className, "TTimer");
    EXPECT_TRUE(root.children.back().name.isEmpty());
}

TEST(ObjectStream, BuiltTreesUseTheSmallestIntegerAndStringTypes)
{
    using T = StreamValue::Type;
    const struct {
        qint64 v;
        T type;
    } ints[] = {{0, T::Int8},          {127, T::Int8},           {-128, T::Int8},
                {128, T::Int16},       {-32768, T::Int16},       {32768, T::Int32},
                {INT32_MIN, T::Int32}, {2147483648LL, T::Int64}, {INT64_MIN, T::Int64}};
    // The table pairs values just inside and just outside each limit. For example, 127 stays Int8
    // but 128 needs Int16, and 32768 needs Int32.
    for (const auto& c : ints) EXPECT_EQ(StreamValue::integer(c.v).type(), c.type) << c.v;
    // 255 characters fit a length byte, but 256 need the four-byte LString length.
    EXPECT_EQ(StreamValue::string(QString(255, 'x')).type(), T::String);
    EXPECT_EQ(StreamValue::string(QString(256, 'x')).type(), T::LString);
    // An identifier spelled `true` becomes the True value type and not Ident.
    EXPECT_EQ(StreamValue::ident("true").type(), T::True);

    StreamObject form("TForm", "F");
    form.setProp("Caption", StreamValue::string(QStringLiteral("ทดสอบ")));
    // -32769 lies just below the Int16 range, so the value becomes Int32.
    form.setProp("Left", StreamValue::integer(-32769));
    // Setting an existing name replaces its value in place. That keeps Caption first and the count
    // at two.
    form.setProp("Caption", StreamValue::string("again"));  // replaces in place
    StreamObject& edit = form.addChild("TEdit", "Edit1");
    edit.setProp("Font.Name", StreamValue::string("Tahoma"));
    ASSERT_EQ(form.properties().size(), 2u);
    EXPECT_EQ(form.properties()[0].name, "Caption");
    const QByteArray bin = ObjectStream::writeBinary(form);
    EXPECT_EQ(ObjectStream::readBinary(bin), form);
    // Both writers must agree: the text form converted back must equal the binary written
    // directly.
    EXPECT_EQ(ObjectStream::textToBinary(ObjectStream::writeText(form)), bin);
    EXPECT_EQ(ObjectStream::readBinary(bin).findDescendant(u"Edit1")->stringProp(u"font.name"), "Tahoma");
}

TEST(ObjectStream, TextFormKeepsEveryWireTypeAndEveryBitOfFloats)
{
    // Values the class library's own converter would bring back as other wire types or with
    // fewer digits: binary -> text -> binary gives back the same bytes all the same.
    using T = StreamValue::Type;
    StreamObject o("TX", "X");
    // Double is a wire type of its own and is expected in text with the `f` suffix.
    o.setProp("D", StreamValue::doubleValue(2.5));
    o.setProp("DTenth", StreamValue::doubleValue(0.1));
    o.setProp("U", StreamValue::utf8String(QStringLiteral("ไทย")));
    // An ASCII-only UTF-8 string would read back as a plain String, so its text carries three
    // trailing empty pieces.
    o.setProp("UAscii", StreamValue::utf8String(QStringLiteral("abc")));
    o.setProp("W", StreamValue::wideString(QStringLiteral("กขค")));
    o.setProp("WAscii", StreamValue::wideString(QStringLiteral("abc")));
    o.setProp("WEmpty", StreamValue::wideString(QString()));
    o.setProp("L", StreamValue::stringOfType(T::LString, QStringLiteral("สั้น")));
    o.setProp("LEmpty", StreamValue::stringOfType(T::LString, QString()));
    o.setProp("LongUtf8", StreamValue::utf8String(QString(300, u'ก')));
    o.setProp("E", StreamValue::extended(3));
    // These values have more precision than a double holds. The text form must keep all 64
    // mantissa bits, including for a value below the normal range, the largest value and the sign
    // of negative zero.
    o.setProp("Pi", StreamValue::extended(3.14159265358979323846264338327950288L));
    o.setProp("Third", StreamValue::extended(1.0L / 3));
    o.setProp("Big", StreamValue::extended(1234567890123456789.0L));
    o.setProp("Tiny", StreamValue::extended(LDBL_MIN / 3));  // below the normal range
    o.setProp("Max", StreamValue::extended(LDBL_MAX));
    o.setProp("NegZero", StreamValue::extended(-0.0L));
    o.setProp("S", StreamValue::single(1.0f / 3));
    o.setProp("Day", StreamValue::date(45000.0 + 1.0 / 3));
    // `currencyRaw` takes the already scaled integer. The largest qint64 must print in full with
    // the `c` suffix.
    o.setProp("Cash", StreamValue::currencyRaw(INT64_MAX));
    o.setProp("Items", StreamValue::list({StreamValue::wideString("x"), StreamValue::doubleValue(-1e-300)}));
    // 8-bit strings of every byte (control characters, quotes, bytes code page 874 leaves
    // undefined, the bytes of other code pages), short and long, wide with unpaired halves.
    QByteArray every;
    // This covers bytes 1 to 255, without NUL. Decoded through code page 874 and written as a
    // String, they must come back as the same bytes.
    for (int b = 1; b < 256; ++b) every.append(char(b));
    o.setProp("Bytes", StreamValue::stringOfType(T::String, Cp874::decode(every)));
    o.setProp("LBytes", StreamValue::stringOfType(T::LString, Cp874::decode(every.left(200))));
    o.setProp("Cyrillic", StreamValue::string(Cp874::decode("\xCF\xF0\xE8\xE2\xE5\xF2 \xFC\xFD\xFE\xFF")));
    // The UTF-16 high and low halves are split by 'a', so neither has its pair.
    o.setProp("WSurrogate", StreamValue::wideString(QString(QChar(0xD800)) + QChar(u'a') + QChar(0xDC00)));

    const QByteArray binary = ObjectStream::writeBinary(o);
    const QByteArray text = ObjectStream::binaryToText(binary);
    // On failure the text is printed, so the line that did not convert back can be seen.
    EXPECT_EQ(ObjectStream::textToBinary(text).toHex().toStdString(), binary.toHex().toStdString()) << text.data();
    const StreamObject back = ObjectStream::readText(text);
    EXPECT_EQ(back, o);
    // Each property's wire type is checked by name, in addition to the tree comparison.
    for (const StreamProperty& p : o.properties())
        EXPECT_EQ(back.prop(p.name).type(), p.value.type()) << p.name.toStdString();

    const QString t = Cp874::decode(text);
    EXPECT_TRUE(t.contains("  D = 2.500000000000000000f\r\n")) << text.data();
    EXPECT_TRUE(t.contains("  E = 3.000000000000000000\r\n"));
    EXPECT_TRUE(t.contains("  U = #3652#3607#3618\r\n"));  // a UTF-8 string needs no tag
    EXPECT_TRUE(t.contains("  UAscii = 'abc' + '' + '' + ''\r\n"));
    EXPECT_TRUE(t.contains("  W = #3585#3586#3588 + '' + ''\r\n"));
    EXPECT_TRUE(t.contains("  L = 'สั้น' + ''\r\n"));
    EXPECT_TRUE(t.contains("  Cash = 9223372036854775807c\r\n"));
}

TEST(ObjectStream, TextReaderTakesFloatsOfEveryVersionAndStringsWithoutTags)
{
    using T = StreamValue::Type;
    const StreamObject o = ObjectStream::readText("object X: TX\r\n"
                                                  "  Old = 0.5\r\n"
                                                  "  New = 0.500000000000000000\r\n"
                                                  "  Exp = 1.5E-7\r\n"
                                                  "  Dbl = 2.25F\r\n"
                                                  "  Short = 'abc'\r\n"
                                                  "  Wide = 'a'#3585\r\n"
                                                  "  Joined = 'a' + '' + 'b'\r\n"
                                                  "end\r\n");
    // A float without a suffix reads as Extended whatever its number of digits, so 0.5 and the
    // 18-decimal form give the same value.
    EXPECT_EQ(o.prop(u"Old"), o.prop(u"New"));
    EXPECT_EQ(o.prop(u"New").type(), T::Extended);
    EXPECT_DOUBLE_EQ(o.floatProp(u"Exp"), 1.5e-7);
    // The suffix is read in upper case too, so `F` gives Double.
    EXPECT_EQ(o.prop(u"Dbl").type(), T::Double);
    EXPECT_EQ(o.prop(u"Short").type(), T::String);
    // A `#` code above the 8-bit range makes the string UTF-8 when no tag is present.
    EXPECT_EQ(o.prop(u"Wide").type(), T::Utf8String);
    EXPECT_EQ(o.stringProp(u"Wide"), u"aก");
    // An empty piece inside a string is no tag.
    EXPECT_EQ(o.prop(u"Joined").type(), T::String);
    // The empty middle piece only joins 'a' and 'b'.
    EXPECT_EQ(o.stringProp(u"Joined"), "ab");
}

TEST(ObjectStream, BinaryFormBehindTheIdesResourceHeaderReadsAndWritesBack)
{
    // The smallest complete stream: a root with one property, a 0 ending its properties and a 0
    // ending its children.
    Bytes body;
    body.raw("TPF0").sstr("TForm1").sstr("Form1").prop("Left", vaInt8).u8(10).u8(0).u8(0);
    const auto framed = [&](const QByteArray& name) {
        Bytes h;
        // The header is a 0xFF byte, two 16-bit fields, the given name, the body's length in four
        // bytes, and then the body.
        h.u8(0xFF).le(10, 2).raw(name).le(0x1030, 2).le(quint64(body.b.size()), 4).raw(body.b);
        return h.b;
    };
    // The two names are spelled differently, one as NUL-terminated text and one starting with
    // 0xFF. Both must be recognised and written back unchanged.
    for (const QByteArray& name : {QByteArray("TFORM1\0", 7), QByteArray::fromHex("FF0100")}) {
        const QByteArray file = framed(name);
        ASSERT_TRUE(ObjectStream::isBinary(file));
        const StreamObject root = ObjectStream::read(file);
        EXPECT_EQ(root.className, "TForm1");
        EXPECT_EQ(root.intProp(u"Left"), 10);
        // Writing a tree that was read with a header reproduces the header exactly.
        EXPECT_EQ(ObjectStream::writeBinary(root), file);
        // The text form has no header; converted back it is the bare stream.
        EXPECT_EQ(ObjectStream::textToBinary(ObjectStream::writeText(root)), body.b);
        // An edit that changes the stream's length updates the header's size.
        StreamObject edited = root;
        edited.setProp("Caption", StreamValue::string("longer"));
        const QByteArray out = ObjectStream::writeBinary(edited);
        // Adding Caption changes the body's length. Reading the result back equal shows that the
        // size field followed the change.
        EXPECT_EQ(ObjectStream::readBinary(out), edited);
    }
    QByteArray bad = framed(QByteArray("TFORM1\0", 7));
    // In the header, the 0xFF byte takes offset 0, the 16-bit field offsets 1 to 2 and the 7-byte
    // name offsets 3 to 9. The next 16-bit field takes offsets 10 to 11, so the size occupies
    // offsets 12 to 15. Setting offset 14 to 0x7F makes the size at least 0x7F0000.
    bad[14] = char(0x7F);  // size far beyond the data
    QString error;
    EXPECT_FALSE(ObjectStream::tryRead(bad, &error));
    EXPECT_TRUE(error.contains("resource data size")) << error.toStdString();
}

// The table implies 15 significant digits, with fixed notation down to 0.0001 and exponent form
// from 1E-5. 1E15 is written with an exponent, while the 15-digit 123456789012345 stays fixed. The
// 19-digit integer rounds to 1.23456789012346E18.
TEST(ObjectStream, FloatsAreWrittenAsTheLibraryWritesThem)
{
    const struct {
        long double v;
        const char* text;
    } cases[] = {{0, "0"},
                 {1.5L, "1.5"},
                 {-2.75L, "-2.75"},
                 {100, "100"},
                 {0.1L, "0.1"},
                 {0.0001L, "0.0001"},
                 {0.00001L, "1E-5"},
                 {1e15L, "1E15"},
                 {123456789012345.0L, "123456789012345"},
                 {2.0L / 3, "0.666666666666667"},
                 {12345.678L, "12345.678"},
                 {-1.25e-10L, "-1.25E-10"},
                 {1234567890123456789.0L, "1.23456789012346E18"}};
    for (const auto& c : cases) EXPECT_EQ(ObjectStream::formatFloat(c.v), c.text);
}

TEST(ObjectStream, ReadsAFormTextWithNestedControlsAndCollections)
{
    const QString dfm = QStringLiteral("object FormMain: TFormMain\r\n"
                                       "  Left = 192\r\n"
                                       "  Top = 114\r\n"
                                       "  Caption = 'ทะเบียนผู้ป่วย'\r\n"
                                       "  Font.Charset = THAI_CHARSET\r\n"
                                       "  Font.Name = 'Tahoma'\r\n"
                                       "  Font.Style = [fsBold]\r\n"
                                       "  OnShow = FormShow\r\n"
                                       "  PixelsPerInch = 96\r\n"
                                       "  TextHeight = 13\r\n"
                                       "  object Panel1: TPanel\r\n"
                                       "    Left = 0\r\n"
                                       "    Align = alTop\r\n"
                                       "    object Label1: TLabel\r\n"
                                       "      Caption = 'HN'\r\n"
                                       "    end\r\n"
                                       "    object Button1: TButton\r\n"
                                       "      Caption = #3605#3585#3621#3591\r\n"
                                       "      Default = True\r\n"
                                       "      OnClick = Button1Click\r\n"
                                       "    end\r\n"
                                       "  end\r\n"
                                       "  object DBGrid1: TDBGrid\r\n"
                                       "    DataSource = DataSource1\r\n"
                                       "    Columns = <\r\n"
                                       "      item\r\n"
                                       "        Expanded = False\r\n"
                                       "        FieldName = 'hn'\r\n"
                                       "        Title.Caption = 'HN'\r\n"
                                       "        Width = 80\r\n"
                                       "        Visible = True\r\n"
                                       "      end\r\n"
                                       "      item\r\n"
                                       "        Expanded = False\r\n"
                                       "        FieldName = 'fname'\r\n"
                                       "        Title.Caption = 'ชื่อ'\r\n"
                                       "        Visible = True\r\n"
                                       "      end>\r\n"
                                       "  end\r\n"
                                       "  object ListBox1: TListBox\r\n"
                                       "    Items.Strings = (\r\n"
                                       "      'one'\r\n"
                                       "      'two')\r\n"
                                       "  end\r\n"
                                       "end\r\n");
    // `readTextString` takes a QString, while `readText` takes encoded bytes.
    const StreamObject form = ObjectStream::readTextString(dfm);
    EXPECT_EQ(form.className, "TFormMain");
    EXPECT_EQ(form.stringProp(u"Caption"), u"ทะเบียนผู้ป่วย");
    EXPECT_EQ(form.prop(u"Font.Name").toString(), "Tahoma");
    EXPECT_EQ(form.identProp(u"OnShow"), "FormShow");
    EXPECT_EQ(form.setMembersProp(u"Font.Style"), QStringList{"fsBold"});
    const StreamObject* button = form.findDescendant(u"Button1");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->stringProp(u"Caption"), u"ตกลง");
    EXPECT_EQ(button->prop(u"Caption").type(), StreamValue::Type::Utf8String);  // as later library versions read it
    EXPECT_TRUE(button->boolProp(u"Default"));
    // Panel1's children are Label1 and Button1. The properties between them do not count.
    EXPECT_EQ(form.child(u"Panel1")->children.size(), 2u);
    const auto& cols = form.child(u"DBGrid1")->prop(u"Columns").items();
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[1].stringProp(u"Title.Caption"), u"ชื่อ");
    EXPECT_EQ(cols[0].intProp(u"Width"), 80);
    EXPECT_EQ(form.child(u"ListBox1")->prop(u"Items.Strings").values()[1].toString(), "two");
    // Through the binary form and back gives the same text.
    EXPECT_EQ(ObjectStream::writeTextString(ObjectStream::readBinary(ObjectStream::writeBinary(form))), dfm);
}

TEST(ObjectStream, TextReaderAcceptsLooseSpellings)
{
    // Keywords in any case, free spacing, doubled quotes, '+' joins, hex integers, lower-case
    // hex data, a dotted identifier value.
    const QByteArray loose = "OBJECT f : TForm\n"
                             "caption='it''s'+#32+ 'x'   Tag=$FF\n"
                             "Data={0a 0b\n 0c}  DataSource = DM.DataSource1\n"
                             "Items = ('a' 'b')\n"
                             "Chars = ['A', #13, 5]\n"
                             "End";
    // The keywords are in any case and the spacing varies, yet the same tree must result.
    const StreamObject o = ObjectStream::readText(loose);
    EXPECT_EQ(o.name, "f");
    // The doubled quote gives an apostrophe and `#32` gives the space, so the pieces join to "it's
    // x". The key was written `caption`.
    EXPECT_EQ(o.stringProp(u"Caption"), "it's x");
    // A `$` marks hex, so $FF gives 255.
    EXPECT_EQ(o.intProp(u"Tag"), 255);
    // The spaces and the line break inside the braces are skipped, and lower-case hex digits are
    // read.
    EXPECT_EQ(o.binaryProp(u"Data"), QByteArray::fromHex("0a0b0c"));
    EXPECT_EQ(o.identProp(u"DataSource"), "DM.DataSource1");
    EXPECT_EQ(o.prop(u"Items").values().size(), 2u);
    // A quoted character in a set comes back as a `#` code ('A' becomes #65). #13 stays as
    // written, and 5 stays an integer.
    EXPECT_EQ(o.setMembersProp(u"Chars"), QStringList({"#65", "#13", "5"}));
}

TEST(ObjectStream, BadTextGivesAnErrorWithItsPlace)
{
    const struct {
        const char* text;
        const char* where;
    } cases[] = {
        {"", "Line 1"},
        {"objekt A: TA\r\nend", "Line 1, column 1"},
        {"object A: TA\r\n  Caption = 'abc\r\nend", "Line 2"},
        {"object A: TA\r\n  Data = {0G}\r\nend", "Line 2"},
        {"object A: TA\r\n  Data = {012}\r\nend", "Line 2"},
        {"object A: TA\r\n  Left = \r\n", "Line 3"},
        {"object A: TA\r\n  Left 5\r\nend", "Line 2"},
        {"object A: TA\r\n  S = #99999\r\nend", "Line 2"},
        {"object A: TA\r\n  I = 99999999999999999999\r\nend", "Line 2"},
        {"object A: TA\r\n  C = <\r\n    thing\r\n  end>\r\nend", "Line 3"},
        {"object A: TA\r\n  object B: TB\r\n", "Line 3"},
        {"object A: TA\r\n  S = 'a' +\r\nend", "Line 3"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(ObjectStream::tryRead(QByteArray(c.text), &error).has_value()) << c.text;
        EXPECT_TRUE(error.startsWith(QLatin1String(c.where))) << c.text << " -> " << error.toStdString();
    }
    // Nesting that would exhaust the stack is refused.
    const QByteArray deep = "object A: TA\r\n  L = " + QByteArray(100000, '(');
    // 100000 open brackets must raise StreamError and not recurse until the stack runs out.
    EXPECT_THROW(ObjectStream::readText(deep), StreamError);
}

TEST(ObjectStream, TruncatedOrHostileBinaryGivesAClearError)
{
    const QByteArray good = everyTypeStream();
    // Every shorter prefix of a valid stream must fail. Below four bytes the signature itself is
    // cut short, so only the failure is checked there.
    for (qsizetype n = 0; n < good.size(); ++n) {
        QString error;
        EXPECT_FALSE(ObjectStream::tryRead(good.left(n), &error).has_value()) << n;
        if (n >= 4) {
            EXPECT_TRUE(error.contains("end of stream")) << n << error.toStdString();
        }
    }
    const struct {
        QByteArray data;
        const char* message;
    } cases[] = {
        {"TPF1", "signature"},
        {Bytes().raw("TPF0").sstr("TA").sstr("A").prop("X", 99).b, "unknown value type 99"},
        {Bytes().raw("TPF0").sstr("TA").sstr("A").prop("X", vaLString).le(0x7FFFFFFF, 4).raw("ab").b, "end of stream"},
        {Bytes().raw("TPF0").sstr("TA").sstr("A").prop("X", vaWString).le(0x7FFFFFFF, 4).raw("ab").b, "end of stream"},
        {Bytes().raw("TPF0").sstr("TA").sstr("A").prop("X", vaBinary).le(0xFFFFFFF0, 4).b, "negative length"},
        {Bytes().raw("TPF0").sstr("").b, "empty class name"},
        {Bytes().raw("TPF0").sstr("TA").sstr("A").prop("C", vaCollection).u8(vaString).b, "does not start with a list"},
        {Bytes().raw("TPF0").u8(0xF2).u8(vaString).b, "integer expected"},
        {Bytes().raw("TPF0").sstr("TA").sstr("A").prop("L", vaList).raw(QByteArray(100000, char(vaList))).b, "nesting"},
    };
    for (const auto& c : cases) {
        QString error;
        try {
            ObjectStream::readBinary(c.data);
        } catch (const StreamError& e) {
            error = e.message();
        }
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << c.message << " -> " << error.toStdString();
    }
    // Deep object nesting as well.
    Bytes deep;
    deep.raw("TPF0");
    // Each object here has no properties, so the next one becomes its child. That gives 5000
    // levels of nesting, which must be refused.
    for (int i = 0; i < 5000; ++i) deep.sstr("TA").sstr("").u8(0);
    EXPECT_THROW(ObjectStream::readBinary(deep.b), StreamError);
}

// Random trees of texts and bytes whose lengths straddle the 255 bytes a short string holds
// (and a length byte can say), of every character (code page 874 ones, those it lacks,
// surrogates, NUL and quotes): the binary form reads back as the tree, and goes through
// the text form and back byte for byte.
TEST(ObjectStream, RandomTextsAndBytesOfEveryLengthReadBackAsWritten)
{
    edgetext::Generator g(255, {255, 256});
    for (int round = 0; round < 600; ++round) {
        // The root's name has fewer than 200 characters because of the modulo.
        StreamObject root("TForm", g.text(g.length() % 200, edgetext::Generator::Mix::Plain));
        StreamObject* at = &root;
        for (int i = 0; i < 6; ++i) {
            const QString name = QStringLiteral("P%1").arg(i);
            // Cases 0 to 3 set a property of one type. Case 4 adds a child and moves into it, so
            // later properties land one level deeper.
            switch (g.below(5)) {
            case 0:
                at->setProp(name, StreamValue::string(g.text(g.length(), edgetext::Generator::Mix::Cp874)));
                break;
            case 1:
                at->setProp(name, StreamValue::wideString(g.text(g.length())));
                break;
            case 2:
                // Passing the text through UTF-8 and back leaves the value with only what a UTF-8
                // encoding carries.
                at->setProp(name, StreamValue::utf8String(QString::fromUtf8(g.text(g.length()).toUtf8())));
                break;
            case 3:
                at->setProp(name, StreamValue::binary(g.bytes(g.length())));
                break;
            default:
                at = &at->addChild("TPanel", g.text(1 + g.length() % 60, edgetext::Generator::Mix::Plain));
            }
        }
        const QByteArray bin = ObjectStream::writeBinary(root);
        // ASSERT stops at the first round that fails and reports its number.
        ASSERT_EQ(ObjectStream::readBinary(bin), root) << "round " << round;
        ASSERT_EQ(ObjectStream::textToBinary(ObjectStream::writeText(root)), bin) << "round " << round;
    }
}

TEST(ObjectStream, MangledStreamsNeverCrash)
{
    const QByteArray good = everyTypeStream();
    // The seed is fixed, so a round that fails can be repeated.
    std::mt19937 rng(874);
    int parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bad = good;
        const int flips = 1 + int(rng() % 4);
        // One to four random bytes are overwritten, never within the first four, so the signature
        // stays valid and the damage reaches the body.
        for (int f = 0; f < flips; ++f) bad[4 + qsizetype(rng() % (bad.size() - 4))] = char(rng());
        // `tryRead` must report failure through its empty result, never by crashing.
        if (const auto o = ObjectStream::tryRead(bad)) {
            ++parsed;
            // Whatever was read can be written in both forms again.
            try {
                ObjectStream::readText(ObjectStream::writeText(*o));
                ObjectStream::writeBinary(*o);
            } catch (const StreamError&) {
                // e.g. a mangled name that the text form cannot carry
            }
        }
    }
    // Some mangled streams must still parse, otherwise the write-back step above is never
    // exercised.
    EXPECT_GT(parsed, 0);
}
