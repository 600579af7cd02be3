// Rows handed over by a protocol-analyzer page: its channel labels and the
// decoder set-ups of its protocol become the area's rows, and its decoders
// start with those set-ups.

#include "la/waveform/ui/WaveformArea.h"
#include "ui_WaveformArea.h"

#include "la/decode/DecoderCatalog.h"
#include "la/decode/LaDecodeHandler.h"
#include "widgets/ChannelLabel.h"

#include <QScrollBar>

#include <cstring>

namespace {

LaPaCatalog decoderCatalog()
{
    LaPaCatalog c;
    c.indexOf = [](const QString &name) { return WaveformArea::decoderIndexByName(name); };
    c.pluginName = [](int i) { return DecoderCatalog::pluginNames().value(i).toLatin1(); };
    c.displayName = [](int i) { return DecoderCatalog::displayNames().value(i).toUtf8(); };
    return c;
}

void copyBytes(char *out, int size, const QByteArray &text)
{
    std::memset(out, 0, size_t(size));
    std::memcpy(out, text.constData(), size_t(qMin(text.size(), size - 1)));
}

} // namespace

void WaveformArea::onLabelChangedEx(quint8 *bLabelData, int iDecodeCount, DecodeDataSetting *pSetting,
                                    const char **pszDecodeName, const char **pszDisplayName, bool fDoAnalysis)
{
    applyPaLabels(bLabelData, kLaPaLabelBlockMax, iDecodeCount, pSetting, pszDecodeName, pszDisplayName,
                  fDoAnalysis);
}

void WaveformArea::onLabelChanged(quint8 *bLabelData)
{
    applyPaSingleLabel(bLabelData, kLaPaSingleBlockMax);
}

bool WaveformArea::applyPaLabels(const quint8 *data, qsizetype size, int decodeCount,
                                 const DecodeDataSetting *settings, const char *const *decodeNames,
                                 const char *const *displayNames, bool analyse)
{
    LaPaLabelBlock block;
    if (!laParsePaLabelBlock(data, size, &block))
        return false;
    // Rows past the table's limit are not added, so their set-ups are not kept either.
    decodeCount = settings ? qBound(0, decodeCount, kLaMaxRows) : 0;
    m_podB = block.podB;
    replaceRowsWith(laPaRows(block, decodeCount, settings, decodeNames, displayNames, defaultLabelHeight(),
                             decoderCatalog()));
    m_paSettings = laPaKeptSettings(settings, decodeCount, block.podB);
    m_paSingle = false;
    m_podBShown = m_podB;
    // Without analysis the decoders are only set up.
    const bool quiet = m_quietDecode;
    m_quietDecode = !analyse;
    startDecoders(-1);
    m_quietDecode = quiet;
    return true;
}

bool WaveformArea::applyPaSingleLabel(const quint8 *data, qsizetype size)
{
    LaPaLabelBlock block;
    if (!laParsePaSingleBlock(data, size, &block))
        return false;
    replaceRowsWith(laPaSingleRows(block, defaultLabelHeight(), decoderCatalog()));
    m_paSingle = block.hasSetting;
    m_paSingleSetting = block.setting;
    return true;
}

void WaveformArea::replaceRowsWith(const QVector<LaPaRow> &rows)
{
    // The old rows go with their decoders; a decode still running would keep them.
    if (m_runningDecoders > 0)
        onForceStopDecode();
    emit sig_CloseChSetting();
    const bool batch = m_batch;
    m_batch = true;
    for (int i = m_table.count() - 1; i >= 0; --i)
        onDelLabel(i);
    for (const LaPaRow &row : rows) {
        if (m_table.isFull())
            break;
        CHINFO rec;
        std::memset(static_cast<void *>(&rec), 0, sizeof rec);
        rec.iLabelType = row.kind;
        rec.setName(QString::fromUtf8(row.name));
        QVector<qint32> channels;
        for (int c : row.channels)
            channels << qint32(c);
        rec.setChannels(channels.constData(), int(channels.size()));
        rec.iColorIdx = row.color;
        rec.iHeight = row.height;
        rec.iDecodeIdx = row.decodeIdx;
        rec.uFlags = row.flags;
        copyBytes(rec.szDecodeName, int(sizeof rec.szDecodeName), row.pluginName);
        copyBytes(rec.szDisplayName, int(sizeof rec.szDisplayName), row.displayName);
        const int i = m_table.add(rec);
        rec.clear();
        if (i < 0)
            break;
        auto *w = new ChannelLabel(ui->wdLabelArea);
        m_rowWidgets[size_t(i)] = w;
        refreshRowWidget(i);
        w->show();
    }
    m_batch = batch;
    clearSelection();
    m_currentRow = m_table.count() - 1;
    m_reportRow = -1;
    restackRows();
    updateScrollBars(false);
    emitLabelUpdate();
    m_force = true;
    update();
}

void WaveformArea::applyPaDecodeSetting(int j, LaDecodeHandler *h, bool singleRow, bool fresh)
{
    if (m_paSingle && m_pageKind == 2) {
        h->applyQuickSet(m_paSingleSetting.bytes, 1);
        return;
    }
    if (j < 0 || j >= m_paSettings.size())
        return;
    // All rows: on protocol-analyzer pages, and on exerciser pages for a decoder
    // made by this start; a single row: on protocol-analyzer pages only.
    const bool apply = singleRow ? m_pageKind == 2 : (m_pageKind == 2 || (m_pageKind == 3 && fresh));
    if (apply)
        h->applyQuickSet(m_paSettings[j].bytes, 1);
}
