// The CTA-861 extension block of an EDID: header, data block collection,
// detailed timing descriptors and padding.

#include "pa/modules/dpaux/edid/Edid.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numeric>
#include <string>

namespace pa::modules::dpaux {

namespace {

using uchar = unsigned char;

// One row of the VIC timing table, kept in narrow integers and copied field by field into an
// EdidTiming by CtaVicTiming. vActive is the height of the whole frame even for interlaced
// formats, because EdidDescribeTiming halves it to get the lines of a field. pixelKHz is in kHz,
// and a nonzero hPos or vPos means positive sync polarity.
struct VicEntry {
    quint16 vic, hActive, vActive, aspectW, aspectH;
    quint32 pixelKHz;
    quint8 interlaced;
    quint16 hFront, hSync, hBack;
    quint8 hPos;
    quint16 vFront, vSync, vBack;
    quint8 vPos;
};

// The included rows are positional initialisers, so the order of the fields in VicEntry and the
// order of the columns in the .inc file have to change together.
const VicEntry kVics[] = {
#include "pa/modules/dpaux/edid/CtaVicTable.inc"
};

// The format attribute lets the compiler check the arguments against the format string; 1 and 2
// are the positions of the format and of the first variable argument.
std::string F(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a fixed stack buffer, so a result longer than 767 characters is cut rather than
// grown. The long hex dumps avoid that limit because dump() calls this once per byte and joins the
// pieces itself.
std::string F(const char *format, ...)
{
    char buf[768];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    // vsnprintf returns the length the full text would have had, which can exceed the buffer, and
    // a negative number on an encoding error. The length is therefore clamped to what was really
    // written, or to 0.
    return std::string(buf, n < 0 ? 0 : std::min<size_t>(size_t(n), sizeof buf - 1));
}

std::string off(int p) { return F("0x%02X", p); }

// Two hex digits per byte with single spaces between them: the bytes 10 and 255 give "0A FF". A
// count of zero gives an empty string.
std::string dump(const uchar *b, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += F(i ? " %02X" : "%02X", b[i]);
    return s;
}

// Lets the decoders write a row as a plain call, row(offset, label, value). It only borrows the
// sink, which has to outlive it. Rows that follow a block's first row pass an empty offset.
struct Rows {
    cEdidRowSink &sink;
    // The pointers handed over belong to strings that are often temporaries of the calling
    // expression, so they are valid only until addRow returns.
    void operator()(const std::string &o, const std::string &l, const std::string &v) { sink.addRow(o.c_str(), l.c_str(), v.c_str()); }
};

// The SVD list of the collection (payloads of the Video Data Blocks before the DTDs).
struct Svds {
    // Raw SVD bytes in the order they were found, including values that name no format, since
    // other blocks refer to an SVD by its position in this list. Only the first `count` entries
    // are initialised.
    uchar list[128];
    int count = 0;
};

// Turns an SVD byte into a VIC. Bit 7 is a native flag only for 129 to 192, and testing bit 6 of s
// - 1 singles out the ranges where the byte has to stay whole. For example 144 gives 143 (0x8F),
// bit 6 is clear, and the VIC is 16; 193 gives 192 (0xC0), bit 6 is set, and the VIC stays 193.
int svdVic(uchar s) { return ((s - 1) & 0x40) ? s : (s & 0x7F); }

// Writes one VIC with its timing. When the table has no such VIC there is no timing text to carry
// `extra`, so it moves into the label, as in "Unknown (VIC 200, native)", and the value stays
// empty.
void vicRow(Rows &row, const std::string &o, int vic, const std::string &extra, const char *prefix)
{
    EdidTiming t;
    if (CtaVicTiming(vic, t))
        row(o, F("%sVIC %d", prefix, vic), EdidDescribeTiming(t, extra));
    else
        row(o, F("%sUnknown (VIC %d%s%s)", prefix, vic, extra.empty() ? "" : ", ", extra.c_str()), "");
}

// Resolves a zero-based position in the SVD list, as used by the 3D fields of the HDMI block and
// by the 4:2:0 capability map. A position past the list still gives a row, with the number shown
// one-based: index 10 with 8 SVDs reads "SVD Index 11 is out of range".
void svdIndexRow(Rows &row, const Svds &svds, int i, const std::string &extra, const char *prefix)
{
    if (i >= 0 && i < svds.count) {
        vicRow(row, "", svdVic(svds.list[i]), extra, prefix);
        return;
    }
    row("", F("%sSVD Index %d is out of range%s%s%s", prefix, i + 1, extra.empty() ? "" : " (", extra.c_str(),
              extra.empty() ? "" : ")"),
        "");
}

// `length` is the length from the block header, before the extended tag byte is taken off. That is
// how a tag 7 block with no room for its extended tag is told apart from one with an unknown
// extended tag; `ext` is not looked at in the first case, so the caller may pass -1.
const char *dataBlockName(int tag, int ext, int length)
{
    switch (tag) {
    case 1: return "Audio Data Block";
    case 2: return "Video Data Block";
    case 3: return "Vendor-Specific Data Block";
    case 4: return "Speaker Allocation Data Block";
    case 5: return "VESA Display Transfer Characteristics Data Block";
    case 6: return "Reserved Data Block (tag 6)";
    case 7: break;
    default: return "Unknown CTA-861 Data Block";
    }
    if (length == 0)
        return "Unknown CTA-861 Data Block (extended tag truncated)";
    switch (ext) {
    case 0x00: return "Video Capability Data Block";
    case 0x01: return "Vendor-Specific Video Data Block";
    case 0x02: return "VESA Video Display Device Data Block";
    case 0x03: return "VESA Video Timing Block Extension";
    case 0x04: return "Reserved for HDMI Video Data Block";
    case 0x05: return "Colorimetry Data Block";
    case 0x06: return "HDR Static Metadata Data Block";
    case 0x07: return "HDR Dynamic Metadata Data Block";
    case 0x08: return "Native Video Resolution Data Block";
    case 0x0D: return "Video Format Preference Data Block";
    case 0x0E: return "YCbCr 4:2:0 Video Data Block";
    case 0x0F: return "YCbCr 4:2:0 Capability Map Data Block";
    case 0x10: return "Reserved for CTA-861 Miscellaneous Audio Fields";
    case 0x11: return "Vendor-Specific Audio Data Block";
    case 0x12: return "HDMI Audio Data Block";
    case 0x13: return "Room Configuration Data Block";
    case 0x14: return "Speaker Location Data Block";
    case 0x20: return "InfoFrame Data Block";
    case 0x21: return "Product Information Data Block";
    case 0x22: return "DisplayID Type VII Video Timing Data Block";
    case 0x23: return "DisplayID Type VIII Video Timing Data Block";
    case 0x2A: return "DisplayID Type X Video Timing Data Block";
    case 0x78: return "HDMI Forum EDID Extension Override Data Block";
    case 0x79: return "HDMI Forum Sink Capability Data Block";
    case 0x7A: return "HDMI Forum Source-Based Tone Mapping Data Block";
    default: break;
    }
    // The range checks come after the switch so that a code listed there gets its own name and
    // only the gaps fall into the general video, audio and HDMI groups.
    if (ext >= 0x09 && ext <= 0x0C)
        return "Unknown CTA-861 Video-Related Data Block";
    if (ext >= 0x15 && ext <= 0x1F)
        return "Unknown CTA-861 Audio-Related Data Block";
    if (ext >= 0x7B && ext <= 0x7F)
        return "Unknown CTA-861 HDMI-Related Data Block";
    return "Unknown CTA-861 Data Block";
}

void notDecoded(Rows &row, const uchar *p, int n) { row("", "not decoded", n > 0 ? dump(p, n) : std::string("(no payload)")); }

// Decodes a run of three-byte audio descriptors. b0 holds the format code in bits 6..3 and usually
// the channel count less one in bits 2..0, b1 the sample rates, and b2 something that depends on
// the format. An empty block passes the length check and adds no rows.
void audioBlock(Rows &row, const uchar *p, int L)
{
    // Without a whole number of descriptors it is unclear where the extra bytes belong, so none of
    // the block is decoded.
    if (L % 3) {
        row("", "Broken audio block length", "not decoded");
        return;
    }
    static const char *const formats[15] = {"", "Linear PCM", "AC-3", "MPEG 1 (Layers 1 & 2)", "MPEG 1 Layer 3 (MP3)",
                                            "MPEG2 (multichannel)", "AAC LC", "DTS", "ATRAC", "One Bit Audio",
                                            "Enhanced AC-3 (DD+)", "DTS-HD", "MAT (MLP)", "DST", "WMA Pro"};
    static const char *const exts[16] = {"Unknown Audio Ext Format", "HE AAC (Obsolete)", "HE AAC v2 (Obsolete)",
                                         "MPEG Surround (Obsolete)", "MPEG-4 HE AAC", "MPEG-4 HE AAC v2", "MPEG-4 AAC LC",
                                         "DRA", "MPEG-4 HE AAC + MPEG Surround", "Unknown Audio Ext Format",
                                         "MPEG-4 AAC LC + MPEG Surround", "MPEG-H 3D Audio", "AC-4", "L-PCM 3D Audio",
                                         "Auro-Cx", "MPEG-D USAC"};
    for (int i = 0; i + 2 < L; i += 3) {
        const uchar b0 = p[i], b1 = p[i + 1], b2 = p[i + 2];
        const int f = (b0 >> 3) & 0x0F;
        if (f == 0) {
            row("", "  Reserved (0x00)", "");
            continue;
        }
        // `e` stays -1 for formats below 15, so the later tests on `e` can be made without testing
        // the format code again.
        int e = -1;
        int channels = (b0 & 7) + 1;
        if (f < 15) {
            row("", formats[f], "");
        } else {
            // Format 15 is an escape: the real format is in the top five bits of b2. That can be
            // as high as 31 while the table has 16 names, so larger codes use entry 0, the unknown
            // one.
            e = b2 >> 3;
            row("", exts[e < 16 ? e : 0], "");
            // L-PCM 3D spreads a five-bit channel count over two bytes: bit 7 of b1 is worth 16,
            // bit 7 of b0 is worth 8, and the low three bits of b0 give the rest. With all of them
            // set this is 16 + 8 + 7 + 1 = 32 channels.
            if (e == 13)
                channels = (((b1 >> 7) << 4) | ((b0 >> 7) << 3) | (b0 & 7)) + 1;
            else if (e == 11) {
                // The low three bits of b0 are a level here and not a channel count, so -1
                // suppresses the channel row below.
                channels = -1;
                static const char *const levels[8] = {"Unspecified", "Level 1", "Level 2", "Level 3", "Level 4", "Level 5",
                                                      "Unknown", "Unknown"};
                row("", "  MPEG-H 3D Audio Level", levels[b0 & 7]);
            } else if (e == 12 || e == 14)
                channels = (b0 & 7) ? -1 : 1;
        }
        if (channels > 0)
            row("", "  Max channels", F("%d", channels));
        // The names run from the highest rate, bit 6, down to bit 0, which is why the mask counts
        // backwards. A b1 of 0x07 prints "48 44.1 32".
        static const char *const rates[7] = {"192", "176.4", "96", "88.2", "48", "44.1", "32"};
        std::string rs;
        for (int k = 0; k < 7; ++k)
            if (b1 & (1 << (6 - k)))
                rs += (rs.empty() ? "" : " ") + std::string(rates[k]);
        row("", "  Supported sample rates (kHz)", rs);
        // Both PCM forms keep the sample sizes in the low three bits of b2, with bit 2 for 24 bits
        // and bit 0 for 16. For the 3D form the upper five bits of the same byte are the extended
        // code already read into `e`.
        if (f == 1 || e == 13) {
            std::string ss;
            static const char *const sizes[3] = {"24", "20", "16"};
            for (int k = 0; k < 3; ++k)
                if (b2 & (1 << (2 - k)))
                    ss += (ss.empty() ? "" : " ") + std::string(sizes[k]);
            row("", "  Supported sample sizes (bits)", ss);
        } else if (f >= 2 && f <= 8) {
            // The byte counts in units of 8 kb/s, so 80 stands for 640 kb/s.
            row("", "  Maximum bit rate", F("%d kb/s", b2 * 8));
        } else if (f == 10) {
            if (b2 & 1)
                row("", "  Supports Joint Object Coding", "Yes");
            if (b2 & 2)
                row("", "  Supports Joint Object Coding with ACMOD28", "Yes");
        } else if (f == 11) {
            if (b2 & 2)
                row("", "  Supports DTS:X", "Yes");
            row("", "  Audio Format Code dependent value", F("0x%02x", b2));
        } else if (f == 12) {
            if (b2 & 1) {
                row("", "  Supports Dolby TrueHD, object audio PCM and channel-based PCM", "Yes");
                row("", (b2 & 2) ? "  Hash calculation not required for object audio PCM or channel-based PCM"
                                 : "  Hash calculation required for object audio PCM or channel-based PCM",
                    "Yes");
            } else {
                row("", "  Supports only Dolby TrueHD", "Yes");
            }
        } else if (f == 14) {
            row("", "  Profile", F("%d", b2 & 7));
        } else if (f == 9) {
            row("", "  Audio Format Code dependent value", F("0x%02x", b2));
        } else if (f == 15) {
            if (e == 13) {
                // handled with the sample sizes above
            } else if (e == 11) {
                if (b2 & 1)
                    row("", "  Supports MPEG-H 3D Audio Low Complexity Profile", "Yes");
            } else if (e == 4 || e == 5 || e == 6 || e == 8 || e == 10) {
                std::string fl;
                if (b2 & 4)
                    fl = "1024_TL";
                if (b2 & 2)
                    fl += (fl.empty() ? "" : " ") + std::string("960_TL");
                row("", "  AAC audio frame lengths", fl);
                if ((e == 8 || e == 10) && (b2 & 1))
                    row("", "  Supports implicitly and explicitly signaled MPEG Surround data", "Yes");
                if (e == 6 && (b2 & 1))
                    row("", "  Supports 22.2ch System H", "Yes");
            } else if (e == 12 || e == 14) {
                row("", "  Audio Format Code dependent value", F("%d", b2 & 7));
            }
        }
    }
}

// A latency byte holds milliseconds / 2 + 1, so 51 reads as 2 * (51 - 1) = 100 ms. 0 and 255 are
// special values and have to be tested before the formula, which would give -2 and 508 for them.
void latencyRows(Rows &row, uchar v, uchar a, bool interlaced)
{
    row("", interlaced ? "Interlaced video latency" : "Video latency",
        v == 0 ? std::string("Unknown") : v == 255 ? std::string("Video not supported") : F("%d ms", 2 * (v - 1)));
    row("", interlaced ? "Interlaced audio latency" : "Audio latency",
        a == 0 ? std::string("Unknown") : a == 255 ? std::string("Audio not supported") : F("%d ms", 2 * (a - 1)));
}

// Decodes the HDMI vendor block. `p` points just behind the three OUI bytes and `a` counts what is
// left. Nearly every field is optional, so each step checks `a` before it reads, and a short block
// simply ends the decoding after the rows it could fill. `svds` is needed for the 3D part, which
// names video formats by their position in the Video Data Blocks.
void hdmiVsdb(Rows &row, const uchar *p, int a, const Svds &svds)
{
    if (a <= 0) {
        row("", "Empty Data Block", "");
        return;
    }
    if (a == 1) {
        row("", "Source physical address", "truncated");
        return;
    }
    // The physical address is four nibbles, printed as CEC addresses are usually written: the
    // bytes 0x10 0x00 give 1.0.0.0.
    row("", "Source physical address", F("%x.%x.%x.%x", p[0] >> 4, p[0] & 0xF, p[1] >> 4, p[1] & 0xF));
    if (a >= 3) {
        // Bits 2 and 1 of this byte are not reported, so the bit numbers are listed instead of
        // being derived from the loop counter.
        static const int bits[6] = {7, 6, 5, 4, 3, 0};
        static const char *const names[6] = {"Supports_AI", "DC_48bit", "DC_36bit", "DC_30bit", "DC_Y444", "DVI_Dual"};
        for (int k = 0; k < 6; ++k)
            if (p[2] & (1 << bits[k]))
                row("", names[k], "Yes");
    }
    if (a >= 4)
        row("", "Maximum TMDS clock", F("%d MHz", p[3] * 5));
    if (a < 5)
        return;
    if (p[4] & 0x0F) {
        row("", "Supported Content Types", "");
        static const char *const ct[4] = {"  Graphics", "  Photo", "  Cinema", "  Game"};
        for (int k = 0; k < 4; ++k)
            if (p[4] & (1 << k))
                row("", ct[k], "Yes");
    }
    // From here on the layout has no fixed offsets: `n` is the position of the next unread byte
    // and moves on by two for each latency pair that is present.
    int n = 5;
    if (p[4] & 0x80) {
        if (a < 7)
            return;
        latencyRows(row, p[5], p[6], false);
        n = 7;
        // The interlaced pair is looked at only inside the branch for the first pair, so bit 6
        // without bit 7 has no effect on `n`.
        if (p[4] & 0x40) {
            if (a < 9)
                return;
            latencyRows(row, p[7], p[8], true);
            n = 9;
        }
    }
    if (!(p[4] & 0x20))
        return;
    // The video details start with two bytes, p[n] and p[n + 1], and both have to lie inside the
    // block.
    if (n + 1 >= a) {
        row("", "Extended HDMI video details", "truncated");
        return;
    }
    row("", "Extended HDMI video details", "");
    const uchar v = p[n];
    const bool present3d = v & 0x80;
    const int multi = (v >> 5) & 3;
    if (present3d) {
        row("", "  3D present", "Yes");
        if (multi == 1)
            row("", "  All advertised VICs are 3D-capable", "Yes");
        else if (multi == 2)
            row("", "  3D-capable-VIC mask present", "Yes");
    }
    const int is = (v >> 3) & 3;
    if (is == 1)
        row("", "  Base EDID image size indicates aspect ratio", "Yes");
    else if (is == 2)
        row("", "  Base EDID image size is in units of 1 cm", "Yes");
    else if (is == 3)
        row("", "  Base EDID image size is in units of 5 cm", "Yes");
    // The second detail byte packs two lengths: 0x64 means 3 HDMI VICs in the top three bits and 4
    // bytes of 3D data in the low five.
    const uchar w = p[n + 1];
    const int vicCount = w >> 5;
    int len3d = w & 0x1F;
    n += 2;
    // This one check covers the reads of the VIC list and the 3D data below; after it, only the
    // split of the 3D bytes among their parts needs testing.
    if (n + vicCount + len3d > a) {
        row("", "  HDMI_VIC_LEN / HDMI_3D_LEN", "exceed the data block, not decoded");
        return;
    }
    if (vicCount > 0) {
        row("", "  HDMI VICs", "");
        // HDMI VICs 1 to 4 are the 4K formats that also have ordinary VICs, so their timings come
        // from the same table. Entry 0 only fills the place of the unused number 0 and is kept out
        // by the range test on `hv`.
        static const int map[5] = {0, 95, 94, 93, 98};
        for (int k = 0; k < vicCount; ++k) {
            const int hv = p[n + k];
            EdidTiming t;
            std::string value = "Unknown";
            if (hv >= 1 && hv <= 4 && CtaVicTiming(map[hv], t))
                value = EdidDescribeTiming(t, "");
            row("", F("    %s", F("HDMI VIC %d", hv).c_str()), value);
        }
        n += vicCount;
    }
    if (len3d == 0)
        return;
    if (!present3d) {
        row("", "  HDMI_3D_LEN", "ignored, 3D_present = 0");
        return;
    }
    // A `multi` of 1 brings two bytes of 3D structures, and 2 brings two more with a VIC mask.
    // Checking the length here keeps the subtractions from `len3d` below from going negative.
    if (len3d < (multi == 2 ? 4 : 2) && (multi == 1 || multi == 2)) {
        row("", "  HDMI_3D_LEN", "too short for the 3D structure fields, not decoded");
        return;
    }
    if (multi == 1 || multi == 2) {
        if (p[n] & 0x80)
            row("", "  3D: Side-by-side (half, quincunx)", "Yes");
        if (p[n] & 0x01)
            row("", "  3D: Side-by-side (half, horizontal)", "Yes");
        static const char *const s3[7] = {"  3D: Top-and-bottom", "  3D: L + depth + gfx + gfx-depth", "  3D: L + depth",
                                          "  3D: Side-by-side (full)", "  3D: Line-alternative", "  3D: Field-alternative",
                                          "  3D: Frame-packing"};
        for (int k = 0; k < 7; ++k)
            if (p[n + 1] & (1 << (6 - k)))
                row("", s3[k], "Yes");
        len3d -= 2;
        n += 2;
    }
    // `n` now points at the 16-bit mask, stored high byte first. The second byte covers SVD
    // positions 0 to 7 and the first one 8 to 15, so the second is walked first to list the
    // formats in ascending order. Bit 2 of the first byte means position 10.
    if (multi == 2) {
        row("", "  3D VIC indices that support these capabilities", "");
        for (int k = 0; k < 8; ++k)
            if (p[n + 1] & (1 << k))
                svdIndexRow(row, svds, k, "", "    ");
        for (int k = 0; k < 8; ++k)
            if (p[n] & (1 << k))
                svdIndexRow(row, svds, 8 + k, "", "    ");
        len3d -= 2;
        n += 2;
    }
    if (len3d <= 0)
        return;
    row("", "  3D VIC indices with specific capabilities", "");
    // `len3d` has been reduced by the structure and mask bytes, so `end` is where the 3D data
    // stops. What remains is a list of entries of one or two bytes: the upper nibble of the first
    // byte is an SVD position and the lower one a 3D structure.
    const int end = n + len3d;
    while (n < end) {
        const uchar u = p[n];
        const int s = u & 0x0F;
        std::string text;
        switch (s) {
        case 0: text = "frame packing"; break;
        case 1: text = "field alternative"; break;
        case 2: text = "line alternative"; break;
        case 3: text = "side-by-side (full)"; break;
        case 4: text = "L + depth"; break;
        case 5: text = "L + depth + gfx + gfx-depth"; break;
        case 6: text = "top-and-bottom"; break;
        case 8: {
            // The detail is in the upper nibble of a second byte. If the data ends after the first
            // byte, 0 is used in its place and the entry reads "any subsampling".
            const int d = (n + 1 < end) ? (p[n + 1] >> 4) : 0;
            static const char *const details[11] = {", any subsampling", ", horizontal", ", not in use", ", not in use",
                                                    ", not in use", ", not in use", ", all quincunx combinations",
                                                    ", quincunx odd/left, odd/right", ", quincunx odd/left, even/right",
                                                    ", quincunx even/left, odd/right", ", quincunx even/left, even/right"};
            text = F("side-by-side%s", d <= 10 ? details[d] : ", reserved");
            break;
        }
        default: text = F("unknown (0x%x)", s); break;
        }
        svdIndexRow(row, svds, u >> 4, text, "    ");
        // Structures 8 and up carry a second byte, unknown ones included. Stepping by the wrong
        // size would make the loop read a detail byte as the next entry.
        n += s < 8 ? 1 : 2;
    }
}

// Takes the four-bit link rate code, where 1 is the first table entry. Callers leave out 0, and 7
// to 15 come out as unknown with their number.
std::string linkText(int v)
{
    static const char *const t[6] = {"3 Gbps per lane on 3 lanes", "3 and 6 Gbps per lane on 3 lanes",
                                     "3 and 6 Gbps per lane on 3 lanes, 6 Gbps on 4 lanes",
                                     "3 and 6 Gbps per lane on 3 lanes, 6 and 8 Gbps on 4 lanes",
                                     "3 and 6 Gbps per lane on 3 lanes, 6, 8 and 10 Gbps on 4 lanes",
                                     "3 and 6 Gbps per lane on 3 lanes, 6, 8, 10 and 12 Gbps on 4 lanes"};
    return (v >= 1 && v <= 6) ? std::string(t[v - 1]) : F("Unknown (0x%02x)", v);
}

// `names` runs from bit 7 down to bit 0, the reverse of the loops in this file that test 1 << k,
// so a table written for one kind cannot be used with the other.
void bitRows(Rows &row, uchar v, const char *const names[8])
{
    for (int k = 0; k < 8; ++k)
        if (v & (1 << (7 - k)))
            row("", names[k], "Yes");
}

// Shared by two carriers of the same fields: the HDMI Forum vendor block, where `p` is behind the
// OUI, and the extended block 0x79, where it is behind two reserved bytes. The first four bytes
// are required; later ones are read as far as `a` reaches.
void hdmiForum(Rows &row, const uchar *p, int a)
{
    if (a < 4) {
        row("", "HDMI Forum block too short", "not decoded");
        return;
    }
    row("", "Version", F("%d", p[0]));
    if (p[1])
        row("", "Maximum TMDS Character Rate", F("%d MHz", p[1] * 5));
    static const char *const b2[8] = {"SCDC Present", "SCDC Read Request Capable", "Supports Cable Status",
                                      "Supports Color Content Bits Per Component Indication",
                                      "Supports scrambling for <= 340 Mcsc", "Supports 3D Independent View signaling",
                                      "Supports 3D Dual View signaling", "Supports 3D OSD Disparity signaling"};
    bitRows(row, p[2], b2);
    if (p[3] >> 4)
        row("", "Max Fixed Rate Link", linkText(p[3] >> 4));
    static const char *const b3[4] = {"Supports UHD VIC", "Supports 16-bits/component Deep Color 4:2:0 Pixel Encoding",
                                      "Supports 12-bits/component Deep Color 4:2:0 Pixel Encoding",
                                      "Supports 10-bits/component Deep Color 4:2:0 Pixel Encoding"};
    for (int k = 0; k < 4; ++k)
        if (p[3] & (1 << (3 - k)))
            row("", b3[k], "Yes");
    if (a >= 5) {
        static const char *const b4[8] = {"Supports FAPA End Extended", "Supports QMS", "Supports Mdelta",
                                          "Supports media rates below VRRmin (CinemaVRR, deprecated)",
                                          "Supports negative Mvrr values", "Supports Fast Vactive",
                                          "Supports Auto Low-Latency Mode",
                                          "Supports a FAPA in blanking after first active video line"};
        bitRows(row, p[4], b4);
    }
    if (a >= 6)
        row("", "VRRmin", F("%d Hz", p[5] & 0x3F));
    // VRRmax has ten bits, whose top two share a byte with VRRmin. With p[5] = 0x70 and p[6] =
    // 0x00 the minimum is 0x30 = 48 Hz and the maximum is 1 * 256 + 0 = 256 Hz.
    if (a >= 7)
        row("", "VRRmax", F("%d Hz", ((p[5] >> 6) << 8) | p[6]));
    if (a >= 8) {
        static const char *const b7[8] = {"Supports VESA DSC 1.2a compression",
                                          "Supports Compressed Video Transport for 4:2:0 Pixel Encoding",
                                          "Supports QMS TFRmax", "Supports QMS TFRmin",
                                          "Supports Compressed Video Transport at any valid 1/16th bit bpp",
                                          "Supports 16 bpc Compressed Video Transport",
                                          "Supports 12 bpc Compressed Video Transport",
                                          "Supports 10 bpc Compressed Video Transport"};
        bitRows(row, p[7], b7);
    }
    if (a >= 9) {
        static const char *const slices[7] = {
            "up to 1 slice and up to (340 MHz/Ksliceadjust) pixel clock per slice",
            "up to 2 slices and up to (340 MHz/Ksliceadjust) pixel clock per slice",
            "up to 4 slices and up to (340 MHz/Ksliceadjust) pixel clock per slice",
            "up to 8 slices and up to (340 MHz/Ksliceadjust) pixel clock per slice",
            "up to 8 slices and up to (400 MHz/Ksliceadjust) pixel clock per slice",
            "up to 12 slices and up to (400 MHz/Ksliceadjust) pixel clock per slice",
            "up to 12 slices and up to (600 MHz/Ksliceadjust) pixel clock per slice"};
        if (p[8] & 0x0F) {
            // Values from 8 up all map to the seventh entry, the last in the table, which keeps
            // the index k - 1 within 0 to 6. Zero is excluded by the test above.
            const int k = (p[8] & 8) ? 7 : (p[8] & 0x0F);
            row("", "DSC Max Slices", slices[k - 1]);
        }
        if (p[8] >> 4)
            row("", "DSC Max Fixed Rate Link", linkText(p[8] >> 4));
    }
    // The field counts KiB less one, so 7 means (7 + 1) * 1024 = 8192 bytes. A zero field gives no
    // row instead of 1024.
    if (a >= 10 && (p[9] & 0x3F))
        row("", "Maximum number of bytes in a line of chunks", F("%d", ((p[9] & 0x3F) + 1) * 1024));
}

// Decodes the block whose header is at `pos`. The caller has to make sure that the header and its
// whole payload lie inside the 128 bytes, since only the length is checked here. The first row
// names the block and carries its offset; the rows below it have none.
void dataBlock(Rows &row, const uchar *block, int pos, const Svds &svds)
{
    const uchar h = block[pos];
    const int t = h >> 5;
    int L = h & 0x1F;
    const uchar *p = block + pos + 1;
    int x = -1;
    // For an extended block the first payload byte is the real tag. It is moved out of the payload
    // so that the branches below see only data: the header 0xE3 followed by 0x05 gives x = 5 and L
    // = 2. Otherwise `x` stays -1, which matches no extended tag.
    if (t == 7 && L > 0) {
        x = p[0];
        --L;
        ++p;
    }
    const std::string hv = F("%stag %02Xh, length %d", h >= 0xE0 ? "extended " : "", x >= 0 ? x : t, L);
    const char *name = dataBlockName(t, x, h & 0x1F);
    if (t == 3 || x == 0x01 || x == 0x11) {
        // The OUI is stored low byte first, so 03 0C 00 becomes 0x000C03. Bytes beyond a short
        // payload count as zero, which keeps the label printable.
        const int oui = (L > 2 ? p[2] << 16 : 0) | (L > 1 ? p[1] << 8 : 0) | (L > 0 ? p[0] : 0);
        const uchar o2 = L > 2 ? p[2] : 0, o1 = L > 1 ? p[1] : 0, o0 = L > 0 ? p[0] : 0;
        const char *who = nullptr;
        // The test on L matters because missing bytes were filled with zeros: a payload of just 03
        // 0C would otherwise pass for the HDMI OUI.
        if (L > 2 && oui == 0x000C03)
            who = "HDMI";
        else if (L > 2 && oui == 0xC45DD8)
            who = "HDMI Forum";
        const std::string label = who ? F("%s (%s), OUI %02X-%02X-%02X", name, who, o2, o1, o0)
                                      : F("%s, OUI %02X-%02X-%02X", name, o2, o1, o0);
        row(off(pos), label, hv);
        // A payload shorter than the OUI is used up entirely, so the rest passed on has length 0
        // and not a negative one.
        const int used = std::min(L, 3);
        if (t == 3 && who && oui == 0x000C03)
            hdmiVsdb(row, p + used, L - used, svds);
        else if (t == 3 && who)
            hdmiForum(row, p + used, L - used);
        else
            notDecoded(row, p + used, L - used);
        return;
    }
    row(off(pos), name, hv);
    if (t == 1) {
        audioBlock(row, p, L);
        return;
    }
    if (t == 2 || x == 0x0E) {
        for (int i = 0; i < L; ++i) {
            const uchar s = p[i];
            // Skips 0 and 128, which carry no VIC. They give no row here, yet they keep their
            // place in the Svds list so that positions still match.
            if (!(s & 0x7F))
                continue;
            // "native" is given for the same range, 129 to 192, in which svdVic strips bit 7. The
            // 4:2:0 block shares the loop but never gets the mark, as it has a different tag.
            vicRow(row, "", svdVic(s), (t == 2 && s >= 129 && s <= 192) ? "native" : "", "");
        }
        return;
    }
    if (t == 4) {
        if (L < 3) {
            row("", "Empty Data Block", "");
            return;
        }
        static const char *const names[20] = {
            "FL/FR - Front Left/Right", "LFE1 - Low Frequency Effects 1", "FC - Front Center", "RL/RR - Rear Left/Right",
            "RC - Rear Center", "FLC/FRC - Front Left/Right of Center", "RLC/RRC - Rear Left/Right of Center",
            "FLw/FRw - Front Left/Right Wide", "TpFL/TpFR - Top Front Left/Right", "TpC - Top Center",
            "TpFC - Top Front Center", "LS/RS - Left/Right Surround", "LFE2 - Low Frequency Effects 2",
            "TpBC - Top Back Center", "SiL/SiR - Side Left/Right", "TpSiL/TpSiR - Top Side Left/Right",
            "TpBL/TpBR - Top Back Left/Right", "BtFC - Bottom Front Center", "BtFL/BtFR - Bottom Front Left/Right",
            "TpLS/TpRS - Top Left/Right Surround"};
        // Joins the three bytes low byte first, so the index into `names` is the bit number: bit 0
        // of p[1] is bit 8, top front left/right. The table covers 20 of the 24 bits, and the rest
        // are ignored.
        const quint32 bits = quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
        for (int k = 0; k < 20; ++k)
            if (bits & (1u << k))
                row("", names[k], k <= 6 ? "Yes" : "Yes (Deprecated, use the RCDB)");
        return;
    }
    // Reached with x = -1 by plain tags without a branch above and by a tag 7 block of length 0.
    // These end in the default case, which dumps the payload.
    switch (x) {
    case 0x00: {
        if (L < 1) {
            row("", "Empty Data Block", "");
            return;
        }
        const uchar v = p[0];
        static const char *const scan[4] = {"No Data", "Always Overscanned", "Always Underscanned",
                                            "Supports both over- and underscan"};
        row("", "YCbCr quantization", (v & 0x80) ? "Selectable (via AVI YQ)" : "No Data");
        row("", "RGB quantization", (v & 0x40) ? "Selectable (via AVI Q)" : "No Data");
        row("", "PT scan behavior", scan[(v >> 4) & 3]);
        row("", "IT scan behavior", ((v >> 2) & 3) ? scan[(v >> 2) & 3] : "IT video formats not supported");
        row("", "CE scan behavior", (v & 3) ? scan[v & 3] : "CE video formats not supported");
        return;
    }
    case 0x05: {
        if (L < 2) {
            row("", "Empty Data Block", "");
            return;
        }
        static const char *const c1[8] = {"xvYCC601", "xvYCC709", "sYCC601", "opYCC601", "opRGB", "BT2020cYCC",
                                          "BT2020YCC", "BT2020RGB"};
        static const char *const c2[8] = {"Gamut Boundary Description Metadata Profile P0", "Reserved F41", "Reserved F42",
                                          "Reserved F43", "Default", "sRGB", "ICtCp", "ST2113RGB"};
        for (int k = 0; k < 8; ++k)
            if (p[0] & (1 << k))
                row("", c1[k], "Yes");
        for (int k = 0; k < 8; ++k)
            if (p[1] & (1 << k))
                row("", c2[k], "Yes");
        return;
    }
    case 0x06: {
        if (L < 2) {
            row("", "Empty Data Block", "");
            return;
        }
        row("", "Electro optical transfer functions", "");
        static const char *const eotf[4] = {"Traditional gamma - SDR luminance range", "Traditional gamma - HDR luminance range",
                                            "SMPTE ST2084", "Hybrid Log-Gamma"};
        for (int k = 0; k < 6; ++k)
            if (p[0] & (1 << k))
                row("", "  EOTF", k < 4 ? std::string(eotf[k]) : F("Unknown (%d)", k));
        row("", "Supported static metadata descriptors", "");
        for (int k = 0; k < 8; ++k)
            if (p[1] & (1 << k))
                row("", "  Descriptor", F("Static metadata type %d", k + 1));
        // The luminance code is logarithmic, 50 * 2^(code / 32), so every 32 steps double it: 96
        // gives 50 * 8 = 400 cd/m^2. The three luminance bytes are optional, each with its own
        // length test.
        if (L > 2)
            row("", "Desired content max luminance", F("%d (%.3f cd/m^2)", p[2], 50.0 * std::pow(2.0, p[2] / 32.0)));
        if (L > 3)
            row("", "Desired content max frame-average luminance", F("%d (%.3f cd/m^2)", p[3], 50.0 * std::pow(2.0, p[3] / 32.0)));
        // The minimum is coded relative to the maximum in p[2]. With 400 cd/m^2 there and a code
        // of 51 it is 400 * (51 / 255)^2 / 100 = 0.16 cd/m^2.
        if (L > 4)
            row("", "Desired content min luminance",
                F("%d (%.3f cd/m^2)", p[4], (50.0 * std::pow(2.0, p[2] / 32.0)) * std::pow(p[4] / 255.0, 2) / 100.0));
        return;
    }
    // A bitmap over the SVD list, low bit first: bit 2 of the second byte is position 8 * 1 + 2 =
    // 10, the eleventh SVD. A block without any map bytes means all SVDs, while a map with no bit
    // set is reported as empty, so the two cases must stay apart.
    case 0x0F: {
        if (L == 0) {
            row("", "All VDB SVDs", "Yes");
            return;
        }
        bool any = false;
        for (int i = 0; i < L; ++i)
            for (int j = 0; j < 8; ++j)
                if (p[i] & (1 << j)) {
                    any = true;
                    svdIndexRow(row, svds, 8 * i + j, "", "");
                }
        if (!any)
            row("", "Empty Capability Map", "Yes");
        return;
    }
    case 0x78:
        if (L <= 0)
            row("", "Empty Data Block", "");
        else
            row("", "EDID Extension Block Count", F("%d", p[0]));
        return;
    case 0x79:
        if (L < 2) {
            row("", "Invalid length", "not decoded");
            return;
        }
        if (p[0] || p[1])
            row("", "Non-zero SCDB reserved fields", "Yes");
        // The two reserved bytes are stepped over so that hdmiForum sees the layout it knows from
        // the vendor block. L is at least 2 here, and hdmiForum itself reports a remainder under
        // four bytes.
        hdmiForum(row, p + 2, L - 2);
        return;
    default:
        notDecoded(row, p, L);
        return;
    }
}

// Prints the 18-byte descriptor at `q` as a summary, the horizontal and vertical details, and a
// warning if a needed value is zero. `o` is used only for the offset column and `k` only for the
// label.
void ctaDtdRows(Rows &row, const uchar *q, int o, int k)
{
    EdidTiming t;
    std::string sync;
    if (!EdidParseDtd(q, t, &sync)) {
        row(off(o), F("DTD %d", k), "Detailed mode (pixel clock < 10 MHz, invalid): " + dump(q, 18));
        return;
    }
    row(off(o), F("DTD %d", k), EdidDescribeTiming(t, sync));
    std::string h = F("Hfront %d Hsync %d Hback %d Hpol %s", t.hFront, t.hSync, t.hBack, t.hSyncPositive ? "P" : "N");
    if (t.hBorder)
        h += F(" Hborder %d", t.hBorder);
    row("", "", h);
    std::string v = F("Vfront %d Vsync %d Vback %d", t.vFront, t.vSync, t.vBack);
    // A digital composite signal has no separate vertical sync, so no vertical polarity is printed
    // for it.
    if (!t.digitalComposite)
        v += t.vSyncPositive ? " Vpol P" : " Vpol N";
    if (t.vBorder)
        v += F(" Vborder %d", t.vBorder);
    // The two fields of an interlaced frame differ by half a line, added to the front porch of one
    // and to the back porch of the other. It is the same half line that EdidDescribeTiming adds to
    // the field total.
    if (t.interlaced) {
        row("", "", v + " Vfront +0.5 Odd Field");
        row("", "", v + " Vback +0.5 Even Field");
    } else {
        row("", "", v);
    }
    // EdidTiming stores back porches instead of blanking totals, and its vActive is already
    // doubled for interlaced modes, so the raw fields are read from the bytes again.
    const int hb = q[3] | ((q[4] & 0x0F) << 8), vb = q[6] | ((q[7] & 0x0F) << 8);
    const int vaField = q[5] | ((q[7] & 0xF0) << 4);
    // A vertical front porch of zero is accepted for interlaced modes, where the extra half line
    // still separates active video from sync.
    if (!(t.hActive && hb && t.hFront && t.hSync && vaField && vb && t.vSync && (t.vFront || t.interlaced)))
        row("", "Invalid timing (zero values)", dump(q, 18));
}

} // namespace

// Looks a VIC up by a linear scan of the table; the first match wins. It answers false and leaves
// `out` untouched for a VIC that is not listed, so callers must check the result before using the
// timing.
bool CtaVicTiming(int vic, EdidTiming &out)
{
    for (const VicEntry &e : kVics) {
        if (e.vic != vic)
            continue;
        // Starts from a fresh EdidTiming so that what the table does not hold, such as borders and
        // image size, does not survive from an earlier use of the object.
        out = EdidTiming();
        out.hActive = e.hActive;
        out.vActive = e.vActive;
        out.aspectW = e.aspectW;
        out.aspectH = e.aspectH;
        out.pixelClockKHz = int(e.pixelKHz);
        out.interlaced = e.interlaced;
        out.hFront = e.hFront;
        out.hSync = e.hSync;
        out.hBack = e.hBack;
        out.hSyncPositive = e.hPos;
        out.vFront = e.vFront;
        out.vSync = e.vSync;
        out.vBack = e.vBack;
        out.vSyncPositive = e.vPos;
        // VIC 39 is the one interlaced format whose field total gets no extra half line;
        // EdidDescribeTiming reads this flag for its refresh rate.
        out.oddFieldCorrectionOff = vic == 39;
        return true;
    }
    return false;
}

// Builds the one-line summary from the totals. For 1920x1080 with 280 blank pixels, 45 blank lines
// and 148500 kHz the totals are 2200 and 1125, so the rate is 148500000 / 2475000 = 60 Hz and the
// line rate 67.5 kHz. Notes in `extraIn` and an image size, if there is one, follow in
// parentheses.
std::string EdidDescribeTiming(const EdidTiming &t, const std::string &extraIn)
{
    const double hTotal = t.hActive + t.hFront + t.hSync + t.hBack + 2 * t.hBorder;
    double vTotal;
    // vActive counts both fields, so half of it is used and the result is the field rate. 1080
    // lines with porches and sync of 2, 5 and 15 make 540 + 22 + 0.5 = 562.5 lines; at 2200 pixels
    // and 74250 kHz that is 60 Hz.
    if (t.interlaced)
        vTotal = t.vActive / 2.0 + t.vFront + t.vSync + t.vBack + (t.oddFieldCorrectionOff ? 0.0 : 0.5);
    else
        vTotal = t.vActive + t.vFront + t.vSync + t.vBack + 2 * t.vBorder;
    // Zero totals are caught here and in the kHz value below, so an empty timing prints "inf" and
    // 0.000 and is not divided by zero.
    const std::string rate =
        (hTotal * vTotal) == 0 ? std::string("inf") : F("%.6f", t.pixelClockKHz * 1000.0 / (hTotal * vTotal));
    std::string extra = extraIn;
    if (t.imageWidthMm || t.imageHeightMm)
        extra += (extra.empty() ? "" : ", ") + F("%d mm x %d mm", t.imageWidthMm, t.imageHeightMm);
    return F("%dx%d%s %s Hz %d:%d %.3f kHz %.6f MHz%s%s%s", t.hActive, t.vActive, t.interlaced ? "i" : "", rate.c_str(),
             t.aspectW, t.aspectH, hTotal ? t.pixelClockKHz / hTotal : 0.0, t.pixelClockKHz / 1000.0,
             extra.empty() ? "" : " (", extra.c_str(), extra.empty() ? "" : ")");
}

// Unpacks an 18-byte detailed timing descriptor. On false, `t` has been reset and `syncText` is
// left as it was. `syncText` may be null; it receives remarks on sync and stereo, joined by
// commas, and is empty for plain digital separate sync.
bool EdidParseDtd(const uchar q[18], EdidTiming &t, std::string *syncText)
{
    t = EdidTiming();
    // The clock is stored low byte first in units of 10 kHz: 02 3A is 0x3A02 = 14850, thus 148500
    // kHz. Under 10 MHz the bytes are not taken as a timing, which also covers display
    // descriptors, whose first two bytes are zero.
    const int clock = (q[0] | (q[1] << 8)) * 10;
    if (clock < 10000)
        return false;
    t.pixelClockKHz = clock;
    // The upper four bits of active and blanking share a byte. With q[2] = 0x80, q[3] = 0x18 and
    // q[4] = 0x71 the active width is 0x780 = 1920 and the blanking 0x118 = 280.
    t.hActive = q[2] | ((q[4] & 0xF0) << 4);
    const int hb = q[3] | ((q[4] & 0x0F) << 8);
    t.vActive = q[5] | ((q[7] & 0xF0) << 4);
    const int vb = q[6] | ((q[7] & 0x0F) << 8);
    // q[11] holds the top two bits of each of the four sync values, in the order horizontal front,
    // horizontal width, vertical front, vertical width from bit 7 down. The shifts put them at bit
    // 8 for the horizontal values and at bit 4 for the vertical ones.
    t.hFront = q[8] | ((q[11] & 0xC0) << 2);
    t.hSync = q[9] | ((q[11] & 0x30) << 4);
    t.vFront = (q[10] >> 4) | ((q[11] & 0x0C) << 2);
    t.vSync = (q[10] & 0x0F) | ((q[11] & 0x03) << 4);
    t.imageWidthMm = q[12] | ((q[14] & 0xF0) << 4);
    t.imageHeightMm = q[13] | ((q[14] & 0x0F) << 8);
    t.hBorder = q[15];
    t.vBorder = q[16];
    // The back porch is not stored but is what remains of the blanking, for example 280 - 88 - 44
    // = 148. The borders are taken off on both sides here and added again in EdidDescribeTiming,
    // so the total comes back to active plus blanking.
    t.hBack = hb - t.hFront - t.hSync - 2 * t.hBorder;
    t.vBack = vb - t.vFront - t.vSync - 2 * t.vBorder;
    const uchar f = q[17];
    t.interlaced = f & 0x80;
    // The descriptor gives the lines of one field. Doubling them gives the frame height that the
    // rest of the code expects, and it has to happen before the aspect ratio is worked out.
    if (t.interlaced)
        t.vActive *= 2;
    std::vector<std::string> items;
    // Bit 4 separates digital from analog sync. In the digital case bits 4..3 being 2 means
    // composite, where bit 2 is serration and not vertical polarity; 3 means separate sync, where
    // bits 2 and 1 are the vertical and horizontal polarity.
    if (f & 0x10) {
        if (((f >> 3) & 3) == 2) {
            t.digitalComposite = true;
            items.push_back("digital composite");
            if (f & 4)
                items.push_back("serrate");
            t.hSyncPositive = f & 2;
        } else {
            t.hSyncPositive = f & 2;
            t.vSyncPositive = f & 4;
        }
    } else {
        items.push_back((f & 8) ? "bipolar analog composite" : "analog composite");
        // Bit 2 of the flags means serration, and a clear bit 1 means sync on green alone. The
        // value 1, with no serration and sync not limited to green, adds no remark.
        switch ((f >> 1) & 3) {
        case 0: items.push_back("sync-on-green"); break;
        case 2: items.push_back("serrate, sync-on-green"); break;
        case 3: items.push_back("serrate"); break;
        default: break;
        }
    }
    // Stereo is coded in bits 6, 5 and 0. Bit 0 has a meaning only together with one of the
    // others, and the comparison lets the switch run only if bit 5 or 6 is set.
    if ((f & 0x61) > 0x1F) {
        switch (f & 0x61) {
        case 0x20: items.push_back("field sequential L/R"); break;
        case 0x40: items.push_back("field sequential R/L"); break;
        case 0x21: items.push_back("interleaved right even"); break;
        case 0x41: items.push_back("interleaved left even"); break;
        case 0x60: items.push_back("four way interleaved"); break;
        case 0x61: items.push_back("side by side interleaved"); break;
        default: break;
        }
    }
    // The ratio comes from the pixel counts and not from the image size: 1920x1080 has the divisor
    // 120 and gives 16:9. The divisor is 0 only when both counts are 0, and then the ratio keeps
    // its initial value.
    const int g = std::gcd(t.hActive, t.vActive);
    if (g) {
        t.aspectW = t.hActive / g;
        t.aspectH = t.vActive / g;
        // 8:5 is shown under its customary name, so 1920x1200 reads 16:10.
        if (t.aspectW == 8 && t.aspectH == 5) {
            t.aspectW = 16;
            t.aspectH = 10;
        }
    }
    if (syncText) {
        syncText->clear();
        for (const std::string &s : items)
            *syncText += (syncText->empty() ? "" : ", ") + s;
    }
    return true;
}

// Walks the block in its own order: header, data blocks up to the DTD offset, DTDs, padding.
// `dtdNumberBase` is the number of DTDs counted before this block, so the first one here is
// labelled base + 1. Byte 127, the checksum, is outside all of the loops.
void EdidDecodeCtaBlock(const uchar block[128], int dtdNumberBase, cEdidRowSink &sink)
{
    Rows row{sink};
    const int r = block[1], d = block[2];
    row(off(1), "Revision", F("%d", r));
    row(off(2), "DTD offset", F("%d", d));
    if (r > 1) {
        row(off(3), "Underscans IT Video Formats by default", (block[3] & 0x80) ? "Yes" : "No");
        row("", "Basic audio support", (block[3] & 0x40) ? "Yes" : "No");
        row("", "Supports YCbCr 4:4:4", (block[3] & 0x20) ? "Yes" : "No");
        row("", "Supports YCbCr 4:2:2", (block[3] & 0x10) ? "Yes" : "No");
        row("", "Native DTDs", F("%d", block[3] & 0x0F));
    }
    // Data starts at byte 4, so a smaller offset means there are neither data blocks nor DTDs. The
    // bytes up to 126 are then only checked for being zero.
    if (d <= 3) {
        bool zero = true;
        for (int i = 4; i <= 126; ++i)
            zero = zero && !block[i];
        row(off(4), "Padding", zero ? "no data blocks or DTDs" : "no data blocks or DTDs, but contains non-zero bytes");
        return;
    }
    // Every later loop uses `d` as an index or a limit within the 128 bytes, so such an offset has
    // to end the decoding here.
    if (d >= 128) {
        row(off(2), "DTD offset", "larger than the block size - not decoded");
        return;
    }
    // Data blocks are read from revision 3 on. An offset of exactly 4 means the collection is
    // empty and the DTDs follow the header at once.
    if (r > 2 && d > 4) {
        Svds svds;
        // A first pass only gathers the SVDs. The HDMI block and the 4:2:0 map refer to them by
        // position and may come before the Video Data Block, so decoding in a single pass would
        // report valid positions as out of range.
        for (int pos = 4; pos < d;) {
            const int L = block[pos] & 0x1F;
            // The last payload byte, pos + L, has to lie before the DTD offset. The second pass
            // stops at the same condition, so both see the same blocks.
            if (pos + L >= d)
                break;
            if ((block[pos] >> 5) == 2)
                for (int i = 1; i <= L && svds.count < 128; ++i)
                    svds.list[svds.count++] = block[pos + i];
            pos += L + 1;
        }
        for (int pos = 4; pos < d;) {
            const int L = block[pos] & 0x1F;
            // A block that runs past the offset gets a row and ends the collection, since the
            // start of the next block is unknown. The DTDs are still decoded, as their place
            // depends only on `d`.
            if (pos + L >= d) {
                const uchar h = block[pos];
                // The extended tag may be read here although the block is too long: `pos` is below
                // `d`, and `d` is at most 127, so pos + 1 stays inside the block.
                const int ext = (h >> 5) == 7 && L > 0 ? block[pos + 1] : -1;
                row(off(pos), dataBlockName(h >> 5, ext, L), "runs past the DTD offset - not decoded");
                break;
            }
            dataBlock(row, block, pos, svds);
            pos += L + 1;
        }
    }
    int o = d, k = dtdNumberBase;
    // A slot counts only if all 18 bytes end by byte 126. With d = 4 the slots start at 4, 22, 40,
    // 58, 76 and 94; one at 112 would end at 129.
    for (; o + 17 <= 126; o += 18) {
        bool zero = true;
        for (int i = 0; i < 18; ++i)
            zero = zero && !block[o + i];
        // An all-zero slot marks the start of the padding. `o` is not moved on, so the padding row
        // below includes this slot.
        if (zero)
            break;
        // A nonzero clock field makes the slot a timing. Only these raise `k`, so display
        // descriptors leave no gaps in the DTD numbers, while a timing refused for its low clock
        // still uses one up.
        if (block[o] || block[o + 1]) {
            ctaDtdRows(row, block + o, o, ++k);
        } else {
            row(off(o), F("Display Descriptor tag %02Xh", block[o + 3]), "");
            row("", "not decoded", dump(block + o, 18));
        }
    }
    // Covers what is left before the checksum, for instance 127 - 112 = 15 bytes when six slots
    // were filled from byte 4. Nothing is reported if the data ends exactly at byte 126.
    if (o <= 126) {
        bool nonzero = false;
        for (int i = o; i <= 126; ++i)
            nonzero = nonzero || block[i];
        row(off(o), "Padding", F("%d bytes%s", 127 - o, nonzero ? ", contains non-zero bytes" : ""));
    }
}

} // namespace pa::modules::dpaux
