#include "la/store/LaWaveformRecords.h"

#include <cstring>

void CHINFO::assign(const CHINFO &src)
{
    if (&src == this)
        return;
    delete[] piChList;
    std::memcpy(static_cast<void *>(this), &src, sizeof(CHINFO));
    piChList = nullptr;
    const int n = src.iChCount > 0 && src.piChList ? src.iChCount : 0;
    iChCount = n;
    if (n) {
        piChList = new qint32[size_t(n)];
        std::memcpy(piChList, src.piChList, size_t(n) * sizeof(qint32));
    }
}

void CHINFO::clear()
{
    delete[] piChList;
    std::memset(static_cast<void *>(this), 0, sizeof(CHINFO));
}

void CHINFO::setChannels(const qint32 *channels, int n)
{
    delete[] piChList;
    piChList = nullptr;
    iChCount = n > 0 ? n : 0;
    if (iChCount) {
        piChList = new qint32[size_t(iChCount)];
        std::memcpy(piChList, channels, size_t(iChCount) * sizeof(qint32));
    }
}

void CHINFO::setName(const QString &name)
{
    QByteArray u = name.toUtf8();
    if (u.size() > 31) {
        int cut = 31;
        while (cut > 0 && (quint8(u[cut]) & 0xC0) == 0x80)   // never split a character
            --cut;
        u.truncate(cut);
    }
    std::memset(szLabelName, 0, sizeof szLabelName);
    std::memcpy(szLabelName, u.constData(), size_t(u.size()));
}

QString CHINFO::name() const
{
    return QString::fromUtf8(szLabelName, int(qstrnlen(szLabelName, sizeof szLabelName)));
}

bool CHINFO::isSameAs(const CHINFO &o) const
{
    if (std::memcmp(szLabelName, o.szLabelName, sizeof szLabelName) != 0 || iLabelType != o.iLabelType
        || iChCount != o.iChCount || std::memcmp(szDecodeName, o.szDecodeName, sizeof szDecodeName) != 0
        || iDecodeIdx != o.iDecodeIdx || iHeight != o.iHeight || iColorIdx != o.iColorIdx
        || iValueType != o.iValueType || uFlags != o.uFlags || i64VoltDiv != o.i64VoltDiv
        || iVoltOffset != o.iVoltOffset)
        return false;
    for (int i = 0; i < iChCount; ++i) {
        const qint32 a = piChList ? piChList[i] : 0, b = o.piChList ? o.piChList[i] : 0;
        if (a != b)
            return false;
    }
    return true;
}

void CURSOR_INFO::reset()
{
    std::memset(this, 0, sizeof(CURSOR_INFO));
    for (int i = 0; i < kLaCursorCount; ++i) {
        fCursorOn[i] = i < 5 ? 1 : 0;
        ui64CursorPos[i] = quint64(i) * 500000000ull;
    }
}

int laChannelColorIndex(int channel)
{
    static const int t[12] = {0, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13};
    const int k = ((channel + 8) % 12 + 12) % 12;
    return t[k];
}

int laMsoColorIndex(int n)
{
    static const int t[16] = {4, 13, 5, 7, 12, 3, 9, 0, 6, 10, 1, 8, 2, 15, 14, 11};
    return t[((n % 16) + 16) % 16];
}

int laCursorColorIndex(int i)
{
    static const int t[26] = {5, 4, 13, 7, 6, 12, 14, 0, 1, 3, 8, 9, 10, 11, 15, 5, 4, 13, 7, 2, 12, 14, 0, 1, 3, 8};
    return (i >= 0 && i < 26) ? t[i] : 16;
}

int laCursorTextColorIndex(int i)
{
    switch (laCursorColorIndex(i)) {
    case 1:
    case 7:
    case 8:
    case 14:
        return 0;
    case 6:
        return 4;
    default:
        return 16;
    }
}

QString laChannelText(int channel)
{
    if (channel >= kLaMsoChannelBase)
        return QStringLiteral("DSO CH%1").arg(channel - kLaMsoChannelBase);
    if (channel >= kLaExtDsoChannelBase)
        return QStringLiteral("EXT DSO CH%1").arg(channel - (kLaExtDsoChannelBase - 1));
    return QString::number(channel);
}

bool laChannelPresent(int c, bool deviceConnected, bool podBMapping, quint64 low, quint64 high)
{
    if (!deviceConnected)
        return true;
    if (podBMapping)
        c += 32;
    if (c < 0)
        return false;
    return c <= 63 ? ((low >> c) & 1) != 0 : ((high >> (c % 64)) & 1) != 0;
}

bool laChannelInSetting(int c, quint64 low, quint64 high)
{
    if (c < 0)
        return false;
    if (c > 4095)
        return true;
    return c <= 63 ? ((low >> c) & 1) != 0 : ((high >> (c % 64)) & 1) != 0;
}
