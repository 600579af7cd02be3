// Remote-control frames as a socket delivers them. Byte 0: which side reads
// (bit 0 clear: the server of the local socket, taking text and JSON; set:
// the TCP server, text only; bit 1: a client, taking text, raw and status).
// Byte 1: seeds the sizes of the reads the stream is cut into. The rest is
// the stream. The frames read must not depend on how the stream was cut, and
// each frame written again must read back the same.

#include "fuzz/FuzzSupport.h"
#include "remote/RemoteFrame.h"

namespace {

QVector<qint64> acceptedBy(uint8_t side)
{
    if (side & 2)
        return {RemoteFrameText, RemoteFrameRaw, RemoteFrameStatus};
    if (side & 1)
        return {RemoteFrameText};
    return {RemoteFrameText, RemoteFrameJson};
}

QByteArray encode(const RemoteFrame &f)
{
    switch (f.type) {
    case RemoteFrameText:
        return encodeRemoteText(f.text);
    case RemoteFrameJson:
        return encodeRemoteJson(f.bytes);
    case RemoteFrameRaw:
        return encodeRemoteRaw(f.bytes);
    default:
        return encodeRemoteStatus(f.cmdResult, f.status);
    }
}

bool same(const RemoteFrame &a, const RemoteFrame &b)
{
    return a.type == b.type && a.text == b.text && a.text.isNull() == b.text.isNull() && a.bytes == b.bytes
           && a.cmdResult == b.cmdResult && a.status == b.status;
}

QVector<RemoteFrame> readAll(const QVector<qint64> &accepted, const QByteArray &stream, uint8_t cutSeed)
{
    RemoteFrameReader reader(accepted);
    QVector<RemoteFrame> frames;
    uint32_t state = cutSeed * 2654435761u + 1;
    int at = 0;
    while (at < stream.size()) {
        int n = stream.size() - at;
        if (cutSeed) {
            state = state * 1103515245u + 12345u;
            n = qMin(n, int((state >> 16) % 64) + 1);
        }
        reader.append(stream.mid(at, n));
        at += n;
        RemoteFrameReader::Item item;
        while (reader.next(&item)) {
            if (item.error == RemoteFrameReader::Error::None)
                frames.append(item.frame);
        }
    }
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t side = in.u8();
    const uint8_t cutSeed = in.u8();
    const QByteArray stream = in.rest();
    const QVector<qint64> accepted = acceptedBy(side);

    const QVector<RemoteFrame> whole = readAll(accepted, stream, 0);
    const QVector<RemoteFrame> cut = readAll(accepted, stream, cutSeed | 1);
    FUZZ_CHECK(whole.size() == cut.size());
    for (int i = 0; i < whole.size(); ++i) {
        FUZZ_CHECK(same(whole[i], cut[i]));
        FUZZ_CHECK(accepted.contains(whole[i].type));
        RemoteFrameReader again(accepted);
        again.append(encode(whole[i]));
        RemoteFrameReader::Item item;
        FUZZ_CHECK(again.next(&item) && item.error == RemoteFrameReader::Error::None && same(item.frame, whole[i]));
        FUZZ_CHECK(!again.hasPartial());
    }
    return 0;
}
