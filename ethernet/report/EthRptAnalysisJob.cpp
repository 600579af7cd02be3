#include "ethernet/report/EthRptAnalysisJob.h"

#include "ethernet/report/BackgroundJobRunner.h"
#include "ethernet/report/EthPacketStore.h"

void EthRptAnalysisJob::run()
{
    const EthProgressFunction progress = [this](int done, int total) {
        progressDone.store(done);
        progressTotal.store(total);
    };
    if (!keptFolder.isEmpty()) {
        if (!EthPacketStore::read(keptFolder, key, packets, progress, &cancelRequested)) {
            packets = QVector<EthernetReportPacket>();
            readFailed.store(1);
        }
        readingDone.store(1);
    }
    analyze(progress, result, &cancelRequested);
    QVector<EthernetReportPacket> copy;
    if (!storeFolder.isEmpty() && cancelRequested.load() == 0)
        copy = packets;
    finished.store(1);
    if (!copy.isEmpty())
        EthPacketStore::write(storeFolder, key, copy, &cancelRequested);
}

void EthKeptReport::discard()
{
    key.clear();
    if (packets.isEmpty() && result.summaries.isEmpty())
        return;
    auto bundle = std::make_unique<EthReportDataBundle>();
    bundle->packets.swap(packets);
    bundle->result = result;
    result.clear();
    discardInBackground(std::move(bundle));
}
