#include "la/report/ui/LaReportPageSource.h"

#include "la/decode/DecoderCatalog.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/decode/LaDecodeReport.h"
#include "la/waveform/LaWaveformRecords.h"
#include "la/waveform/ui/WaveformArea.h"

#include <cstring>
#include <map>
#include <memory>

QStringList splitFieldNames(QString text)
{
    if (text.startsWith(QLatin1String("Clock,")))
        text.remove(0, 6);
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    if (text.endsWith(QLatin1Char(',')))
        text.chop(1);
    return text.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

QStringList decoderFieldNames(WaveformArea *area, int row)
{
    if (!area || row < 0 || row >= area->labelCount())
        return {};
    QString text;
    if (LaDecodeHandler *h = area->decodeHandler(row)) {
        if (h->isLoaded()) {
            LaDecoderContext ctx;
            const QByteArray settings = area->decoderSettings(row);
            std::memcpy(&ctx, &h->context(), sizeof(ctx));
            if (settings.size() == int(sizeof(ctx)))
                std::memcpy(&ctx, settings.constData(), sizeof(ctx));
            text = h->reportColumnNames(ctx);
        }
    }
    if (text.isEmpty()) {
        if (LaDecodeReport *m = area->decodeReportModel(row)) {
            for (int c = 1; c < m->columnCount(); ++c) {
                if (c > 1)
                    text += QLatin1Char(',');
                text += m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            }
        }
    }
    if (text.isEmpty())
        return {};
    return splitFieldNames(text);
}

LaCustRptPage customReportPage(WaveformArea *area, const QList<LaCustRptColumn> &columns, qint64 startMs,
                               qint64 triggerPs)
{
    LaCustRptPage page;
    page.source.store = area->session()->store();
    page.source.labels = area->labelTable();
    page.source.labelCount = area->labelCount();
    page.source.displayName = [](const QString &plugin) { return DecoderCatalog::displayName(plugin); };
    page.fieldNames = [area](int row) { return decoderFieldNames(area, row); };
    page.startMs = startMs;
    page.sampleRate = area->sampleRate();
    page.triggerPs = triggerPs;
    // Fresh handlers for the decoder rows the columns name, prepared here in
    // the GUI thread; the worker only decodes with them.
    auto handlers = std::make_shared<std::map<int, std::shared_ptr<LaDecodeHandler>>>();
    for (const LaCustRptColumn &c : columns) {
        if (c.isSignal())
            continue;
        const QString name = QString::fromUtf8(c.labelName, int(strnlen(c.labelName, 32)));
        for (int i = 0; i < area->labelCount(); ++i) {
            if (area->label(i).name() != name || area->label(i).iLabelType != kLaRowProtocol || handlers->count(i))
                continue;
            auto h = std::make_shared<LaDecodeHandler>();
            if (area->setupDecodeHandler(i, h.get()))
                (*handlers)[i] = h;
            break;
        }
    }
    page.source.decode = [handlers](int row) {
        LaCustRptSource::Decoded d;
        auto it = handlers->find(row);
        if (it == handlers->end())
            return d;
        LaDecodeHandler *h = it->second.get();
        d.prepared = true;
        if (h->decodeForReport(true) && h->reportModel())
            d.data = h->reportModel()->reportData();
        d.periodPs = qint64(h->periodPs() ? h->periodPs() : 1);
        return d;
    };
    return page;
}
