/*
 * Decodes EDID bytes into text rows of offset, label and value, pushed into a cEdidRowSink.
 * EdidDecodeFrom copies the image into local 128-byte blocks, sends block 0 to EdidDecodeBaseBlock
 * and CTA extensions to EdidDecodeCtaBlock, and reports the other blocks without decoding them.
 * The base block decoder first derives a small BaseInfo, because the revision, the analog flag and
 * the panel layout change how later bytes are read. EdidDecode collects the rows as groups in the
 * image itself, and EdidNextGroup hands those groups out one at a time through a caller-held
 * cursor.
 */
#include "pa/modules/dpaux/edid/Edid.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace pa::modules::dpaux {

namespace {

using uchar = unsigned char;

// The format attribute makes GCC and Clang check the arguments against the format string; it needs
// a separate declaration because GCC rejects it in this position on a definition.
std::string F(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string F(const char *format, ...)
{
    char buf[768];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    // vsnprintf returns the length the full text would have had, so the result is clamped to the
    // 767 characters that fit; longer text is cut, and an encoding error (negative n) gives an
    // empty string.
    return std::string(buf, n < 0 ? 0 : std::min<size_t>(size_t(n), sizeof buf - 1));
}

std::string off(int p) { return F("0x%02X", p); }

// Joins n bytes as two-digit hex with single spaces; with h set one suffix closes the whole run,
// so bytes 00 FF become "00 FFh".
std::string dump(const uchar *b, int n, bool h)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += F(i ? " %02X" : "%02X", b[i]);
    if (h)
        s += "h";
    return s;
}

// Lets the decoders pass std::string temporaries to a sink that takes C strings. The pointers stay
// valid only during the addRow call, so a sink must copy what it keeps, and a NUL inside a value
// ends the text early. An empty offset marks a row that continues the previous one.
struct Rows {
    cEdidRowSink &sink;
    void operator()(const std::string &o, const std::string &l, const std::string &v) { sink.addRow(o.c_str(), l.c_str(), v.c_str()); }
};

const char *sup(bool on) { return on ? "supported" : "not supported"; }
const char *yesNo(bool on) { return on ? "Yes" : "No"; }

// 0.xxxx of a 10-bit chromaticity value.
std::string chroma(int hi, int lo2) { return F("0.%04u", unsigned(((hi << 2) | lo2) * 10000 / 1024)); }

// Reads up to n characters of descriptor text. NUL, line feed and FFh all end the text, and other
// bytes outside printable ASCII become a dot, so the field may be shorter than n or empty. Despite
// the name, one caller passes 7.
std::string text13(const uchar *b, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) {
        const uchar c = b[i];
        if (c == 0x00 || c == 0x0A || c == 0xFF)
            break;
        s += (c >= 0x20 && c <= 0x7E) ? char(c) : '.';
    }
    return s;
}

// Facts about the base block that must be known before its descriptors and timings are decoded;
// filled once in EdidDecodeBaseBlock and only read afterwards.
struct BaseInfo {
    int revision = 0;
    bool analog = false;
    bool panel = false;
};

// Recognises the SPWG panel arrangement by shape: descriptors 1 and 2 (at 54 and 72) start with a
// nonzero pixel clock, while 3 and 4 (at 90 and 108) are text descriptors with tag FEh at byte 3.
// Bytes 121 and 122 are bytes 13 and 14 of descriptor 4, which descriptor() prints as the LVDS
// channel count and the self test flag, so their small ranges guard against ordinary text.
bool panelLayout(const uchar *b)
{
    return (b[54] || b[55]) && (b[72] || b[73]) && !b[90] && !b[91] && !b[108] && !b[109] && b[93] == 0xFE &&
           b[111] == 0xFE && (b[121] == 1 || b[121] == 2) && b[122] <= 1;
}

// Decodes one two-byte standard timing, c holding the width and d the ratio and refresh rate. For
// example 81h 80h gives 129 * 8 + 248 = 1280 pixels, ratio index 2 (5 : 4) and 0 + 60 = 60 Hz.
// Callers number the timings themselves through k.
void standardTiming(Rows &row, int k, uchar c, uchar d, const std::string &o, const BaseInfo &bi)
{
    const std::string label = F("Standard Timing %d", k);
    if (c == 1 && d == 1) {
        row(o, label, "Unused");
        return;
    }
    // 01 01 has already returned as the unused marker, so a first byte of 01 here comes with some
    // other second byte.
    if (c == 0 || c == 1) {
        row(o, label, F("Invalid code %02X %02Xh", c, d));
        return;
    }
    row(o, label, "");
    row("", "    Horizontal addressable pixels", F("%d", c * 8 + 248));
    static const char *const ratios[4] = {"16 : 10 AR", "4 : 3 AR", "5 : 4 AR", "16 : 9 AR"};
    const char *ratio = ratios[d >> 6];
    // Ratio code 0 depends on the revision: up to revision 2 it reads as 1 : 1, later as 16 : 10.
    // The pairs in the table are exceptions that stay 16 : 10 even in old blocks, so 81h 0Fh (1280
    // pixels at 75 Hz) is still shown as 16 : 10.
    if (bi.revision <= 2 && (d >> 6) == 0) {
        static const uchar keep[13][2] = {{0x31, 0x19}, {0x81, 0x00}, {0x81, 0x0F}, {0x81, 0x19}, {0x95, 0x00},
                                          {0x95, 0x0F}, {0x95, 0x19}, {0xB3, 0x00}, {0xB3, 0x0F}, {0xB3, 0x19},
                                          {0xD1, 0x00}, {0xD1, 0x0F}, {0xD1, 0x19}};
        bool found = false;
        for (const auto &kd : keep)
            found = found || (kd[0] == c && kd[1] == d);
        if (!found)
            ratio = "1 : 1 AR";
    }
    row("", "    Image Aspect Ratio", ratio);
    row("", "    Field Refresh Rate", F("%d Hz", (d & 0x3F) + 60));
}

