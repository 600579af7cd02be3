#include "pa/modules/i2c/I2CModule.h"

#include "pa/framework/PAReportRecord.h"
#include "pa/modules/i2c/cI2CFilter.h"
#include "pa/modules/i2c/cI2CStat.h"
#include "pa/modules/i2c/cPAI2C_FWData.h"
#include "pa/modules/common/I2CFamilyParam.h"
#include "pa/modules/common/ModuleKit.h"

#include <array>
#include <cstring>

namespace pa::modules::i2c {

namespace {


#define I2C_COL(kind, fmt, title, width, mark) PAColumnDesc{kind, fmt, title, width, mark, {0, 0, 0}}
#define I2C_END PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}

const PAColumnDesc kCols7WithError[] = {
    I2C_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0), I2C_COL(10, 9, "Status", 130, 0),
    I2C_COL(2, 1, "Address(7b/10b)", 105, 0), I2C_COL(10, 9, "RW", 65, 0), I2C_COL(3, 4, "Data", 250, 1),
    I2C_COL(2, 1, "ASCII", 200, 0), I2C_COL(2, 1, "Error", 60, 0), I2C_COL(2, 1, "Information", 200, 0), I2C_END};
// The other three layouts: without the Error column, with 8-bit addresses.
const std::vector<PAColumnDesc> kCols7 = PAColumnsFrom(kCols7WithError, {{6, nullptr, 0}});
const std::vector<PAColumnDesc> kCols8WithError = PAColumnsFrom(kCols7WithError, {{2, "Address(8b)", 95}});
const std::vector<PAColumnDesc> kCols8 = PAColumnsFrom(kCols7WithError, {{2, "Address(8b)", 95}, {6, nullptr, 0}});

struct Reserved {
    quint32 value, mask;
    qint32 rw;   // -1 either
    const char *text;
};
const Reserved kReserved[9] = {
    {0x00, 0x7F, 0, "general call address"}, {0x00, 0x7F, 1, "START byte"},
    {0x01, 0x7F, -1, "CBUS address"},        {0x02, 0x7F, -1, "reserved for different bus format"},
    {0x03, 0x7F, -1, "reserved for future purposes"}, {0x04, 0x7C, -1, "Hs-mode master code"},
    {0x7C, 0x7C, 1, "device ID"},            {0x78, 0x7C, -1, "10-bit slave addressing"},
    {0x00, 0x00, -1, " "},
};

} // namespace

qint64 SamplePeriodNs(quint64 rate)
{
    if (rate > 200000000ull)
        return 4;
    return rate ? qint64(1000000000ull / rate) : 0;
}

int ClassifyReservedAddress(quint8 byte)
{
    // Every packet asks: the answers of the 256 bytes, made once.
    static const std::array<quint8, 256> table = [] {
        std::array<quint8, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const quint32 a = quint32(b) >> 1;
            const int rw = b & 1;
            t[size_t(b)] = 8;
            for (int i = 0; i < 8; ++i) {
                const Reserved &r = kReserved[i];
                if (r.mask != 0 && (a & r.mask) == r.value && (r.rw < 0 || r.rw == rw)) {
                    t[size_t(b)] = quint8(i);
                    break;
                }
            }
        }
        return t;
    }();
    return table[byte];
}

QString ReservedAddressText(int index)
{
    static const QString texts[9] = {
        QString::fromLatin1(kReserved[0].text), QString::fromLatin1(kReserved[1].text),
        QString::fromLatin1(kReserved[2].text), QString::fromLatin1(kReserved[3].text),
        QString::fromLatin1(kReserved[4].text), QString::fromLatin1(kReserved[5].text),
        QString::fromLatin1(kReserved[6].text), QString::fromLatin1(kReserved[7].text),
        QString::fromLatin1(kReserved[8].text)};
    return (index >= 0 && index < 9) ? texts[index] : QString();
}

QString I2CConditionText(int code)
{
    switch (code) {
    case 12: return QStringLiteral("Clock Stretching Position Violation");
    case 13: return QStringLiteral("Clock Stretching");
    case 14: return QStringLiteral("Clock Stretching Timeout");
    default: return QString();
    }
}

// ---- settings ---------------------------------------------------------------------------

cI2CParam::cI2CParam() : cProtocolParam(m_data)
{
    std::memset(m_data, 0, sizeof(m_data));
    std::memset(m_fw, 0, sizeof(m_fw));
    trigger = new PATriggerBuffer(9);
    SetDefaults();
}

void cI2CParam::SetDefaults()
{
    InitParamHeader(m_data, I2CParamBlobSize, true);
    m_data[PAParam::PortFlag] = 1;
    PASetLE<quint16>(m_data, PAParam::ProbeThreshold, 1600);
    PASetLE<quint16>(m_data, PAParam::PortThreshold, 1600);
    m_data[I2CParamField::LayoutVersion] = 32;
    SetSampleRate(50000000);
    m_data[PAParam::TraceFlag] = 1;
    PASetLE<quint16>(m_data, PAParam::ChannelMask, 0xC000);
    PASetLE<qint32>(m_data, I2CParamField::FwOption, 5);
    PASetLE<qint32>(m_data, I2CParamField::SclChannel, 14);
    PASetLE<qint32>(m_data, I2CParamField::SdaChannel, 15);
    PASetLE<qint32>(m_data, I2CParamField::AddressMode, 0);
    PASetLE<qint32>(m_data, I2CParamField::Reserved, 4);
    PASetLE<qint32>(m_data, I2CParamField::RateChoice, 2);
}

