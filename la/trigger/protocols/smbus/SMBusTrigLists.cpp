// The command vocabularies of the SMBus event editor: the Smart Battery
// commands and the SPD byte names of five memory types. Every byte carries the
// field name of its row in the JEDEC serial-presence-detect table of the type
// (DDR4: JESD21-C Annex L; DDR3: Annex K; DDR2: 4.1.2.10; DDR: 4.1.2.4; SDRAM:
// 4.1.2.1 with the PC SDRAM serial-presence-detect bytes). A row that spans
// several bytes (a part number, a serial number) names each of its bytes.
// The module-specific sections, whose rows differ per module type, carry the
// rows of the unbuffered module (the editor chooses a memory type, not a
// module type); the standards' reserved bytes read "Reserved".

#include "la/trigger/protocols/smbus/SMBusClause.h"

#include <initializer_list>

namespace SMBusTrigLists {

namespace {

QString coded(const char* name, int code)
{
    return QString::fromLatin1(name) + QStringLiteral(" (")
           + QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper() + QStringLiteral("h)");
}

struct Named {
    int first;
    int last;
    const char* name;
};

struct Table {
    const Named* rows;
    int n;
};

template <int N> Table table(const Named (&rows)[N]) { return Table{rows, N}; }

// The list of one memory type from its tables; a byte no row names is reserved.
QStringList build(std::initializer_list<Table> tables)
{
    QStringList out{QStringLiteral("XXh")};
    for (int code = 0; code < 256; ++code) {
        const char* name = "Reserved";
        for (const Table& t : tables)
            for (int k = 0; k < t.n; ++k)
                if (code >= t.rows[k].first && code <= t.rows[k].last)
                    name = t.rows[k].name;
        out << coded(name, code);
    }
    return out;
}

const Named kDdr4[] = {
    {0, 0, "Number of Serial PD Bytes Written/SPD Device Size"},
    {1, 1, "SPD Revision"},
    {2, 2, "Key Byte/DRAM Device Type"},
    {3, 3, "Key Byte/Module Type"},
    {4, 4, "SDRAM Density and Banks"},
    {5, 5, "SDRAM Addressing"},
    {6, 6, "Primary SDRAM Package Type"},
    {7, 7, "SDRAM Optional Features"},
    {8, 8, "SDRAM Thermal and Refresh Options"},
    {9, 9, "Other SDRAM Optional Features"},
    {10, 10, "Secondary SDRAM Package Type"},
    {11, 11, "Module Nominal Voltage, VDD"},
    {12, 12, "Module Organization"},
    {13, 13, "Module Memory Bus Width"},
    {14, 14, "Module Thermal Sensor"},
    {15, 15, "Extended Module Type"},
    {17, 17, "Timebases"},
    {18, 18, "SDRAM Minimum Cycle Time (tCKAVGmin)"},
    {19, 19, "SDRAM Maximum Cycle Time (tCKAVGmax)"},
    {20, 20, "CAS Latencies Supported, First Byte"},
    {21, 21, "CAS Latencies Supported, Second Byte"},
    {22, 22, "CAS Latencies Supported, Third Byte"},
    {23, 23, "CAS Latencies Supported, Fourth Byte"},
    {24, 24, "Minimum CAS Latency Time (tAAmin)"},
    {25, 25, "Minimum RAS to CAS Delay Time (tRCDmin)"},
    {26, 26, "Minimum Row Precharge Delay Time (tRPmin)"},
    {27, 27, "Upper Nibbles for tRASmin and tRCmin"},
    {28, 28, "Minimum Active to Precharge Delay Time (tRASmin), LSB"},
    {29, 29, "Minimum Active to Active/Refresh Delay Time (tRCmin), LSB"},
    {30, 30, "Minimum Refresh Recovery Delay Time (tRFC1min), LSB"},
    {31, 31, "Minimum Refresh Recovery Delay Time (tRFC1min), MSB"},
    {32, 32, "Minimum Refresh Recovery Delay Time (tRFC2min), LSB"},
    {33, 33, "Minimum Refresh Recovery Delay Time (tRFC2min), MSB"},
    {34, 34, "Minimum Refresh Recovery Delay Time (tRFC4min), LSB"},
    {35, 35, "Minimum Refresh Recovery Delay Time (tRFC4min), MSB"},
    {36, 36, "Upper Nibble for tFAW"},
    {37, 37, "Minimum Four Activate Window Delay Time (tFAWmin), LSB"},
    {38, 38, "Minimum Activate to Activate Delay Time (tRRD_Smin), different bank group"},
    {39, 39, "Minimum Activate to Activate Delay Time (tRRD_Lmin), same bank group"},
    {40, 40, "Minimum CAS to CAS Delay Time (tCCD_Lmin), same bank group"},
    {41, 41, "Upper Nibble for tWRmin"},
    {42, 42, "Minimum Write Recovery Time (tWRmin)"},
    {43, 43, "Upper Nibbles for tWTRmin"},
    {44, 44, "Minimum Write to Read Time (tWTR_Smin), different bank group"},
    {45, 45, "Minimum Write to Read Time (tWTR_Lmin), same bank group"},
    {60, 60, "Connector to SDRAM Bit Mapping, DQ0-3"},
    {61, 61, "Connector to SDRAM Bit Mapping, DQ4-7"},
    {62, 62, "Connector to SDRAM Bit Mapping, DQ8-11"},
    {63, 63, "Connector to SDRAM Bit Mapping, DQ12-15"},
    {64, 64, "Connector to SDRAM Bit Mapping, DQ16-19"},
    {65, 65, "Connector to SDRAM Bit Mapping, DQ20-23"},
    {66, 66, "Connector to SDRAM Bit Mapping, DQ24-27"},
    {67, 67, "Connector to SDRAM Bit Mapping, DQ28-31"},
    {68, 68, "Connector to SDRAM Bit Mapping, CB0-3"},
    {69, 69, "Connector to SDRAM Bit Mapping, CB4-7"},
    {70, 70, "Connector to SDRAM Bit Mapping, DQ32-35"},
    {71, 71, "Connector to SDRAM Bit Mapping, DQ36-39"},
    {72, 72, "Connector to SDRAM Bit Mapping, DQ40-43"},
    {73, 73, "Connector to SDRAM Bit Mapping, DQ44-47"},
    {74, 74, "Connector to SDRAM Bit Mapping, DQ48-51"},
    {75, 75, "Connector to SDRAM Bit Mapping, DQ52-55"},
    {76, 76, "Connector to SDRAM Bit Mapping, DQ56-59"},
    {77, 77, "Connector to SDRAM Bit Mapping, DQ60-63"},
    {117, 117, "Fine Offset for Minimum CAS to CAS Delay Time (tCCD_Lmin), same bank group"},
    {118, 118, "Fine Offset for Minimum Activate to Activate Delay Time (tRRD_Lmin), same bank group"},
    {119, 119, "Fine Offset for Minimum Activate to Activate Delay Time (tRRD_Smin), different bank group"},
    {120, 120, "Fine Offset for Minimum Active to Active/Refresh Delay Time (tRCmin)"},
    {121, 121, "Fine Offset for Minimum Row Precharge Delay Time (tRPmin)"},
    {122, 122, "Fine Offset for Minimum RAS to CAS Delay Time (tRCDmin)"},
    {123, 123, "Fine Offset for Minimum CAS Latency Time (tAAmin)"},
    {124, 124, "Fine Offset for SDRAM Maximum Cycle Time (tCKAVGmax)"},
    {125, 125, "Fine Offset for SDRAM Minimum Cycle Time (tCKAVGmin)"},
    {126, 126, "CRC for Base Configuration Section, LSB"},
    {127, 127, "CRC for Base Configuration Section MSB"},
    // The unbuffered module's section.
    {128, 128, "Raw Card Extension, Module Nominal Height"},
    {129, 129, "Module Maximum Thickness"},
    {130, 130, "Reference Raw Card Used"},
    {131, 131, "Address Mapping from Edge Connector to DRAM"},
    {192, 253, "Hybrid Memory Architecture Specific Parameters"},
    {254, 254, "Reserved/CRC for SPD Block 1, LSB"},
    {255, 255, "Reserved/CRC for SPD Block 1, MSB"},
};

const Named kDdr3[] = {
    {0, 0, "SPD Device Size/CRC Coverage"},
    {1, 1, "SPD Revision"},
    {2, 2, "Key Byte/DRAM Device Type"},
    {3, 3, "Key Byte/Module Type"},
    {4, 4, "SDRAM Density and Banks"},
    {5, 5, "SDRAM Addressing"},
    {6, 6, "Module Nominal Voltage, VDD"},
    {7, 7, "Module Organization"},
    {8, 8, "Module Memory Bus Width"},
    {9, 9, "Fine Timebase (FTB) Dividend/Divisor"},
    {10, 10, "Medium Timebase (MTB) Dividend"},
    {11, 11, "Medium Timebase (MTB) Divisor"},
    {12, 12, "SDRAM Minimum Cycle Time (tCKmin)"},
    {14, 14, "CAS Latencies Supported, LSB"},
    {15, 15, "CAS Latencies Supported, MSB"},
    {16, 16, "Minimum CAS Latency Time (tAAmin)"},
    {17, 17, "Minimum Write Recovery Time (tWRmin)"},
    {18, 18, "Minimum RAS# to CAS# Delay Time (tRCDmin)"},
    {19, 19, "Minimum Row Active to Row Active Delay Time (tRRDmin)"},
    {20, 20, "Minimum Row Precharge Delay Time (tRPmin)"},
    {21, 21, "Upper Nibbles for tRAS and tRC"},
    {22, 22, "Minimum Active to Precharge Delay Time (tRASmin), LSB"},
    {23, 23, "Minimum Active to Active/Refresh Delay Time (tRCmin), LSB"},
    {24, 24, "Minimum Refresh Recovery Delay Time (tRFCmin), LSB"},
    {25, 25, "Minimum Refresh Recovery Delay Time (tRFCmin), MSB"},
    {26, 26, "Minimum Internal Write to Read Command Delay Time (tWTRmin)"},
    {27, 27, "Minimum Internal Read to Precharge Command Delay Time (tRTPmin)"},
    {28, 28, "Upper Nibble for tFAW"},
    {29, 29, "Minimum Four Activate Window Delay Time (tFAWmin), LSB"},
    {30, 30, "SDRAM Optional Features"},
    {31, 31, "SDRAM Thermal and Refresh Options"},
    {32, 32, "Module Thermal Sensor"},
    {33, 33, "SDRAM Device Type"},
    {34, 34, "Fine Offset for SDRAM Minimum Cycle Time (tCKmin)"},
    {35, 35, "Fine Offset for Minimum CAS Latency Time (tAAmin)"},
    {36, 36, "Fine Offset for Minimum RAS# to CAS# Delay Time (tRCDmin)"},
    {37, 37, "Fine Offset for Minimum Row Precharge Delay Time (tRPmin)"},
    {38, 38, "Fine Offset for Minimum Active to Active/Refresh Delay Time (tRCmin)"},
    {41, 41, "SDRAM Maximum Activate Count (MAC) Value"},
    // The unbuffered module's section.
    {60, 60, "Module Nominal Height"},
    {61, 61, "Module Maximum Thickness"},
    {62, 62, "Reference Raw Card Used"},
    {63, 63, "Address Mapping from Edge Connector to DRAM"},
    {117, 117, "Module Manufacturer ID Code, LSB"},
    {118, 118, "Module Manufacturer ID Code, MSB"},
    {119, 119, "Module Manufacturing Location"},
    {120, 120, "Module Manufacturing Date, Year"},
    {121, 121, "Module Manufacturing Date, Week"},
    {122, 125, "Module Serial Number"},
    {126, 127, "SPD Cyclical Redundancy Code"},
    {128, 145, "Module Part Number"},
    {146, 147, "Module Revision Code"},
    {148, 148, "DRAM Manufacturer ID Code, LSB"},
    {149, 149, "DRAM Manufacturer ID Code, MSB"},
    {150, 175, "Manufacturer's Specific Data"},
    {176, 255, "Open for Customer Use"},
};

// DDR2, DDR and SDRAM: the rows all three name alike, then the DDR table,
// then what DDR2 and SDRAM name otherwise (a later table wins).
const Named kClassicShared[] = {
    {0, 0, "Number of SPD Bytes written"},
    {1, 1, "Total num. of Bytes in SPD device"},
    {2, 2, "Fundamental Memory Type"},
    {11, 11, "DIMM Configuration Type"},
    {12, 12, "Refresh Rate/Type"},
    {13, 13, "Primary SDRAM Width"},
    {14, 14, "Error Checking SDRAM Width"},
    {21, 21, "SDRAM Module Attributes"},
    {22, 22, "SDRAM Device Attributes: General"},
    {27, 27, "Minimum Row Precharge Time (tRP)"},
    {28, 28, "Minimum Row Active to Row Active Delay (tRRD)"},
    {62, 62, "SPD Revision"},
    {63, 63, "Checksum for Bytes 0-62"},
    {64, 71, "Manufacturer's JEDEC ID Code"},
    {72, 72, "Module Manufacturing Location"},
    {73, 90, "Module Part Number"},
    {91, 92, "Module Revision Code"},
    {93, 93, "Module Manufacturing Date, Year"},
    {94, 94, "Module Manufacturing Date, Week"},
    {95, 98, "Module Serial Number"},
    {99, 127, "Manufacturer's Specific Data"},
    {128, 255, "Open for customer use"},
};

const Named kDdr[] = {
    {3, 3, "Number of Row Addresses"},
    {4, 4, "Number of Column Addresses"},
    {5, 5, "Number of DIMM Banks"},
    {6, 7, "Module Data Width"},
    {8, 8, "Module Voltage Interface Levels"},
    {9, 9, "SDRAM Cycle Time at Maximum Supported CAS Latency (CL=X)"},
    {10, 10, "SDRAM Access from Clock (tAC)"},
    {15, 15, "Minimum Clock Delay, Back-to-Back Random Column Access"},
    {16, 16, "Burst Lengths Supported"},
    {17, 17, "Number of Banks on SDRAM Device"},
    {18, 18, "CAS Latency"},
    {19, 19, "CS Latency"},
    {20, 20, "Write Latency"},
    {23, 23, "Minimum Clock Cycle at CL X-0.5"},
    {24, 24, "Maximum Data Access Time (tAC) from Clock at CL X-0.5"},
    {25, 25, "Minimum Clock Cycle at CL X-1"},
    {26, 26, "Maximum Data Access Time (tAC) from Clock at CL X-1"},
    {29, 29, "Minimum RAS to CAS Delay (tRCD)"},
    {30, 30, "Minimum Active to Precharge Time (tRAS)"},
    {31, 31, "Module Bank Density"},
    {32, 32, "Address and Command Setup Time Before Clock (tIS)"},
    {33, 33, "Address and Command Hold Time After Clock (tIH)"},
    {34, 34, "Data Input Setup Time Before Clock (tDS)"},
    {35, 35, "Data Input Hold Time After Clock (tDH)"},
    {36, 40, "Superset Information"},
    {41, 41, "SDRAM Device Minimum Active to Active/Auto Refresh Time (tRC)"},
    {42, 42, "SDRAM Device Minimum Auto-Refresh to Active/Auto-Refresh Command Period (tRFC)"},
    {43, 43, "SDRAM Device Maximum Cycle Time (tCKmax)"},
    {44, 44, "SDRAM Device Maximum DQS-DQ Skew Time (tDQSQ)"},
    {45, 45, "SDRAM Device Maximum Read Data Hold Skew Factor (tQHS)"},
    {46, 46, "Superset Information"},
    {47, 47, "DDR SDRAM DIMM Height"},
    {48, 61, "Superset Information"},
};

const Named kDdr2[] = {
    {3, 3, "Number of Row Addresses on Assembly"},
    {4, 4, "Number of Column Addresses on Assembly"},
    {5, 5, "Module Attributes - Number of Ranks, Package and Height"},
    {6, 6, "Module Data Width"},
    {7, 7, "Reserved"},
    {8, 8, "Voltage Interface Level of this Assembly"},
    {9, 9, "SDRAM Cycle Time at Maximum Supported CAS Latency"},
    {15, 15, "Reserved"},
    {16, 16, "SDRAM Device Attributes: Burst Lengths Supported"},
    {17, 17, "SDRAM Device Attributes: Number of Banks on SDRAM Device"},
    {18, 18, "SDRAM Device Attributes: CAS Latency"},
    {19, 19, "DIMM Mechanical Characteristics"},
    {20, 20, "DIMM Type Information"},
    {23, 23, "Minimum Clock Cycle at CLX-1"},
    {24, 24, "Maximum Data Access Time (tAC) from Clock at CLX-1"},
    {25, 25, "Minimum Clock Cycle at CLX-2"},
    {26, 26, "Maximum Data Access Time (tAC) from Clock at CLX-2"},
    {31, 31, "Module Rank Density"},
    {32, 32, "Address and Command Input Setup Time Before Clock (tIS)"},
    {33, 33, "Address and Command Input Hold Time After Clock (tIH)"},
    {36, 36, "Write Recovery Time (tWR)"},
    {37, 37, "Internal Write to Read Command Delay (tWTR)"},
    {38, 38, "Internal Read to Precharge Command Delay (tRTP)"},
    {39, 39, "Memory Analysis Probe Characteristics"},
    {40, 40, "Extension of Byte 41 tRC and Byte 42 tRFC"},
    {43, 43, "SDRAM Device Maximum Device Cycle Time (tCKmax)"},
    {44, 44, "SDRAM Device Maximum Skew Between DQS and DQ Signals (tDQSQ)"},
    {46, 46, "PLL Relock Time"},
    {47, 47, "Tcasemax"},
    {48, 48, "Psi(T-A) DRAM"},
    {49, 49, "DT0"},
    {50, 50, "DT2N/DT2Q"},
    {51, 51, "DT2P"},
    {52, 52, "DT3N"},
    {53, 53, "DT3Pfast"},
    {54, 54, "DT3Pslow"},
    {55, 55, "DT4R/DT4R4W Mode Bit"},
    {56, 56, "DT5B"},
    {57, 57, "DT7"},
    {58, 58, "Psi(T-A) PLL"},
    {59, 59, "Psi(T-A) Register"},
    {60, 60, "DT PLL Active"},
    {61, 61, "DT Register Active/Mode Bit"},
};

const Named kSdram[] = {
    {5, 5, "Number of Module Banks"},
    {9, 9, "SDRAM Cycle Time at Highest CAS Latency (tCLK)"},
    {10, 10, "SDRAM Access from Clock at Highest CAS Latency (tAC)"},
    {17, 17, "Number of Banks on Each SDRAM Device"},
    {18, 18, "CAS# Latencies Supported"},
    {19, 19, "CS# Latency"},
    {23, 23, "SDRAM Cycle Time at CL X-1"},
    {24, 24, "SDRAM Access from Clock at CL X-1"},
    {25, 25, "SDRAM Cycle Time at CL X-2"},
    {26, 26, "SDRAM Access from Clock at CL X-2"},
    {29, 29, "Minimum RAS# to CAS# Delay (tRCD)"},
    {30, 30, "Minimum RAS# Pulse Width (tRAS)"},
    {32, 32, "Command and Address Signal Input Setup Time"},
    {33, 33, "Command and Address Signal Input Hold Time"},
    {34, 34, "Data Signal Input Setup Time"},
    {35, 35, "Data Signal Input Hold Time"},
    {36, 61, "Superset Information"},
};

} // namespace

const QStringList& sbsCommands()
{
    static const QStringList list = [] {
        static const char* const kNames[] = {
            "ManufacturerAcess", "RemaningCapacityAlarm", "RemainingTimeAlarm", "BatteryMode", "AtRate",
            "AtRateTimeToFull", "AtRateTimeToEmpty", "AtRateOK", "Temperature", "Voltage", "Current",
            "AverageCurrent", "MaxError", "RelativeStateOfCharge", "AbsoluteStateOfCharge", "RemainingCapacity",
            "FullChargeCapacity", "RunTimeToEmpty", "AverageTimeToEmpty", "AverageTimeToFull", "ChargingCurrent",
            "ChargingVoltage", "BatteryStatus", "CycleCount", "DesignCapacity", "DesignVoltage",
            "SpecificationInfo", "ManufactureDate", "SerialNumber"};
        static const char* const kBlockNames[] = {"ManufacturerName", "DeviceName", "DeviceChemistry",
                                                  "ManufacturerData"};
        static const char* const kOptionalNames[] = {"OptionalMfgFunction4", "OptionalMfgFunction3",
                                                     "OptionalMfgFunction2", "OptionalMfgFunction1"};
        QStringList l{QStringLiteral("XXh")};
        for (int code = 0; code < 0x40; ++code) {
            const char* name = "Reserved Cmd";
            if (code < 0x1D)
                name = kNames[code];
            else if (code >= 0x20 && code <= 0x23)
                name = kBlockNames[code - 0x20];
            else if (code == 0x2F)
                name = "OptionalMfgFunction5";
            else if (code >= 0x3C)
                name = kOptionalNames[code - 0x3C];
            l << coded(name, code);
        }
        return l;
    }();
    return list;
}

const QStringList& spdBytes(int memoryType)
{
    static const QStringList ddr4 = build({table(kDdr4)});
    static const QStringList ddr3 = build({table(kDdr3)});
    static const QStringList ddr2 = build({table(kClassicShared), table(kDdr), table(kDdr2)});
    static const QStringList ddr = build({table(kClassicShared), table(kDdr)});
    static const QStringList sdram = build({table(kClassicShared), table(kDdr), table(kSdram)});
    switch (memoryType) {
    case 1: return ddr3;
    case 2: return ddr2;
    case 3: return ddr;
    case 4: return sdram;
    default: return ddr4;
    }
}

} // namespace SMBusTrigLists
