#pragma once
// The settings-blob pieces the two-line serial modules share (UART, Modbus):
// the firmware block's character timing and format, and the decode settings'
// Tx and Rx records with their decoders' names. Each module computes its own
// values; these put them where both modules' blocks have them.

#include "pa/framework/ProtocolBases.h"
#include "pa/modules/common/ModuleOps.h"

#include <cstring>

namespace pa::modules::common {

// The firmware block's samples per bit (111..113) and per half bit (114..116),
// 24 bits each, and the data bits, parity and stop bits (117..119).
inline void WriteSerialFrameBytes(quint8 *fw, quint32 samplesPerBit, quint32 halfBit, qint32 dataBits, qint32 parity,
                                  qint32 stopBits)
{
    for (int i = 0; i < 3; ++i) {
        fw[111 + i] = quint8((samplesPerBit & 0xFFFFFFu) >> (8 * i));
        fw[114 + i] = quint8((halfBit & 0xFFFFFFu) >> (8 * i));
    }
    fw[117] = quint8(dataBits);
    fw[118] = quint8(parity);
    fw[119] = quint8(stopBits);
}

// The decoders' names: `label` as the display name, "Decode-Tx" first and,
// with `both`, "Decode-Rx" second.
inline void NameTxRxDecoders(char **names, char *display, const char *label, bool both)
{
    CopyLabel(display, label);
    if (names) {
        CopyLabel(names[0], "Decode-Tx");
        if (both)
            CopyLabel(names[1], "Decode-Rx");
    }
}

// Copies the Tx and Rx records (2 * PADecodeSettingSize bytes) into a buffer
// that holds both, or the Tx record into one that holds one; answers 2, or 0
// for a buffer too small for one.
inline qint32 CopyTxRxRecords(void *buffer, int capacity, const quint8 *records)
{
    if (!buffer || capacity < PADecodeSettingSize)
        return 0;
    std::memcpy(buffer, records, size_t(capacity >= 2 * PADecodeSettingSize ? 2 * PADecodeSettingSize : PADecodeSettingSize));
    return 2;
}

} // namespace pa::modules::common