void cI2CParam::Validate()
{
    auto clampI32 = [this](int off, auto bad, qint32 replacement) {
        if (bad(PAGetLE<qint32>(m_data, off)))
            PASetLE<qint32>(m_data, off, replacement);
    };
    clampI32(I2CParamField::FwOption, [](qint32 v) { return v < 1 || v > 5; }, 5);
    clampI32(I2CParamField::SclChannel, [](qint32 v) { return quint32(v) > 15; }, 0);
    clampI32(I2CParamField::SdaChannel, [](qint32 v) { return quint32(v) > 15; }, 1);
    clampI32(I2CParamField::AddressMode, [](qint32 v) { return quint32(v) > 1; }, 0);
    clampI32(I2CParamField::Reserved, [](qint32 v) { return quint32(v) > 4; }, 4);
    clampI32(I2CParamField::TimeoutNs, [](qint32 v) { return v < 0; }, 0);
    clampI32(I2CParamField::RateChoice, [](qint32 v) { return quint32(v) > 5; }, 2);
    for (int off : {int(I2CParamField::StretchEnabled), int(I2CParamField::StretchCheck),
                    int(I2CParamField::TimeoutCheck), int(I2CParamField::ViolationCheck),
                    int(I2CParamField::ReservedFlag)})
        m_data[off] = m_data[off] ? 1 : 0;
    if (GetSampleRate() == 0) {
        static const quint64 rates[6] = {1000000, 2000000, 5000000, 10000000, 20000000, 50000000};
        PASetLE<quint64>(m_data, PAParam::SampleRate, rates[PAGetLE<qint32>(m_data, I2CParamField::RateChoice)]);
    }
}

bool cI2CParam::LoadParam(const void *storedPtr, int available)
{
    const quint8 *stored = static_cast<const quint8 *>(storedPtr);
    if (!stored) {
        SetDefaults();
        Validate();
        return true;
    }
    if (!common::StoredBlobFits(stored, available, I2CParamBlobSize) || !cProtocolParam::LoadParam(stored, available))
        return false;
    Validate();
    return true;
}

bool cI2CParam::WriteDeviceOption(void *buffer, int capacity)
{
    if (!buffer || capacity < 2)
        return false;
    return WritePortOption(buffer, m_data[PAParam::PortFlag]);
}

void cI2CParam::BuildLaConfig(quint8 *out) const
{
    common::WriteI2CLaConfig(out, m_data, {AddressMode() == 1 ? 0x40000E00u : 0x80000E00u, 0xAB8CF645u, 17, 1});
}

qint32 cI2CParam::BuildDecodeSettings(PAModuleCtx *, void *buffer, int capacity, char **decoderNames,
                                      char *displayName)
{
    return common::WriteDecodeSettings(buffer, capacity, decoderNames, displayName, "I2C",
                                       [this](quint8 *out) { BuildLaConfig(out); });
}

const quint8 *cI2CParam::BuildFwBlock()
{
    Validate();
    std::memset(m_fw, 0, sizeof(m_fw));
    const bool port = m_data[PAParam::PortFlag] != 0;
    AddChannelMask(port ? 14 : PAGetLE<qint32>(m_data, I2CParamField::SclChannel), reinterpret_cast<quint16 *>(m_fw));
    AddChannelMask(port ? 15 : PAGetLE<qint32>(m_data, I2CParamField::SdaChannel), nullptr);
    common::WriteStretchFwBytes(m_fw, m_data[I2CParamField::StretchCheck], m_data[I2CParamField::TimeoutCheck],
                                m_data[I2CParamField::ViolationCheck], PAGetLE<qint32>(m_data, I2CParamField::TimeoutNs),
                                SamplePeriodNs(GetSampleRate()), PAGetLE<qint32>(m_data, I2CParamField::FwOption));
    return m_fw;
}

// ---- registry operations ----------------------------------------------------------------------

void I2CSelectColumnLayout(PAModuleCtx *ctx, int addressMode, int layoutVersion)
{
    const bool withError = layoutVersion >= 32;
    common::UseColumnTable(ctx,
                           addressMode == 1 ? (withError ? kCols8WithError.data() : kCols8.data())
                                            : (withError ? kCols7WithError : kCols7.data()),
                           true);
}

namespace {
bool setParam(PAModuleCtx *ctx, const void *blob, qint32 available)
{
    return common::LoadParamThen<cI2CParam>(ctx, blob, available, [ctx](cI2CParam &p) {
        I2CSelectColumnLayout(ctx, p.AddressMode(), p.LayoutVersion());
    });
}
} // namespace

const PAColumnDesc *I2CTraits::Columns() { return kCols7WithError; }

void I2CTraits::Customize(ProtocolModuleOps &ops) { ops.SetParam = setParam; }

PA_MODULE_REGISTRATION(I2CTraits)

} // namespace pa::modules::i2c
