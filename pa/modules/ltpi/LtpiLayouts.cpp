// The field layouts of the 16-byte LTPI frames: the value-name tables, the
// table of 318 field rows in 23 layouts, and the walker that picks the rows
// a frame's bytes lead to.

#include "pa/modules/ltpi/LtpiTexts.h"

namespace pa::modules::ltpi {

namespace {

#define VN_END {0, 0, nullptr}
const LtpiValueName T1[] = {{0xBC, 0xFF, "K28.5"}, {0xDC, 0xFF, "K28.6"}, {0xFC, 0xFF, "K28.7"}, VN_END};
const LtpiValueName T2[] = {{0x00, 0xFF, "Link Detect"}, {0x01, 0xFF, "Link Speed"}, VN_END};
const LtpiValueName T3[] = {{0x00, 0xFF, "Advertise"}, {0x01, 0xFF, "Configure"}, {0x02, 0xFF, "Accept"}, VN_END};
const LtpiValueName T4[] = {{0x00, 0xFF, "Default I/O"}, {0x01, 0xFF, "Default Data"}, {0x00, 0xF0, "Reserved"},
                            {0x00, 0x00, "OEM Defined"}, VN_END};
const LtpiValueName T5[] = {{0x00, 0xFF, "SDR"}, {0x01, 0xFF, "DDR"}, VN_END};
const LtpiValueName T6[] = {{0x00, 0xFF, "Default"}, {0x80, 0xFF, "Reserved"}, {0x00, 0x80, "Reserved"},
                            {0x80, 0x80, "OEM"}, VN_END};
const LtpiValueName T7[] = {{0x00, 0x01, "Not supported"}, {0x01, 0x01, "Supported"}, VN_END};
const LtpiValueName T8[] = {{0x00, 0x01, "Disabled"}, {0x01, 0x01, "Enabled"}, VN_END};
const LtpiValueName T9[] = {{0x00, 0x01, "100kHz"}, {0x01, 0x01, "400kHz"}, VN_END};
const LtpiValueName T10[] = {{0x00, 0x0F, "300"},    {0x01, 0x0F, "600"},    {0x02, 0x0F, "1200"},
                             {0x03, 0x0F, "1800"},   {0x04, 0x0F, "2400"},   {0x05, 0x0F, "4800"},
                             {0x06, 0x0F, "9600"},   {0x07, 0x0F, "19200"},  {0x08, 0x0F, "38400"},
                             {0x09, 0x0F, "57600"},  {0x0A, 0x0F, "115200"}, {0x0B, 0x0F, "230400"},
                             {0x0C, 0x0F, "460800"}, {0x0D, 0x0F, "576000"}, {0x0E, 0x0F, "921600"},
                             {0x0F, 0x0F, "Reserved"}, VN_END};
const LtpiValueName T11[] = {{0x00, 0x0F, "Success"}, {0x01, 0x0F, "Invalid Access"}, {0x00, 0x00, "Reserved"}, VN_END};
const LtpiValueName T12[] = {{0x00, 0xFF, "Memory Read"}, {0x01, 0xFF, "Memory Write"},
                             {0x02, 0xFF, "Memory Read Completion"}, {0x03, 0xFF, "Memory Write Completion"},
                             {0x04, 0xFF, "CRC Error"}, VN_END};
const LtpiValueName T13[] = {{0, 0xFF, "Idle"},         {1, 0xFF, "Start"},        {2, 0xFF, "X"},
                             {3, 0xFF, "Stop"},         {4, 0xFF, "X"},            {5, 0xFF, "Data Received"},
                             {6, 0xFF, "Data 0"},       {7, 0xFF, "Data 1"},       {8, 0xFF, "X"},
                             {9, 0xFF, "Stop Echo"},    {10, 0xFF, "Data 0 Echo"}, {11, 0xFF, "Data 1 Echo"},
                             {12, 0xFF, "Data Received Echo"}, {13, 0xFF, "Reserved"}, {14, 0xFF, "Reserved"},
                             {15, 0xFF, "Reserved"}, VN_END};
const LtpiValueName B25[] = {{1, 1, "Base Freq. x1 25MHz"}, VN_END};
const LtpiValueName B50[] = {{1, 1, "Base Freq. x2 50MHz"}, VN_END};
const LtpiValueName B75[] = {{1, 1, "Base Freq. x3 75MHz"}, VN_END};
const LtpiValueName B100[] = {{1, 1, "Base Freq. x4 100MHz"}, VN_END};
const LtpiValueName B150[] = {{1, 1, "Base Freq. x6 150MHz"}, VN_END};
const LtpiValueName B200[] = {{1, 1, "Base Freq. x8 200MHz"}, VN_END};
const LtpiValueName B250[] = {{1, 1, "Base Freq. x10 250MHz"}, VN_END};
const LtpiValueName B300[] = {{1, 1, "Base Freq. x12 300MHz"}, VN_END};
const LtpiValueName B400[] = {{1, 1, "Base Freq. x16 400MHz"}, VN_END};
const LtpiValueName B600[] = {{1, 1, "Base Freq. x24 600MHz"}, VN_END};
const LtpiValueName B800[] = {{1, 1, "Base Freq. x32 800MHz"}, VN_END};
const LtpiValueName B1000[] = {{1, 1, "Base Freq. x40 1GHz"}, VN_END};
#undef VN_END

// A byte (bits 7-0), a header row (the whole byte), a bit range, and a bit
// shown only when set (1..max).
#define BYTE(L, b, name, kind, values) {kind, b, 0, 7, 0, 255, name, L, values}
#define HEAD(L, b, name, kind) {kind, b, -1, 7, 0, 255, name, L, nullptr}
#define BITS(L, b, hi, lo, name, kind, values) {kind, b, lo, hi, 0, 255, name, L, values}
#define SET(L, b, bit, name, kind, values, max) {kind, b, bit, bit, 1, max, name, L, values}
#define RES(L, b) BYTE(L, b, "Reserved", 8, nullptr)

// The channel capabilities of Advertise (from byte 5) and Configure/Accept (from byte 3).
#define CAPS(L, b, i2cName0, i2cName1)                                                                                 \
    HEAD(L, b, "Supported Channels", 19), BITS(L, b, 7, 5, "Reserved", 8, nullptr),                                  \
        BITS(L, b, 4, 4, "OEM Channel", 20, T7), BITS(L, b, 3, 3, "Data Channels", 21, T7),                          \
        BITS(L, b, 2, 2, "UART Channels", 22, T7), BITS(L, b, 1, 1, "I2C/SMBus Channels", 23, T7),                   \
        BITS(L, b, 0, 0, "GPIO Channels", 24, T7), HEAD(L, b + 1, "GPIO Channel Capabilities_0", 25),                \
        BYTE(L, b + 1, "Number of NL GPIOs[7:0]", 25, nullptr), HEAD(L, b + 2, "GPIO Channel Capabilities_1", 26),   \
        BITS(L, b + 2, 7, 2, "Reserved", 8, nullptr), BITS(L, b + 2, 1, 0, "Number of NL GPIOs[9:8]", 26, nullptr),  \
        HEAD(L, b + 3, i2cName0, 27), BITS(L, b + 3, 7, 7, "Reserved", 8, nullptr),                                  \
        BITS(L, b + 3, 6, 6, "Echo Support", 28, T7), BITS(L, b + 3, 5, 5, "I2C/SMBus5 Enable", 29, T8),             \
        BITS(L, b + 3, 4, 4, "I2C/SMBus4 Enable", 30, T8), BITS(L, b + 3, 3, 3, "I2C/SMBus3 Enable", 31, T8),        \
        BITS(L, b + 3, 2, 2, "I2C/SMBus2 Enable", 32, T8), BITS(L, b + 3, 1, 1, "I2C/SMBus1 Enable", 33, T8),        \
        BITS(L, b + 3, 0, 0, "I2C/SMBus0 Enable", 34, T8), HEAD(L, b + 4, i2cName1, 35),                             \
        BITS(L, b + 4, 7, 6, "Reserved", 8, nullptr), BITS(L, b + 4, 5, 5, "I2C/SMBus5 Speed", 36, T9),              \
        BITS(L, b + 4, 4, 4, "I2C/SMBus4 Speed", 37, T9), BITS(L, b + 4, 3, 3, "I2C/SMBus3 Speed", 38, T9),          \
        BITS(L, b + 4, 2, 2, "I2C/SMBus2 Speed", 39, T9), BITS(L, b + 4, 1, 1, "I2C/SMBus1 Speed", 40, T9),          \
        BITS(L, b + 4, 0, 0, "I2C/SMBus0 Speed", 41, T9), HEAD(L, b + 5, "UART Channel Capabilities", 42),           \
        BITS(L, b + 5, 7, 7, "Reserved", 8, nullptr), BITS(L, b + 5, 6, 6, "UART1 Enable", 43, T8),                  \
        BITS(L, b + 5, 5, 5, "UART0 Enable", 44, T8), BITS(L, b + 5, 4, 4, "Flow Control", 45, nullptr),             \
        BITS(L, b + 5, 3, 0, "Baud Rate", 46, T10), BYTE(L, b + 6, "OEM Channel Capabilities", 47, nullptr),         \
        BYTE(L, b + 7, "OEM Channel Capabilities", 48, nullptr)

// Link Detect / Link Speed: version, two speed bytes, reserved bytes.
#define SPEEDS(L, name0, name1, k0, k1)                                                                                \
    HEAD(L, 2, "LTPI Version", 10), BITS(L, 2, 7, 4, "LTPI Version Major", 10, nullptr),                             \
        BITS(L, 2, 3, 0, "LTPI Version Minor", 11, nullptr), HEAD(L, 3, name0, k0),                                  \
        SET(L, 3, 7, name0, k0, B300, 255), SET(L, 3, 6, name0, k0, B250, 255), SET(L, 3, 5, name0, k0, B200, 255),  \
        SET(L, 3, 4, name0, k0, B150, 255), SET(L, 3, 3, name0, k0, B100, 255), SET(L, 3, 2, name0, k0, B75, 255),   \
        SET(L, 3, 1, name0, k0, B50, 255), SET(L, 3, 0, name0, k0, B25, 255), HEAD(L, 4, name1, k1),                 \
        BITS(L, 4, 7, 7, name1, k1, T5), SET(L, 4, 3, name1, k1, B1000, 127), SET(L, 4, 2, name1, k1, B800, 127),    \
        SET(L, 4, 1, name1, k1, B600, 127), SET(L, 4, 0, name1, k1, B400, 127), RES(L, 5), RES(L, 6), RES(L, 7),     \
        RES(L, 8), RES(L, 9), RES(L, 10), RES(L, 11), RES(L, 12), RES(L, 13), RES(L, 14)

#define OEM8(L, from, name)                                                                                            \
    BYTE(L, from, name, 8, nullptr), BYTE(L, from + 1, name, 8, nullptr), BYTE(L, from + 2, name, 8, nullptr),       \
        BYTE(L, from + 3, name, 8, nullptr), BYTE(L, from + 4, name, 8, nullptr), BYTE(L, from + 5, name, 8, nullptr), \
        BYTE(L, from + 6, name, 8, nullptr), BYTE(L, from + 7, name, 8, nullptr)

#define ADDRESS(L)                                                                                                     \
    BYTE(L, 6, "Address 3", 61, nullptr), BYTE(L, 7, "Address 2", 62, nullptr), BYTE(L, 8, "Address 1", 63, nullptr), \
        BYTE(L, 9, "Address 0", 64, nullptr)
#define ENABLES(L)                                                                                                     \
    BITS(L, 10, 3, 3, "Byte 3", 65, T8), BITS(L, 10, 2, 2, "Byte 2", 66, T8), BITS(L, 10, 1, 1, "Byte 1", 67, T8),    \
        BITS(L, 10, 0, 0, "Byte 0", 68, T8)
#define DATA4(L)                                                                                                       \
    BYTE(L, 11, "Data Byte 3", 69, nullptr), BYTE(L, 12, "Data Byte 2", 70, nullptr),                                 \
        BYTE(L, 13, "Data Byte 1", 71, nullptr), BYTE(L, 14, "Data Byte 0", 72, nullptr)

const LtpiFieldRow kTable[] = {
    BYTE(1, 0, "Comma Symbol", 1, T1),
    BYTE(3, 1, "Frame Subtype", 2, T2),
    BYTE(4, 1, "Frame Subtype", 3, T3),
    BYTE(5, 1, "Frame Subtype", 4, T4),
    // 6: unknown subtype or reserved command
    BYTE(6, 1, "Frame Subtype", 5, nullptr),
    BYTE(6, 2, "Reserved", 9, nullptr), BYTE(6, 3, "Reserved", 9, nullptr), BYTE(6, 4, "Reserved", 9, nullptr),
    BYTE(6, 5, "Reserved", 9, nullptr), BYTE(6, 6, "Reserved", 9, nullptr), BYTE(6, 7, "Reserved", 9, nullptr),
    BYTE(6, 8, "Reserved", 9, nullptr), BYTE(6, 9, "Reserved", 9, nullptr), BYTE(6, 10, "Reserved", 9, nullptr),
    BYTE(6, 11, "Reserved", 9, nullptr), BYTE(6, 12, "Reserved", 9, nullptr), BYTE(6, 13, "Reserved", 9, nullptr),
    BYTE(6, 14, "Reserved", 9, nullptr),
    // 7, 8: Link Detect, Link Speed
    SPEEDS(7, "Speed Capabilities_0", "Speed Capabilities_1", 12, 13),
    SPEEDS(8, "Speed Select_0", "Speed Select_1", 14, 15),
    // 9..11: Advertise
    BYTE(9, 2, "Platform Type", 16, nullptr), BYTE(9, 3, "Platform Type", 17, nullptr),
    BYTE(9, 4, "Capabilities Type", 18, T6),
    CAPS(10, 5, "I2C Channel Capabilities_0", "I2C Channel Capabilities_1"), RES(10, 13), RES(10, 14),
    OEM8(11, 5, "LTPI Capabilities(OEM)"), RES(11, 13), RES(11, 14),
    // 12..14: Configure
    BYTE(12, 2, "Capabilities Type", 18, T6),
    CAPS(13, 3, "I2C Channel Capabilities_0", "I2C Channel Capabilities_1"), RES(13, 11), RES(13, 12), RES(13, 13),
    RES(13, 14),
    OEM8(14, 3, "Request LTPI Capabilities(OEM)"), RES(14, 11), RES(14, 12), RES(14, 13), RES(14, 14),
    // 15..17: Accept
    BYTE(15, 2, "Capabilities Type", 18, T6),
    CAPS(16, 3, "I2C Channel Capabilities", "I2C Channel Capabilities"), RES(16, 11), RES(16, 12), RES(16, 13),
    RES(16, 14),
    OEM8(17, 3, "Accept LTPI Capabilities(OEM)"), RES(17, 11), RES(17, 12), RES(17, 13), RES(17, 14),
    // 18: Default I/O
    BYTE(18, 2, "Frame Counter", 49, nullptr), BYTE(18, 3, "LL GPIO[7:0]", 50, nullptr),
    BYTE(18, 4, "LL GPIO[15:8]", 51, nullptr), BYTE(18, 5, "NL GPIO[7:0]", 52, nullptr),
    BYTE(18, 6, "NL GPIO[15:8]", 53, nullptr),
    HEAD(18, 7, "UART 0/1", 54), BITS(18, 7, 7, 4, "UART 1", 54, nullptr), BITS(18, 7, 3, 0, "UART 0", 54, nullptr),
    HEAD(18, 8, "I2C 0/1", 55), BITS(18, 8, 7, 4, "I2C 1", 55, T13), BITS(18, 8, 3, 0, "I2C 0", 55, T13),
    HEAD(18, 9, "I2C 2/3", 56), BITS(18, 9, 7, 4, "I2C 3", 56, T13), BITS(18, 9, 3, 0, "I2C 2", 56, T13),
    HEAD(18, 10, "I2C 4/5", 57), BITS(18, 10, 7, 4, "I2C 5", 57, T13), BITS(18, 10, 3, 0, "I2C 4", 57, T13),
    BYTE(18, 11, "OEM Reserved", 58, nullptr), BYTE(18, 12, "OEM Reserved", 58, nullptr),
    BYTE(18, 13, "OEM Reserved", 58, nullptr), BYTE(18, 14, "OEM Reserved", 58, nullptr),
    // 19..23: Default Data
    BYTE(19, 2, "LL GPIO[7:0]", 50, nullptr), BYTE(19, 3, "LL GPIO[15:8]", 51, nullptr), BYTE(19, 4, "Tag", 59, nullptr),
    BYTE(19, 5, "Command", 60, T12), ADDRESS(19),
    ADDRESS(20), HEAD(20, 10, "Payload Byte Enabled", 65), BITS(20, 10, 7, 4, "Reserved", 8, nullptr), ENABLES(20),
    RES(20, 11), RES(20, 12), RES(20, 13), RES(20, 14),
    ADDRESS(22), HEAD(22, 10, "Read Operation Status", 73), BITS(22, 10, 7, 4, "Read Operation Status", 73, T11),
    ENABLES(22), DATA4(22),
    ADDRESS(21), HEAD(21, 10, "Payload Byte Enabled", 65), BITS(21, 10, 7, 4, "Reserved", 8, nullptr), ENABLES(21),
    DATA4(21),
    ADDRESS(23), HEAD(23, 10, "Write Operation Status", 74), BITS(23, 10, 7, 4, "Write Operation Status", 74, T11),
    BITS(23, 10, 3, 0, "Reserved", 8, nullptr), RES(23, 11), RES(23, 12), RES(23, 13), RES(23, 14),
    // the CRC byte, good and bad
    BYTE(1, 15, "CRC8", 6, nullptr),
    BYTE(2, 15, "CRC8 (Error)", 7, nullptr),
};
constexpr int kTableRows = int(sizeof(kTable) / sizeof(kTable[0]));
static_assert(kTableRows == 318, "the frame layouts have 318 field rows");

#undef BYTE
#undef HEAD
#undef BITS
#undef SET
#undef RES
#undef CAPS
#undef SPEEDS
#undef OEM8
#undef ADDRESS
#undef ENABLES
#undef DATA4

} // namespace

const LtpiFieldRow *ltpiFieldTable(int *count)
{
    if (count)
        *count = kTableRows;
    return kTable;
}

QString ltpiValueName(const LtpiValueName *values, int value)
{
    if (!values)
        return QString();
    for (const LtpiValueName *e = values; e->mask != 0 || e->name; ++e)
        if ((value & e->mask) == e->value)
            return QLatin1String(e->name);
    return QString();
}

void ltpiWalkFrameFields(const quint8 *f, bool crcOk, std::vector<LtpiFrameField> &out)
{
    if (!f)
        return;
    int layout = 1;
    for (int i = 0; i < 16; ++i) {
        const int c = f[i];
        bool considered = false;
        bool ended = false;
        for (int r = 0; r < kTableRows && !ended; ++r) {
            const LtpiFieldRow &row = kTable[r];
            if (row.byte != i || row.layout != layout)
                continue;
            considered = true;
            bool skip = false;
            switch (row.kind) {
            case 1:
                layout = f[0] == 0xBC ? 3 : f[0] == 0xDC ? 4 : f[0] == 0xFC ? 5 : 1;
                break;
            case 2:
                if (f[1] <= 1)
                    layout = 7 + f[1];
                else
                    layout = 6, skip = true;
                break;
            case 3:
                if (f[1] <= 2)
                    layout = 9 + 3 * f[1];
                else
                    layout = 6, skip = true;
                break;
            case 4:
                if (f[1] <= 1)
                    layout = 18 + f[1];
                else
                    layout = 6, skip = true;
                break;
            default:
                break;
            }
            if (skip)
                continue;
            LtpiFrameField field;
            field.raw = c;
            if (row.lowBit < 0) {
                field.value = c;
            } else {
                const int width = row.highBit - row.lowBit + 1;
                field.value = (c >> row.lowBit) & ((1 << width) - 1);
            }
            if (field.value >= row.minValue && field.value <= row.maxValue) {
                field.name = QLatin1String(row.name);
                field.byte = i;
                field.lowBit = row.lowBit;
                field.highBit = row.highBit;
                field.values = row.values;
                field.kind = row.kind;
                field.layout = layout;
                out.push_back(field);
            }
            if (row.kind == 18)
                layout += c <= 128 ? 1 : 2;
            else if (row.kind == 60)
                layout = c > 3 ? 6 : layout + c + 1;
            if (i == 14)
                layout = crcOk ? 1 : 2;
            if (row.lowBit == 0)
                ended = true;
        }
        if (!considered)
            return;
    }
}

} // namespace pa::modules::ltpi
