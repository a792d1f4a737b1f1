#pragma once
// Float helpers of the object stream: the 10-byte extended format and the text form's
// locale-independent number formatting and parsing.
#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <optional>

namespace StreamFloat {
// Little-endian 80-bit extended (64-bit mantissa with explicit integer bit, 15-bit exponent).
std::array<quint8, 10> toExtended(long double v);
long double fromExtended(const std::array<quint8, 10>& raw);
// General format with `precision` significant digits, '.' as separator, shortest of fixed
// and exponent notation.
QByteArray format(long double v, int precision = 15);
// A decimal number ("12", "-1.5", "2.5E-3"), independent of the process locale; nullopt when
// the text is not one whole number.
std::optional<long double> parse(QByteArrayView text);

// The wire types a float of the text form is read back into.
enum class Kind { Extended, Double, Single };
// How the text form writes a float so that parse() and the conversion to `kind` give back the
// very same bits: 18 decimals in fixed notation (as later library versions write floats) when
// that is exact, otherwise the fewest significant digits that are. The text always holds a '.'
// or an exponent, so it never reads back as an integer. NaN and infinities have no exact text.
QByteArray formatExact(long double v, Kind kind);
}  // namespace StreamFloat
