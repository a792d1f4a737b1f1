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
}  // namespace StreamFloat