// Decodes one three-byte CVT code; j is the zero-based slot, which also gives its priority, so it
// must stay within 0 to 3.
void cvtCode(Rows &row, int j, const uchar *p)
{
    static const char *const prio[4] = {"CVT 3 Byte Code Descriptor with the #1 (Highest) Priority",
                                        "CVT 3 Byte Code Descriptor with the #2 Priority",
                                        "CVT 3 Byte Code Descriptor with the #3 Priority",
                                        "CVT 3 Byte Code Descriptor with the #4 (Lowest) Priority"};
    row("", prio[j], "");
    const uchar a = p[0], b = p[1], c = p[2];
    // Three zero bytes mean an empty slot, but only from the second slot on; the highest priority
    // slot is decoded whatever it holds.
    if (j >= 1 && !a && !b && !c) {
        row("", "Not Defined", "");
        return;
    }
    // The line count is stored as a 12-bit value of half the lines minus one, with its top four
    // bits in the high nibble of b. With a = 1Bh and b = 2xh the value is 21Bh = 539, giving 539 *
    // 2 + 2 = 1080 lines.
    row("", "Addressable Lines per Field", F("%d", ((((b >> 4) << 8) | a) * 2) + 2));
    static const char *const ar[4] = {"4 : 3 AR", "16 : 9 AR", "16 : 10 AR", "15 : 9 AR"};
    row("", "Aspect Ratio", ar[(b >> 2) & 3]);
    row("", "Reserved,\t3 Bits", F("%01Xh", ((b & 3) << 1) | (c >> 7)));
    static const char *const rate[4] = {"50", "60", "75", "85"};
    const int pr = (c >> 5) & 3;
    // A preferred rate of 60 Hz has two variants, and bit 0 of c, the reduced blanking support
    // flag, picks between them; the other rates have just one.
    row("", "Preferred Vertical Rate", (pr == 1 && (c & 1)) ? std::string("60Hz (reduced blanking)") : F("%sHz", rate[pr]));
    static const char *const names[5] = {"50 Hz with standard blanking (CRT style)", "60 Hz with standard blanking (CRT style)",
                                         "75 Hz with standard blanking (CRT style)", "85 Hz with standard blanking (CRT style)",
                                         "60 Hz with reduced blanking (as per CVT Standard)"};
    // The flags run from bit 4 (50 Hz) down to bit 0 (60 Hz reduced blanking), in the order of the
    // names.
    for (int i = 0; i < 5; ++i)
        row("", names[i], sup((c >> (4 - i)) & 1));
}

// Decodes the FDh descriptor. q points at its 18 bytes and p is its offset in the block, used for
// display. Byte 10 selects the meaning of bytes 11 to 17, so those are interpreted in the branches
// at the end.
void rangeLimits(Rows &row, const uchar *q, int p, const BaseInfo &bi)
{
    int vmax = 0, vmin = 0, hmax = 0, hmin = 0;
    // Revision 4 can extend the one-byte rates by 255 through flags in byte 4. The minimum is
    // raised only together with its maximum: with byte 4 = 02h and a stored maximum of 45, the
    // maximum becomes 300 Hz and the minimum is unchanged.
    if (bi.revision == 4) {
        if (q[4] & 2) {
            vmax = 255;
            if (q[4] & 1)
                vmin = 255;
        }
        if (q[4] & 8) {
            hmax = 255;
            if (q[4] & 4)
                hmin = 255;
        }
    }
    row(off(p), "Display Range Limits & Timing Descriptor(0xFDh)", "");
    row("", "Byte 0 to Byte 3", dump(q, 4, true));
    const int maxV = q[6] + vmax, minV = q[5] + vmin, maxH = q[8] + hmax, minH = q[7] + hmin;
    row("", "Vertical Rate", F("%sMaximum %dHz, Minimum %dHz", maxV < minV ? "Error! " : "", maxV, minV));
    row("", "Horizontal Rate", F("%sMaximum %dKHz, Minimum %dKHz", maxH < minH ? "Error! " : "", maxH, minH));
    // The byte counts steps of 10 MHz; the literal 0 in the format does the multiplication, so 17
    // prints as 170MHz.
    row("", "Maximum Pixel Clock", q[9] ? F("%d0MHz", q[9]) : std::string("Reserved Value 00"));
    const char *flags = nullptr;
    switch (q[10]) {
    case 0: flags = "Default GTF supported"; break;
    case 1: flags = "Range Limits Only"; break;
    case 2: flags = "Secondary GTF supported"; break;
    case 4: flags = "CVT supported"; break;
    default: break;
    }
    row("", "Video Timing Support Flags", flags ? std::string(flags) : F("Value %02X is Reserved!", q[10]));
    if (q[10] == 2) {
        row("", "Reserved, 8Bits", F("%02Xh", q[11]));
        row("", "Start break frequency for secondary curve", F("%d KHz", q[12] * 2));
        row("", "C", F("%.1f%%", q[13] / 2.0));
        row("", "M", F("%d%%/kHz", q[14] | (q[15] << 8)));
        row("", "K", F("%d", q[16]));
        row("", "J", F("%.1f%%", q[17] / 2.0));
    } else if (q[10] == 4) {
        row("", "CVT Standard Version Number", F("%d.%d", q[11] >> 4, q[11] & 0xF));
        // The upper six bits of byte 12 are subtracted in quarter MHz steps from the coarse clock:
        // byte 9 = 17 and byte 12 = 08h give 170 - 2 * 0.25 = 169.50 MHz.
        row("", "Additional Pixel Clock Precision, Maximum Pixel Clock", F("%.2f MHz", q[9] * 10 - (q[12] >> 2) * 0.25));
        // The low two bits of byte 12 extend byte 13 to a ten-bit count of 8-pixel units, so 240
        // means 1920 pixels and zero means no limit.
        const int px = (((q[12] & 3) << 8) | q[13]) * 8;
        row("", "Maximum Active Pixels per Line", px ? F("%d", px) : std::string("No limit on the number of Horiz. Active Pixels"));
        static const char *const ars[5] = {"Aspect Ratios  4 :  3 AR", "Aspect Ratios 16 :  9 AR", "Aspect Ratios 16 : 10 AR",
                                           "Aspect Ratios  5 :  4 AR", "Aspect Ratios 15 :  9 AR"};
        for (int i = 0; i < 5; ++i)
            row("", ars[i], sup((q[14] >> (7 - i)) & 1));
        row("", "Reserved, 3 Bits", F("%01Xh", q[14] & 7));
        static const char *const pref[5] = {"4 : 3 AR", "16 : 9 AR", "16 : 10 AR", "5 : 4 AR", "15 : 9 AR"};
        // The top three bits index five names; 159 is the largest byte whose index is still 4, so
        // bigger values must not reach the array.
        row("", "Preferred Aspect Ratio", q[15] > 159 ? F("Unknown (0x%02X)", q[15]) : std::string(pref[q[15] >> 5]));
        row("", "Standard CVT Blanking", sup((q[15] >> 3) & 1));
        row("", "Reduced CVT Blanking", sup((q[15] >> 4) & 1));
        row("", "Reserved, 3 Bits", F("%01Xh", q[15] & 7));
        static const char *const ss[4] = {"Horizontal Shrink", "Horizontal Stretch", "Vertical Shrink", "Vertical Stretch"};
        for (int i = 0; i < 4; ++i)
            row("", ss[i], sup((q[16] >> (7 - i)) & 1));
        row("", "Reserved, 4 Bits", F("%01Xh", q[16] & 0x0F));
        row("", "Preferred Vertical Refresh Rate", F("%d", q[17]));
    } else {
        row("", "Line Feed", F("%02X", q[11]));
        row("", "Space", dump(q + 12, 6, true));
    }
}

