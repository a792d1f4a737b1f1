#pragma once
// The zlib streams remote calls carry their packets and deltas in.
#include <QByteArray>

// A zlib stream (RFC 1950) at level 9 of the bytes (of no bytes too: a valid 8-byte stream),
// and back; unpacking nothing gives nothing.
// Unpacking stops with a DataError past `limit` bytes: the stream comes from a peer, and a
// few hundred kilobytes of it can unpack to gigabytes.
inline constexpr qsizetype kMaxRemoteAnswer = 64LL << 20;
QByteArray CompressVariant(const QByteArray& V);
QByteArray DecompressVariant(const QByteArray& V, qsizetype limit = kMaxRemoteAnswer);
