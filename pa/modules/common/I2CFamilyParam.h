#pragma once
// The settings-blob pieces the modules on the two I2C lines share (I2C,
// SMBus, PMBus, HID over I2C): the checks of a stored blob's header, the
// clock-stretching bytes of the firmware block and the LA decoder
// configuration. Each module keeps its own fields and values; these write
// them where every module of the family puts them.

#include "pa/framework/ProtocolBases.h"
#include "pa/modules/common/ModuleOps.h"

namespace pa::modules::common {

// The SCL and SDA channels of the family's blobs (i32 each).
constexpr int I2CFamilySclChannel = 124;
constexpr int I2CFamilySdaChannel = 128;

// Whether a stored settings blob can be read into a module's blob of
// `blobSize` bytes: its length field fits the blob and the `available`
// bytes, and its header (the current one with its magic, or the legacy one)
// leaves no more payload than the module's blob has.
bool StoredBlobFits(const quint8 *stored, int available, int blobSize);

// The clock-stretching bytes of the firmware block (112: the checks, 113..115:
// the time-out in sample periods, 116: 1 << the firmware option).
void WriteStretchFwBytes(quint8 *fw, bool stretch, bool timeout, bool violation, qint32 timeoutNs,
                         qint64 samplePeriodNs, qint32 fwOption);

// What differs between the LA decoder configurations of the family.
struct I2CLaConfig {
    quint32 mode;      // at 1
    quint32 key;       // at 5
    quint32 options;   // at 9
    quint16 flags;     // at 130
};
// The LA decoder configuration (PADecodeSettingSize bytes) of a blob: the
// channels of the blob's SCL and SDA fields, or those of the I2C port.
void WriteI2CLaConfig(quint8 *out, const quint8 *blob, const I2CLaConfig &config);

// The decode settings of an LA decoder called `label`: the name into the
// first name slot and the display name (where given), and the configuration
// `write(out)` makes into a buffer of PADecodeSettingSize bytes or more.
// Answers 1 when the configuration was written.
template <class Write>
qint32 WriteDecodeSettings(void *buffer, int capacity, char **names, char *display, const char *label, Write write)
{
    if (names)
        CopyLabel(names[0], label);
    CopyLabel(display, label);
    if (!buffer || capacity < PADecodeSettingSize)
        return 0;
    write(static_cast<quint8 *>(buffer));
    return 1;
}

} // namespace pa::modules::common