// Decodes an 18-byte detailed timing. The flag byte comes in as f instead of being read from
// q[17], because descriptor() takes it from elsewhere for one panel descriptor.
void baseDtd(Rows &row, const uchar *q, int p, uchar f)
{
    // Little-endian clock in units of 10 kHz: 02h 3Ah is 14850, printed as 148.5 MHz. Values under
    // 1000 are dumped raw rather than decoded.
    const int clock = q[0] | (q[1] << 8);
    if (clock < 1000) {
        row(off(p), "Detail Timing Descriptor", "Invalid (pixel clock < 10 MHz): " + dump(q, 18, false));
        return;
    }
    row(off(p), "Detail Timing Descriptor", "");
    // Each 12-bit size takes its low eight bits from one byte and its top four from a nibble
    // shared with its partner. Active width 80h with a shared byte of 70h gives 780h = 1920 pixels
    // and leaves the low nibble to the blanking.
    const int ha = q[2] | ((q[4] & 0xF0) << 4), hb = q[3] | ((q[4] & 0x0F) << 8);
    const int va = q[5] | ((q[7] & 0xF0) << 4), vb = q[6] | ((q[7] & 0x0F) << 8);
    // Byte 11 holds the top two bits of all four sync values, from horizontal front porch in bits
    // 7-6 down to vertical sync width in bits 1-0. The horizontal values thus have ten bits, the
    // vertical ones six, since byte 10 supplies only a nibble to each.
    const int hfp = q[8] | ((q[11] & 0xC0) << 2), hsw = q[9] | ((q[11] & 0x30) << 4);
    const int vfp = (q[10] >> 4) | ((q[11] & 0x0C) << 2), vsw = (q[10] & 0x0F) | ((q[11] & 0x03) << 4);
    const int hmm = q[12] | ((q[14] & 0xF0) << 4), vmm = q[13] | ((q[14] & 0x0F) << 8);
    row("", "Pixel clock", F("%fMHz", clock / 100.0));
    row("", "Horizontal Addressable Video", F("%d pixels", ha));
    row("", "Horizontal Blanking", F("%d pixels", hb));
    row("", "Vertical Addressable Video", F("%d lines", va));
    row("", "Vertical Blanking", F("%d lines", vb));
    row("", "Horizontal Front Porch", F("%d pixels", hfp));
    row("", "Horizontal Sync Pulse Width", F("%d pixels", hsw));
    row("", "Vertical Front Porch", F("%d Lines", vfp));
    row("", "Vertical Sync Pulse Width", F("%d Lines", vsw));
    row("", "Horizontal Addressable Video Image Size", F("%d mm", hmm));
    row("", "Vertical Addressable Video Image Size", F("%d mm", vmm));
    row("", "Right(Left) Horizontal Border", F("%d pixels", q[15]));
    row("", "Top(Bottom) Vertical Border", F("%d Lines", q[16]));
    row("", "Signal Interface Type", (f & 0x80) ? "Interlaced (1 frame = 2 fields)" : "Non-Interlaced (1 frame = 1 field)");
    const char *stereo = "Normal Display - No Stereo.";
    // The stereo mode is split over bits 6, 5 and 0. With bits 6 and 5 clear, bit 0 does not
    // matter and the default text stays.
    switch (f & 0x61) {
    case 0x20: stereo = "Field sequential stereo, right image when stereo sync signal = 1"; break;
    case 0x40: stereo = "Field sequential stereo, left image when stereo sync signal = 1"; break;
    case 0x21: stereo = "2-way interleaved stereo, right image on even lines"; break;
    case 0x41: stereo = "2-way interleaved stereo, left image on even lines"; break;
    case 0x60: stereo = "4-way interleaved stereo"; break;
    case 0x61: stereo = "Side-by-Side interleaved stereo"; break;
    default: break;
    }
    row("", "Stereo Viewing Support", stereo);
    row("", "", "");
    const char *serr = (f & 4) ? "With Serrations (H-sync during V-sync)" : "Without Serrations";
    // Bit 4 separates digital from analog sync and changes what bits 3 to 1 mean. Bit 2, for
    // instance, is the vertical polarity for separate digital sync but the serration flag
    // otherwise. A value of 1Eh reads as digital separate sync with both polarities positive.
    if (f & 0x10) {
        if (((f >> 3) & 3) == 2) {
            row("", "Digital Sync Signal Definitions", "Digital Composite Sync");
            row("", "", serr);
        } else {
            row("", "Digital Sync Signal Definitions", "Digital Separate Sync");
            row("", "Vertical Sync", (f & 4) ? "Positive" : "Negative");
        }
        row("", "Horizontal Sync", F("%s (outside of V-sync)", (f & 2) ? "Positive" : "Negative"));
    } else {
        row("", "Analog Sync Signal Definitions", (f & 8) ? "Bipolar Analog Composite" : "Analog Composite");
        row("", "", serr);
        row("", "", (f & 2) ? "Sync On all three (RGB) video signals" : "Sync On Green Signal only");
    }
}

