// A remote answer's zlib stream.
#include "core/VariantCompression.h"
#include "platform/data/DataError.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A DataError is the decompressor's expected refusal of a broken stream; any other exception
    // or crash stops the run.
    try {
        (void)DecompressVariant(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const DataError&) {
    }
    return 0;
}
