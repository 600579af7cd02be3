#include "sim/pa/DpAuxEdid.h"

#include <cstring>

namespace simpa {

namespace {

// An 18-byte detailed timing descriptor.
void putDtd(uint8_t *d, int clock10kHz, int hActive, int hBlank, int hFront, int hSync, int vActive, int vBlank,
            int vFront, int vSync, int widthMm, int heightMm, uint8_t flags)
{
    d[0] = uint8_t(clock10kHz & 0xFF);
    d[1] = uint8_t(clock10kHz >> 8);
    d[2] = uint8_t(hActive & 0xFF);
    d[3] = uint8_t(hBlank & 0xFF);
    d[4] = uint8_t(((hActive >> 8) << 4) | (hBlank >> 8));
    d[5] = uint8_t(vActive & 0xFF);
    d[6] = uint8_t(vBlank & 0xFF);
    d[7] = uint8_t(((vActive >> 8) << 4) | (vBlank >> 8));
    d[8] = uint8_t(hFront & 0xFF);
    d[9] = uint8_t(hSync & 0xFF);
    d[10] = uint8_t(((vFront & 0xF) << 4) | (vSync & 0xF));
    d[11] = uint8_t(((hFront >> 8) << 6) | ((hSync >> 8) << 4) | ((vFront >> 4) << 2) | (vSync >> 4));
    d[12] = uint8_t(widthMm & 0xFF);
    d[13] = uint8_t(heightMm & 0xFF);
    d[14] = uint8_t(((widthMm >> 8) << 4) | (heightMm >> 8));
    d[15] = 0;
    d[16] = 0;
    d[17] = flags;
}

// A display descriptor with a text of up to 13 characters (0x0A ends a shorter one, spaces pad it).
void putText(uint8_t *d, uint8_t tag, const char *text)
{
    std::memset(d, 0, 18);
    d[3] = tag;
    int i = 0;
    for (; text[i] && i < 13; ++i)
        d[5 + i] = uint8_t(text[i]);
    if (i < 13)
        d[5 + i++] = 0x0A;
    for (; i < 13; ++i)
        d[5 + i] = 0x20;
}

} // namespace

void DpAuxEdidSetChecksum(DpAuxEdidBlock &block)
{
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += block[size_t(i)];
    block[127] = uint8_t((256 - (sum & 0xFF)) & 0xFF);
}

DpAuxEdidBlock DpAuxEdidBaseBlock()
{
    DpAuxEdidBlock b{};
    const uint8_t head[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                            // manufacturer "PLC" (P=16, L=12, C=3), product 0x2701, serial 0x00012345
                            0x41, 0x83, 0x01, 0x27, 0x45, 0x23, 0x01, 0x00,
                            // week 12 of 2024, EDID 1.4
                            12, 34, 0x01, 0x04,
                            // digital, 10 bits per colour, DisplayPort; 60 x 34 cm; gamma 2.20; features
                            0xB5, 60, 34, 0x78, 0x3A,
                            // chromaticity: red 0.640/0.330, green 0.300/0.600, blue 0.150/0.060, white 0.3127/0.3290
                            0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54,
                            // established timings: 640x480@60, 800x600@60, 1024x768@60
                            0x21, 0x08, 0x00,
                            // standard timings: 1920x1080@60, 1280x720@60, 1680x1050@60, unused x5
                            0xD1, 0xC0, 0x81, 0xC0, 0xB3, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    std::memcpy(b.data(), head, sizeof head);
    // 1920x1080@60, 148.5 MHz, +H +V, 600 x 340 mm
    putDtd(&b[54], 14850, 1920, 280, 88, 44, 1080, 45, 4, 5, 600, 340, 0x1E);
    // range limits: 48-75 Hz, 30-83 kHz, 170 MHz, no timing formula information
    const uint8_t range[18] = {0, 0, 0, 0xFD, 0, 48, 75, 30, 83, 17, 0x01, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    std::memcpy(&b[72], range, 18);
    putText(&b[90], 0xFC, "PELLU DP27");
    putText(&b[108], 0xFF, "DP2701A0042");
    b[126] = 1;
    DpAuxEdidSetChecksum(b);
    return b;
}

DpAuxEdidBlock DpAuxEdidCtaBlock()
{
    DpAuxEdidBlock b{};
    const uint8_t blocks[] = {
        // video: VIC 16 (native), 4, 97, 193
        0x44, 0x90, 0x04, 0x61, 0xC1,
        // audio: LPCM, 2 channels, 32 .. 192 kHz, 16/20/24 bits
        0x23, 0x09, 0x7F, 0x07,
        // speaker allocation: FL/FR
        0x83, 0x01, 0x00, 0x00,
        // HDMI vendor block: OUI 00-0C-03, address 1.0.0.0, deep colour 30/36 bits, Y444, 300 MHz
        0x67, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x38, 0x3C,
        // HDMI Forum vendor block: OUI C4-5D-D8, version 1, 600 MHz, SCDC present, 4:2:0 deep colour 10 bits
        0x67, 0xD8, 0x5D, 0xC4, 0x01, 0x78, 0x80, 0x01,
        // colorimetry: BT2020 YCC and RGB
        0xE3, 0x05, 0xC0, 0x00,
        // HDR static metadata: SDR and SMPTE ST 2084, type 1
        0xE3, 0x06, 0x05, 0x01,
        // YCbCr 4:2:0 capability map: the third SVD (VIC 97)
        0xE2, 0x0F, 0x04};
    b[0] = 0x02;
    b[1] = 0x03;
    const int dtd = 4 + int(sizeof blocks);
    b[2] = uint8_t(dtd);
    // underscan, basic audio, YCbCr 4:4:4 and 4:2:2, one native DTD
    b[3] = 0xF1;
    std::memcpy(&b[4], blocks, sizeof blocks);
    // 1280x720@60, 74.25 MHz, +H +V, 600 x 340 mm
    putDtd(&b[size_t(dtd)], 7425, 1280, 370, 110, 40, 720, 30, 5, 5, 600, 340, 0x1E);
    DpAuxEdidSetChecksum(b);
    return b;
}

} // namespace simpa
