#include "pa/modules/common/I2CFamilyParam.h"

#include <cstring>

namespace pa::modules::common {

bool StoredBlobFits(const quint8 *stored, int available, int blobSize)
{
    if (!stored || available < 4)
        return false;
    const qint32 len = PAGetLE<qint32>(stored, PAParam::Length);
    if (len < 1 || len > blobSize || len > available)
        return false;
    const int payload = blobSize - PAParam::HeaderSize;
    if (len >= 68 && PAGetLE<quint16>(stored, PAParam::Magic) == PAParam::MagicValue) {
        const int h = PAGetLE<quint16>(stored, PAParam::HeaderLength);
        return h >= 68 && h <= PAParam::HeaderSize && h <= len && len - h <= payload;
    }
    if (len < PAParam::LegacyHeaderSize)
        return false;
    return stored[PAParam::LayoutMark] == PAParam::LayoutMarkValue || len - PAParam::LegacyHeaderSize <= payload;
}

void WriteStretchFwBytes(quint8 *fw, bool stretch, bool timeout, bool violation, qint32 timeoutNs,
                         qint64 samplePeriodNs, qint32 fwOption)
{
    quint8 flags = 0;
    if (stretch || violation)
        flags |= 0x80;
    if (timeout)
        flags |= 0x40 | 0x10;
    if (stretch)
        flags |= 0x20;
    if (violation)
        flags |= 0x08;
    fw[112] = flags;
    const qint64 period = samplePeriodNs > 0 ? samplePeriodNs : 1;
    const quint32 ticks = quint32(timeoutNs / period) & 0xFFFFFFu;
    fw[113] = quint8(ticks);
    fw[114] = quint8(ticks >> 8);
    fw[115] = quint8(ticks >> 16);
    fw[116] = quint8(1u << fwOption);
}

void WriteI2CLaConfig(quint8 *out, const quint8 *blob, const I2CLaConfig &config)
{
    std::memset(out, 0, PADecodeSettingSize);
    const bool port = blob[PAParam::PortFlag] != 0;
    out[0] = 1;
    PASetLE<quint32>(out, 1, config.mode);
    PASetLE<quint32>(out, 5, config.key);
    PASetLE<quint32>(out, 9, config.options);
    out[129] = 1;
    PASetLE<quint16>(out, 130, config.flags);
    PASetLE<quint16>(out, 134, quint16(port ? 9 : PAGetLE<qint32>(blob, I2CFamilySclChannel)));
    PASetLE<quint16>(out, 136, quint16(port ? 10 : PAGetLE<qint32>(blob, I2CFamilySdaChannel)));
    PASetLE<quint16>(out, 390, 2);
}

} // namespace pa::modules::common
