// The command vocabularies of the SMBus event editor: the Smart Battery
// commands and the SPD byte names of five memory types. The SPD names follow
// the JEDEC serial-presence-detect tables of each type (DDR4 Annex L, DDR3
// Annex K, DDR2 Annex J, DDR and SDRAM of JESD21-C 4.1.2); bytes inside a
// block of one meaning carry the block's name.

#include "la/trigger/protocols/smbus/SMBusClause.h"

#include <iterator>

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

QStringList build(const Named* table, int n)
{
    QStringList out{QStringLiteral("XXh")};
    for (int code = 0; code < 256; ++code) {
        const char* name = "Reserved";
        for (int k = 0; k < n; ++k)
            if (code >= table[k].first && code <= table[k].last)
                name = table[k].name;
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
    {20, 23, "CAS Latencies Supported"},
    {24, 24, "Minimum CAS Latency Time (tAAmin)"},
    {25, 25, "Minimum RAS to CAS Delay Time (tRCDmin)"},
    {26, 26, "Minimum Row Precharge Delay Time (tRPmin)"},
    {27, 27, "Upper Nibbles for tRASmin and tRCmin"},
    {28, 28, "Minimum Active to Precharge Delay Time (tRASmin), LSB"},
    {29, 29, "Minimum Active to Active/Refresh Delay Time (tRCmin), LSB"},
    {30, 31, "Minimum Refresh Recovery Delay Time (tRFC1min)"},
    {32, 33, "Minimum Refresh Recovery Delay Time (tRFC2min)"},
    {34, 35, "Minimum Refresh Recovery Delay Time (tRFC4min)"},
    {36, 36, "Upper Nibble for tFAW"},
    {37, 37, "Minimum Four Activate Window Delay Time (tFAWmin)"},
    {38, 38, "Minimum Activate to Activate Delay Time (tRRD_Smin)"},
    {39, 39, "Minimum Activate to Activate Delay Time (tRRD_Lmin)"},
    {40, 40, "Minimum CAS to CAS Delay Time (tCCD_Lmin)"},
    {60, 77, "Connector to SDRAM Bit Mapping"},
    {117, 117, "Fine Offset for tCCD_Lmin"},
    {118, 118, "Fine Offset for tRRD_Lmin"},
    {119, 119, "Fine Offset for tRRD_Smin"},
    {120, 120, "Fine Offset for tRCmin"},
    {121, 121, "Fine Offset for tRPmin"},
    {122, 122, "Fine Offset for tRCDmin"},
    {123, 123, "Fine Offset for tAAmin"},
    {124, 124, "Fine Offset for tCKAVGmax"},
    {125, 125, "Fine Offset for tCKAVGmin"},
    {126, 126, "CRC for Base Configuration Section, LSB"},
    {127, 127, "CRC for Base Configuration Section MSB"},
    {128, 128, "Raw Card Extension, Module Nominal Height"},
    {129, 129, "Module Maximum Thickness"},
    {130, 130, "Reference Raw Card Used"},
    {131, 191, "Module-Specific Section"},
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
    {14, 15, "CAS Latencies Supported"},
    {16, 16, "Minimum CAS Latency Time (tAAmin)"},
    {17, 17, "Minimum Write Recovery Time (tWRmin)"},
    {18, 18, "Minimum RAS# to CAS# Delay Time (tRCDmin)"},
    {19, 19, "Minimum Row Active to Row Active Delay Time (tRRDmin)"},
    {20, 20, "Minimum Row Precharge Delay Time (tRPmin)"},
    {21, 21, "Upper Nibbles for tRAS and tRC"},
    {22, 22, "Minimum Active to Precharge Delay Time (tRASmin), LSB"},
    {23, 23, "Minimum Active to Active/Refresh Delay Time (tRCmin), LSB"},
    {24, 25, "Minimum Refresh Recovery Delay Time (tRFCmin)"},
    {26, 26, "Minimum Internal Write to Read Command Delay Time (tWTRmin)"},
    {27, 27, "Minimum Internal Read to Precharge Command Delay Time (tRTPmin)"},
    {28, 28, "Upper Nibble for tFAW"},
    {29, 29, "Minimum Four Activate Window Delay Time (tFAWmin)"},
    {30, 30, "SDRAM Optional Features"},
    {31, 31, "SDRAM Thermal and Refresh Options"},
    {32, 32, "Module Thermal Sensor"},
    {33, 33, "SDRAM Device Type"},
    {34, 34, "Fine Offset for SDRAM Minimum Cycle Time (tCKmin)"},
    {35, 35, "Fine Offset for Minimum CAS Latency Time (tAAmin)"},
    {36, 36, "Fine Offset for Minimum RAS# to CAS# Delay Time (tRCDmin)"},
    {37, 37, "Fine Offset for Minimum Row Precharge Delay Time (tRPmin)"},
    {38, 38, "Fine Offset for Minimum Active to Active/Refresh Delay Time (tRCmin)"},
    {41, 41, "SDRAM Maximum Active Count (MAC) Value"},
    {60, 116, "Module-Specific Section"},
    {117, 118, "Module Manufacturer ID Code"},
    {119, 119, "Module Manufacturing Location"},
    {120, 121, "Module Manufacturing Date"},
    {122, 125, "Module Serial Number"},
    {126, 127, "SPD Cyclical Redundancy Code"},
    {128, 145, "Module Part Number"},
    {146, 147, "Module Revision Code"},
    {148, 149, "DRAM Manufacturer ID Code"},
    {150, 175, "Manufacturer's Specific Data"},
    {176, 255, "Open for Customer Use"},
};

// DDR2, DDR and SDRAM share the layout of the first 128 bytes.
const Named kClassic[] = {
    {0, 0, "Number of SPD Bytes written"},
    {1, 1, "Total num. of Bytes in SPD device"},
    {2, 2, "Fundamental Memory Type"},
    {3, 3, "Number of Row Addresses"},
    {4, 4, "Number of Column Addresses"},
    {5, 5, "Number of DIMM Ranks"},
    {6, 7, "Module Data Width"},
    {8, 8, "Voltage Interface Level"},
    {9, 9, "SDRAM Cycle Time"},
    {10, 10, "SDRAM Access from Clock"},
    {11, 11, "DIMM Configuration Type"},
    {12, 12, "Refresh Rate/Type"},
    {13, 13, "Primary SDRAM Width"},
    {14, 14, "Error Checking SDRAM Width"},
    {15, 15, "Minimum Clock Delay, Back to Back Random Column Access"},
    {16, 16, "Burst Lengths Supported"},
    {17, 17, "Number of Banks on SDRAM Device"},
    {18, 18, "CAS Latencies Supported"},
    {19, 19, "CS Latency"},
    {20, 20, "WE Latency"},
    {21, 21, "SDRAM Module Attributes"},
    {22, 22, "SDRAM Device Attributes: General"},
    {23, 23, "Minimum Clock Cycle at CLX-1"},
    {24, 24, "Maximum Data Access Time from Clock at CLX-1"},
    {25, 25, "Minimum Clock Cycle at CLX-2"},
    {26, 26, "Maximum Data Access Time from Clock at CLX-2"},
    {27, 27, "Minimum Row Precharge Time (tRP)"},
    {28, 28, "Minimum Row Active to Row Active Delay (tRRD)"},
    {29, 29, "Minimum RAS to CAS Delay (tRCD)"},
    {30, 30, "Minimum Active to Precharge Time (tRAS)"},
    {31, 31, "Module Rank Density"},
    {32, 32, "Address and Command Input Setup Time Before Clock"},
    {33, 33, "Address and Command Input Hold Time After Clock"},
    {34, 34, "Data Input Setup Time Before Clock"},
    {35, 35, "Data Input Hold Time After Clock"},
    {36, 61, "Timing and Superset Information"},
    {62, 62, "SPD Revision"},
    {63, 63, "Checksum for Bytes 0-62"},
    {64, 71, "Manufacturer's JEDEC ID Code"},
    {72, 72, "Module Manufacturing Location"},
    {73, 90, "Module Part Number"},
    {91, 92, "Module Revision Code"},
    {93, 94, "Module Manufacturing Date"},
    {95, 98, "Module Serial Number"},
    {99, 127, "Manufacturer's Specific Data"},
    {128, 255, "Open for customer use"},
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
    static const QStringList ddr4 = build(kDdr4, int(std::size(kDdr4)));
    static const QStringList ddr3 = build(kDdr3, int(std::size(kDdr3)));
    static const QStringList classic = build(kClassic, int(std::size(kClassic)));
    switch (memoryType) {
    case 1: return ddr3;
    case 2:
    case 3:
    case 4: return classic;
    default: return ddr4;
    }
}

} // namespace SMBusTrigLists
