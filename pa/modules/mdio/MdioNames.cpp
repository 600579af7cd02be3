// The clause-45 names of the MDIO module: the MMD device types and the
// registers of device types 1 to 5 (the MMD register tables of IEEE 802.3
// clause 45), with the rules for registers the table does not list.

#include "pa/modules/mdio/MDIOModule.h"

#include <cstring>
#include <vector>

namespace pa::modules::mdio {

namespace {

// Turns a clause-45 device type number, or a device type with a register number, into a display
// name. The device types sit in a sorted list closed by a -1 entry, while the register names are
// written as compact runs that are expanded once, on first use, into a flat table with one entry
// per register. Both lookups give a pointer to text that stays in place, and the public functions
// either copy it into the caller's buffer, cut to fit, or wrap it in a QString. Numbers without an
// entry still get a name, from range rules and a default, so callers need no failure path. The
// same two tables are also handed out whole, with their marker entries included.
const MdioDeviceTypeEntry kDeviceTypes[] = {
    {1, "PMD/PMA"},          {2, "WIS"},
    {3, "PCS"},              {4, "PHY XS"},
    {5, "DTE XS"},           {6, "TC"},
    {7, "Auto-Negotiation"}, {8, "Separated PMA 1"},
    {9, "Separated PMA 2"},  {10, "Separated PMA 3"},
    {11, "Separated PMA 4"}, {12, "OFDM PMA/PMD"},
    {13, "Power Unit"},      {28, "PLCA"},
    {29, "Clause 22 extension"}, {30, "Vendor specific 1"},
    {31, "Vendor specific 2"},   {-1, "Reserved"},
};

// Runs of consecutive registers with one name (device type, first, last, name).
struct RegisterRun {
    // Both ends are inclusive: a single register has first equal to last, and {1, 2, 3} stands for
    // the two registers 2 and 3 of device type 1.
    int deviceType, first, last;
    // Points to a string literal. The expansion copies it into a 64-byte array, so a name longer
    // than 63 characters would be cut there; the longest one listed has 62.
    const char *name;
};
// Runs of one device type must stay together, because the expansion writes a group end whenever
// the type changes. Within a type the registers ascend. The lookup takes the first match, so if
// two runs overlapped, the earlier one would win. Registers left out here are named by the rules
// in registerName, so a new run that reaches into one of those ranges takes precedence over the
// rule.
const RegisterRun kRuns[] = {
    {1, 0, 0, "PMA/PMD control 1"},
    {1, 1, 1, "PMA/PMD status 1"},
    {1, 2, 3, "PMA/PMD device identifier"},
    {1, 4, 4, "PMA/PMD speed ability"},
    {1, 5, 6, "PMA/PMD devices in package"},
    {1, 7, 7, "PMA/PMD control 2"},
    {1, 8, 8, "PMA/PMD status 2"},
    {1, 9, 9, "PMA/PMD transmit disable"},
    {1, 10, 10, "PMD receive signal detect"},
    {1, 11, 11, "PMA/PMD extended ability"},
    {1, 12, 12, "10G-EPON PMA/PMD ability"},
    {1, 13, 13, "40G/100G PMA/PMD extended ability"},
    {1, 14, 15, "PMA/PMD package identifier"},
    {1, 16, 16, "EEE capability"},
    {1, 30, 30, "10P/2B PMA/PMD control"},
    {1, 31, 31, "10P/2B PMA/PMD status "},
    {1, 32, 32, "10P/2B link partner PMA/PMD control"},
    {1, 33, 33, "10P/2B link partner PMA/PMD status"},
    {1, 36, 36, "10P/2B link loss counter"},
    {1, 37, 37, "10P/2B RX SNR margin"},
    {1, 38, 38, "10P/2B link partner RX SNR margin"},
    {1, 39, 39, "10P/2B line attenuation"},
    {1, 40, 40, "10P/2B link partner line attenuation"},
    {1, 41, 41, "10P/2B line quality thresholds"},
    {1, 42, 42, "2B link partner line quality thresholds"},
    {1, 43, 43, "10P FEC correctable errors counter"},
    {1, 44, 44, "10P FEC uncorrectable errors counter"},
    {1, 45, 45, "10P link partner FEC correctable errors"},
    {1, 46, 46, "10P link partner FEC uncorrectable errors"},
    {1, 47, 47, "10P electrical length"},
    {1, 48, 48, "10P link partner electrical length"},
    {1, 49, 49, "10P PMA/PMD general configuration"},
    {1, 50, 50, "10P PSD configuration"},
    {1, 51, 52, "10P downstream data rate configuration"},
    {1, 53, 53, "10P downstream Reed-Solomon configuration"},
    {1, 54, 55, "10P upstream data rate"},
    {1, 56, 56, "10P upstream Reed-Solomon configuration"},
    {1, 57, 58, "10P tone group"},
    {1, 59, 63, "10P tone control parameters"},
    {1, 64, 64, "10P tone control action"},
    {1, 65, 67, "10P tone status"},
    {1, 68, 68, "10P outgoing indicator bits"},
    {1, 69, 69, "10P incoming indicator bits"},
    {1, 70, 70, "10P cyclic extension configuration"},
    {1, 71, 71, "10P attainable downstream data rate"},
    {1, 80, 80, "2B general parameter"},
    {1, 81, 88, "2B PMD parameters"},
    {1, 89, 89, "2B code violation errors counter"},
    {1, 90, 90, "2B link partner code violation errors"},
    {1, 91, 91, "2B errored seconds counter "},
    {1, 92, 92, "2B link partner errored seconds"},
    {1, 93, 93, "2B severely errored seconds counter"},
    {1, 94, 94, "2B link partner severely errored seconds"},
    {1, 95, 95, "2B LOSW counter"},
    {1, 96, 96, "2B link partner LOSW"},
    {1, 97, 97, "2B unavailable seconds counter"},
    {1, 98, 98, "2B link partner unavailable seconds"},
    {1, 99, 99, "2B state defects"},
    {1, 100, 100, "2B link partner state defects"},
    {1, 101, 101, "2B negotiated constellation"},
    {1, 102, 109, "2B extended PMD parameters"},
    {1, 129, 129, "10GBASE-T status"},
    {1, 130, 130, "10GBASE-T pair swap and polarity"},
    {1, 131, 131, "10GBASE-T TX power backoff and PHY short reach setting"},
    {1, 132, 132, "10GBASE-T test mode"},
    {1, 133, 133, "10GBASE-T SNR operating margin channel A"},
    {1, 134, 134, "10GBASE-T SNR operating margin channel B"},
    {1, 135, 135, "10GBASE-T SNR operating margin channel C"},
    {1, 136, 136, "10GBASE-T SNR operating margin channel D"},
    {1, 137, 137, "10GBASE-T minimum margin channel A"},
    {1, 138, 138, "10GBASE-T minimum margin channel B"},
    {1, 139, 139, "10GBASE-T minimum margin channel C"},
    {1, 140, 140, "10GBASE-T minimum margin channel D"},
    {1, 141, 141, "10GBASE-T RX signal power channel A"},
    {1, 142, 142, "10GBASE-T RX signal power channel B"},
    {1, 143, 143, "10GBASE-T RX signal power channel C"},
    {1, 144, 144, "10GBASE-T RX signal power channel D"},
    {1, 145, 146, "10GBASE-T skew delay"},
    {1, 147, 147, "10GBASE-T fast retrain status and control register"},
    {1, 150, 150, "BASE-R PMD control"},
    {1, 151, 151, "BASE-R PMD status"},
    {1, 152, 152, "BASE-R LP coefficient update, lane 0"},
    {1, 153, 153, "BASE-R LP status report, lane 0"},
    {1, 154, 154, "BASE-R LD coefficient update, lane 0"},
    {1, 155, 155, "BASE-R LD status report, lane 0"},
    {1, 156, 156, "BASE-R PMD status 2"},
    {1, 157, 157, "BASE-R PMD status 3"},
    {1, 160, 160, "1000BASE-KX control"},
    {1, 161, 161, "1000BASE-KX status"},
    {1, 162, 164, "PMA overhead control 1, 2, and 3 registers"},
    {1, 165, 166, "PMA overhead status 1 and 2 registers"},
    {1, 170, 170, "BASE-R FEC ability"},
    {1, 171, 171, "BASE-R FEC control"},
    {1, 172, 173, "10GBASE-R FEC corrected blocks counter"},
    {1, 174, 175, "10GBASE-R FEC uncorrected blocks counter"},
    {1, 179, 179, "CAUI-4 chip-to-module recommended CTLE"},
    {1, 180, 183, "CAUI-4 chip-to-chip transmitter equalization, receive"},
    {1, 184, 187, "CAUI-4 chip-to-chip transmitter equalization, transmit"},
    {1, 200, 200, "RS-FEC control register"},
    {1, 201, 201, "RS-FEC status register"},
    {1, 202, 203, "RS-FEC corrected codewords counter"},
    {1, 204, 205, "RS-FEC uncorrected codewords counter"},
    {1, 206, 206, "RS-FEC lane mapping register"},
    {1, 210, 217, "RS-FEC symbol error counter, lane 0 to 3"},
    {1, 230, 249, "RS-FEC BIP error counter, lane 0 to 19"},
    {1, 250, 269, "RS-FEC PCS lane mapping, lane 0 to 19"},
    {1, 280, 283, "RS-FEC PCS alignment status 1 through 4"},
    {1, 300, 339, "BASE-R FEC corrected blocks counter, lanes 0 through 19"},
    {1, 700, 739, "BASE-R FEC uncorrected blocks counter, lanes 0 through 19"},
    {1, 1100, 1100, "BASE-R LP coefficient update, lane 0 (copy)"},
    {1, 1101, 1109, "BASE-R LP coefficient update, lanes 1 through 9"},
    {1, 1200, 1200, "BASE-R LP status report, lane 0 (copy)"},
    {1, 1201, 1209, "BASE-R LP status report, lanes 1 through 9"},
    {1, 1300, 1300, "BASE-R LD coefficient update, lane 0 (copy)"},
    {1, 1301, 1309, "BASE-R LD coefficient update, lanes 1 through 9"},
    {1, 1400, 1400, "BASE-R LD status report, lane 0 (copy)"},
    {1, 1401, 1409, "BASE-R LD status report, lanes 1 through 9"},
    {1, 1450, 1450, "PMD training pattern, lanes 0"},
    {1, 1451, 1451, "PMD training pattern, lanes 1"},
    {1, 1452, 1452, "PMD training pattern, lanes 2"},
    {1, 1453, 1453, "PMD training pattern, lanes 3"},
    {1, 1500, 1500, "Test-pattern ability"},
    {1, 1501, 1501, "PRBS pattern testing control"},
    {1, 1510, 1510, "Square wave testing control"},
    {1, 1600, 1600, "PRBS Tx error counters, lane 0"},
    {1, 1601, 1601, "PRBS Tx error counters, lane 1"},
    {1, 1602, 1602, "PRBS Tx error counters, lane 2"},
    {1, 1603, 1603, "PRBS Tx error counters, lane 3"},
    {1, 1604, 1604, "PRBS Tx error counters, lane 4"},
    {1, 1605, 1605, "PRBS Tx error counters, lane 5"},
    {1, 1606, 1606, "PRBS Tx error counters, lane 6"},
    {1, 1607, 1607, "PRBS Tx error counters, lane 7"},
    {1, 1608, 1608, "PRBS Tx error counters, lane 8"},
    {1, 1609, 1609, "PRBS Tx error counters, lane 9"},
    {1, 1700, 1700, "PRBS Rx error counters, lane 0"},
    {1, 1701, 1701, "PRBS Rx error counters, lane 1"},
    {1, 1702, 1702, "PRBS Rx error counters, lane 2"},
    {1, 1703, 1703, "PRBS Rx error counters, lane 3"},
    {1, 1704, 1704, "PRBS Rx error counters, lane 4"},
    {1, 1705, 1705, "PRBS Rx error counters, lane 5"},
    {1, 1706, 1706, "PRBS Rx error counters, lane 6"},
    {1, 1707, 1707, "PRBS Rx error counters, lane 7"},
    {1, 1708, 1708, "PRBS Rx error counters, lane 8"},
    {1, 1709, 1709, "PRBS Rx error counters, lane 9"},
    {1, 1800, 1800, "TimeSync PMA/PMD capability"},
    {1, 1801, 1804, "TimeSync PMA/PMD transmit path data delay"},
    {1, 1805, 1808, "TimeSync PMA/PMD receive path data delay"},
    {1, 32768, 32768, "Vendor specific"},
    {1, 65535, 65535, "Vendor specific"},
    {2, 0, 0, "WIS control 1"},
    {2, 1, 1, "WIS status 1"},
    {2, 2, 3, "WIS device identifier"},
    {2, 4, 4, "WIS speed ability"},
    {2, 5, 6, "WIS devices in package"},
    {2, 7, 7, "10G WIS control 2"},
    {2, 8, 8, "10G WIS status 2"},
    {2, 9, 9, "10G WIS test-pattern error counter"},
    {2, 14, 15, "WIS package identifier"},
    {2, 33, 33, "10G WIS status 3"},
    {2, 37, 37, "10G WIS far end path block error count"},
    {2, 39, 46, "10G WIS J1 transmit"},
    {2, 47, 54, "10G WIS J1 receive"},
    {2, 55, 56, "10G WIS far end line BIP errors"},
    {2, 57, 58, "10G WIS line BIP errors"},
    {2, 59, 60, "10G WIS path block error count"},
    {2, 64, 71, "10G WIS J0 transmit"},
    {2, 72, 79, "10G WIS J0 receive"},
    {2, 1800, 1800, "TimeSync WIS capability"},
    {2, 1801, 1804, "TimeSync WIS transmit path data delay"},
    {2, 1805, 1808, "TimeSync WIS receive path data delay"},
    {2, 32768, 32768, "Vendor specific"},
    {2, 65535, 65535, "Vendor specific"},
    {3, 0, 0, "PCS control 1"},
    {3, 1, 1, "PCS status 1"},
    {3, 2, 3, "PCS device identifier"},
    {3, 4, 4, "PCS speed ability"},
    {3, 5, 6, "PCS devices in package"},
    {3, 7, 7, "PCS control 2"},
    {3, 8, 8, "PCS status 2"},
    {3, 9, 13, "Reserved"},
    {3, 14, 15, "PCS package identifier"},
    {3, 16, 19, "Reserved"},
    {3, 20, 20, "EEE capability register"},
    {3, 21, 21, "Reserved"},
    {3, 22, 22, "EEE wake error counter"},
    {3, 23, 23, ""},
    {3, 24, 24, "10GBASE-X PCS status"},
    {3, 25, 25, "10GBASE-X PCS test control"},
    {3, 26, 31, "Reserved"},
    {3, 32, 32, "BASE-R and 10GBASE-T PCS status 1"},
    {3, 33, 33, "BASE-R and 10GBASE-T PCS status 2"},
    {3, 34, 37, "10GBASE-R PCS test pattern seed A"},
    {3, 38, 41, "10GBASE-R PCS test pattern seed B"},
    {3, 42, 42, "BASE-R PCS test pattern control"},
    {3, 43, 43, "BASE-R PCS test pattern error counter"},
    {3, 44, 44, "BER high order counter"},
    {3, 45, 45, "Errored blocks high order counter"},
    {3, 46, 49, "Reserved"},
    {3, 50, 50, "Multi-lane BASE-R PCS alignment status 1"},
    {3, 51, 51, "Multi-lane BASE-R PCS alignment status 2"},
    {3, 52, 52, "Multi-lane BASE-R PCS alignment status 3"},
    {3, 53, 53, "Multi-lane BASE-R PCS alignment status 4"},
    {3, 54, 59, "Reserved"},
    {3, 60, 60, "10P/2B capability"},
    {3, 61, 61, "10P/2B PCS control register"},
    {3, 62, 63, "10P/2B PME available"},
    {3, 64, 65, "10P/2B PME aggregate"},
    {3, 66, 66, "10P/2B PAF RX error counter"},
    {3, 67, 67, "10P/2B PAF small fragment counter"},
    {3, 68, 68, "10P/2B PAF large fragments counter"},
    {3, 69, 69, "10P/2B PAF overflow counter"},
    {3, 70, 70, "10P/2B PAF bad fragments counter"},
    {3, 71, 71, "10P/2B PAF lost fragments counter"},
    {3, 72, 72, "10P/2B PAF lost starts of fragments counter"},
    {3, 73, 73, "10P/2B PAF lost ends of fragments counter "},
    {3, 74, 74, "10GBASE-PR and 10/1GBASE-PRX FEC ability register"},
    {3, 75, 75, "10GBASE-PR and 10/1GBASE-PRX FEC control register"},
    {3, 76, 77, "10/1GBASE-PRX and 10GBASE-PR corrected FEC codewords counter"},
    {3, 78, 79, "10/1GBASE-PRX and 10GBASE-PR uncorrected FEC codewords counter"},
    {3, 80, 80, "10GBASE-PR and 10/1GBASE-PRX BER monitor timer control"},
    {3, 81, 81, "10GBASE-PR and 10/1GBASE-PRX BER monitor status"},
    {3, 82, 82, "10GBASE-PR and 10/1GBASE-PRX BER monitor threshold control"},
    {3, 83, 83, "Reserved"},
    {3, 199, 199, "Reserved"},
    {3, 200, 219, "BIP error counters, lanes 0 through 19"},
    {3, 220, 220, "Reserved"},
    {3, 399, 399, "Reserved"},
    {3, 400, 419, "PCS lane mapping registers, lanes 0 through 19"},
    {3, 420, 420, "Reserved"},
    {3, 1799, 1799, "Reserved"},
    {3, 1800, 1800, "TimeSync PCS capability"},
    {3, 1801, 1804, "TimeSync PCS transmit path data delay"},
    {3, 1805, 1808, "TimeSync PCS receive path data delay"},
    {3, 1809, 1809, "Reserved"},
    {3, 32767, 32767, "Reserved"},
    {3, 32768, 32768, "Vendor specific"},
    {3, 65535, 65535, "Vendor specific"},
    {4, 0, 0, "PHY XS control 1"},
    {4, 1, 1, "PHY XS status 1"},
    {4, 2, 3, "PHY XS device identifier"},
    {4, 4, 4, "PHY XS speed ability"},
    {4, 5, 6, "PHY XS devices in package"},
    {4, 7, 7, "Reserved"},
    {4, 8, 8, "PHY XS status 2"},
    {4, 9, 13, "Reserved"},
    {4, 14, 15, "PHY XS package identifier"},
    {4, 16, 19, "Reserved"},
    {4, 20, 20, "EEE capability register"},
    {4, 21, 21, "Reserved"},
    {4, 22, 22, "EEE wake error counter"},
    {4, 23, 23, ""},
    {4, 24, 24, "10G PHY XGXS lane status"},
    {4, 25, 25, "10G PHY XGXS test control"},
    {4, 26, 26, "Reserved"},
    {4, 1799, 1799, "Reserved"},
    {4, 1800, 1800, "TimeSync PHY XS capability"},
    {4, 1801, 1804, "TimeSync PHY XS transmit path data delay"},
    {4, 1805, 1808, "TimeSync PHY XS receive path data delay"},
    {4, 1809, 1809, "Reserved"},
    {4, 32767, 32767, "Reserved"},
    {4, 32768, 32768, "Vendor specific"},
    {4, 65535, 65535, "Vendor specific"},
    {5, 0, 0, "DTE XS control 1"},
    {5, 1, 1, "DTE XS status 1"},
    {5, 2, 3, "DTE XS device identifier"},
    {5, 4, 4, "DTE XS speed ability"},
    {5, 5, 6, "DTE XS devices in package"},
    {5, 7, 7, "Reserved"},
    {5, 8, 8, "DTE XS status 2"},
    {5, 9, 13, "Reserved"},
    {5, 14, 15, "DTE XS devices in package"},
    {5, 16, 19, "Reserved"},
    {5, 20, 20, "EEE capability register"},
    {5, 21, 21, "Reserved"},
    {5, 22, 22, "EEE wake error counter"},
    {5, 23, 23, "Reserved"},
    {5, 24, 24, "10G DTE XGXS lane status"},
    {5, 25, 25, "10G DTE XGXS test control"},
    {5, 26, 26, "Reserved"},
    {5, 1799, 1799, "Reserved"},
    {5, 1800, 1800, "TimeSync DTE XS capability"},
    {5, 1801, 1804, "TimeSync DTE XS transmit path data delay"},
    {5, 1805, 1808, "TimeSync DTE XS receive path data delay"},
    {5, 1809, 1809, "Reserved"},
    {5, 32767, 32767, "Reserved"},
    {5, 32768, 32768, "Vendor specific"},
    {5, 65535, 65535, "Vendor specific"},
};

// The table as the lookup walks it: every register of the runs, the ends of
// the groups of device types 1 to 4 and the end entry.
struct Table {
    // Expands the runs in their order, so the entries keep the grouping by device type and the
    // ascending registers of kRuns. Marker entries have register -1, which no run uses, so a
    // walker can tell them from real registers.
    Table()
    {
        // Starting from the first run's type keeps a group end from being written ahead of the
        // first group.
        int device = kRuns[0].deviceType;
        // Builds one entry and appends it. Clearing the whole name array first, then copying at
        // most 63 characters, leaves the last byte zero, so each stored name is terminated
        // whatever its length.
        auto add = [this](int d, int r, const char *name) {
            MdioRegisterEntry e;
            e.deviceType = d;
            e.reg = r;
            std::memset(e.name, 0, sizeof(e.name));
            std::strncpy(e.name, name, sizeof(e.name) - 1);
            entries.push_back(e);
        };
        // One pass does both jobs: it notices a change of device type, then writes the registers
        // of the run. A run such as {1, 300, 339} grows into 40 entries with the same name.
        for (const RegisterRun &run : kRuns) {
            // The end entry carries the type just finished, so it has to be added before device
            // moves on. When {2, 0, 0} follows {1, 65535, 65535}, the entries become (1, 65535),
            // (1, -1), (2, 0).
            if (run.deviceType != device) {
                add(device, -1, "");
                device = run.deviceType;
            }
            // The upper bound is included; with < the last register of each run, and every
            // single-register run, would be lost.
            for (int r = run.first; r <= run.last; ++r)
                add(run.deviceType, r, run.name);
        }
        // Closes the table. The loop writes a group end only when another type follows, so type 5
        // has none of its own and this entry with type 6 ends both its group and the whole list.
        add(6, -1, "");
    }
    // Filled by the constructor and only read afterwards through the const reference from table().
    // That matters because registerName and MdioRegisterTable give out pointers into this storage,
    // which adding entries later could invalidate.
    std::vector<MdioRegisterEntry> entries;
};

// The single access point to the expanded table; the register lookup and the table getter both go
// through it, so they see the same entries.
const Table &table()
{
    // Built on the first call and kept until the program ends. C++ runs the initialization of a
    // local static once even if several threads arrive together, and since the object is const,
    // later reads need no lock.
    static const Table t;
    return t;
}

// Shared by both buffer functions. The result is cut to size - 1 characters and terminated:
// "Reserved" with size 5 becomes "Rese", and with size 1 only the terminator is written. strncpy
// also fills the rest with zeros, so the buffer must really have size bytes even when the name is
// short.
void copyName(const char *name, char *text, int size)
{
    // With no buffer or no room for a terminator nothing is written. The test must come first,
    // because size - 1 converted to size_t would turn a size of 0 into a huge length.
    if (!text || size <= 0)
        return;
    std::strncpy(text, name, size_t(size - 1));
    // strncpy adds no terminator when the name fills the whole length it was given, so the last
    // byte is set here in any case.
    text[size - 1] = 0;
}

// Returns static text and never null. The scan relies on the ascending order of kDeviceTypes, so a
// new type has to be inserted in its place, ahead of the -1 entry.
const char *deviceTypeName(int number)
{
    const MdioDeviceTypeEntry *e = kDeviceTypes;
    // Stops at the first number that is not smaller, or at the end entry. For 14 it passes 13 and
    // stops at 28; for 32 it runs on to the -1 entry. The -1 test is needed because -1 is smaller
    // than any valid number and would not stop the scan by itself.
    while (e->number != -1 && e->number < number)
        ++e;
    // The scan may have stopped on a neighbour, so equality decides: 14 against 28 gives
    // "Reserved", 28 gives "PLCA". A number of 0 or below stops at the first entry and is
    // "Reserved" too.
    return e->number == number ? e->name : "Reserved";
}

// Tries the table first and the range rules after it, so a listed register keeps its own name. The
// result is never null and points either to a literal or into the table, so the caller must not
// free it.
const char *registerName(int d, int r)
{
    // Only types 1 to 5 have registers listed. Other types leave here, including those with a
    // device name, so type 30 gives "Reserved" for each register, even from 32768 up. This also
    // keeps the type 6 end entry out of the search.
    if (d < 1 || d > 5)
        return "Reserved";
    const std::vector<MdioRegisterEntry> &t = table().entries;
    // A linear search over the whole table, from the start on each call. It needs no order among
    // the entries, but a register that is not listed costs a full pass.
    for (const MdioRegisterEntry &e : t) {
        if (e.deviceType == d && e.reg == r)
            return e.name;
    }
    // The gaps between the listed PCS runs. Their edges are in the table and so found above: 83
    // and 199 enclose the first gap, 220 and 399 the second, 420 and 1799 the third, 1809 and
    // 32767 the last. Register 100, for example, ends up here.
    if (d == 3 && ((r >= 84 && r <= 198) || (r >= 221 && r <= 398) || (r >= 421 && r <= 1798) ||
                   (r >= 1810 && r <= 32766)))
        return "Reserved";
    // Types 4 and 5 share the same gaps, bounded by the listed registers 26, 1799, 1809 and 32767.
    if ((d == 4 || d == 5) && ((r >= 27 && r <= 1798) || (r >= 1810 && r <= 32766)))
        return "Reserved";
    // For types 1 to 5 the table lists the two ends, 32768 and 65535, and this test names what
    // lies between them; register 40000 of type 1 is "Vendor specific".
    if (r >= 32769 && r <= 65534)
        return "Vendor specific";
    // Whatever is left, such as register 17 of type 1, which lies between the listed 16 and 30.
    return "Reserved";
}

} // namespace

// Gives out the static array itself, so the caller neither frees nor changes it. It can be walked
// by count or up to the entry numbered -1.
const MdioDeviceTypeEntry *MdioDeviceTypeTable(int *count)
{
    // The count is optional and takes in the closing entry: 18 for the 17 named types.
    if (count)
        *count = int(sizeof(kDeviceTypes) / sizeof(kDeviceTypes[0]));
    return kDeviceTypes;
}

// The first call from anywhere builds the table. The pointer stays valid afterwards because the
// vector no longer changes, and the storage remains owned by it.
const MdioRegisterEntry *MdioRegisterTable(int *count)
{
    const std::vector<MdioRegisterEntry> &t = table().entries;
    // Counts the group ends and the end entry as well, so a caller that wants only registers has
    // to skip the entries whose reg is -1.
    if (count)
        *count = int(t.size());
    return t.data();
}

// An unknown number still fills the buffer, with "Reserved"; only a null buffer or a size below 1
// leaves it untouched.
void MdioDeviceTypeName(int number, char *text, int size) { copyName(deviceTypeName(number), text, size); }

// A 64-byte buffer holds any name of the register table uncut, since the entries themselves are 64
// bytes with the terminator.
void MdioRegisterName(int deviceType, int reg, char *text, int size)
{
    copyName(registerName(deviceType, reg), text, size);
}

// fromLatin1 copies the characters into the new string, which is therefore independent of the
// table, and no length limit applies as in the buffer form.
QString MdioDeviceTypeText(int number) { return QString::fromLatin1(deviceTypeName(number)); }

// Gives the same names as the buffer form because both use registerName, and it runs the full
// search on each call, so a caller naming many rows pays for it every time.
QString MdioRegisterText(int deviceType, int reg) { return QString::fromLatin1(registerName(deviceType, reg)); }

} // namespace pa::modules::mdio