// Decodes one of the four 18-byte slots of the base block. b is the whole block, p the slot's
// offset and i its one-based number, which the panel tests compare with 2, 3 and 4.
void descriptor(Rows &row, const uchar *b, int i, int p, const BaseInfo &bi)
{
    const uchar *q = b + p;
    // A nonzero pixel clock in the first two bytes makes the slot a detailed timing; if both are
    // zero, byte 3 is the tag of a display descriptor.
    if (q[0] || q[1]) {
        // In the panel layout, byte 17 of the second timing (b[89]) holds the module revision
        // instead of flags, so the flags are borrowed from the first timing at b[71].
        const uchar flags = (bi.panel && i == 2) ? b[71] : q[17];
        baseDtd(row, q, p, flags);
        if (bi.panel && i == 2)
            row("", "SPWG Module Revision", F("%u", b[89]));
        return;
    }
    const uchar tag = q[3];
    // Opens the descriptor with a row that carries its offset, then shows the raw five header
    // bytes. Cases that decode a payload add rows with empty offsets after it.
    auto title = [&](const char *t) {
        row(off(p), t, "");
        row("", "Byte 0 to Byte 4", dump(q, 5, true));
    };
    switch (tag) {
    case 0xFF:
        title("Display Product Serial Number Descriptor(0xFFh)");
        row("", "Serial Num", text13(q + 5, 13));
        return;
    case 0xFC:
        title("Display Product Name Descriptor(0xFCh)");
        row("", "Product Name", text13(q + 5, 13));
        return;
    case 0xFE:
        if (bi.panel && i == 3) {
            title("SPWG Descriptor #3 (0xFEh)");
            // Takes exactly five bytes, with no terminator handling as in text13, because byte 10
            // right after them is a separate revision number.
            row("", "SPWG PC Maker P/N", std::string(reinterpret_cast<const char *>(q + 5), 5));
            row("", "SPWG LCD Supplier EEDID Revision", F("%u", q[10]));
            row("", "SPWG Manufacturer P/N", text13(q + 11, 7));
        } else if (bi.panel && i == 4) {
            title("SPWG Descriptor #4 (0xFEh)");
            row("", "SMBUS Values",
                F("0x%02x 0x%02x 0x%02x 0x%02x 0x%02x 0x%02x 0x%02x 0x%02x", q[5], q[6], q[7], q[8], q[9], q[10], q[11], q[12]));
            row("", "LVDS Channels", F("%u", q[13]));
            row("", "Panel Self Test", q[14] ? "Present" : "Not Present");
        } else {
            title("Alphanumeric Data String Descriptor(0xFEh)");
            row("", "Data String", text13(q + 5, 13));
        }
        return;
    case 0xFD:
        rangeLimits(row, q, p, bi);
        return;
    case 0xFB: {
        title("Color Point Descriptor (0xFBh)");
        // Holds up to two white points of five bytes each, at bytes 5 and 10. The first is always
        // printed, the second only if its index number is nonzero.
        for (int k = 0; k < 2; ++k) {
            const uchar *w = q + 5 + 5 * k;
            if (k == 1 && !q[10])
                break;
            row("", "White Point Index Number (Binary)", F("%02Xh", w[0]));
            // w[1] packs the low two bits of both coordinates, x in bits 3-2 and y in bits 1-0;
            // w[2] and w[3] hold the upper eight bits.
            row("", "White x,\tWhite y", chroma(w[2], (w[1] >> 2) & 3) + ", " + chroma(w[3], w[1] & 3));
            row("", "GAMMA Value", w[4] == 255 ? std::string("not defined here. Then GAMMA data shall be stored in an EXTENSION Block")
                                               : F("%.2f", (w[4] + 100) / 100.0));
        }
        row("", "Line Feed", F("%02Xh", q[15]));
        row("", "Space", dump(q + 16, 2, true));
        return;
    }
    case 0xFA:
        title("Standard Timing Identifier (0xFAh)");
        // Continues the numbering after the eight timings of the base block, so these are 9 to 14.
        // The six pairs occupy bytes 5 to 16.
        for (int k = 0; k < 6; ++k)
            standardTiming(row, 9 + k, q[5 + 2 * k], q[6 + 2 * k], "", bi);
        row("", "Line Feed", F("%02Xh", q[17]));
        return;
    case 0xF9: {
        title("Color Management Data (0xF9h)");
        row("", "Version Number", F("%02Xh", q[5]));
        row("", "Polynomial coefficients", "");
        static const char *const names[6] = {"Red a3", "Red a2", "Green a3", "Green a2", "Blue a3", "Blue a2"};
        // Coefficients are little-endian signed hundredths. The cast to qint16 restores the sign:
        // 9Ch FFh is FF9Ch, which becomes -100 and prints as -1.00.
        for (int k = 0; k < 6; ++k)
            row("", names[k], F("%.2f", qint16(quint16(q[6 + 2 * k] | (q[7 + 2 * k] << 8))) / 100.0));
        return;
    }
    case 0xF8:
        title("CVT 3 Byte Code Descriptor (0xF8h)");
        row("", "Version Number", F("%02Xh", q[5]));
        // The four codes in bytes 6 to 17 are decoded only for version 1; for another version just
        // the number is shown.
        if (q[5] == 1)
            for (int j = 0; j < 4; ++j)
                cvtCode(row, j, q + 6 + 3 * j);
        return;
    case 0xF7: {
        title("Established Timings III\t(0xF7h)");
        row("", "Revision Number", F("%02X", q[5]));
        static const char *const names[44] = {
            "    640 x 350 @ 85 Hz", "    640 x 400 @ 85 Hz", "    720 x 400 @ 85 Hz", "    640 x 480 @ 85 Hz",
            "    848 x 480 @ 60 Hz", "    800 x 600 @ 85 Hz", "    1024 x 768 @ 85 Hz", "    1152 x 864 @ 75 Hz",
            "    1280 x 768 @ 60 Hz (Reduced Blanking)", "    1280 x 768 @ 60 Hz", "    1280 x 768 @ 75 Hz",
            "    1280 x 768 @ 85 Hz", "    1280 x 960 @ 60 Hz", "    1280 x 960 @ 85 Hz", "    1280 x 1024 @ 60 Hz",
            "    1280 x 1024 @ 85 Hz", "    1360 x 768 @ 60 Hz", "    1440 x 900 @ 60 Hz (Reduced Blanking)",
            "    1440 x 900 @ 60 Hz", "    1440 x 900 @ 75 Hz", "    1440 x 900 @ 85 Hz",
            "    1400 x 1050 @ 60 Hz (Reduced Blanking)", "    1400 x 1050 @ 60 Hz", "    1400 x 1050 @ 75 Hz",
            "    1400 x 1050 @ 85 Hz", "    1680 x 1050 @ 60 Hz (Reduced Blanking)", "    1680 x 1050 @ 60 Hz",
            "    1680 x 1050 @ 75 Hz", "    1680 x 1050 @ 85 Hz", "    1600 x 1200 @ 60 Hz", "    1600 x 1200 @ 65 Hz",
            "    1600 x 1200 @ 70 Hz", "    1600 x 1200 @ 75 Hz", "    1600 x 1200 @ 85 Hz", "    1792 x 1344 @ 60 Hz",
            "    1792 x 1344 @ 75 Hz", "    1856 x 1392 @ 60 Hz", "    1856 x 1392 @ 75 Hz",
            "    1920 x 1200 @ 60 Hz (Reduced Blanking)", "    1920 x 1200 @ 60 Hz", "    1920 x 1200 @ 75 Hz",
            "    1920 x 1200 @ 85 Hz", "    1920 x 1440 @ 60 Hz", "    1920 x 1440 @ 75 Hz"};
        // Walks the support bits from the top bit of byte 6, so the order of the names must match
        // the bit order. Entry 8 is bit 7 of byte 7, and the last, entry 43, is bit 4 of byte 11,
        // which leaves the low nibble for the reserved row.
        for (int k = 0; k < 44; ++k)
            row("", names[k], sup((q[6 + k / 8] >> (7 - k % 8)) & 1));
        row("", "Reserved,\t4 Bits", F("%01Xh", q[11] & 0x0F));
        row("", "Byte 12~17 : Reserved", dump(q + 12, 6, true));
        return;
    }
    default:
        break;
    }
    // Tags not handled above arrive here and get a raw dump of their payload; the title depends on
    // whether the tag is 10h, above it or below it.
    if (tag == 0x10)
        title("Dummy Descriptor\t(0x10h)");
    else if (tag >= 0x11)
        title(F("Reserved Data Tag Numbers\t(0x%02Xh)", tag).c_str());
    else
        title("Manufacturer Specified\t(0x00~0x0F)");
    row("", "Byte 5 to Byte 12", dump(q + 5, 8, true));
    row("", "Byte 13 to Byte 17", dump(q + 13, 5, true));
}

