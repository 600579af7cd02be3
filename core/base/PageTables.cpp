/*
 * Answers lookups from constant tables compiled into the program; nothing here changes at run
 * time. Model questions go through findModel, and the public functions turn the row it returns
 * into a name or a yes/no answer. Trigger mode questions go through triggerModeProtocol;
 * isTriggerModeSupported settles its results 0 and -2 by itself and looks up the others in the
 * device's list. A mode number is also the index into triggerModeNames, so the name order and the
 * protocol table have to stay in step.
 */
#include "core/base/PageTables.h"

#include <QCoreApplication>

#include <cstring>

namespace {

struct ModelRow {
    qint32 code;
    const char *name;
};

// The instrument models of the product family; the last row closes the table.
const ModelRow kModelTable[] = {
    {101, "PL-1004"},   {102, "PL-1008"},   {103, "PL-1016"},   {104, "PL-1032"},   {111, "PL-1104"},
    {112, "PL-1108"},   {113, "PL-1116"},   {114, "PL-1132"},   {120, "PL-1216"},   {121, "PL-1232"},
    {122, "PL-1264"},   {131, "PL-2016"},   {132, "PL-2032"},   {133, "PL-2064"},   {141, "PL-2116E"},
    {142, "PL-2132E"},  {151, "PL-2116"},   {152, "PL-2132"},   {200, "PL-3004"},   {201, "PL-3008"},
    {210, "PL-3104"},   {211, "PL-3108"},   {220, "PL-3116"},   {221, "PL-3132"},   {222, "PL-3164"},
    {225, "PL-3116P"},  {226, "PL-3132P"},  {227, "PL-3164P"},  {231, "PL-3016"},   {232, "PL-3032"},
    {270, "PL-3208"},   {271, "PL-3216"},   {272, "PL-3232"},   {273, "PL-3264"},   {275, "PL-3216P"},
    {276, "PL-3232P"},  {277, "PL-3264P"},  {278, "PL-3296P"},  {280, "PL-4016"},   {281, "PL-4032"},
    {282, "PL-4064"},   {283, "PL-4116"},   {284, "PL-4132"},   {285, "PL-4164"},   {290, "PL-4216"},
    {291, "PL-4232"},   {292, "PL-4264"},   {293, "PL-4316"},   {294, "PL-4332"},   {295, "PL-4364"},
    {303, "PL-5016"},   {313, "PL-5116"},   {323, "PL-5216"},   {333, "PL-5316"},   {350, "PL-5032"},
    {400, "PL-7004"},   {401, "PL-7008"},   {402, "PL-7016"},   {403, "PL-7032"},   {404, "PL-7064"},
    {406, "PL-7116"},   {407, "PL-7132"},   {410, "PL-7016E"},  {411, "PL-7032E"},  {415, "PL-7216"},
    {416, "PL-7232"},   {420, "PL-7316"},   {421, "PL-7332"},   {422, "PL-7364"},   {432, "PL-7416"},
    {433, "PL-7432"},   {434, "PL-7464"},   {443, "PL-7516"},   {500, "PL-8016"},   {501, "PL-8032"},
    {502, "PL-8064"},   {503, "PL-8116"},   {504, "PL-8132"},   {550, "PL-8216"},   {551, "PL-8232"},
    {552, "PL-8264"},   {554, "PL-8364"},   {0, nullptr},
};

// Scans from the top and returns the first match. The closing row, which has the null name, ends
// the loop before it can match, so callers may use row->name without a null test.
const ModelRow *findModel(qint32 code)
{
    if (code == 0)
        return nullptr;
    for (const ModelRow &row : kModelTable) {
        if (row.code == 0)
            break;
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

// Trigger mode -> protocol id of the modes that need a protocol.
struct ModeProtocol {
    int mode;
    qint32 protocol;
};

// Modes missing both here and from the switch in triggerModeProtocol come out as -2. Mode 17, for
// example, has a name ("SDIO/MMC") but no row, so it is reported as unsupported.
const ModeProtocol kModeProtocols[] = {
    {3, -1},          {4, -1},          {8, 104},         {9, 100},         {10, 113},        {11, 110},
    {12, 103},        {13, 112},        {14, 101},        {15, 102},        {16, 111},        {25, 124},
    {27, 118},        {28, 119},        {29, 121},        {31, 122},        {32, 125},        {33, 117},
    {34, 126},        {44, 0x11003E8},  {45, 115},        {48, 0x1100514},  {49, 0x11005AA},  {50, 0x1100578},
    {52, 0x110060E},
};

} // namespace

QString usbSpeedName(int speedCode)
{
    static const char *const names[] = {"Unknown", "USB 1.1", "USB 2.0", "USB 3.0"};
    // Codes outside 0..3 become index 0 before the array is read, so -1 and 4 both give "Unknown".
    return QString::fromLatin1(names[(speedCode >= 0 && speedCode <= 3) ? speedCode : 0]);
}

QStringList triggerModeNames()
{
    // The macro only marks the texts for the translation tools; the lookup happens in the loop
    // below on each call, so the names follow the translator installed at that moment. The context
    // string must be the same in both places.
    static const char *const translated[] = {
        QT_TRANSLATE_NOOP("VirtualSubWindow", "Free Run"),       QT_TRANSLATE_NOOP("VirtualSubWindow", "Manual"),
        QT_TRANSLATE_NOOP("VirtualSubWindow", "Single Level"),   QT_TRANSLATE_NOOP("VirtualSubWindow", "Multi Level"),
        QT_TRANSLATE_NOOP("VirtualSubWindow", "Parallel Clause"), QT_TRANSLATE_NOOP("VirtualSubWindow", "Width"),
        QT_TRANSLATE_NOOP("VirtualSubWindow", "Timeout"),        QT_TRANSLATE_NOOP("VirtualSubWindow", "External"),
    };
    // Eight translated names come first, so this array starts at mode 8: "CAN" is 8, "I2C" is 9
    // and "LTPI" is 52. Inserting a name anywhere but at the end shifts the modes after it away
    // from their protocol ids.
    static const char *const fixed[] = {
        "CAN",        "I2C",         "I2S",        "LIN",          "MDIO",
        "ProfiBus",   "SPI",         "UART",       "USB 1.1",      "SDIO/MMC",
        "NAND Flash", "SD 4.0",      "SDIO/MMC Data", "Serial Flash", "eSPI",
        "LPC",        "SVID",        "USB PD",     "SVI2",         "SMBus",
        "PMBus",      "HIDoverI2C",  "MIPI SPMI",  "DALI2",        "MIPI I3C",
        "Modbus",     "DP_AuxCh",    "MIPI RFFE",  "SVI3",         "UFS",
        "MiniLED",    "MII/RMII/GMII/RGMII", "SGMII", "Analog - Edge", "Setup/Hold Violation",
        "Analog - Activity", "SENT", "BiSS-C",     "eDP",          "HyperBus",
        "10BASE-T1S", "MCTP over I3C", "MCTP over SMBus/I2C", "MCTP over SMBus", "LTPI",
    };
    QStringList names;
    for (const char *t : translated)
        names << QCoreApplication::translate("VirtualSubWindow", t);
    for (const char *t : fixed)
        names << QString::fromLatin1(t);
    return names;
}

qint32 triggerModeProtocol(int mode)
{
    switch (mode) {
    case 0: case 1: case 2: case 5: case 6: case 7:
        return 0;
    default:
        break;
    }
    for (const ModeProtocol &m : kModeProtocols)
        if (m.mode == mode)
            return m.protocol;
    return -2;
}

bool isTriggerModeSupported(const QList<qint32> &supportedProtocols, int mode)
{
    const qint32 protocol = triggerModeProtocol(mode);
    if (protocol == 0)
        return true;
    if (protocol == -2)
        return false;
    // The -1 of modes 3 and 4 is searched for like a real id, so those modes need a -1 in the
    // device's list.
    return supportedProtocols.contains(protocol);
}

bool modelNameByCode(qint32 modelCode, char *buffer, int size)
{
    // Emptying the buffer before the lookup gives the caller an empty string on failure. With a
    // null buffer or a size below 1 nothing is written and the call is just an existence test.
    if (buffer && size > 0)
        buffer[0] = '\0';
    const ModelRow *row = findModel(modelCode);
    if (!row)
        return false;
    if (buffer && size > 0) {
        // strncpy adds no terminator when the name fills the space, hence the explicit zero below.
        // With size 5, code 101 gives "PL-1" and the result is still true.
        std::strncpy(buffer, row->name, size_t(size) - 1);
        buffer[size - 1] = '\0';
    }
    return true;
}

bool isKnownModelCode(qint32 modelCode)
{
    return findModel(modelCode) != nullptr;
}

int modelTableRows()
{
    return int(sizeof kModelTable / sizeof kModelTable[0]);
}
