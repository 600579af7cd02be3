#include "la/config/ui/LaProtocolTrigDefaults.h"

#include "la/trigger/ui/ClauseTrigRegistry.h"
#include "la/trigger/ui/VirtualClauseTrig_UI.h"
#include "la/trigger/ui/VirtualSimpleTrig_UI.h"

#include <cstring>
#include <memory>

namespace {

ClauseTrigDialogFactory editorOf(qint32 type)
{
    ClauseTrigDialogFactory f = clauseTrigDialogFactory(type);
    if (!f && (type == 49 || type == 50))
        f = clauseTrigDialogFactory(32);
    return f;
}

struct ProtocolTrigger {
    qint64 protocolId;
    int type;
};

const ProtocolTrigger kProtocolTriggers[] = {
    {100, 9},         {101, 14},        {102, 15},        {103, 12},        {104, 8},   {110, 11},
    {111, 16},        {112, 13},        {113, 10},        {115, 45},        {117, 33},  {118, 27},
    {119, 28},        {121, 29},        {122, 31},        {124, 25},        {125, 32},  {126, 34},
    {0x11003E8, 44},  {0x1100514, 48},  {0x1100578, 50},  {0x11005AA, 49},  {0x11005DC, 50},
};

// A trigger without a program (I2S): its record set up on channels 0, 1, 2.
bool simpleTriggerDefault(TRIG_RECORD &record, int channelCount, LaClauseTrigDefault *out)
{
    const SimpleTrigDialogFactory factory = simpleTrigDialogFactory(record.i32TrigType);
    if (!factory)
        return false;
    auto work = std::make_unique<TRIG_RECORD>(record);
    const qint32 type = record.i32TrigType;
    std::unique_ptr<VirtualSimpleTrig_UI> dlg(factory(work.get(), channelCount, nullptr));
    if (!dlg)
        return false;
    const quint16 channels[3] = {0, 1, 2};
    dlg->setDefaultRecordForChannels(work.get(), channels);
    work->i32TrigType = type;
    dlg.reset(factory(work.get(), channelCount, nullptr));
    const int length = dlg->fwBufferLength();
    quint8 *buf = dlg->buildFwBuffer();
    if (!buf || length <= 0) {
        delete[] buf;
        return false;
    }
    LaClauseTrigDefault d;
    d.buffer = FwTrigBuffer::adopt(buf, length);
    d.usedChannels = dlg->usedChannels();
    record = *work;
    if (out)
        *out = std::move(d);
    return true;
}

} // namespace

bool laClauseTriggerDefault(TRIG_RECORD &record, int channelCount, bool protocolPort, LaClauseTrigDefault *out)
{
    const ClauseTrigDialogFactory factory = editorOf(record.i32TrigType);
    if (!factory)
        return simpleTriggerDefault(record, channelCount, out);
    auto work = std::make_unique<TRIG_RECORD>(record);
    std::unique_ptr<VirtualClauseTrig_UI> dlg(factory(work.get(), channelCount, true, nullptr));
    if (!dlg)
        return false;
    const qint32 type = record.i32TrigType;
    dlg->defaultRecord(work.get(), protocolPort);
    work->i32TrigType = type;
    const int length = dlg->fwBufferLength();
    quint8 *buf = dlg->buildFwBuffer();
    if (!buf || length <= 0) {
        delete[] buf;
        return false;
    }
    LaClauseTrigDefault d;
    d.buffer = FwTrigBuffer::adopt(buf, length);
    d.usedChannels = dlg->usedChannels();
    dlg->portSignalNames(&d.signalNames);
    d.firstChannel = dlg->firstMappedChannel();
    work->i32TrigType = type;
    record = *work;
    if (out)
        *out = std::move(d);
    return true;
}

int laProtocolTriggerType(qint64 protocolId)
{
    for (const ProtocolTrigger &p : kProtocolTriggers)
        if (p.protocolId == protocolId)
            return p.type;
    return 0;
}

TRIG_RECORD &initProtocolTrigInfo(TRIG_RECORD &record, qint64 protocolId, unsigned channelArg, qint64 sampleRate,
                                  const QList<int> &channels, bool protocolPort, const void *extra, int extraSize)
{
    std::memset(static_cast<void *>(&record), 0, sizeof record);
    const quint64 rate = sampleRate < 1 ? 200000000ull : quint64(sampleRate);
    record.u64SampleRate = rate;
    const int type = laProtocolTriggerType(protocolId);
    if (const ClauseTrigDialogFactory factory = type ? editorOf(type) : nullptr) {
        record.i32TrigType = type;
        std::unique_ptr<VirtualClauseTrig_UI> dlg(factory(&record, 16, false, nullptr));
        if (dlg) {
            dlg->conversionDefaultRecord(&record, channels, int(channelArg), protocolPort, extra, extraSize);
            record.i32TrigType = type;
        } else {
            record.i32TrigType = 0;
        }
    } else if (const SimpleTrigDialogFactory simple = type ? simpleTrigDialogFactory(type) : nullptr) {
        std::unique_ptr<VirtualSimpleTrig_UI> dlg(simple(&record, 16, nullptr));
        quint16 list[3] = {0, 1, 2};
        for (int i = 0; i < 3 && i < channels.size(); ++i)
            list[i] = quint16(channels.at(i));
        if (dlg)
            dlg->setDefaultRecordForChannels(&record, list);
        record.i32TrigType = dlg ? type : 0;
    }
    record.u64SampleRate = rate;
    record.u32Flags |= kTrigFlagValid;
    return record;
}
