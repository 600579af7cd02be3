// The dedicated Tektronix driver.

#include "dso/legacy/tektronix/TekDso.h"
#include "dso/legacy/DedicatedDso.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace DsoStackV2 {

namespace {

// name, bandwidth, max rate, max points, channels, family, then the table's
// constant words.
const DsoModelRecord kTekDsoModels[] = {
    {"TDS2024B", 0, 1000000000, 2500, 4, 0, 10000, 1, 0, 0, 2},
    {"TDS2022B", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS2014B", 0, 1000000000, 2500, 4, 0, 10000, 1, 0, 0, 2},
    {"TDS2012B", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS2004B", 0, 1000000000, 2500, 4, 0, 10000, 1, 0, 0, 2},
    {"TDS2002B", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS1012C", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS1002C", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS1001C", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS1012B", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS1002B", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS1001B", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS2024", 0, 1000000000, 2500, 4, 0, 10000, 1, 0, 0, 2},
    {"TDS2022", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS2014", 0, 1000000000, 2500, 4, 0, 10000, 1, 0, 0, 2},
    {"TDS2012", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS2004", 0, 1000000000, 2500, 4, 0, 10000, 1, 0, 0, 2},
    {"TDS2002", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS1012", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS1002", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS1001", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS2001C", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS2002C", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS2004C", 0, 1000000000, 2500, 4, 0, 10000, 1, 0, 0, 2},
    {"TDS2012C", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS2014C", 0, 1000000000, 2500, 4, 0, 10000, 1, 0, 0, 2},
    {"TDS2022C", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS2024C", 0, 1000000000, 2500, 4, 0, 10000, 1, 0, 0, 2},
    {"TPS2024B", 0, 1000000000, 2500, 4, 0, 10000, 1, 0, 0, 2},
    {"TPS2014B", 0, 1000000000, 2500, 4, 0, 10000, 1, 0, 0, 2},
    {"TPS2012B", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TPS2024", 0, 1000000000, 2500, 4, 0, 10000, 1, 0, 0, 2},
    {"TPS2014", 0, 1000000000, 2500, 4, 0, 10000, 1, 0, 0, 2},
    {"TPS2012", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS3054C", 0, 5000000000, 10000, 4, 1, 10000, 1, 0, 0, 2},
    {"TDS3052C", 0, 5000000000, 10000, 2, 1, 10000, 1, 0, 0, 2},
    {"TDS3034C", 0, 5000000000, 10000, 4, 1, 10000, 1, 0, 0, 2},
    {"TDS3032C", 0, 5000000000, 10000, 2, 1, 10000, 1, 0, 0, 2},
    {"TDS3014C", 0, 5000000000, 10000, 4, 1, 10000, 1, 0, 0, 2},
    {"TDS3012C", 0, 5000000000, 10000, 2, 1, 10000, 1, 0, 0, 2},
    {"TDS3054B", 0, 5000000000, 10000, 4, 1, 10000, 1, 0, 0, 2},
    {"TDS3052B", 0, 5000000000, 10000, 2, 1, 10000, 1, 0, 0, 2},
    {"TDS3034B", 0, 5000000000, 10000, 4, 1, 10000, 1, 0, 0, 2},
    {"TDS3032B", 0, 5000000000, 10000, 2, 1, 10000, 1, 0, 0, 2},
    {"TDS3014B", 0, 5000000000, 10000, 4, 1, 10000, 1, 0, 0, 2},
    {"TDS3012B", 0, 5000000000, 10000, 2, 1, 10000, 1, 0, 0, 2},
    {"TDS3054", 0, 5000000000, 10000, 4, 1, 10000, 1, 0, 0, 2},
    {"TDS3052", 0, 5000000000, 10000, 2, 1, 10000, 1, 0, 0, 2},
    {"TDS3034", 0, 5000000000, 10000, 4, 1, 10000, 1, 0, 0, 2},
    {"TDS3032", 0, 5000000000, 10000, 2, 1, 10000, 1, 0, 0, 2},
    {"TDS3014", 0, 5000000000, 10000, 4, 1, 10000, 1, 0, 0, 2},
    {"TDS3012", 0, 5000000000, 10000, 2, 1, 10000, 1, 0, 0, 2},
    {"DPO2024B", 0, 1000000000, 1000000, 4, 6, 10000, 1, 0, 0, 2},
    {"MSO2024B", 0, 1000000000, 1000000, 4, 6, 10000, 1, 0, 0, 2},
    {"DPO2014B", 0, 1000000000, 1000000, 4, 6, 10000, 1, 0, 0, 2},
    {"MSO2014B", 0, 1000000000, 1000000, 4, 6, 10000, 1, 0, 0, 2},
    {"DPO2022B", 0, 1000000000, 1000000, 2, 6, 10000, 1, 0, 0, 2},
    {"MSO2022B", 0, 1000000000, 1000000, 2, 6, 10000, 1, 0, 0, 2},
    {"DPO2004B", 0, 1000000000, 1000000, 4, 6, 10000, 1, 0, 0, 2},
    {"MSO2004B", 0, 1000000000, 1000000, 4, 6, 10000, 1, 0, 0, 2},
    {"DPO2012B", 0, 1000000000, 1000000, 2, 6, 10000, 1, 0, 0, 2},
    {"MSO2012B", 0, 1000000000, 1000000, 2, 6, 10000, 1, 0, 0, 2},
    {"DPO2002B", 0, 1000000000, 1000000, 2, 6, 10000, 1, 0, 0, 2},
    {"MSO2002B", 0, 1000000000, 1000000, 2, 6, 10000, 1, 0, 0, 2},
    {"DPO2024", 0, 1000000000, 1000000, 4, 6, 10000, 1, 0, 0, 2},
    {"DPO2014", 0, 1000000000, 1000000, 4, 6, 10000, 1, 0, 0, 2},
    {"DPO2012", 0, 1000000000, 1000000, 2, 6, 10000, 1, 0, 0, 2},
    {"MSO2024", 0, 1000000000, 1000000, 4, 7, 10000, 1, 0, 0, 2},
    {"MSO2014", 0, 1000000000, 1000000, 4, 7, 10000, 1, 0, 0, 2},
    {"MSO2012", 0, 1000000000, 1000000, 2, 7, 10000, 1, 0, 0, 2},
    {"DPO3054", 0, 2500000000, 5000000, 4, 8, 10000, 1, 0, 0, 2},
    {"DPO3052", 0, 2500000000, 5000000, 2, 8, 10000, 1, 0, 0, 2},
    {"DPO3034", 0, 2500000000, 5000000, 4, 8, 10000, 1, 0, 0, 2},
    {"DPO3032", 0, 2500000000, 5000000, 2, 8, 10000, 1, 0, 0, 2},
    {"DPO3014", 0, 2500000000, 5000000, 4, 8, 10000, 1, 0, 0, 2},
    {"DPO3012", 0, 2500000000, 5000000, 2, 8, 10000, 1, 0, 0, 2},
    {"MSO3054", 0, 2500000000, 5000000, 4, 2, 10000, 1, 0, 0, 2},
    {"MSO3052", 0, 2500000000, 5000000, 2, 2, 10000, 1, 0, 0, 2},
    {"MSO3034", 0, 2500000000, 5000000, 4, 2, 10000, 1, 0, 0, 2},
    {"MSO3032", 0, 2500000000, 5000000, 2, 2, 10000, 1, 0, 0, 2},
    {"MSO3014", 0, 2500000000, 5000000, 4, 2, 10000, 1, 0, 0, 2},
    {"MSO3012", 0, 2500000000, 5000000, 2, 2, 10000, 1, 0, 0, 2},
    {"DPO4104B", 0, 5000000000, 20000000, 4, 2, 10000, 1, 0, 0, 2},
    {"DPO4054B", 0, 5000000000, 20000000, 4, 2, 10000, 1, 0, 0, 2},
    {"DPO4034B", 0, 5000000000, 20000000, 4, 2, 10000, 1, 0, 0, 2},
    {"DPO4104", 0, 5000000000, 10000000, 4, 2, 10000, 1, 0, 0, 2},
    {"DPO4054", 0, 5000000000, 10000000, 4, 2, 10000, 1, 0, 0, 2},
    {"DPO4034", 0, 5000000000, 10000000, 4, 2, 10000, 1, 0, 0, 2},
    {"MSO4104B", 0, 5000000000, 20000000, 4, 4, 10000, 1, 0, 0, 2},
    {"MSO4054B", 0, 5000000000, 20000000, 4, 4, 10000, 1, 0, 0, 2},
    {"MSO4034B", 0, 5000000000, 20000000, 4, 4, 10000, 1, 0, 0, 2},
    {"MSO4104", 0, 5000000000, 10000000, 4, 4, 10000, 1, 0, 0, 2},
    {"MSO4054", 0, 5000000000, 10000000, 4, 4, 10000, 1, 0, 0, 2},
    {"MSO4034", 0, 5000000000, 10000000, 4, 4, 10000, 1, 0, 0, 2},
    {"MSO4032", 0, 5000000000, 10000000, 2, 4, 10000, 1, 0, 0, 2},
    {"MDO3012", 0, 2500000000, 10000000, 2, 13, 10000, 1, 0, 0, 2},
    {"MDO3014", 0, 2500000000, 10000000, 4, 12, 10000, 1, 0, 0, 2},
    {"MDO3022", 0, 2500000000, 10000000, 2, 13, 10000, 1, 0, 0, 2},
    {"MDO3024", 0, 2500000000, 10000000, 4, 12, 10000, 1, 0, 0, 2},
    {"MDO3032", 0, 2500000000, 10000000, 2, 13, 10000, 1, 0, 0, 2},
    {"MDO3034", 0, 2500000000, 10000000, 4, 12, 10000, 1, 0, 0, 2},
    {"MDO3052", 0, 2500000000, 10000000, 2, 13, 10000, 1, 0, 0, 2},
    {"MDO3054", 0, 2500000000, 10000000, 4, 12, 10000, 1, 0, 0, 2},
    {"MDO3102", 0, 5000000000, 10000000, 2, 13, 10000, 1, 0, 0, 2},
    {"MDO3104", 0, 5000000000, 10000000, 4, 12, 10000, 1, 0, 0, 2},
    {"MDO4054-3", 0, 5000000000, 20000000, 4, 10, 10000, 1, 0, 0, 2},
    {"MDO4104-3", 0, 5000000000, 20000000, 4, 10, 10000, 1, 0, 0, 2},
    {"MDO4054-6", 0, 5000000000, 20000000, 4, 10, 10000, 1, 0, 0, 2},
    {"MDO4104-6", 0, 5000000000, 20000000, 4, 10, 10000, 1, 0, 0, 2},
    {"DPO5034", 0, 10000000000, 12500000, 4, 5, 10000, 1, 0, 0, 2},
    {"DPO5054", 0, 10000000000, 12500000, 4, 5, 10000, 1, 0, 0, 2},
    {"DPO5104", 0, 10000000000, 25000000, 4, 5, 10000, 1, 0, 0, 2},
    {"DPO5204", 0, 10000000000, 25000000, 4, 5, 10000, 1, 0, 0, 2},
    {"MSO5034", 0, 10000000000, 12500000, 4, 5, 10000, 1, 0, 0, 2},
    {"MSO5054", 0, 10000000000, 12500000, 4, 5, 10000, 1, 0, 0, 2},
    {"MSO5104", 0, 10000000000, 25000000, 4, 5, 10000, 1, 0, 0, 2},
    {"MSO5204", 0, 10000000000, 25000000, 4, 5, 10000, 1, 0, 0, 2},
    {"TDS5104B", 0, 5000000000, 16000000, 4, 3, 10000, 1, 0, 0, 2},
    {"TDS5054B", 0, 5000000000, 16000000, 4, 3, 10000, 1, 0, 0, 2},
    {"TDS5034B", 0, 5000000000, 16000000, 4, 3, 10000, 1, 0, 0, 2},
    {"TDS5054BE", 0, 5000000000, 2000000, 4, 3, 10000, 1, 0, 0, 2},
    {"TDS5052B", 0, 5000000000, 4000000, 2, 3, 10000, 1, 0, 0, 2},
    {"TDS5032B", 0, 5000000000, 4000000, 2, 3, 10000, 1, 0, 0, 2},
    {"TDS5104", 0, 5000000000, 16000000, 4, 3, 10000, 1, 0, 0, 2},
    {"TDS5054", 0, 5000000000, 16000000, 4, 3, 10000, 1, 0, 0, 2},
    {"TDS5034", 0, 5000000000, 16000000, 4, 3, 10000, 1, 0, 0, 2},
    {"TDS7054", 0, 10000000000, 100000, 4, 11, 10000, 1, 0, 0, 2},
    {"TDS7104", 0, 10000000000, 100000, 4, 11, 10000, 1, 0, 0, 2},
    {"TDS7154", 0, 10000000000, 100000, 4, 11, 10000, 1, 0, 0, 2},
    {"TDS7254", 0, 10000000000, 100000, 4, 11, 10000, 1, 0, 0, 2},
    {"TDS7404", 0, 10000000000, 100000, 4, 11, 10000, 1, 0, 0, 2},
    {"DPO7054C", 0, 40000000000, 12500000, 4, 5, 10000, 1, 0, 0, 2},
    {"DPO7104C", 0, 40000000000, 12500000, 4, 5, 10000, 1, 0, 0, 2},
    {"DPO7254C", 0, 40000000000, 12500000, 4, 5, 10000, 1, 0, 0, 2},
    {"DPO7354C", 0, 40000000000, 12500000, 4, 5, 10000, 1, 0, 0, 2},
    {"DPO7354", 0, 20000000000, 400000000, 4, 5, 10000, 1, 0, 0, 2},
    {"DPO7254", 0, 20000000000, 400000000, 4, 5, 10000, 1, 0, 0, 2},
    {"DPO7104", 0, 20000000000, 200000000, 4, 5, 10000, 1, 0, 0, 2},
    {"DPO7054", 0, 20000000000, 200000000, 4, 5, 10000, 1, 0, 0, 2},
    {"DPO72004B", 0, 50000000000, 10000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DPO71604B", 0, 50000000000, 10000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DPO71254B", 0, 50000000000, 10000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DPO70804B", 0, 50000000000, 10000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DPO70604B", 0, 50000000000, 10000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DPO70404B", 0, 50000000000, 10000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DPO72004", 0, 50000000000, 10000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DPO71604", 0, 50000000000, 10000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DPO71254", 0, 50000000000, 10000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DPO70804", 0, 50000000000, 10000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DPO70604", 0, 50000000000, 10000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DPO70404", 0, 50000000000, 10000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DSA72004B", 0, 100000000000, 20000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DSA71604B", 0, 100000000000, 20000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DSA71254B", 0, 100000000000, 20000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DSA70804B", 0, 100000000000, 20000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DSA70604B", 0, 100000000000, 20000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DSA70404B", 0, 100000000000, 20000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DSA72004", 0, 100000000000, 20000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DSA71604", 0, 100000000000, 20000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DSA71254", 0, 100000000000, 20000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DSA70804", 0, 100000000000, 20000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DSA70604", 0, 100000000000, 20000000, 4, 9, 10000, 1, 0, 0, 2},
    {"DSA70404", 0, 100000000000, 20000000, 4, 9, 10000, 1, 0, 0, 2},
    {"TDS2001C", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS2002C", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS2004C", 0, 1000000000, 2500, 4, 0, 10000, 1, 0, 0, 2},
    {"TDS2012C", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS2014C", 0, 1000000000, 2500, 4, 0, 10000, 1, 0, 0, 2},
    {"TDS2022C", 0, 1000000000, 2500, 2, 0, 10000, 1, 0, 0, 2},
    {"TDS2024C", 0, 1000000000, 2500, 4, 0, 10000, 1, 0, 0, 2},
    {"MSO72004C", 0, 50000000000, 10000000, 4, 9, 10000, 1, 0, 0, 2},
    {"MDO32", 0, 2500000000, 10000000, 2, 17, 10000, 1, 0, 0, 2},
    {"MDO34", 0, 2500000000, 10000000, 4, 18, 10000, 1, 0, 0, 2},
    {"MSO54", 0, 25000000000, 62500000, 4, 14, 10000, 1, 0, 0, 2},
    {"MSO56", 0, 6250000000, 62500000, 6, 15, 10000, 1, 0, 0, 2},
    {"MSO58", 0, 6250000000, 62500000, 8, 16, 10000, 1, 0, 0, 2},
    {"MSO64", 0, 25000000000, 62500000, 4, 14, 10000, 1, 0, 0, 2},
    {"MDO4014B-3", 0, 5000000000, 20000000, 4, 10, 10000, 1, 0, 0, 2},
    {"MDO4034B-3", 0, 5000000000, 20000000, 4, 10, 10000, 1, 0, 0, 2},
    {"MDO4054B-3", 0, 5000000000, 20000000, 4, 10, 10000, 1, 0, 0, 2},
    {"MDO4054B-6", 0, 5000000000, 20000000, 4, 10, 10000, 1, 0, 0, 2},
    {"MDO4104B-3", 0, 5000000000, 20000000, 4, 10, 10000, 1, 0, 0, 2},
    {"MDO4104B-6", 0, 5000000000, 20000000, 4, 10, 10000, 1, 0, 0, 2},
    {"MDO4024C", 0, 5000000000, 20000000, 4, 10, 10000, 1, 0, 0, 2},
    {"MDO4034C", 0, 5000000000, 20000000, 4, 10, 10000, 1, 0, 0, 2},
    {"MDO4054C", 0, 5000000000, 20000000, 4, 10, 10000, 1, 0, 0, 2},
    {"MDO4104C", 0, 5000000000, 20000000, 4, 10, 10000, 1, 0, 0, 2},
    {"MSO54B", 0, 25000000000, 62500000, 4, 14, 10000, 1, 0, 0, 2},
    {"MSO56B", 0, 6250000000, 62500000, 6, 15, 10000, 1, 0, 0, 2},
    {"MSO58B", 0, 6250000000, 62500000, 8, 16, 10000, 1, 0, 0, 2},
    {"MSO44B", 0, 6250000000, 62500000, 4, 19, 10000, 1, 0, 0, 2},
    {"MSO46B", 0, 6250000000, 62500000, 6, 19, 10000, 1, 0, 0, 2},
    {"MSO44", 0, 6250000000, 62500000, 4, 19, 10000, 1, 0, 0, 2},
    {"MSO46", 0, 6250000000, 62500000, 6, 19, 10000, 1, 0, 0, 2},
    {"End", 0, 0, 0, 0, 0, 10000, 1, 0, 0, 2},
};

// Compares without regard to letter case or surrounding white space, so an answer such as "
// Armed\n" matches the prefix "armed". Both sides are upper-cased, so callers may write the prefix
// either way.
bool startsCi(const QByteArray &a, const char *prefix)
{
    return a.trimmed().toUpper().startsWith(QByteArray(prefix).toUpper());
}

} // namespace

// Hands out a pointer without a length. The table's last record is named "End" and has zero rate,
// points and channels, so code that walks the records has to look for that name to stop.
const DsoModelRecord *tekDsoModels()
{
    return kTekDsoModels;
}

// Gives the base class the two VISA library names, the identity query, the parts of a network
// resource string and the model table. The body then sets values that hold until an instrument has
// been read.
TekDso::TekDso()
    : VisaStackDso({QStringList{QStringLiteral("tkVISA64.dll"), QStringLiteral("VISA64.DLL")}, "*idn?",
                    QStringLiteral("TCPIP::"), QStringLiteral("::inst0::INSTR"), 10000, kTekDsoModels, true})
{
    // Rate and interval describe the same thing and have to agree: 100,000,000 samples per second
    // is one sample every 1e-8 s. The read methods replace both together.
    m_rate = 100000000;
    m_interval = 1e-8;
    // The analyzer's trigger reaches the instrument's EXT, AUX or channel
    // input 74 ns before the instrument triggers on it: every read places
    // the trigger that much before the instrument's trigger point, so the
    // analog rows line up with the analyzer's samples (an instrument
    // without that latency, as the simulated one, shows its trigger 74 ns
    // later than the generic route, which takes the trigger point as it is).
    m_trigger = -7.4e-8;
    // Kept apart from m_trigger because each read works out a new trigger time from the
    // instrument's answers and subtracts this value again.
    m_correction = 7.4e-8;
    // Scales are in microvolts per sample code, so 1000000 means one volt per code. Probe factors
    // start at 1, which leaves the voltages unchanged.
    for (int i = 0; i < kStackDsoChannels; ++i) {
        m_scale[i] = 1000000.0;
        m_probe[i] = 1.0;
    }
}

TekDso::~TekDso()
{
    // The goodbye goes out even after the last session that drove the
    // driver was interrupted.
    bindInterrupt(std::make_shared<DsoInterrupt>());
    // Without an open session there is nobody to write to. The result of the write is ignored, as
    // the object is going away in either case.
    if (m_session)
        write("*CLS");
}

bool TekDso::open(const QString &address, int connection)
{
    // Both flags are cleared before the base class opens anything, so a new connection does not
    // inherit the serial mode of the previous one. usbSearchFailed() sets them again when an
    // instrument answers on a serial port, which is why the clearing may not move below the base
    // call.
    m_serial = false;
    m_lineFeed = false;
    return VisaStackDso::open(address, connection);
}

// Fallback for a failed USB search: tries the serial resources ASRL1 to ASRL255 in turn and keeps
// the first one whose instrument identifies itself. If none does, the base class gets the original
// status, so the caller sees the USB error and not that of the last port.
ViStatus TekDso::usbSearchFailed(ViStatus status)
{
    for (int port = 1; port <= 255; ++port) {
        const QByteArray res = "ASRL" + QByteArray::number(port) + "::INSTR";
        ViSession s = 0;
        // VISA reports errors as negative values, while positive ones are successes with a remark.
        // A port that does not open is passed over, and there is no session to close for it.
        if (m_visa.viOpen(m_rm, res.constData(), 0, 0, &s) < 0)
            continue;
        StackConnectRecord r;
        // Set before identify() because the identity exchange itself already has to run in the
        // serial line mode. A port that fails gets the flag cleared again, so that it is off when
        // the base class takes over after the loop.
        m_lineFeed = true;
        if (identify(s, r) == 0) {
            // From here the session belongs to the driver and stays open; sessions of ports that
            // did not identify are closed below. m_serial later makes the record one sample
            // longer, skips the channel offset queries and, in family 0, skips setting the trigger
            // position.
            m_session = s;
            m_serial = true;
            return 0;
        }
        m_lineFeed = false;
        m_visa.viClose(s);
    }
    return VisaStackDso::usbSearchFailed(status);
}

bool TekDso::checkIdentity()
{
    return VisaStackDso::checkIdentity();
}

// Appends to the base class's name the channel that has to receive the analyzer's trigger. An
// MDO3014, for example, is family 12 and gets ",TrigIn @ CH4". Families without a suffix are
// triggered through their EXT or AUX input. The lists have to match the trigger sources chosen in
// armForStack(), or the user is told the wrong input.
bool TekDso::modelName(QString &out)
{
    if (!VisaStackDso::modelName(out))
        return false;
    const int f = family();
    if (isOneOf(f, {10, 12, 14, 18}))
        out += QStringLiteral(",TrigIn @ CH4");
    else if (isOneOf(f, {13, 17}))
        out += QStringLiteral(",TrigIn @ CH2");
    else if (f == 15)
        out += QStringLiteral(",TrigIn @ CH6");
    else if (f == 16)
        out += QStringLiteral(",TrigIn @ CH8");
    return true;
}

// The channel goes into the command as it is, without the +1 that the probe and label methods add,
// so it has to be the instrument's own number, counted from 1.
QByteArray TekDso::couplingCommand(int channel, bool ac) const
{
    return stackCommand(ac ? "CH%d:COUP AC" : "CH%d:COUP DC", channel);
}

// TWE selects the instrument's 20 MHz bandwidth limit and FUL its full bandwidth. As with the
// coupling command, the channel number is used unchanged.
QByteArray TekDso::bandwidthCommand(int channel, bool on) const
{
    return stackCommand(on ? "CH%d:BAN TWE" : "CH%d:BAN FUL", channel);
}

// Sends the commands in the order given and stops at the first write that fails, so the later ones
// are not sent. This matters for arming, where the command that starts the acquisition comes last
// and must not run on a half-made trigger set-up.
bool TekDso::writeAll(std::initializer_list<const char *> commands)
{
    for (const char *c : commands) {
        if (!write(c))
            return false;
    }
    return true;
}

// Relies on the single-sequence mode set by armForStack(): the instrument stops acquiring by
// itself after one record, and its acquisition state then reads 0. A failed query counts as not
// done, so a lost answer does not start a read of an unfinished record.
bool TekDso::isCaptureDone()
{
    QByteArray a;
    if (!query("ACQUIRE:STATE?", 32, a))
        return false;
    const QByteArray t = a.trimmed();
    return t.startsWith('0') || t.startsWith("SAVE");
}

// Reports either StackStatusArmed or 0. A failed query also gives 0, so the caller cannot tell a
// communication error from an instrument that is not ready.
int TekDso::pollStatus()
{
    QByteArray a;
    // Family 19 is asked for its trigger state directly, without the BUSY? query. SAVE is accepted
    // beside READY, so an acquisition that has already stopped counts as well.
    if (family() == 19) {
        if (!query("TRIGGER:STATE?", 32, a))
            return 0;
        const QByteArray t = a.trimmed();
        return t.startsWith("READY") || t.startsWith("SAVE") ? StackStatusArmed : 0;
    }
    if (!query("BUSY?", 32, a))
        return 0;
    // An instrument that is not busy has no acquisition running, so the trigger state is not asked
    // for at all.
    if (a.trimmed().startsWith('0'))
        return 0;
    if (!query("TRIGGER:STATE?", 32, a))
        return 0;
    const QByteArray t = a.trimmed();
    return t.size() >= 3 && t.left(3).toLower() == "rea" ? StackStatusArmed : 0;
}

// p is the trigger point in percent of the record. The families differ in how they take it: some
// as a whole percent, family 0 as a time from the centre of the screen, the others as a percent
// with decimals. The delay is switched off first where it exists, since the percent position
// applies only without it. An unknown model, with a negative family, is refused.
bool TekDso::setTriggerPosition(double &p)
{
    const int f = family();
    const QByteArray whole = QByteArray::number(dsoSaturated<int>(p));
    if (isOneOf(f, {1, 3}))
        return write("HORIZONTAL:DELAY:STATE OFF") && write("HORIZONTAL:TRIGGER:POSITION " + whole);
    if (isOneOf(f, {5, 6, 7, 9, 11}))
        return write("HORizontal:DELay:MODe OFF") && write("HORIZONTAL:TRIGGER:POSITION " + whole);
    if (f == 0) {
        if (m_serial)
            return true;
        // The screen is ten divisions wide, so the percent becomes a time through the scale. With
        // p = 10 and 1 ms per division, 0.001 * (50 - 10) / 10 gives 4 ms; p = 50 gives 0, the
        // centre. readFamily0() reads this same value back and negates it.
        double s = 0;
        if (!queryNumber("HORIZONTAL:MAIN:SCALE?", s))
            return false;
        char buf[64];
        std::snprintf(buf, sizeof buf, "HORizontal:POSition %e", s * (50.0 - p) / 10.0);
        return write(buf);
    }
    if (f < 0)
        return false;
    char buf[64];
    std::snprintf(buf, sizeof buf, "HORizontal:POSition %f", p);
    return write("HORizontal:DELay:MODe OFF") && write(buf);
}

// Sets the edge trigger for the model's family, starts one single acquisition and then waits until
// the instrument says it is armed. True therefore means that the instrument can already take the
// analyzer's trigger; a failed write, query or wait gives false.
bool TekDso::armForStack(StackTriggerRequest *request)
{
    // Touches just the first four bytes of the request, which read as the number 1 in a
    // little-endian 32-bit field. Null is allowed.
    if (request)
        std::memcpy(static_cast<void *>(request), "\x01\x00\x00\x00", 4);
    // With headers on, an answer would start with the command's name, and the checks for "armed",
    // "ready" or a leading digit would fail. This has to come before the first query.
    if (!write("HEADER OFF"))
        return false;
    const int f = family();
    const DsoModelRecord *m = model();
    // Brings the rate down to what the model can do at most, and does not raise it. Without a
    // model record the rate stays as it is.
    const auto lowerRate = [&] {
        if (m && m_rate > m->maxSampleRate)
            m_rate = m->maxSampleRate;
    };
    bool ok = true;
    if (f == 0) {
        write("HORIZONTAL:VIEW MAIN");
        lowerRate();
        double x = 0;
        // The preamble query answers for the selected data source, so the source is set first. The
        // interval gives the rate: 4e-9 s becomes 250,000,000 samples per second. An interval of
        // zero or less is ignored, which also avoids the division by zero.
        ok = write("DATA:SOURCE CH1") && queryNumber("WFMPRE:XINCR?", x);
        if (ok && x > 0) {
            m_interval = x;
            m_rate = dsoToIntegerOr<qint64>(1.0 / x, 0);
        }
        // After a semicolon the instrument stays at the same level of the command tree, so MODE
        // NORMAL here means TRIGGER:MAIN:MODE. Normal mode waits for a real trigger, where
        // automatic mode would fire by itself. STOP before RUN makes the instrument begin a new
        // sequence even if it was already running.
        ok = ok && writeAll({"TRIGGER:MAIN:EDGE:SOURCE EXT;SLOPE RISE;COUPLING DC", "TRIGGER:MAIN:LEVEL 1.4;MODE NORMAL",
                             "ACQUIRE:STOPAFTER SEQUENCE;STATE STOP;STATE RUN"});
    } else if (f == 1) {
        lowerRate();
        ok = writeAll({"TRIGGER:A:EDGE:SOURCE EXT;SLOPE RISE;COUPLING DC", "TRIGGER:A:LEVEL TTL;MODE NORMAL",
                       "ACQUIRE:STOPAFTER SEQUENCE;STATE STOP;STATE RUN"});
    } else if (isOneOf(f, {6, 7})) {
        lowerRate();
        QByteArray a;
        ok = query("HORIZONTAL:RECORDLENGTH?", 64, a)
             && writeAll({"TRIGGER:A:EDGE:SOURCE AUX;SLOPE RISE;COUPLING DC", "TRIGGER:A:LEVEL TTL;MODE NORMAL", "AUXIN:PROBE:GAIN 1",
                          "ACQUIRE:STOPAFTER SEQUENCE;STATE OFF;STATE RUN"});
    } else if (isOneOf(f, {3, 5, 9, 11})) {
        // Family 11 is the one in this group that does not get the AUX probe gain command. Roll
        // mode is turned off before the start, because a rolling display runs on without waiting
        // for the trigger point.
        ok = writeAll({"TRIGGER:A:EDGE:SOURCE AUXiliary;SLOPE RISE;COUPLING DC", "TRIGGER:A:LEVEL TTL;MODE NORMAL"})
             && (f == 11 || write("AUXIN:PROBE:GAIN 1"))
             && writeAll({"HORizontal:ROLL OFF", "ACQUIRE:STOPAFTER SEQUENCE;STATE STOP;STATE RUN"});
    } else if (f >= 2 && f <= 19) {
        // The families left here are 2, 4, 8, 10 and 12 to 19. They differ in the input that
        // carries the trigger, and some need the level set for that very channel. An empty level
        // means that the general TTL level below is enough, as for families 10, 12 and 13.
        QByteArray source, level;
        if (isOneOf(f, {10, 12, 14, 18})) {
            source = "TRIGGER:A:EDGE:SOURCE CH4;SLOPE RISE;COUPLING DC";
            if (isOneOf(f, {14, 18}))
                level = "TRIGGER:A:LEVEL:CH4 1.4;MODE NORMAL";
        } else if (isOneOf(f, {13, 17})) {
            source = "TRIGGER:A:EDGE:SOURCE CH2;SLOPE RISE;COUPLING DC";
            if (f == 17)
                level = "TRIGGER:A:LEVEL:CH2 1.4;MODE NORMAL";
        } else if (f == 15) {
            source = "TRIGGER:A:EDGE:SOURCE CH6;SLOPE RISE;COUPLING DC";
            level = "TRIGGER:A:LEVEL:CH6 1.4;MODE NORMAL";
        } else if (f == 16) {
            source = "TRIGGER:A:EDGE:SOURCE CH8;SLOPE RISE;COUPLING DC";
            level = "TRIGGER:A:LEVEL:CH8 1.4;MODE NORMAL";
        } else if (f == 19) {
            source = "TRIGGER:A:EDGE:SOURCE AUXiliary;SLOPE RISE;COUPLING DC";
            level = "TRIGger:AUXLevel TTL;MODE NORMAL";
        } else {
            source = "TRIGGER:A:EDGE:SOURCE EXT;SLOPE RISE;COUPLING DC";
        }
        // Family 19 has already received its level through the AUX level command, so the general
        // trigger level is left out for it. The run command comes last, after the complete trigger
        // set-up.
        ok = write(source) && (level.isEmpty() || write(level)) && (f == 19 || write("TRIGGER:A:LEVEL TTL;MODE NORMAL"))
             && write("ACQUIRE:STOPAFTER SEQUENCE;STATE STOP;STATE RUN");
        if (ok && f >= 14) {
            // These instruments take the set-up reliably only the second time.
            if (f == 19)
                ok = write(source) && waitMs(500) && write("TRIGger:AUXLevel TTL;MODE NORMAL");
            else
                ok = write(source) && waitMs(500) && write("TRIGGER:A:LEVEL TTL;MODE NORMAL");
            // The pauses let the instrument work through each step before the next arrives.
            // Together the three waits add 1.5 seconds to arming for families 14 to 19, and a wait
            // that reports failure ends the arming.
            ok = ok && waitMs(500) && write("ACQUIRE:STOPAFTER SEQUENCE;STATE STOP;STATE RUN") && waitMs(500);
        }
    } else if (f < 0) {
        return false;
    }
    if (!ok)
        return false;
    // Armed only when the instrument says so: READY follows ARMED once the
    // pre-trigger part is acquired, so either counts.
    for (int i = 0; i < 20; ++i) {
        QByteArray a;
        if (!query("TRIGGER:STATE?", 64, a))
            return false;
        if (startsCi(a, "armed") || startsCi(a, "ready"))
            return true;
        if (!waitMs(100))
            return false;
    }
    return false;
}

// Writable view of the same address that channelSamples() computes, so there is one place that
// knows the layout. It can be null, and callers have to check.
char *TekDso::area(int channel)
{
    return const_cast<char *>(channelSamples(channel));
}

// Makes room for count channels of points samples each: 4 channels of 2500 points need 10,000
// bytes in sample type 1 and 80,000 otherwise. The buffer grows but does not shrink here. Growing
// it can move the memory and clears it, so pointers obtained earlier must not be used after this
// call.
char *TekDso::allocateSamples(int count, int points)
{
    const qint64 bytes = qint64(count) * points * (m_type == 1 ? 1 : 8);
    if (bytes > m_capacity) {
        m_buffer.assign(size_t(qMax<qint64>(bytes, 0)), 0);
        m_capacity = bytes;
    }
    // The caller may write anywhere in it.
    m_zeroed = 0;
    return m_buffer.data();
}

const char *TekDso::channelSamples(int channel)
{
    if (channel < 0 || m_buffer.empty())
        return nullptr;
    // The channels lie one after another, each m_record samples long. In sample type 1 with a
    // record of 2500, channel 2 starts at byte 5000. The address therefore depends on the current
    // record length and sample type, and has to be asked for again when either changes.
    const size_t at = size_t(channel) * size_t(m_record) * (m_type == 1 ? 1u : 8u);
    return at < m_buffer.size() ? m_buffer.data() + at : nullptr;
}

// Microvolts added to every drawn sample of the channel. The 4/5/6-series
// families move a trace by its position (divisions x volts per division);
// the others apply the channel's offset ("CH<n>:OFFSet?"), which their
// preamble's YOFF does not hold: without it a channel with an offset would
// be drawn shifted by that offset.
double TekDso::channelPosition(int channel)
{
    if (channel < 0 || channel >= kStackDsoChannels)
        return 0.0;
    return m_position[channel];
}

// Turns the offset read in volts into microvolts, so 0.5 V becomes 500000. The bit in m_offsetRead
// shows that this read got an answer for the channel; without it the shift is 0, because
// m_userValue may still hold the offset of an earlier read.
void TekDso::takeOffset(int channel)
{
    m_position[channel] = (m_offsetRead & (1u << channel)) ? m_userValue[channel] * 1000000.0 : 0.0;
}

int TekDso::sampleType()
{
    return m_type;
}

// Accepts the two codes that the buffer arithmetic tells apart: 0 with 8 bytes per sample and 1
// with one byte. Other codes leave the type as it was. The buffer is not resized here;
// readWaveforms() notices the change and does it.
bool TekDso::setSampleType(int code)
{
    if (code != 0 && code != 1)
        return false;
    m_type = code;
    return true;
}

int TekDso::bytesPerSample()
{
    switch (m_type) {
    case 0: return 8;
    case 2: return 2;
    case 3: return 4;
    default: return 1;
    }
}

// Constant for this driver and independent of both arguments; the real attenuation is read from
// the instrument by probeAttenuation().
int TekDso::probeFactor(int, bool)
{
    return 1;
}

// Returns the probe's division factor, 10 for a 10x probe. Families 0 and 1 answer with that
// factor, the others with the gain, so 0.1 is inverted to 10. A gain of 0 is treated like a failed
// query, as it cannot be inverted. On failure the result is 1.0 and m_probe keeps its last value.
double TekDso::probeAttenuation(int channel)
{
    if (!channelOk(channel))
        return 1.0;
    const int f = family();
    double v = 0;
    if (f == 0 || f == 1) {
        if (!queryNumber(stackCommand("CH%d:PRObe?", channel + 1), v))
            return 1.0;
    } else {
        if (!queryNumber(stackCommand("CH%d:PROBE:GAIN?", channel + 1), v) || v == 0)
            return 1.0;
        v = 1.0 / v;
    }
    m_probe[channel] = v;
    return v;
}

// The counterpart of probeAttenuation(), with the same split: families 0 and 1 take the factor as
// a whole number, the others its inverse as a gain, so x = 10 on the first channel sends
// "CH1:PRObe:GAIN 0.100000". For those, x = 0 sends nothing, since it has no inverse. The outcome
// of the write is not reported, and m_probe changes only when the factor is read back.
bool TekDso::setProbeAttenuation(int channel, double x)
{
    if (!channelOk(channel))
        return true;
    const int f = family();
    if (f == 0 || f == 1) {
        write(stackCommand("CH%d:PRObe ", channel + 1) + QByteArray::number(dsoSaturated<int>(x)));
    } else if (x != 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "CH%d:PRObe:GAIN %f", channel + 1, 1.0 / x);
        write(buf);
    }
    return true;
}

bool TekDso::channelLabel(int channel, char *out)
{
    if (!channelOk(channel))
        return false;
    const int f = family();
    // No label is asked for in these families. The call succeeds and leaves the caller's buffer
    // untouched, so the caller has to fill it beforehand if it wants to show something.
    if (f == 0 || f == 1)
        return true;
    QByteArray a;
    const char *q = isOneOf(f, {3, 5, 9, 11, 14, 15, 16, 17, 18, 19}) ? "CH%d:LABel:NAMe?" : "CH%d:LABel?";
    if (!query(stackCommand(q, channel + 1), 64, a))
        return false;
    if (out) {
        // Up to 64 characters are copied and a terminating zero follows, so out needs room for at
        // least 65 bytes.
        const int n = qMin(a.size(), 64);
        std::memcpy(out, a.constData(), size_t(n));
        out[n] = '\0';
    }
    return true;
}

int TekDso::extentValue(int channel, int level)
{
    // The stored byte is the instrument's signed sample offset by 128: its
    // level is the instrument's code, as the read and the analog rows use it.
    return dsoSaturated<int>((double(level) - m_offset[channel]) * m_scale[channel]);
}

constexpr int kCurveChunk = 1 << 20;

// Reads one "CURVE?" block into the channel's area, as signed instrument
// codes stored offset by 128. A block longer than the record is read to its
// end but only the record is kept. The line end after the block is read
// whenever the message has not ended with the block's bytes, in every
// family: left queued, it would be read as the answer to the next query
// (the next channel's "SELect:CH<n>?" then reads as not displayed, and
// every later answer comes one query late).
bool TekDso::readCurve(int channel)
{
    if (!write("CURVE?"))
        return false;
    const qint64 n = readBlockHeader();
    if (n < 0)
        return false;
    // On a serial line, family 0 sends one byte more than the block header announces, and it is
    // read along with the data. readWaveforms() makes the record one longer for serial
    // connections, which gives this byte its place.
    const qint64 want = m_serial && family() == 0 ? n + 1 : n;
    char *p = area(channel);
    // The area is about to hold real samples. If the channel is switched off later, the cleared
    // bit makes readFamilyGroup() zero the area again instead of leaving the old trace there.
    m_zeroed &= ~(1u << channel);
    // Without an area nothing is kept, but the block is still read and thrown away below, so that
    // the next query does not meet its bytes.
    const qint64 keep = p ? qMin(want, m_record) : 0;
    // Large reads: a block of millions of points in 1,000-byte pieces
    // spends most of its time in the per-call cost of the VISA library.
    const qint64 got = keep > 0 ? readInto(p, keep, kCurveChunk) : 0;
    if (m_status < 0)
        return false;
    // Reads the surplus into a scratch buffer of at most 1 MiB, however long the rest is. If fewer
    // bytes arrived than were to be kept, the message has already ended and there is nothing more
    // to fetch.
    if (want > keep && got == keep) {
        std::vector<char> rest(size_t(qMin<qint64>(want - keep, 1 << 20)));
        qint64 left = want - keep;
        while (left > 0 && m_status >= 0) {
            const qint64 r = readInto(rest.data(), qMin<qint64>(left, qint64(rest.size())), kCurveChunk);
            if (r <= 0)
                break;
            left -= r;
        }
    }
    // Flipping the top bit adds 128 to a signed byte: -128 becomes 0, -1 becomes 127, 0 becomes
    // 128 and 127 becomes 255. Only the bytes that arrived are converted; touching the rest would
    // flip samples of an earlier read.
    for (qint64 i = 0; i < got; ++i)
        p[i] = char(quint8(p[i]) ^ 0x80);
    // This status means that VISA stopped because the requested count was reached, not because the
    // message ended, so the line end is still waiting. A message that has already ended is not
    // read again, as that read would run into the timeout.
    if (m_status == kViSuccessMaxCnt) {
        QByteArray tail;
        read(5, tail);
    }
    return m_status >= 0;
}

// Reads the displayed channels of a family 0 instrument. Channels that are off are skipped, and
// their area and scale stay as they were. The first failing query or curve ends the loop and the
// whole read fails.
bool TekDso::readFamily0()
{
    m_rate = 1000000000;
    m_interval = 1e-9;
    double pos = 0;
    if (!queryNumber("HORIZONTAL:POSITION?", pos))
        return false;
    // The position is a time from the centre of the screen with the opposite sign. A position of 1
    // ms gives -0.001 - 0.000000074, that is -0.001000074 s.
    m_trigger = -pos - m_correction;
    bool first = true;
    bool ok = true;
    for (int c = 0; c < channelCount() && ok; ++c) {
        QByteArray a;
        if (!query(stackCommand("SELECT:CH%d?", c + 1), 16, a)) {
            ok = false;
            break;
        }
        if (!a.trimmed().startsWith('1'))
            continue;
        ok = write(stackCommand("DATA:SOURCE CH%d", c + 1));
        // All channels share one time base, so the interval is asked for once, for the first
        // displayed channel. It replaces the 1 ns set at the start if it is positive.
        if (ok && first) {
            double x = 0;
            ok = queryNumber("WFMPRE:XINCR?", x);
            if (ok && x > 0) {
                m_interval = x;
                m_rate = dsoToIntegerOr<qint64>(1.0 / x, 0);
            }
            first = false;
        }
        ok = ok && readScaledCurve(c, "WFMPRE:YOFF?", "WFMPRE:YMULT?");
    }
    return ok;
}

// The caller has to select the channel as data source first, because the two preamble queries and
// the curve refer to the selected source. Samples are requested as signed one-byte integers, which
// is the form readCurve() converts. Offset and scale are stored only after the curve has arrived,
// so a failed transfer does not change them.
bool TekDso::readScaledCurve(int c, const char *offsetQuery, const char *multiplierQuery)
{
    double yoff = 0, ymult = 0;
    if (!queryNumber(offsetQuery, yoff) || !queryNumber(multiplierQuery, ymult)
        || !writeAll({"DATA:ENCDG RIBINARY;WIDTH 1;CURVE BLOCK", "DATA:START 1"})
        || !write("DATA:STOP " + QByteArray::number(m_record)) || !readCurve(c))
        return false;
    m_offset[c] = yoff;
    // The multiplier is in volts per code and the scale in microvolts per code: 0.04 becomes
    // 40000.
    m_scale[c] = ymult * 1000000.0;
    takeOffset(c);
    return true;
}

bool TekDso::readFamilyAux(int)
{
    double rate = 0;
    if (!queryNumber("HORIZONTAL:MAIN:SAMPLERATE?", rate) || rate <= 0)
        return false;
    m_rate = dsoToIntegerOr<qint64>(rate, 0);
    m_interval = 1.0 / rate;
    QByteArray a;
    if (!query("HORIZONTAL:DELAY:MODE?", 64, a))
        return false;
    // With the delay off, the trigger point is a percent of the ten-division screen and is turned
    // into a time from its centre. With pos = 10 and 1 us per division, (10 - 50) * 0.00001 / 100
    // gives -4 us, and the correction makes it -4.074 us. With the delay on, the instrument gives
    // that time directly.
    if (a.trimmed().startsWith('0')) {
        double pos = 0, scale = 0;
        if (!queryNumber("HORIZONTAL:POSITION?", pos) || !queryNumber("HORIZONTAL:SCALE?", scale))
            return false;
        m_trigger = (pos - 50.0) * (scale * 10.0) / 100.0 - m_correction;
    } else {
        double t = 0;
        if (!queryNumber("HORIZONTAL:DELAY:TIME?", t))
            return false;
        m_trigger = -t - m_correction;
    }
    int selected = 0;
    for (int c = 0; c < channelCount(); ++c) {
        if (!query(stackCommand("SELect:CH%d?", c + 1), 16, a))
            return false;
        selected += a.trimmed().startsWith('1');
    }
    // An instrument with no channel displayed is not an error: the read succeeds with the timing
    // updated and no samples transferred.
    if (!selected)
        return true;
    bool ok = true;
    for (int c = 0; c < channelCount() && ok; ++c) {
        if (!query(stackCommand("SELect:CH%d?", c + 1), 16, a)) {
            ok = false;
            break;
        }
        if (!a.trimmed().startsWith('1'))
            continue;
        ok = write(stackCommand("DATA:SOUrCe CH%d", c + 1)) && readScaledCurve(c, "WFMOUTPRE:YOFF?", "WFMOutpre:YMULT?");
    }
    return ok;
}

bool TekDso::readFamilyGroup(int f)
{
    // These families move a trace by its position in divisions instead of by an offset in volts,
    // so they need other queries and another formula further down.
    const bool wide = isOneOf(f, {14, 15, 16, 19});
    double rate = 0;
    if (isOneOf(f, {2, 4, 8}) || f == 10 || f >= 12) {
        const char *q = isOneOf(f, {2, 4, 8}) ? "HORIZONTAL:MAIN:SAMPLERATE?" : "HORIZONTAL:SAMPLERATE?";
        if (!queryNumber(q, rate) || rate <= 0)
            return false;
        m_rate = dsoToIntegerOr<qint64>(rate, 0);
        m_interval = 1.0 / rate;
    } else {
        // Families 1, 6 and 7 come here. The values are only a starting point, which the interval
        // from the first displayed channel's preamble replaces if it is positive.
        m_rate = 1000000000;
        m_interval = 1e-9;
    }
    // Families 10 and 12 upward ask for the trigger point under another command name. The value is
    // a percent in both cases, so the formula below serves both.
    const bool newTree = f == 10 || f >= 12;
    QByteArray a;
    if (!query(isOneOf(f, {6, 7}) || newTree ? "HORIZONTAL:DELAY:MODE?" : "HORIZONTAL:DELAY:STATE?", 64, a))
        return false;
    const QByteArray d = a.trimmed();
    // Depending on the instrument the answer is a number or a word, so both "0" and "OFF" count as
    // delay off.
    if (!d.startsWith('0') && !startsCi(d, "OFF")) {
        double t = 0;
        if (!queryNumber("HOR:DEL:TIM?", t))
            return false;
        m_trigger = -t - m_correction;
    } else {
        double pos = 0, scale = 0;
        if (!queryNumber(newTree ? "HORIZONTAL:POSITION?" : "HOR:TRIG:POS?", pos) || !queryNumber("HOR:SCA?", scale))
            return false;
        m_trigger = (pos - 50.0) * (scale * 10.0) / 100.0 - m_correction;
    }
    // Bit c stands for channel c, so channels 1 and 3 on the instrument give 5. The mask is
    // rebuilt from nothing on each read, and the transfer loop below goes by it alone.
    m_mask = 0;
    for (int c = 0; c < channelCount(); ++c) {
        const QByteArray q = stackCommand("SELECT:CH%d?", c + 1);
        // Family 1 is asked twice and the second answer counts. When a query fails, the loop stops
        // and the remaining channels stay out of the mask, while those already found are still
        // read.
        if (!query(q, 16, a) || (f == 1 && !query(q, 16, a)))
            break;
        if (a.trimmed().startsWith('1')) {
            m_mask |= 1u << c;
        } else {
            // Zeroed once: a channel left off stays so from read to read
            // and would cost a pass over its whole record every time.
            char *p = area(c);
            if (p && !(m_zeroed & (1u << c)))
                std::memset(p, 0, size_t(m_record));
            if (p)
                m_zeroed |= 1u << c;
            // Neutral values, so that the offset, scale and shift from a time when the channel was
            // on are not applied to the zeroed area.
            m_offset[c] = 0;
            m_scale[c] = 1000000.0;
            m_position[c] = 0;
        }
    }
    bool first = true;
    bool ok = true;
    for (int c = 0; c < channelCount() && ok; ++c) {
        if (!(m_mask & (1u << c)))
            continue;
        ok = write(stackCommand("DATA:SOURCE CH%d", c + 1));
        // Asked once, as the time base is common to all channels. The families listed here keep
        // the rate they reported above; families 14 to 19 reported one too, but the interval from
        // the preamble takes precedence.
        if (ok && first && !isOneOf(f, {2, 4, 8, 10, 12, 13})) {
            double x = 0;
            ok = queryNumber(wide || f >= 14 ? "WFMOutpre:XINcr?" : "WFMPRE:XINCR?", x);
            if (ok && x > 0) {
                m_interval = x;
                m_rate = dsoToIntegerOr<qint64>(1.0 / x, 0);
            }
        }
        first = false;
        double yoff = 0, ymult = 0, pos = 0, vscale = 0;
        if (ok) {
            if (isOneOf(f, {17, 18})) {
                ok = queryNumber("WFMOUTPRE:YOFF?", yoff) && queryNumber("WFMOutpre:YMULT?", ymult)
                     && query(stackCommand("CH%d:POSition?", c + 1), 16, a);
            } else if (wide) {
                ok = query(stackCommand("CH%d:OFFS?", c + 1), 16, a) && queryNumber(stackCommand("CH%d:POSition?", c + 1), pos, 16)
                     && queryNumber("WFMOutpre:YMULT?", ymult) && query(stackCommand("CH%d:PROBEFunc:EXTAtten?", c + 1), 64, a)
                     && queryNumber(stackCommand("CH%d:SCAL?", c + 1), vscale);
            } else {
                ok = queryNumber("WFMPRE:YOFF?", yoff) && queryNumber("WFMPRE:YMULT?", ymult);
            }
        }
        ok = ok && write(wide ? "DATA:ENCDG RIBINARY;WIDTH 1" : "DATA:ENCDG RIBINARY;WIDTH 1;CURVE BLOCK") && write("DATA:START 1")
             && write("DATA:STOP " + QByteArray::number(m_record)) && readCurve(c);
        if (ok) {
            if (wide) {
                // These instruments' position carries the trace's shift;
                // their "CH<n>:OFFS?" answer is not applied on top.
                m_offset[c] = 0;
                // Position in divisions times volts per division, in microvolts and with the sign
                // turned so that it undoes the shift on the screen. A trace moved up 2 divisions
                // at 0.5 V per division gets -1000000, that is one volt down.
                m_position[c] = pos * vscale * -1000000.0;
            } else {
                m_offset[c] = yoff;
                takeOffset(c);
            }
            m_scale[c] = ymult * 1000000.0;
        }
    }
    return ok;
}

// Prepares what the family readers share and then passes control to one of them. Record length,
// buffer and offsets have to be in place first, because the channel areas, the DATA:STOP value and
// takeOffset() depend on them.
bool TekDso::readWaveforms()
{
    m_reading = true;
    const int f = family();
    if (f < 0)
        return false;
    double len = 0;
    // Lengths below 1 or above two thousand million are refused before they are used to size the
    // buffer.
    if (!write("HEADER OFF") || !queryNumber("HORIZONTAL:RECORDLENGTH?", len) || len < 1 || len > 2e9)
        return false;
    m_record = qint64(len) + (m_serial ? 1 : 0);
    // Computed in 64 bits: 8 channels of 62,500,000 points at 8 bytes are 4,000,000,000 bytes,
    // more than a signed 32-bit number holds.
    const qint64 bytes = qint64(channelCount()) * m_record * (m_type == 1 ? 1 : 8);
    // The channels' areas move with the record length and the sample type.
    if (m_record != m_zeroedRecord || m_type != m_zeroedType)
        m_zeroed = 0;
    m_zeroedRecord = m_record;
    m_zeroedType = m_type;
    if (bytes > m_capacity) {
        m_buffer.assign(size_t(bytes), 0);
        m_capacity = bytes;
        // The new buffer is filled with zeros, so each channel counts as already zeroed. This has
        // to follow the reset above, which would otherwise clear the bits again.
        m_zeroed = ~0u;
    }
    // Forgets the offsets of the previous read, so that a channel whose query fails this time is
    // drawn without a shift instead of with an old one.
    m_offsetRead = 0;
    std::fill(std::begin(m_position), std::end(m_position), 0.0);
    // Offsets are not asked for over a serial line, and takeOffset() then yields 0. A failing
    // query ends this loop but not the read: the channels not reached are simply left without an
    // offset.
    if (!m_serial) {
        for (int c = 0; c < channelCount(); ++c) {
            QByteArray a;
            if (!query(stackCommand("SELect:CH%d?", c + 1), 16, a))
                break;
            if (!a.trimmed().startsWith('1'))
                continue;
            double v = 0;
            if (!queryNumber(stackCommand("CH%d:OFFSet?", c + 1), v, 16))
                break;
            m_userValue[c] = v;
            m_offsetRead |= 1u << c;
        }
    }
    // Family 0 and the families 3, 5, 9 and 11 have readers of their own; the remaining ones go to
    // readFamilyGroup(), which sorts out their differences itself.
    if (f == 0)
        return readFamily0();
    if (isOneOf(f, {3, 5, 9, 11}))
        return readFamilyAux(f);
    return readFamilyGroup(f);
}

} // namespace DsoStackV2

namespace dso::legacy::tektronix {

// Registers a factory for the brand. Each call creates a new driver with its own session and
// buffers and keeps no pointer to it, so the receiver is responsible for the object. The number
// passed to the factory is not used. The driver is unknown to the registry until this function has
// run.
void registerModule()
{
    DsoStackV2::registerDedicatedStackDso(DsoStackV2::BrandTektronix, [](qint32) -> DsoStackV2::StackDso * { return new DsoStackV2::TekDso; });
}

} // namespace dso::legacy::tektronix
