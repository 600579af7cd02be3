// The protocol-analyzer page's side of turning its capture into a
// logic-analyzer capture: the figures the main window's conversion takes from
// the page's module, and the ribbon's convert command.

#include "pa/window/ui/PASubWindow.h"

#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaToolBar.h"
#include "pa/framework/ProtocolRegistry.h"

#include <QByteArray>
#include <QtEndian>

#include <cstring>

namespace {

constexpr int kParamCapacity = 40960;
constexpr int kDecodeRecordBytes = 392;
constexpr int kRecordChannelsAt = 134;
constexpr int kMaxProbeChannels = 128;

} // namespace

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
    const qint32 n = PAGetParam(&m_ctx, blob.data(), blob.size());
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
    const qint32 counts = PALaConfigBlocks(&m_ctx, records.data(), records.size(), namePointers, display);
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

void PASubWindow::On_ConvertLaSave(bool fStackDSO)
{
    if (!m_wave)
        return;
    emit sig_ConvertLaSave(this, m_wave, fStackDSO);
}
