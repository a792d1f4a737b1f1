#include "core/VariantCompression.h"

#include "platform/data/DataError.h"

#include <zlib.h>

namespace {

QByteArray zlibRun(const QByteArray& in, bool compress, qsizetype limit = -1)
{
    // Nothing to unpack is nothing; nothing packed is still a whole stream (header, an empty
    // final block and the checksum), which a peer inflates to an empty array.
    if (in.isEmpty() && !compress) return {};
    z_stream z{};
    const int init = compress ? deflateInit(&z, 9) : inflateInit(&z);
    if (init != Z_OK) throw DataError(QStringLiteral("zlib could not start"));
    QByteArray out;
    char buffer[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    int rc = Z_OK;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = compress ? deflate(&z, Z_FINISH) : inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;
        const qsizetype made = qsizetype(sizeof buffer - z.avail_out);
        if (limit >= 0 && out.size() + made > limit) {
            inflateEnd(&z);
            throw DataError(QStringLiteral("The remote answer is larger than %1 MB unpacked; it was refused")
                                .arg(limit >> 20));
        }
        // Grow by doubling: a stream that unpacks far must not copy its output over and over.
        if (out.size() + made > out.capacity()) out.reserve(qMax(out.size() + made, 2 * out.capacity()));
        out.append(buffer, made);
        if (!compress && rc == Z_BUF_ERROR && z.avail_in == 0) break;
    } while (rc != Z_STREAM_END);
    compress ? deflateEnd(&z) : inflateEnd(&z);
    if (rc != Z_STREAM_END) throw DataError(QStringLiteral("The compressed data is damaged"));
    return out;
}

}  // namespace

QByteArray CompressVariant(const QByteArray& V) { return zlibRun(V, true); }
QByteArray DecompressVariant(const QByteArray& V, qsizetype limit) { return zlibRun(V, false, limit); }
