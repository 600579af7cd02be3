#pragma once
// Encoding of the SPI firmware's event words as the instrument streams them in
// protocol-analyzer mode: frame start (chip select asserted), one word per
// transferred data word (SDI and SDO side by side), frame end.

#include <QtGlobal>

namespace simpa {

struct SPIEvent {
    quint8 sdi = 0;
    quint8 sdo = 0;
    bool word = false;
    bool frameStart = false;
    bool frameEnd = false;
    quint16 levels = 0;   // line-level snapshot (9 bits)
};

inline quint32 EncodeSPIEvent(const SPIEvent &e)
{
    return 0x80000000u | e.sdi | (quint32(e.sdo) << 8) | (e.frameEnd ? 1u << 16 : 0u) |
           (e.frameStart ? 1u << 17 : 0u) | (e.word ? 1u << 18 : 0u) | (quint32(e.levels & 0x1FFu) << 19);
}

inline quint32 SPIFrameStartWord()
{
    SPIEvent e;
    e.frameStart = true;
    return EncodeSPIEvent(e);
}

inline quint32 SPIFrameEndWord()
{
    SPIEvent e;
    e.frameEnd = true;
    return EncodeSPIEvent(e);
}

inline quint32 SPIDataWord(quint8 sdi, quint8 sdo)
{
    SPIEvent e;
    e.sdi = sdi;
    e.sdo = sdo;
    e.word = true;
    return EncodeSPIEvent(e);
}

} // namespace simpa
