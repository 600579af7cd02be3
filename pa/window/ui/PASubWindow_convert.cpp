// The protocol-analyzer page's side of turning its capture into a
// logic-analyzer capture: the figures the main window's conversion takes from
// the page's module, and the ribbon's convert command.

#include "pa/window/ui/PASubWindow.h"

#include "la/waveform/ui/WaveformArea.h"
#include "page/ribbon/LaToolBar.h"
#include "la/waveform/LaPaLabels.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PASearch.h"
#include "pa/framework/ProtocolRegistry.h"

#include <QByteArray>
#include <QStringList>
#include <QVector>
#include <QtEndian>

#include <cstring>

namespace {

constexpr int kParamCapacity = 40960;
constexpr int kDecodeRecordBytes = 392;
constexpr int kRecordChannelsAt = 134;
constexpr int kMaxProbeChannels = 128;
constexpr int kLabelDataBytes = 1024;
constexpr int kDecodeRecordsBytes = 8192;
constexpr int kMaxDecoders = 16;

} // namespace

void PAMappingPorts(qint32 protocolId, bool portFlag, int &code, QStringList &names)
{
    static const struct {
        qint32 id;
        int code;
        const char *lines;
    } table[] = {
        {100, 9, "SCL,SDA"}, {118, 9, "SCL,SDA"}, {119, 9, "SCL,SDA"}, {121, 9, "SCL,SDA"}, {125, 9, "SCL,SDA"},
        {102, 4, "Tx,Rx"},   {117, 4, "Tx,Rx"},   {104, 11, "CAN"},    {112, 12, "Tx,Rx"},  {122, 13, "Tx,Rx"},
        {126, 15, "Aux"},
    };
    code = 0;
    names.clear();
    if (!portFlag)
        return;
    for (const auto &e : table) {
        if (e.id == protocolId) {
            code = e.code;
            names = QString::fromLatin1(e.lines).split(QLatin1Char(','));
            return;
        }
    }
}

namespace {

// The pane's channel rows for the lines the decoder records read: their
// channels (each once, in record order) and names, after the device option
// in the label data (byte 1 the count, the channel numbers, then each name as
// a length byte and its bytes).
void appendLineRows(QByteArray &label, const QByteArray &records, int count, qint32 protocolId)
{
    QVector<int> channels;
    for (int r = 0; r < count; ++r) {
        const auto *rec = reinterpret_cast<const uchar *>(records.constData() + r * kDecodeRecordBytes);
        const int inputs = qMin<int>(qFromLittleEndian<quint16>(rec + 390), kMaxProbeChannels);
        for (int i = 0; i < inputs; ++i) {
            const int c = qFromLittleEndian<quint16>(rec + kRecordChannelsAt + 2 * i);
            if (c <= 128 && !channels.contains(c))
                channels << c;
        }
    }
    if (channels.isEmpty() || channels.size() > 255)
        return;
    int code = 0;
    QStringList names;
    PAMappingPorts(protocolId, true, code, names);
    QByteArray block;
    block.append(char(channels.size()));
    for (int c : channels)
        block.append(char(c));
    for (int i = 0; i < channels.size(); ++i) {
        const QByteArray name = (i < names.size() ? names[i] : QStringLiteral("CH%1").arg(channels[i])).toUtf8().left(31);
        block.append(char(name.size())).append(name);
    }
    if (1 + block.size() <= label.size())
        label.replace(1, block.size(), block);
}

} // namespace

bool PASubWindow::BuildTraceDecoders(bool firstGroup, bool secondGroup, TraceDecoders &out)
{
    out.label = QByteArray(kLabelDataBytes, '\0');
    out.records = QByteArray(kDecodeRecordsBytes, '\0');
    out.count = 0;
    std::memset(out.names, 0, sizeof out.names);
    std::memset(out.display, 0, sizeof out.display);
    for (int i = 0; i < kMaxDecoders; ++i) {
        out.namePointers[i] = out.names[i];
        out.displayPointers[i] = out.display[i];
    }
    if (!PAPortOption(ctx(), out.label.data(), out.label.size()))
        return false;
    out.portFlag = out.label[0] & 1;
    if (!firstGroup && !secondGroup)
        return true;
    std::memcpy(out.display[0], "Decode", 7);
    char *names[kMaxDecoders];
    for (int i = 0; i < kMaxDecoders; ++i)
        names[i] = out.names[i];
    const quint32 counts = quint32(PALaConfigBlocks(ctx(), out.records.data(), out.records.size(), names, out.display[0]));
    // The module's counts are trusted only as far as the buffers reach.
    const int fit = qMin(kMaxDecoders, kDecodeRecordsBytes / kDecodeRecordBytes);
    const int first = qMin(int(counts & 0xFFFF), fit);
    const int second = qMin(int(counts >> 16), fit - first);
    for (int i = 0; i < kMaxDecoders; ++i) {
        out.names[i][31] = 0;
        out.display[i][31] = 0;
    }
    if (firstGroup && secondGroup) {
        out.count = first + second;
    } else if (firstGroup) {
        out.count = first;
        out.label[1] = 0;
    } else {
        out.count = second;
        for (int i = 0; i < second; ++i) {
            std::memmove(out.records.data() + i * kDecodeRecordBytes,
                         out.records.constData() + (i + first) * kDecodeRecordBytes, kDecodeRecordBytes);
            std::memmove(out.names[i], out.names[i + first], 32);
            std::memmove(out.display[i], out.display[i + first], 32);
        }
    }
    // The lines the decoders read are rows of their own, so the pane shows
    // them and a conversion keeps them as channels.
    appendLineRows(out.label, out.records, out.count, qint32(m_protocolId));
    return true;
}

