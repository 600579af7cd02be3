#pragma once
// The I2C protocol module: settings with the firmware parameter block and the
// LA configuration block, the column tables, the filter object and the
// registry operations of protocol id 100.

#include "pa/framework/ProtocolRegistry.h"

namespace pa::modules::i2c {

class cI2CFilter;
class cI2CStat;
class cPAI2C_FWData;

constexpr qint32 I2CProtocolId = 100;

// Hands the module's entry to the protocol registry.
void registerModule();

constexpr int I2CParamBlobSize = 176;
constexpr int I2CFwParamSize = 280;
constexpr int I2CFilterBlobSize = 124;

namespace I2CParamField {
enum : int {
    LayoutVersion = 14,   // u8, 32 or more: the table has an Error column
    FwOption = 120,       // i32 1..5
    SclChannel = 124,     // i32
    SdaChannel = 128,     // i32
    AddressMode = 132,    // i32 0 = 7-bit, 1 = 8-bit
    Reserved = 136,       // i32
    LastTenBit = 140,     // i32
    StretchEnabled = 144, // u8
    StretchCheck = 145,   // u8
    TimeoutCheck = 146,   // u8
    TimeoutNs = 148,      // i32
    ViolationCheck = 152, // u8
    SamplePeriod = 156,   // i32
    ReservedFlag = 160,   // u8
    RateChoice = 168,     // i32 0..5
};
}

// Sample period in nanoseconds of a rate (4 above 200 MHz).
qint64 SamplePeriodNs(quint64 rate);

class cI2CParam : public cProtocolParam {
public:
    cI2CParam();
    bool LoadParam(const void *stored, int available) override;
    bool WriteDeviceOption(void *buffer, int capacity) override;
    qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **decoderNames,
                               char *displayName) override;

    void SetDefaults();
    void Validate();
    // Builds the 280-byte firmware parameter block into the own area.
    const quint8 *BuildFwBlock();
    void BuildLaConfig(quint8 *out) const;

    qint32 AddressMode() const { return PAGetLE<qint32>(m_data, I2CParamField::AddressMode); }
    quint8 LayoutVersion() const { return m_data[I2CParamField::LayoutVersion]; }
    void SetLastTenBit(bool on) { PASetLE<qint32>(m_data, I2CParamField::LastTenBit, on ? 1 : 0); }

private:
    quint8 m_data[I2CParamBlobSize];
    quint8 m_fw[I2CFwParamSize];
};

// Reserved-address classification of an address byte (index 0..8).
int ClassifyReservedAddress(quint8 byte);
QString ReservedAddressText(int index);
// Condition texts of the clock-stretching codes 12, 13, 14 (empty for others).
QString I2CConditionText(int code);

// Picks the column table of the addressing mode and layout version.
void I2CSelectColumnLayout(PAModuleCtx *ctx, int addressMode, int layoutVersion);

// The module's description (pa/modules/common/ModuleKit.h).
struct I2CTraits {
    static constexpr qint32 Id = I2CProtocolId;
    using Decoder = cPAI2C_FWData;
    using Param = cI2CParam;
    using Stat = cI2CStat;
    using Filter = cI2CFilter;
    static const PAColumnDesc *Columns();
    static constexpr int ResultColumns[] = {5, 0, 1, 2, 3, 4};
    static constexpr int FwParamSize = I2CFwParamSize;
    static constexpr const char *StatusTexts[] = {"Start", "Repeat Start", "Rd", "Wr", "S", "RS", "P"};
    // Stored settings pick the column table of their addressing mode.
    static void Customize(ProtocolModuleOps &ops);
};

} // namespace pa::modules::i2c
