#pragma once
// Pieces of the binary object stream, for data kept in the same encoding inside a binary
// property: one typed value, or one short-string name (a property's), read at `pos`, which
// moves past it; and one value's bytes. Bad or truncated input throws StreamError.
#include "platform/stream/StreamObject.h"

namespace streambinary {

StreamValue readValue(QByteArrayView data, qsizetype& pos);
QString readName(QByteArrayView data, qsizetype& pos);
QByteArray writeValue(const StreamValue& value);

}  // namespace streambinary