bool PASubWindow::GetLaConversionInfo(qint32 &protocolId, qint64 &sampleRate, qint64 &bitRate, quint8 *channels256,
                                      bool &portFlag, quint16 &thresholdMv)
{
    protocolId = m_protocolId;
    sampleRate = 0;
    bitRate = 0;
    portFlag = false;
    thresholdMv = 0;
    if (channels256)
        std::memset(channels256, 0xFF, 256);
    QByteArray blob(kParamCapacity, '\0');
    const qint32 n = PAGetParam(ctx(), blob.data(), blob.size());
    const auto *b = reinterpret_cast<const uchar *>(blob.constData());
    if (n >= 32 && n <= kParamCapacity) {
        portFlag = b[8] != 0;
        thresholdMv = qFromLittleEndian<quint16>(b + 10);
        sampleRate = qint64(qFromLittleEndian<quint64>(b + 16));
        bitRate = qint64(qFromLittleEndian<quint64>(b + 24));
    }
    // The probe channels of the module's first decoder record (its channel
    // area filled with 0xFF first, so that an unused entry reads 0xFFFF).
    QByteArray records(8192, '\0');
    std::memset(records.data() + kRecordChannelsAt, 0xFF, 256);
    char names[16][32] = {};
    char *namePointers[16];
    for (int i = 0; i < 16; ++i)
        namePointers[i] = names[i];
    char display[16 * 32] = {};
    const qint32 counts = PALaConfigBlocks(ctx(), records.data(), records.size(), namePointers, display);
    if (channels256 && (counts & 0xFFFF) > 0 && records.size() >= kDecodeRecordBytes) {
        const auto *ch = reinterpret_cast<const uchar *>(records.constData() + kRecordChannelsAt);
        for (int i = 0; i < kMaxProbeChannels; ++i) {
            const quint16 v = qFromLittleEndian<quint16>(ch + 2 * i);
            if (v == 0xFFFF)
                break;
            qToLittleEndian(v, channels256 + 2 * i);
        }
    }
    return true;
}

void PASubWindow::setupLaConversion()
{
    if (!m_toolbar)
        return;
    connect(m_toolbar, &LaToolBar::sig_bnCvtToLa_clicked, this, &PASubWindow::On_ConvertLaSave, Qt::UniqueConnection);
    m_toolbar->setCvtToLaEnabled(m_wave != nullptr);
}

void PASubWindow::ApplyTraceDecoders(bool analyse)
{
    if (!m_wave)
        return;
    // The groups the include-waveform mode asks for (1 both, 2 the first, 3
    // the second); without settings the first one.
    const int mode = m_includeWaveform;
    const bool first = settings() ? (mode == 1 || mode == 2) : true;
    const bool second = settings() ? (mode == 1 || mode == 3) : false;
    // The pane's decoders run at the module's sample rate.
    m_wave->setSampleRate(m_session->sampleRate());
    TraceDecoders d;
    if (!BuildTraceDecoders(first, second, d)) {
        // A module without a device option: the pane drops its decoders.
        const quint8 none[32] = {};
        m_wave->applyPaLabels(none, sizeof none, 0, nullptr, nullptr, nullptr, false);
        return;
    }
    m_wave->applyPaLabels(reinterpret_cast<const quint8 *>(d.label.constData()), d.label.size(), d.count,
                          reinterpret_cast<const DecodeDataSetting *>(d.records.constData()), d.namePointers,
                          d.displayPointers, analyse);
    int code = 0;
    QStringList lines;
    PAMappingPorts(m_protocolId, d.portFlag, code, lines);
    m_wave->onUpdateMappingPort(d.portFlag, lines, code);
}

void PASubWindow::On_ConvertLaSave(bool fStackDSO)
{
    if (!m_wave)
        return;
    // Background searching and filtering rest while the capture is converted.
    if (PASearch *s = search())
        s->BreakSearch();
    for (int t = 0; t < 2; ++t) {
        if (PAFilterModel *p = proxy(t))
            p->PauseFilter();
    }
    // Without a recorded trace the pane has no decoders yet: it gets the
    // module's set-ups (both groups), without decoding.
    if (includeWaveformMode() == 0) {
        m_wave->setSampleRate(m_session->sampleRate());
        TraceDecoders d;
        if (BuildTraceDecoders(true, true, d)) {
            m_wave->applyPaLabels(reinterpret_cast<const quint8 *>(d.label.constData()), d.label.size(), d.count,
                                  reinterpret_cast<const DecodeDataSetting *>(d.records.constData()), d.namePointers,
                                  d.displayPointers, false);
            int code = 0;
            QStringList lines;
            PAMappingPorts(m_protocolId, d.portFlag, code, lines);
            m_wave->onUpdateMappingPort(d.portFlag, lines, code);
        }
    }
    emit sig_ConvertLaSave(this, m_wave, fStackDSO);
}
