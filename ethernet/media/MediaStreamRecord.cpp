#include "ethernet/media/MediaStreamRecord.h"

#include "ethernet/dissect/EthTexts.h"
#include "ethernet/dissect/H264Sps.h"

#include <QBuffer>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <cstring>

bool MediaStreamRecord::frameView(int i, const char *&bytes, int &length) const
{
    if (i < 0 || i >= frameCount())
        return false;
    const qint32 begin = frameOffsets[size_t(i)];
    const qint32 end = i + 1 < frameCount() ? frameOffsets[size_t(i) + 1] : qint32(data.size());
    bytes = data.constData() + begin;
    length = end - begin;
    return true;
}

QByteArray MediaStreamRecord::frameBytes(int i) const
{
    const char *bytes = nullptr;
    int length = 0;
    if (!frameView(i, bytes, length))
        return QByteArray();
    return QByteArray(bytes, length);
}

namespace {

// The next 00 00 00 01 at or after `from` within `limit`; -1 when none.
int nextStartCode(const char *p, int from, int limit)
{
    for (int i = from; i + 4 <= limit; ++i) {
        const void *hit = std::memchr(p + i, 0, size_t(limit - i));
        if (!hit)
            return -1;
        i = int(static_cast<const char *>(hit) - p);
        if (i + 4 <= limit && p[i + 1] == 0 && p[i + 2] == 0 && p[i + 3] == 1)
            return i;
    }
    return -1;
}

} // namespace

void MediaStreamRecord::detectPictureSize(int &width, int &height) const
{
    width = 0;
    height = 0;
    if (frameOffsets.empty())
        return;
    if (cvf.formatSubtype == 1) {
        const char *p = data.constData();
        const int covered = std::min(data.size(), 4194304);
        int pos = 0;
        for (;;) {
            const int sc = nextStartCode(p, pos, covered);
            if (sc < 0 || covered - sc < 5)
                return;
            if ((p[sc + 4] & 0x1F) == 7) {
                int end = nextStartCode(p, sc + 4, data.size());
                if (end < 0)
                    end = data.size();
                const int length = std::min(end - (sc + 4), 512);
                h264SpsPictureSize(QByteArray::fromRawData(p + sc + 4, length), width, height);
                return;
            }
            pos = sc + 4;
        }
    }
    QByteArray frame = frameBytes(0);
    QBuffer buffer(&frame);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.width() >= 0 && size.height() >= 0) {
        width = size.width();
        height = size.height();
    }
}

QString mediaStreamIdText(quint64 streamId)
{
    return QStringLiteral("%1").arg(streamId, 16, 16, QLatin1Char('0')).toUpper();
}

QString mediaStreamRowText(const MediaStreamRecord &s)
{
    const QString id = mediaStreamIdText(s.streamId);
    if (s.isAudio) {
        const QString kind = QStringLiteral("AAF Audio (%1 Hz, %2 ch, %3-bit)")
                                 .arg(aafNominalSampleRate(s.aaf))
                                 .arg(s.aaf.channelsPerFrame)
                                 .arg(s.aaf.bitDepth);
        return QStringLiteral("Stream 0x%1  -  %2  -  %3 packet(s)").arg(id, kind).arg(s.packetCount);
    }
    QString text = QStringLiteral("Stream 0x%1  -  %2  -  %3 frame(s), %4 packet(s)")
                       .arg(id, QStringLiteral("CVF Video (%1)").arg(cvfFormatSubtypeName(s.cvf)))
                       .arg(s.frameCount())
                       .arg(s.packetCount);
    if (s.droppedFrames > 0)
        text += QStringLiteral(", %1 dropped").arg(s.droppedFrames);
    return text;
}