// Gives the display name for a block's first byte. A name here does not mean the block is decoded:
// EdidDecodeFrom decodes only tag 02h among the extensions.
const char *blockName(int tag)
{
    switch (tag) {
    case 0x00: return "Base EDID";
    case 0x02: return "CTA-861 Extension Block";
    case 0x10: return "Video Timing Extension Block";
    case 0x20: return "EDID 2.0 Extension Block";
    case 0x40: return "Display Information Extension Block";
    case 0x50: return "Localized String Extension Block";
    case 0x60: return "Microdisplay Interface Extension Block";
    case 0x70: return "DisplayID Extension Block";
    case 0xF0: return "Block Map Extension Block";
    case 0xFF: return "Manufacturer-Specific Extension Block";
    default: return "Unknown EDID Extension Block";
    }
}

} // namespace

// Appends one row, starting a new group when one was requested through m_newGroup, when the row
// carries an offset, or when no group exists yet. Rows with an empty offset therefore join the
// group of the last row that had one. A request and an offset on the same row open a single group,
// and the request is then used up.
void cEdidListSink::addRow(const char *offset, const char *label, const char *value)
{
    EdidRow r{QString::fromLatin1(offset), QString::fromLatin1(label), QString::fromLatin1(value)};
    if (m_newGroup || !r.offset.isEmpty() || m_groups->isEmpty())
        m_groups->append(QList<EdidRow>());
    m_newGroup = false;
    m_groups->last().append(r);
}

