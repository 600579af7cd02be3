// The frame reader: frames read the same however the stream is cut.

#include "remote/RemoteFrame.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

QStringList readFrames(const QByteArray &stream, int piece)
{
    RemoteFrameReader reader({RemoteFrameText, RemoteFrameJson});
    QStringList out;
    for (int at = 0; at < stream.size(); at += piece) {
        reader.append(stream.mid(at, piece));
        RemoteFrameReader::Item item;
        while (reader.next(&item)) {
            if (item.error == RemoteFrameReader::Error::None)
                out << (item.frame.type == RemoteFrameText ? item.frame.text : QString::fromUtf8(item.frame.bytes));
        }
    }
    return out;
}

QByteArray be64(qint64 v)
{
    QByteArray b(8, 0);
    for (int i = 0; i < 8; ++i)
        b[7 - i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

TEST(RemoteFrameReader, FramesDoNotDependOnHowTheStreamIsCut)
{
    // A header of a type nobody takes whose last bytes could begin a magic,
    // cut right after it: those bytes must not be read again as the start of
    // a frame (found by fuzzing).
    const QByteArray unknownType = be64(RemoteFrameMagic) + be64(0x0500000000);
    const QByteArray stream = unknownType + QByteArray::fromHex("05c74829") + encodeRemoteText(QStringLiteral("*IDN?"))
                              + QByteArray(37, '\x31') + encodeRemoteJson("{}") + QByteArray::fromHex("000000")
                              + encodeRemoteText(QStringLiteral("*STB?"));
    const QStringList whole = readFrames(stream, stream.size());
    EXPECT_EQ(whole, (QStringList{"*IDN?", "{}", "*STB?"}));
    for (int piece = 1; piece <= 40; ++piece)
        EXPECT_EQ(readFrames(stream, piece), whole) << "pieces of " << piece;
    EXPECT_EQ(readFrames(unknownType.left(16) + QByteArray::fromHex("05c74829") + encodeRemoteText("x"), 16),
              QStringList{"x"});
}

} // namespace
