// Fuzz target of the packet file readers: the bytes as a packet file of either form, read
// into a packet and into a client dataset with its change log, and a binary file written
// back when it was read. Seeds: the binary samples and tests/fixtures/hostile.
#include "platform/data/BinaryPacketFile.h"
#include "platform/data/DataError.h"
#include "platform/data/PacketFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const DataPacket p = PacketFile::fromXml(bytes, QStringLiteral("fuzz.cds"));
        if (BinaryPacketFile::isBinaryPacket(bytes)) {
            if (BinaryPacketFile::serialize(BinaryPacketFile::parse(bytes, QStringLiteral("fuzz.cds"))) != bytes)
                __builtin_trap();  // a file read unchanged must write back byte for byte
            (void)BinaryPacketFile::toBinary(p);
        }
    } catch (const DataError&) {
    }
    try {
        ClientDataSet ds;
        PacketFile::loadDataSetXml(ds, bytes, QStringLiteral("fuzz.cds"));
        (void)BinaryPacketFile::toBinary(ds);
    } catch (const DataError&) {
    }
    return 0;
}