// Decodes block 0 in byte order; b must have 128 readable bytes. Apart from the all-zero case, a
// bad header or checksum is only noted in its row and decoding goes on.
void EdidDecodeBaseBlock(const uchar b[128], cEdidRowSink &sink)
{
    Rows row{sink};
    bool empty = true;
    for (int i = 0; i < 128; ++i)
        empty = empty && !b[i];
    if (empty) {
        row(off(0), "Header", "Empty block (all 128 bytes are 00h), not decoded");
        return;
    }
    static const uchar header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::string h = dump(b, 8, true);
    if (std::memcmp(b, header, 8) != 0)
        h += " (invalid, expected 00 FF FF FF FF FF FF 00)";
    row(off(0), "Header", h);
    BaseInfo bi;
    // Clamped to 4 so that tests for revision 4 also cover higher values; the raw byte is still
    // shown in its own row.
    bi.revision = std::min<int>(b[0x13], 4);
    bi.analog = !(b[0x14] & 0x80);
    bi.panel = panelLayout(b);
    // The manufacturer code is big-endian, unlike the product code and serial number below. It
    // packs three letters of five bits, 1 standing for A: 04h 43h is 0443h, which splits into 1,
    // 2, 3 and gives "ABC".
    const int code = (b[8] << 8) | b[9];
    const char id[4] = {char(0x40 + ((code >> 10) & 0x1F)), char(0x40 + ((code >> 5) & 0x1F)), char(0x40 + (code & 0x1F)), 0};
    row(off(8), "ID Manufacturer Name", id);
    row(off(0x0A), "ID Product Code", F("%04Xh", b[10] | (b[11] << 8)));
    // The top byte is widened to unsigned before the shift, as a value of 80h or more shifted by
    // 24 would not fit a signed int.
    row(off(0x0C), "ID Serial Number", F("%08Xh", unsigned(b[12] | (b[13] << 8) | (b[14] << 16) | (unsigned(b[15]) << 24))));
    // The year counts from 1990, so 30 means 2020. Week 255 turns it into a model year, 0 means
    // that no week is given, and 55 to 254 are shown as reserved.
    const int w = b[16], year = b[17] + 1990;
    std::string wy;
    if (w == 255)
        wy = F("Model Year = %d", year);
    else if (w >= 55)
        wy = F("Manufacture Year = %d, Weeks %d (reserved, valid range is 1 - 54)", year, w);
    else if (w >= 1)
        wy = F("Manufacture Year = %d, Weeks %d", year, w);
    else
        wy = F("Manufacture Year = %d", year);
    row(off(0x10), "Week and Year of Manufacture or Model Year", wy);
    row(off(0x12), "EDID Version Number", F("%02Xh", b[0x12]));
    row(off(0x13), "EDID Revision Number", F("%02Xh", b[0x13]));
    const uchar vi = b[20];
    row(off(0x14), "Input Video Signal Interface", (vi & 0x80) ? "Digital" : "Analog");
    if (!(vi & 0x80)) {
        static const char *const lv[4] = {"0.700 : 0.300 : 1.000", "0.714 : 0.286 : 1.000", "1.000 : 0.400 : 1.400",
                                          "0.700 : 0.000 : 0.700"};
        row("", "Signal Level Standard: Video : Sync : Total", lv[(vi >> 5) & 3]);
        row("", "Video Setup", (vi & 0x10) ? "Blank-to-Black setup or pedestal" : "Blank Level = Black Level");
        row("", "Separate Sync H & V Signals", sup(vi & 8));
        row("", "Composite Sync Signal on Horizontal", sup(vi & 4));
        row("", "Composite Sync Signal on Green Video", sup(vi & 2));
        row("", "Serration on the Vertical Sync", sup(vi & 1));
    } else if (bi.revision == 2 || bi.revision == 3) {
        row("", "DFP 1.x compatible TMDS", yesNo(vi & 1));
    } else if (bi.revision == 4) {
        // Codes 1 to 6 map to even depths from 6 to 16 bits: code 2 gives 2 * 2 + 4 = 8. Codes 0
        // and 7 have no depth.
        const int depth = (vi >> 4) & 7;
        row("", "Color Bit Depth",
            depth == 0 ? std::string("Undefined") : depth == 7 ? std::string("Reserved") : F("%d Bits per Primary Color", 2 * depth + 4));
        static const char *const ifs[6] = {"Not defined", "DVI is supported", "HDMI-a is supported", "HDMI-b is supported",
                                           "MDDI is supported", "DisplayPort is supported"};
        const int s = vi & 0x0F;
        row("", "Digital Video Interface Standard Supported", s <= 5 ? std::string(ifs[s]) : F("Reserved (0x%02X)", s));
    }
    const int hs = b[21], vs = b[22];
    std::string size;
    // Two nonzero bytes are a size in centimetres. From revision 4 on, a single nonzero byte is an
    // aspect ratio instead: 79 in the first gives (79 + 99) / 100 = 1.78, and 79 in the second
    // gives 100 / 178 = 0.56. Older revisions report that case as unknown.
    if (hs && vs)
        size = F("Horizontal Screen Size = %d cm , Vertical Screen Size = %d cm", hs, vs);
    else if (bi.revision == 4 && hs)
        size = F("Aspect Ratio (Landscape) = %.2f : 1AR", (hs + 99) / 100.0);
    else if (bi.revision == 4 && vs)
        size = F("Aspect Ratio (Portrait) = %.2f : 1AR", 100.0 / (vs + 99));
    else
        size = "The screen size or aspect ratio are unknown or undefined";
    row(off(0x15), "Horizontal and Vertical Screen Size or Aspect Ratio", size);
    // 255 is reserved as a marker; other values are hundredths above 1.00, so 120 gives 2.20.
    row(off(0x17), "Display Transfer Characteristics (GAMMA)",
        b[23] == 255 ? std::string("GAMMA value is stored in an extension block") : F("GAMMA = %.2f", (b[23] + 100) / 100.0));
    const uchar fs = b[24];
    row(off(0x18), "Standby Mode", sup(fs & 0x80));
    row("", "Suspend Mode", sup(fs & 0x40));
    row("", "Active Off = Very Low Power", sup(fs & 0x20));
    row("", "sRGB Standard", (fs & 4) ? "Default color space" : "Not Default color space");
    row("", bi.revision < 4 ? "Preferred Timing Mode (first detailed timing is the preferred timing)"
                            : "Preferred Timing Mode includes the native pixel format and preferred refresh rate of the display device",
        yesNo(fs & 2));
    row("", bi.revision < 4 ? "Default GTF supported" : "Display is continuous frequency", yesNo(fs & 1));
    // Bits 4-3 of the feature byte are a color type for analog or pre-revision 4 displays, and a
    // list of extra encodings for digital ones from revision 4.
    if (bi.analog || bi.revision < 4) {
        static const char *const ct[4] = {"Monochrome or Grayscale display", "RGB color display", "Non-RGB color display",
                                          "Display Color Type is Undefined"};
        row("", "Display Color Type", ct[(fs >> 3) & 3]);
    } else {
        static const char *const ce[4] = {"", " & YCrCb 4:4:4", " & YCrCb 4:2:2", " & YCrCb 4:4:4 & YCrCb 4:2:2"};
        row("", "Supported Color Encoding Format", F("RGB 4:4:4%s", ce[(fs >> 3) & 3]));
    }
    row(off(0x19), "Color Characteristic", "");
    // Bytes 25 and 26 carry the low two bits of the eight coordinates whose upper bits follow from
    // byte 27. A red x of A0h with low bits 2 is 642, and 642 * 10000 / 1024 gives 0.6269.
    row("", "    Red_x, Red_y", chroma(b[27], (b[25] >> 6) & 3) + ", " + chroma(b[28], (b[25] >> 4) & 3));
    row("", "    Green_x, Green_y", chroma(b[29], (b[25] >> 2) & 3) + ", " + chroma(b[30], b[25] & 3));
    row("", "    Blue_x,  Blue_y", chroma(b[31], (b[26] >> 6) & 3) + ", " + chroma(b[32], (b[26] >> 4) & 3));
    row("", "    White_x, White_y", chroma(b[33], (b[26] >> 2) & 3) + ", " + chroma(b[34], b[26] & 3));
    static const char *const est[17] = {
        "    720 x 400 @ 70Hz, Source:IBM, VGA",        "    720 x 400 @ 88Hz, Source:IBM, XGA2",
        "    640 x 480 @ 60Hz, Source:IBM, VGA",        "    640 x 480 @ 67Hz, Source:Apple, Mac II",
        "    640 x 480 @ 72Hz, Source:VESA",            "    640 x 480 @ 75Hz, Source:VESA",
        "    800 x 600 @ 56Hz, Source:VESA",            "    800 x 600 @ 60Hz, Source:VESA",
        "    800 x 600 @ 72Hz, Source:VESA",            "    800 x 600 @ 75Hz, Source:VESA",
        "    832 x 624 @ 75Hz, Source:Apple, Mac II",   "    1024 x 768 @ 87Hz(I), Source:IBM - Interlaced",
        "    1024 x 768 @ 60Hz, Source:VESA",           "    1024 x 768 @ 70Hz, Source:VESA",
        "    1024 x 768 @ 75Hz, Source:VESA",           "    1280 x 1024 @ 75Hz, Source:VESA",
        "    1152 x 870 @ 75Hz, Source:Apple, Mac II"};
    row(off(0x23), "Established Timing I", "");
    for (int k = 0; k < 8; ++k)
        row("", est[k], sup((b[35] >> (7 - k)) & 1));
    row("", "Established Timing II", "");
    for (int k = 0; k < 8; ++k)
        row("", est[8 + k], sup((b[36] >> (7 - k)) & 1));
    row("", "Manufacturer's Timings", "");
    row("", est[16], sup(b[37] & 0x80));
    row("", "Reserved, 7Bits", F("%02Xh", b[37] & 0x7F));
    // Just the first of the eight timings passes an offset, which keeps them together in one group
    // of the list sink.
    for (int k = 0; k < 8; ++k)
        standardTiming(row, k + 1, b[38 + 2 * k], b[39 + 2 * k], k == 0 ? std::string("0x26") : std::string(), bi);
    // The slots lie at 54, 72, 90 and 108.
    for (int i = 0; i < 4; ++i)
        descriptor(row, b, i + 1, 54 + 18 * i, bi);
    row(off(0x7E), "Extention Flag", F("%02Xh", b[126]));
    // The 128 bytes, checksum included, must add up to a multiple of 256.
    int sum = 0;
    for (int i = 0; i < 128; ++i)
        sum += b[i];
    row(off(0x7F), "CheckSum", (sum & 0xFF) ? F("%02Xh, Error!", b[127]) : F("%02Xh", b[127]));
}

