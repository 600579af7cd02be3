#include "ethernet/media/MediaStreamScan.h"

#include "ethernet/media/MediaFrameAssembly.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

namespace {

// Appends one assembled frame to a video record (nothing when the record is full).
void addFrame(MediaStreamRecord &s, const char *bytes, int length, qint64 timePs)
{
    if (qint64(s.data.size()) + length > kMediaStreamByteLimit)
        return;
    s.frameOffsets.push_back(s.data.size());
    s.frameTimesPs.push_back(timePs);
    s.data.append(bytes, length);
}

} // namespace

bool scanMediaStreams(const QVector<EthernetMediaPacket> &packets, MediaStreamList &streams,
                      const MediaScanControl &control)
{
    const int total = packets.size();
    std::vector<int> order(static_cast<size_t>(total));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&packets](int a, int b) { return packets[a].time < packets[b].time; });

    MediaStreamList found;
    std::map<quint64, size_t> audioIndex, videoIndex;
    std::map<size_t, MjpegFrameAssembler> mjpeg;
    std::map<size_t, H264FrameAssembler> h264;
    EthPacketDissector d;
    QByteArray frame;

    for (int n = 0; n < total; ++n) {
        if (n % 2000 == 0) {
            if (control.progress)
                control.progress(n, total);
            if (control.cancel && control.cancel->load())
                return false;
        }
        const EthernetMediaPacket &pk = packets[order[size_t(n)]];
        d.dissect(pk.destination, pk.source, pk.etherType, pk.payload);
        if (!d.hasAvtp || !d.avtp.streamValid)
            continue;
        if (d.hasAaf) {
            auto it = audioIndex.find(d.avtp.streamId);
            if (it == audioIndex.end()) {
                auto s = std::make_unique<MediaStreamRecord>();
                s->streamId = d.avtp.streamId;
                s->isAudio = true;
                s->aaf = d.aaf;
                it = audioIndex.emplace(d.avtp.streamId, found.size()).first;
                found.push_back(std::move(s));
            }
            MediaStreamRecord &s = *found[it->second];
            if (s.packetCount == 0)
                s.firstTimePs = pk.time;
            if (qint64(s.data.size()) + d.avtpPayload.size() <= kMediaStreamByteLimit)
                s.data.append(d.avtpPayload);
            ++s.packetCount;
        } else if (d.hasCvf) {
            auto it = videoIndex.find(d.avtp.streamId);
            if (it == videoIndex.end()) {
                auto s = std::make_unique<MediaStreamRecord>();
                s->streamId = d.avtp.streamId;
                s->cvf = d.cvf;
                it = videoIndex.emplace(d.avtp.streamId, found.size()).first;
                found.push_back(std::move(s));
            }
            const size_t index = it->second;
            MediaStreamRecord &s = *found[index];
            if (s.packetCount == 0)
                s.firstTimePs = pk.time;
            ++s.packetCount;
            const bool marker = d.cvf.marker != 0;
            switch (s.cvf.formatSubtype) {
            case 0:
                if (mjpeg[index].addPacket(d.avtpPayload, marker, frame, s.droppedFrames))
                    addFrame(s, frame.constData(), frame.size(), pk.time);
                break;
            case 1:
                if (h264[index].addPacket(d.avtpPayload, marker, d.avtp.sequence, frame, s.droppedFrames))
                    addFrame(s, frame.constData(), frame.size(), pk.time);
                break;
            default:
                addFrame(s, d.avtpPayload.constData(), d.avtpPayload.size(), pk.time);
                break;
            }
        }
    }
    for (auto &a : mjpeg)
        if (a.second.inFrame())
            ++found[a.first]->droppedFrames;
    for (auto &a : h264)
        if (a.second.holdsPartialFrame())
            ++found[a.first]->droppedFrames;
    streams.swap(found);
    return true;
}
