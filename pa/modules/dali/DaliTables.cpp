/*
 * Builds the DALI name tables and the table that says how the byte of a backward frame is decoded,
 * and answers lookups into both. The constant lists are sparse pairs of code and text; the Tables
 * constructor spreads them over arrays indexed by code, so a lookup is one range test and one
 * array access. AnswerTable does the same for the answer entries, which point at constant texts
 * and describe bit fields with their ranges. Both are function-local statics built at the first
 * lookup. Lookups return references to them, and an index out of range gets a shared empty member,
 * so a caller always has a valid reference.
 */
#include "pa/modules/dali/DaliTables.h"

#include <iterator>

namespace pa::modules::dali {

namespace {

// A sparse list entry: code is the index the name takes in its table, so list order is free but
// the code must lie inside that table.
struct Named {
    int code;
    const char *name;
};

// The standard commands that are not part of a numbered run.
const Named kCommands[] = {
    {0, "OFF"},
    {1, "UP"},
    {2, "DOWN"},
    {3, "STEP UP"},
    {4, "STEP DOWN"},
    {5, "RECALL MAX LEVEL"},
    {6, "RECALL MIN LEVEL"},
    {7, "STEP DOWN AND OFF"},
    {8, "ON AND STEP UP"},
    {10, "GO TO LAST ACTIVE LEVEL"},
    {32, "RESET"},
    {33, "STORE ACTUAL LEVEL IN THE DTR"},
    {34, "SAVE PERSISTENT VARIABLES"},
    {35, "SET OPERATION MODE(DTR0)"},
    {36, "RESET MEMORY BANK(DTR0)"},
    {37, "IDENTIFY DEVICE"},
    {42, "STORE THE DTR AS MAX LEVEL"},
    {43, "STORE THE DTR AS MIN LEVEL"},
    {44, "STORE THE DTR AS SYSTEM FAILURE LEVEL"},
    {45, "STORE THE DTR AS POWER ON LEVEL"},
    {46, "STORE THE DTR AS FADE TIME"},
    {47, "STORE THE DTR AS FADE RATE"},
    {48, "SET EXTENDED FADE TIME(DTR0)"},
    {128, "STORE DTR AS SHORT ADDRESS"},
    {144, "QUERY STATUS"},
    {145, "QUERY BALLAST"},
    {146, "QUERY LAMP FAILURE"},
    {147, "QUERY LAMP POWER ON"},
    {148, "QUERY LIMIT ERROR"},
    {149, "QUERY RESET STATE"},
    {150, "QUERY MISSING SHORT ADDRESS"},
    {151, "QUERY VERSION NUMBER"},
    {152, "QUERY CONTENT DTR"},
    {153, "QUERY DEVICE TYPE"},
    {154, "QUERY PHYSICAL MINIMUM LEVEL"},
    {155, "QUERY POWER FAILURE"},
    {157, "QUERY OPERATION MODE\n"},
    {158, "QUERY LIGHT SOURCE TYPE"},
    {160, "QUERY ACTUAL LEVEL"},
    {161, "QUERY MAX LEVEL"},
    {162, "QUERY MIN LEVEL"},
    {163, "QUERY POWER ON LEVEL"},
    {164, "QUERY SYSTEM FAILURE LEVEL"},
    {165, "QUERY FADE TIME / FADE RATE"},
    {166, "QUERY MANUFACTURER SPECIFIC MODE"},
    {167, "QUERY NEXT DEVICE TYPE"},
    {168, "QUERY EXTENDED FADE TIME"},
    {170, "QUERY CONTROL GEAR FAILURE"},
    {173, "PING"},
    {192, "QUERY GROUPS 0-7"},
    {193, "QUERY GROUPS 8-15"},
    {194, "QUERY RANDOM ADDRESS (H)"},
    {195, "QUERY RANDOM ADDRESS (M)"},
    {196, "QUERY RANDOM ADDRESS (L)"},
    {201, "WRITE MEMORY LOCATION - NO REPLY"},
};

// Runs of sixteen: "prefix n suffix" for n = 0..15 from the first code.
struct Run {
    int first;
    const char *prefix;
    const char *suffix;
};
// A run fills sixteen consecutive codes: 16 + 5 = 21 becomes "GO TO SCENE 5" and 176 + 3 = 179
// becomes "QUERY SCENE 3 LEVEL".
const Run kRuns[] = {
    {16, "GO TO SCENE ", ""},           {64, "STORE THE DTR AS SCENE ", ""}, {80, "REMOVE FROM SCENE ", ""},
    {96, "ADD TO GROUP ", ""},          {112, "REMOVE FROM GROUP ", ""},     {176, "QUERY SCENE ", " LEVEL"},
};

// The position is the meaning here: entry i names code 256 + i, so "COMPARE" at index 4 is 260 and
// "QUERY SHORT ADDRESS" at index 13 is 269. An entry inserted or removed shifts the later codes
// away from the numbers used in AnswerTable.
const char *const kSpecial[DaliSpecialCodeCount] = {
    "TERMINATE",     "DATA TRANSFER REGISTER (DTR)", "INITIALISE",           "RANDOMISE",
    "COMPARE",       "WITHDRAW",                     "RESERVED",             "RESERVED",
    "SEARCHADDRH",   "SEARCHADDRM",                  "SEARCHADDRL",          "PROGRAM SHORT ADDRESS",
    "VERIFY SHORT ADDRESS", "QUERY SHORT ADDRESS",   "PHYSICAL SELECTION",   "RESERVED",
    "ENABLE DEVICE TYPE", "RESERVED", "RESERVED", "RESERVED", "RESERVED", "RESERVED", "RESERVED", "RESERVED",
    "RESERVED",      "RESERVED", "RESERVED", "RESERVED", "RESERVED", "RESERVED", "RESERVED", "RESERVED",
};

// Codes not listed here keep an empty name, unlike the standard commands, where gaps read
// "RESERVED". The highest code, 146, is the last index of its table.
const Named kInstance[] = {
    {97, "SET EVENT PRIORITY (DTR0)"},
    {98, "ENABLE INSTANCE"},
    {99, "DISABLE INSTANCE"},
    {100, "SET PRIMARY INSTANCE GROUP (DTR0)"},
    {101, "SET INSTANCE GROUP 1 (DTR0)"},
    {102, "SET INSTANCE GROUP 2 (DTR0)"},
    {103, "SET EVENT SCHEME (DTR0)"},
    {104, "SET EVENT FILTER (DTR2, DTR1, DTR0)"},
    {128, "QUERY INSTANCE TYPE"},
    {129, "QUERY RESOLUTION"},
    {130, "QUERY INSTANCE ERROR"},
    {131, "QUERY INSTANCE STATUS"},
    {132, "QUERY EVENT PRIORITY"},
    {134, "QUERY INSTANCE ENABLED"},
    {136, "QUERY PRIMARY INSTANCE GROUP"},
    {137, "QUERY INSTANCE GROUP 1"},
    {138, "QUERY INSTANCE GROUP 2"},
    {139, "QUERY EVENT SCHEME"},
    {140, "QUERY INPUT VALUE"},
    {141, "QUERY INPUT VALUE LATCH"},
    {142, "QUERY FEATURE TYPE"},
    {143, "QUERY NEXT FEATURE TYPE"},
    {144, "QUERY EVENT FILTER 0-7"},
    {145, "QUERY EVENT FILTER 8-15"},
    {146, "QUERY EVENT FILTER 16-23"},
};

// Code 72 is the last index of the device table; a higher code needs DaliDeviceCommandCount raised
// first, and forwardText in the decoder tests against that same count.
const Named kDevice[] = {
    {0, "IDENTIFY DEVICE"},
    {1, "RESET POWER CYCLE SEEN"},
    {16, "RESET"},
    {17, "RESET MEMORY BANK (DTR0)"},
    {20, "SET SHORT ADDRESS (DTR0)"},
    {21, "ENABLE WRITE MEMORY"},
    {22, "ENABLE APPLICATION CONTROLLER"},
    {23, "DISABLE APPLICATION CONTROLLER"},
    {24, "SET OPERATING MODE (DTR0)"},
    {25, "ADD TO DEVICE GROUPS 0-15 (DTR2:DTR1)"},
    {26, "ADD TO DEVICE GROUPS 16-31 ( DTR2:DTR1 )"},
    {27, "REMOVE FROM DEVICE GROUPS 0-15 (DTR2:DTR1)"},
    {28, "REMOVE FROM DEVICE GROUPS 16-31 (DTR2:DTR1)"},
    {29, "START QUIESCENT MODE"},
    {30, "STOP QUIESCENT MODE"},
    {31, "ENABLE POWER CYCLE NOTIFICATION"},
    {32, "DISABLE POWER CYCLE NOTIFICATION"},
    {33, "SAVE PERSISTENT VARIABLES"},
    {48, "QUERY DEVICE STATUS"},
    {49, "QUERY APPLICATION CONTROLLER ERROR"},
    {50, "QUERY INPUT DEVICE ERROR"},
    {51, "QUERY MISSING SHORT ADDRESS"},
    {52, "QUERY VERSION NUMBER"},
    {53, "QUERY NUMBER OF INSTANCES"},
    {54, "QUERY CONTENT DTR0"},
    {55, "QUERY CONTENT DTR1"},
    {56, "QUERY CONTENT DTR2"},
    {57, "QUERY RANDOM ADDRESS (H)"},
    {58, "QUERY RANDOM ADDRESS (M)"},
    {59, "QUERY RANDOM ADDRESS (L)"},
    {60, "READ MEMORY LOCATION (DTR1, DTR0)"},
    {61, "QUERY APPLICATION CONTROL ENABLED"},
    {62, "QUERY OPERATING MODE"},
    {63, "QUERY MANUFACTURER SPECIFIC MODE"},
    {64, "QUERY QUIESCENT MODE"},
    {65, "QUERY DEVICE GROUPS 0-7"},
    {66, "QUERY DEVICE GROUPS 8-15"},
    {67, "QUERY DEVICE GROUPS 16-23"},
    {68, "QUERY DEVICE GROUPS 24-31"},
    {69, "QUERY POWER CYCLE NOTIFICATION"},
    {70, "QUERY DEVICE CAPABILITIES"},
    {71, "QUERY EXTENDED VERSION NUMBER(DTR0)"},
    {72, "QUERY RESET STATE"},
};

// Indexed by the second byte of a C1h frame. The "(data)" in a name marks commands whose third
// byte carries a value.
const Named kC1[] = {
    {0, "TERMINATE"},
    {1, "INITIALISE (device)"},
    {2, "RANDOMISE"},
    {3, "COMPARE"},
    {4, "WITHDRAW"},
    {5, "SEARCHADDRH (data)"},
    {6, "SEARCHADDRM (data)"},
    {7, "SEARCHADDRL (data)"},
    {8, "PROGRAM SHORT ADDRESS (data)"},
    {9, "VERIFY SHORT ADDRESS (data)"},
    {10, "QUERY SHORT ADDRESS"},
    {32, "WRITE MEMORY LOCATION (DTR1, DTR0, data)"},
    {33, "WRITE MEMORY LOCATION \xE2\x80\x93 NO REPLY (DTR1, DTR0, data)"},
    {48, "DTR0 (data)"},
    {49, "DTR1 (data)"},
    {50, "DTR2 (data)"},
    {51, "SEND TESTFRAME (data)"},
};

// Writes without a range test, so each code must be below N. The texts are read as UTF-8 because
// one C1h name holds a character outside Latin-1.
template <int N, size_t M> void fill(QString (&out)[N], const Named (&names)[M])
{
    for (const Named &n : names)
        out[n.code] = QString::fromUtf8(n.name);
}

struct Tables {
    Tables()
    {
        // The whole array gets the default first, then the named codes overwrite it; in the other
        // order the names would be lost. Code 9, for instance, is in no list and stays "RESERVED".
        for (QString &c : commands)
            c = QStringLiteral("RESERVED");
        fill(commands, kCommands);
        for (const Run &r : kRuns) {
            for (int n = 0; n < 16; ++n)
                commands[r.first + n] = QString::fromLatin1(r.prefix) + QString::number(n) + QString::fromLatin1(r.suffix);
        }
        for (int c = 224; c < 256; ++c)
            commands[c] = QStringLiteral("APPLICATION EXTENDED COMMANDS");
        // Row and code run in step, 16 with 256 up to 47 with 287. Rows 0 to 15 keep code 0 and an
        // empty name.
        for (int i = 0; i < DaliSpecialCodeCount; ++i) {
            special[DaliFirstSpecialRow + i].code = DaliFirstSpecialCode + i;
            special[DaliFirstSpecialRow + i].name = QString::fromLatin1(kSpecial[i]);
        }
        fill(instance, kInstance);
        fill(device, kDevice);
        fill(c1, kC1);
        // Index 0 stays empty, so joining the texts of several bytes adds nothing for a byte
        // without an error.
        errors[1] = QStringLiteral("Frame Size");
        errors[2] = QStringLiteral("Forward Frame");
        errors[3] = QStringLiteral("Backward Frame");
    }
    QString commands[DaliCommandCount];
    DaliCodeName special[DaliSpecialRowCount];
    QString instance[DaliInstanceCommandCount];
    QString device[DaliDeviceCommandCount];
    QString c1[DaliC1CommandCount];
    QString errors[4];
    QString empty;
    DaliCodeName none;
};

// The language runs the initialisation of a local static once even when threads arrive together;
// afterwards the data is only read, which needs no lock.
const Tables &tables()
{
    static const Tables t;
    return t;
}

// ---- answer decoding ------------------------------------------------------------------

const char *const kVersion[] = {"VERSION NUMBER = "};
const char *const kDtr[] = {"DTR = "};
// For an answer of type 2 the byte itself is the index: 6 picks the LED text. A byte of 7 or more
// has no text, and DaliAnswerText falls back to the plain "Res = " line.
const char *const kDeviceType[] = {
    "device for fluorescent lamps",
    "device for emergency lighting",
    "device for HID lamps",
    "device for low voltage halogen lamps",
    "device for dimming of incandescent lamps ",
    "device for conversion of digital signals according E.4 into d.c. signals according E.2",
    "device for light-emitting diodes (LED) ",
};
const char *const kPhysMin[] = {"PHYSICAL MIN. LEVEL = "};
const char *const kLevel[] = {"level = "};
const char *const kGroups[] = {"not belonging to group, belonging to group", "random address = "};
const char *const kRandom[] = {"random address = "};
const char *const kShortAddress[] = {"0AAAAAA1 = ", "MASK"};

// The negative low bit ends a field list.
constexpr DaliFieldEntry kEnd{-1, -1, 0, 0};
constexpr DaliFieldEntry kByte{0, 7, 0, 255};

// Makes an entry with at most one field; the remaining slots keep their default low bit of -1 and
// so end the list. With f0 left out the list is empty from the start, and a type 3 entry then
// yields no text. N is taken from the array, which keeps textCount in step with the texts. Only
// the pointer is stored, so the array must outlive the entry.
template <size_t N> DaliAnswerEntry entry(int type, const char *const (&texts)[N], DaliFieldEntry f0 = kEnd)
{
    DaliAnswerEntry e;
    e.type = type;
    e.textCount = int(N);
    e.texts = texts;
    e.fields[0] = f0;
    return e;
}

// For types that need no texts of their own, such as yes/no.
DaliAnswerEntry plain(int type)
{
    DaliAnswerEntry e;
    e.type = type;
    return e;
}

struct AnswerTable {
    AnswerTable()
    {
        // 144: each status bit a field of range 0..1, no texts (nothing shown).
        DaliAnswerEntry status = plain(3);
        // This fills all eight slots and leaves no end mark, so a reader of the list must also
        // stop at index 8.
        for (int b = 0; b < 8; ++b)
            status.fields[b] = DaliFieldEntry{b, b, 0, 1};
        e[144] = status;
        // The codes from 256 up are special commands: 260 is COMPARE and 268 is VERIFY SHORT
        // ADDRESS.
        for (int c : {145, 146, 147, 148, 149, 150, 155, 260, 268})
            e[c] = plain(1);
        e[151] = entry(3, kVersion, kByte);
        e[152] = entry(3, kDtr);
        e[153] = entry(2, kDeviceType, kByte);
        e[154] = entry(3, kPhysMin, kByte);
        for (int c = 160; c <= 164; ++c)
            e[c] = entry(3, kLevel, kByte);
        for (int c = 176; c <= 191; ++c)
            e[c] = entry(3, kLevel, kByte);
        e[192] = e[193] = entry(3, kGroups, DaliFieldEntry{7, 7, 0, 1});
        for (int c : {194, 195, 196, 264, 265, 266})
            e[c] = entry(3, kRandom, kByte);
        e[257] = entry(3, kDtr, kByte);
        // Type 4 picks the first text inside the range and the second outside it. An answer of 7
        // lies in 1..127 and shows "0AAAAAA1 = 00000111"; 255 lies outside and takes "MASK".
        e[269] = entry(4, kShortAddress, DaliFieldEntry{0, 7, 1, 127});
        e[272] = plain(3);
        e[272].fields[0] = kByte;
    }
    DaliAnswerEntry e[DaliAnswerCommandCount];
    DaliAnswerEntry none;
};

} // namespace

// Special codes from 256 up are outside this table and give the empty text; their names come from
// DaliSpecialCommand.
const QString &DaliCommandName(int code)
{
    return code >= 0 && code < DaliCommandCount ? tables().commands[code] : tables().empty;
}

const DaliCodeName &DaliSpecialCommand(int row)
{
    return row >= 0 && row < DaliSpecialRowCount ? tables().special[row] : tables().none;
}

// A1h gives 80 & 63 = 16, the row of code 256; B7h gives 91 & 63 = 27, code 267. The mask drops
// the top bit, so a short address such as 21h would also land on row 16: the caller must have
// classed the byte as special first.
const DaliCodeName &DaliSpecialCommandOfAddress(int address) { return DaliSpecialCommand((address >> 1) & 63); }

const QString &DaliInstanceCommandName(int opcode)
{
    return opcode >= 0 && opcode < DaliInstanceCommandCount ? tables().instance[opcode] : tables().empty;
}

const QString &DaliDeviceCommandName(int opcode)
{
    return opcode >= 0 && opcode < DaliDeviceCommandCount ? tables().device[opcode] : tables().empty;
}

const QString &DaliC1CommandName(int data)
{
    return data >= 0 && data < DaliC1CommandCount ? tables().c1[data] : tables().empty;
}

// Either pointer may be null when that name is not wanted. On false neither string is touched.
bool DaliRegisterPairNames(int address, QString *first, QString *second)
{
    const char *a = nullptr, *b = nullptr;
    switch (address) {
    case 0xC5: a = "DIRECT WRITE MEMORY (offset"; b = ",data"; break;
    case 0xC7: a = "DTR1"; b = "DTR0"; break;
    case 0xC9: a = "DTR2"; b = "DTR1"; break;
    default: return false;
    }
    if (first)
        *first = QString::fromLatin1(a);
    if (second)
        *second = QString::fromLatin1(b);
    return true;
}

// Held apart from the name tables, so it is built only when an answer is first decoded. Commands
// without an entry keep type 0.
const DaliAnswerEntry &DaliAnswerDecode(int command)
{
    static const AnswerTable t;
    return command >= 0 && command < DaliAnswerCommandCount ? t.e[command] : t.none;
}

const QString &DaliFrameErrorText(int code)
{
    return code >= 0 && code < 4 ? tables().errors[code] : tables().empty;
}

} // namespace pa::modules::dali