// Counts the detailed timings in a block. Number 0 selects the four fixed slots of the base
// layout; other numbers are read as a CTA extension, and a block with another tag counts as 0.
int EdidCountDtds(const uchar b[128], int blockNumber)
{
    int n = 0;
    if (blockNumber == 0) {
        for (int p = 54; p <= 108; p += 18)
            if (b[p] || b[p + 1])
                ++n;
        return n;
    }
    // Byte 2 gives the offset of the first timing. Offsets below 4 would fall inside the block
    // header, so they mean no timings.
    const int d = b[2];
    if (b[0] != 0x02 || d < 4 || d > 127)
        return 0;
    // A slot must end by byte 126, since byte 127 is the checksum. Starting at offset 4, six slots
    // fit, the last at 94. An all-zero slot is padding and ends the list, while a slot with other
    // data but a zero clock is passed over.
    for (int o = d; o + 17 <= 126; o += 18) {
        bool zero = true;
        for (int i = 0; i < 18; ++i)
            zero = zero && !b[o + i];
        if (zero)
            break;
        if (b[o] || b[o + 1])
            ++n;
    }
    return n;
}

// Rebuilds image.groups from scratch, so groups from an earlier decode are discarded. The sink
// writes into the same image that EdidDecodeFrom reads; this works because that function does not
// read the groups.
void EdidDecode(EdidImage &image)
{
    image.groups.clear();
    cEdidListSink sink(&image.groups);
    EdidDecodeFrom(image, 0, sink);
}

