#pragma once
// The stream cache "stream_cache.bin": the result of the last scan, so that a
// media export opened again on the same capture shows its streams at once.
// It carries the identity text of the capture it was made from; a cache of
// another capture (or of a capture without an identity) is not used.
//
// Layout (Qt data stream, version 16, big-endian throughout):
//
//   offset  size        field
//   0       4           magic 0x41565443 ("AVTC")
//   4       2           version, 6
//   6       4 + 2K      identity: byte length 2K, then K UTF-16 units (0xFFFFFFFF: none)
//   ...     4           stream count N, not negative
//   ...                 N records, field by field:
//             8  streamId            1  isAudio (0 or 1)
//             1  AAF format          1  AAF nominal rate code
//             2  AAF channels        1  AAF bit depth
//             2  AAF stream data length
//             1  CVF format          1  CVF format subtype
//             1  CVF M bit (0 or 1)  2  CVF stream data length
//             4  packetCount         4  droppedFrames
//             4 + L   data: L, then L bytes (0xFFFFFFFF: none)
//             4 + 4C  frameOffsets: C, then C signed 32-bit offsets
//             4 + 8T  frameTimesPs: T, then T signed 64-bit times
//             8  firstTimePs
//
// Bytes after the last record are ignored. Every count and length is checked
// against what is left of the file before anything is allocated, and a record
// must keep the invariants of MediaStreamRecord (ascending offsets within its
// data, one time per frame, no frames for audio); the first fault discards
// the whole file. The other CVF fields are not stored (zero after a load).
//
// Any thread; the file is written through a temporary file renamed when complete.

#include "ethernet/media/MediaStreamRecord.h"

#include <QString>

constexpr quint32 kMediaCacheMagic = 0x41565443;
constexpr quint16 kMediaCacheVersion = 6;

bool saveMediaStreamCache(const QString &path, const QString &identity, const MediaStreamList &streams);
// True when a complete cache of `identity` (not empty) was read; `streams`
// is then replaced and otherwise left as it was.
bool loadMediaStreamCache(const QString &path, const QString &identity, MediaStreamList &streams);