// Sends the blocks from fromBlock onward to the sink; zero or less includes the base block.
// Earlier blocks are still examined, as they affect the extension limit and the timing count.
void EdidDecodeFrom(const EdidImage &image, int fromBlock, cEdidRowSink &sink)
{
    // Keeps the count within the 16 blocks of the local array. The minimum of 1 means block 0 is
    // read even if blockCount is 0, so image.bytes must hold at least 128 bytes.
    const int n = std::max(1, std::min(16, image.blockCount));
    uchar blocks[16][128];
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < 128; ++i)
            blocks[k][i] = uchar(image.bytes[128 * k + i]);
    if (fromBlock <= 0) {
        sink.newGroup();
        EdidDecodeBaseBlock(blocks[0], sink);
    }
    // The extension count in byte 126 is used only when block 0 is valid; -1 switches the limit
    // off.
    int limit = image.block0Valid ? blocks[0][126] : -1;
    // The first extension can replace that count. Its first data block must start at byte 4 with
    // tag 7, a length of at least 2 and extended tag 78h, as in E2h 78h; byte 6 is then the limit.
    // Requiring a timing offset of 7 or more ensures that bytes 4 to 6 belong to the data blocks.
    if (n >= 2 && blocks[1][0] == 0x02 && blocks[1][1] >= 3 && blocks[1][2] >= 7 && (blocks[1][4] >> 5) == 7 &&
        (blocks[1][4] & 0x1F) >= 2 && blocks[1][5] == 0x78)
        limit = blocks[1][6];
    // Running number of detailed timings in the blocks before the current one, handed to
    // EdidDecodeCtaBlock. This is why blocks below fromBlock are counted before being skipped.
    int dtds = EdidCountDtds(blocks[0], 0);
    Rows row{sink};
    for (int b = 1; b < n; ++b) {
        if (b < fromBlock) {
            dtds += EdidCountDtds(blocks[b], b);
            continue;
        }
        // The error rows below have an empty offset, so without this request they could end up in
        // the group of the previous block.
        sink.newGroup();
        int sum = 0;
        for (int i = 0; i < 128; ++i)
            sum += blocks[b][i];
        // The checksum is tested before the limit, so a damaged block beyond the limit is reported
        // as a checksum error.
        if (sum & 0xFF) {
            row("", F("EDID block %d: checksum error (128 bytes sum to %02Xh, not 00h) - not decoded", b, sum & 0xFF), "");
        } else if (limit >= 0 && b > limit) {
            row("", F("EDID block %d: beyond the extension block count of block 0 (%d) - not decoded", b, limit), "");
        } else {
            const int tag = blocks[b][0];
            row(off(0), F("Block %d, %s", b, blockName(tag)), F("Tag %02Xh", tag));
            if (tag == 0x02)
                EdidDecodeCtaBlock(blocks[b], dtds, sink);
            else
                row("", "Extension block", "not decoded (only the CTA-861 extension, tag 02h, is decoded)");
            // Reached only if the sum was correct, so unlike the base block this row needs no
            // error text.
            row(off(0x7F), "Checksum", F("0x%02X", blocks[b][127]));
        }
        // Added after decoding, so that a block's own timings are not part of the count it
        // receives.
        dtds += EdidCountDtds(blocks[b], b);
    }
}

// Copies out the next group of rows and advances the cursor. Start with *cursor at 0 and call
// until it returns -1: with three groups the results are 1, 2, 3 and then -1. The return value is
// the new cursor, not the index of the group just copied.
int EdidNextGroup(EdidImage &image, QList<EdidRow> *out, int *cursor)
{
    if (!out || !cursor)
        return -1;
    // Cursor 0 decodes the image anew, so resetting the cursor also picks up changed bytes. Later
    // calls use the stored groups.
    if (*cursor == 0)
        EdidDecode(image);
    // At the end of the list, or for a negative cursor, neither *out nor the cursor is changed, so
    // further calls keep returning -1.
    if (*cursor < 0 || *cursor >= image.groups.size())
        return -1;
    *out = image.groups[*cursor];
    return ++*cursor;
}

} // namespace pa::modules::dpaux
