// The dedicated Agilent/Keysight driver.

#include "dso/legacy/agilent/AgiDso.h"
#include "dso/legacy/DedicatedDso.h"

#include <cstring>

namespace DsoStackV2 {

namespace {

// name, bandwidth, max rate, max points, channels, family, then the table's
// constant words. Bandwidth and rate are filled where the data sheet's
// values are at hand; the others are 0 (only modelRecord hands them out).
const DsoModelRecord kAgiDsoModels[] = {
    {"DSO5012A", 100000000LL, 2000000000LL, 8000000, 2, 0, 0, 1, 0, 0, 3},
    {"DSO5014A", 0LL, 0LL, 8000000, 4, 0, 0, 1, 0, 0, 3},
    {"DSO5032A", 0LL, 0LL, 8000000, 2, 0, 0, 1, 0, 0, 3},
    {"DSO5034A", 0LL, 0LL, 8000000, 4, 0, 0, 1, 0, 0, 3},
    {"DSO5052A", 0LL, 0LL, 8000000, 2, 0, 0, 1, 0, 0, 3},
    {"DSO5054A", 0LL, 0LL, 8000000, 4, 0, 0, 1, 0, 0, 3},
    {"DSO6012A", 0LL, 0LL, 8000000, 2, 1, 0, 1, 0, 0, 3},
    {"DSO6014A", 0LL, 0LL, 8000000, 4, 1, 0, 1, 0, 0, 3},
    {"DSO6032A", 0LL, 0LL, 8000000, 2, 1, 0, 1, 0, 0, 3},
    {"DSO6034A", 0LL, 0LL, 8000000, 4, 1, 0, 1, 0, 0, 3},
    {"DSO6052A", 0LL, 0LL, 8000000, 2, 1, 0, 1, 0, 0, 3},
    {"DSO6054A", 0LL, 0LL, 8000000, 4, 1, 0, 1, 0, 0, 3},
    {"DSO6102A", 0LL, 0LL, 8000000, 2, 1, 0, 1, 0, 0, 3},
    {"DSO6104A", 0LL, 0LL, 8000000, 4, 1, 0, 1, 0, 0, 3},
    {"DSO6014L", 0LL, 0LL, 8000000, 4, 1, 0, 1, 0, 0, 3},
    {"DSO6054L", 0LL, 0LL, 8000000, 4, 1, 0, 1, 0, 0, 3},
    {"DSO6104L", 0LL, 0LL, 8000000, 4, 1, 0, 1, 0, 0, 3},
    {"MSO6012A", 0LL, 0LL, 8000000, 2, 2, 0, 1, 0, 0, 3},
    {"MSO6014A", 0LL, 0LL, 8000000, 4, 2, 0, 1, 0, 0, 3},
    {"MSO6032A", 0LL, 0LL, 8000000, 2, 2, 0, 1, 0, 0, 3},
    {"MSO6034A", 0LL, 0LL, 8000000, 4, 2, 0, 1, 0, 0, 3},
    {"MSO6052A", 0LL, 0LL, 8000000, 2, 2, 0, 1, 0, 0, 3},
    {"MSO6054A", 0LL, 0LL, 8000000, 4, 2, 0, 1, 0, 0, 3},
    {"MSO6102A", 0LL, 0LL, 8000000, 2, 2, 0, 1, 0, 0, 3},
    {"MSO6104A", 0LL, 0LL, 8000000, 4, 2, 0, 1, 0, 0, 3},
    {"DSO7012A", 0LL, 0LL, 8000000, 2, 3, 0, 1, 0, 0, 3},
    {"DSO7014A", 0LL, 0LL, 8000000, 4, 3, 0, 1, 0, 0, 3},
    {"DSO7032A", 0LL, 0LL, 8000000, 2, 3, 0, 1, 0, 0, 3},
    {"DSO7034A", 0LL, 0LL, 8000000, 4, 3, 0, 1, 0, 0, 3},
    {"DSO7052A", 0LL, 0LL, 8000000, 2, 3, 0, 1, 0, 0, 3},
    {"DSO7054A", 0LL, 0LL, 8000000, 4, 3, 0, 1, 0, 0, 3},
    {"DSO7104A", 0LL, 0LL, 8000000, 4, 3, 0, 1, 0, 0, 3},
    {"DSO7012B", 0LL, 0LL, 8000000, 2, 3, 0, 1, 0, 0, 3},
    {"DSO7014B", 0LL, 0LL, 8000000, 4, 3, 0, 1, 0, 0, 3},
    {"DSO7032B", 0LL, 0LL, 8000000, 2, 3, 0, 1, 0, 0, 3},
    {"DSO7034B", 0LL, 0LL, 8000000, 4, 3, 0, 1, 0, 0, 3},
    {"DSO7052B", 0LL, 0LL, 8000000, 2, 3, 0, 1, 0, 0, 3},
    {"DSO7054B", 0LL, 0LL, 8000000, 4, 3, 0, 1, 0, 0, 3},
    {"DSO7104B", 0LL, 0LL, 8000000, 4, 3, 0, 1, 0, 0, 3},
    {"MSO7012A", 0LL, 0LL, 8000000, 2, 4, 0, 1, 0, 0, 3},
    {"MSO7014A", 0LL, 0LL, 8000000, 4, 4, 0, 1, 0, 0, 3},
    {"MSO7032A", 0LL, 0LL, 8000000, 2, 4, 0, 1, 0, 0, 3},
    {"MSO7034A", 0LL, 0LL, 8000000, 4, 4, 0, 1, 0, 0, 3},
    {"MSO7052A", 0LL, 0LL, 8000000, 2, 4, 0, 1, 0, 0, 3},
    {"MSO7054A", 0LL, 0LL, 8000000, 4, 4, 0, 1, 0, 0, 3},
    {"MSO7104A", 0LL, 0LL, 8000000, 4, 4, 0, 1, 0, 0, 3},
    {"MSO7012B", 0LL, 0LL, 8000000, 2, 4, 0, 1, 0, 0, 3},
    {"MSO7014B", 0LL, 0LL, 8000000, 4, 4, 0, 1, 0, 0, 3},
    {"MSO7032B", 0LL, 0LL, 8000000, 2, 4, 0, 1, 0, 0, 3},
    {"MSO7034B", 0LL, 0LL, 8000000, 4, 4, 0, 1, 0, 0, 3},
    {"MSO7052B", 0LL, 0LL, 8000000, 2, 4, 0, 1, 0, 0, 3},
    {"MSO7054B", 0LL, 0LL, 8000000, 4, 4, 0, 1, 0, 0, 3},
    {"MSO7104B", 0LL, 0LL, 8000000, 4, 4, 0, 1, 0, 0, 3},
    {"DSO-X 3012A", 0LL, 0LL, 4000000, 2, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3032A", 0LL, 0LL, 4000000, 2, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3052A", 0LL, 0LL, 4000000, 2, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3014A", 0LL, 0LL, 4000000, 4, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3024A", 0LL, 0LL, 4000000, 4, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3034A", 0LL, 0LL, 4000000, 4, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3054A", 0LL, 0LL, 4000000, 4, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3102A", 0LL, 0LL, 4000000, 2, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3104A", 0LL, 0LL, 4000000, 4, 5, 0, 1, 0, 0, 3},
    {"MSO-X 3102A", 0LL, 0LL, 4000000, 2, 5, 0, 1, 0, 0, 3},
    {"MSO-X 3104A", 0LL, 0LL, 4000000, 4, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3012T", 0LL, 0LL, 4000000, 2, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3022T", 0LL, 0LL, 4000000, 2, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3032T", 0LL, 0LL, 4000000, 2, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3052T", 0LL, 0LL, 4000000, 2, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3102T", 0LL, 0LL, 4000000, 2, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3014T", 0LL, 0LL, 4000000, 4, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3024T", 0LL, 0LL, 4000000, 4, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3034T", 0LL, 0LL, 4000000, 4, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3054T", 0LL, 0LL, 4000000, 4, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3104T", 0LL, 0LL, 4000000, 4, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3012G", 0LL, 0LL, 4000000, 2, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3022G", 0LL, 0LL, 4000000, 2, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3032G", 0LL, 0LL, 4000000, 2, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3052G", 0LL, 0LL, 4000000, 2, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3102G", 0LL, 0LL, 4000000, 2, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3014G", 0LL, 0LL, 4000000, 4, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3024G", 0LL, 0LL, 4000000, 4, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3034G", 0LL, 0LL, 4000000, 4, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3054G", 0LL, 0LL, 4000000, 4, 5, 0, 1, 0, 0, 3},
    {"DSO-X 3104G", 0LL, 0LL, 4000000, 4, 5, 0, 1, 0, 0, 3},
    {"MSO-X 3012A", 0LL, 0LL, 4000000, 2, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3032A", 0LL, 0LL, 4000000, 2, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3052A", 0LL, 0LL, 4000000, 2, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3014A", 0LL, 0LL, 4000000, 4, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3024A", 0LL, 0LL, 4000000, 4, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3034A", 0LL, 0LL, 4000000, 4, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3054A", 0LL, 0LL, 4000000, 4, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3012T", 0LL, 0LL, 4000000, 2, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3022T", 0LL, 0LL, 4000000, 2, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3032T", 0LL, 0LL, 4000000, 2, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3052T", 0LL, 0LL, 4000000, 2, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3102T", 0LL, 0LL, 4000000, 2, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3014T", 0LL, 0LL, 4000000, 4, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3024T", 0LL, 0LL, 4000000, 4, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3034T", 0LL, 0LL, 4000000, 4, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3054T", 0LL, 0LL, 4000000, 4, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3104T", 0LL, 0LL, 4000000, 4, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3012G", 0LL, 0LL, 4000000, 2, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3022G", 0LL, 0LL, 4000000, 2, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3032G", 0LL, 0LL, 4000000, 2, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3052G", 0LL, 0LL, 4000000, 2, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3102G", 0LL, 0LL, 4000000, 2, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3014G", 0LL, 0LL, 4000000, 4, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3024G", 0LL, 0LL, 4000000, 4, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3034G", 0LL, 0LL, 4000000, 4, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3054G", 0LL, 0LL, 4000000, 4, 6, 0, 1, 0, 0, 3},
    {"MSO-X 3104G", 0LL, 0LL, 4000000, 4, 6, 0, 1, 0, 0, 3},
    {"DSO-X 2002A", 0LL, 0LL, 100000, 2, 7, 0, 1, 0, 0, 3},
    {"DSO-X 2004A", 0LL, 0LL, 100000, 4, 7, 0, 1, 0, 0, 3},
    {"DSO-X 2012A", 0LL, 0LL, 100000, 2, 7, 0, 1, 0, 0, 3},
    {"DSO-X 2014A", 0LL, 0LL, 100000, 4, 7, 0, 1, 0, 0, 3},
    {"DSO-X 2022A", 0LL, 0LL, 100000, 2, 7, 0, 1, 0, 0, 3},
    {"DSO-X 2024A", 0LL, 0LL, 100000, 4, 7, 0, 1, 0, 0, 3},
    {"MSO-X 2002A", 0LL, 0LL, 100000, 2, 8, 0, 1, 0, 0, 3},
    {"MSO-X 2004A", 0LL, 0LL, 100000, 4, 8, 0, 1, 0, 0, 3},
    {"MSO-X 2012A", 0LL, 0LL, 100000, 2, 8, 0, 1, 0, 0, 3},
    {"MSO-X 2014A", 0LL, 0LL, 100000, 4, 8, 0, 1, 0, 0, 3},
    {"MSO-X 2022A", 0LL, 0LL, 100000, 2, 8, 0, 1, 0, 0, 3},
    {"MSO-X 2024A", 0LL, 0LL, 100000, 4, 8, 0, 1, 0, 0, 3},
    {"DSO1024A", 0LL, 0LL, 20000, 4, 9, 0, 1, 0, 0, 3},
    {"DSO1022A", 0LL, 0LL, 20000, 2, 9, 0, 1, 0, 0, 3},
    {"DSO1014A", 0LL, 0LL, 20000, 4, 9, 0, 1, 0, 0, 3},
    {"DSO1012A", 0LL, 0LL, 20000, 2, 9, 0, 1, 0, 0, 3},
    {"DSO1004A", 0LL, 0LL, 20000, 4, 9, 0, 1, 0, 0, 3},
    {"DSO1002A", 0LL, 0LL, 20000, 2, 9, 0, 1, 0, 0, 3},
    {"DSO9404A", 0LL, 0LL, 10000000, 4, 10, 0, 1, 0, 0, 3},
    {"DSO9254A", 0LL, 0LL, 10000000, 4, 10, 0, 1, 0, 0, 3},
    {"DSO9104A", 0LL, 0LL, 10000000, 4, 10, 0, 1, 0, 0, 3},
    {"DSO9064A", 0LL, 0LL, 10000000, 4, 10, 0, 1, 0, 0, 3},
    {"MSO9404A", 0LL, 0LL, 10000000, 4, 11, 0, 1, 0, 0, 3},
    {"MSO9254A", 0LL, 0LL, 10000000, 4, 11, 0, 1, 0, 0, 3},
    {"MSO9104A", 0LL, 0LL, 10000000, 4, 11, 0, 1, 0, 0, 3},
    {"MSO9064A", 0LL, 0LL, 10000000, 4, 11, 0, 1, 0, 0, 3},
    {"DSO91304A", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSO91204A", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSO90804A", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSO90604A", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSO90404A", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSO90254A", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSA91304A", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSA91204A", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSA90804A", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSA90604A", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSA90404A", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSA90254A", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSA-X93204A", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSA-X92804A", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSO-X92804A", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSO-X92504A", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSA-X92504A", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSO-X92004A", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSA-X92004A", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSO-X91604A", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSA-X91604A", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSAZ634A", 0LL, 0LL, 100000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSAZ632A", 0LL, 0LL, 100000000, 2, 12, 0, 1, 0, 0, 3},
    {"DSAZ594A", 0LL, 0LL, 100000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSAZ592A", 33000000000LL, 80000000000LL, 100000000, 2, 12, 0, 1, 0, 0, 3},
    {"DSAZ504A", 0LL, 0LL, 100000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSAZ334A", 0LL, 0LL, 100000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSAZ254A", 0LL, 0LL, 100000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSAZ204A", 0LL, 0LL, 100000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSOZ634A", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSOZ632A", 0LL, 0LL, 50000000, 2, 12, 0, 1, 0, 0, 3},
    {"DSOZ594A", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSOZ592A", 0LL, 0LL, 50000000, 2, 12, 0, 1, 0, 0, 3},
    {"DSOZ504A", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSOZ334A", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSOZ254A", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSOZ204A", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSOS054A", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSOS104A", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSOS204A", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSOS254A", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSOS404A", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSOS604A", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSOS804A", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"MSOS054A", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"MSOS104A", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"MSOS204A", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"MSOS254A", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"MSOS404A", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"MSOS604A", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"MSOS804A", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSA-X96204Q", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSA-X95004Q", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSA-X93304Q", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSA-X92504Q", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSA-X92004Q", 0LL, 0LL, 50000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSO-X96204Q", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSO-X95004Q", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSO-X93304Q", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSO-X92504Q", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSO-X92004Q", 0LL, 0LL, 20000000, 4, 12, 0, 1, 0, 0, 3},
    {"DSO-X 4022A", 0LL, 0LL, 4000000, 2, 13, 0, 1, 0, 0, 3},
    {"DSO-X 4024A", 0LL, 0LL, 4000000, 4, 13, 0, 1, 0, 0, 3},
    {"DSO-X 4032A", 0LL, 0LL, 4000000, 2, 13, 0, 1, 0, 0, 3},
    {"DSO-X 4034A", 0LL, 0LL, 4000000, 4, 13, 0, 1, 0, 0, 3},
    {"DSO-X 4052A", 0LL, 0LL, 4000000, 2, 13, 0, 1, 0, 0, 3},
    {"DSO-X 4054A", 0LL, 0LL, 4000000, 4, 13, 0, 1, 0, 0, 3},
    {"DSO-X 4104A", 0LL, 0LL, 4000000, 4, 13, 0, 1, 0, 0, 3},
    {"DSO-X 4154A", 0LL, 0LL, 4000000, 4, 13, 0, 1, 0, 0, 3},
    {"MSO-X 4022A", 0LL, 0LL, 4000000, 2, 13, 0, 1, 0, 0, 3},
    {"MSO-X 4024A", 0LL, 0LL, 4000000, 4, 13, 0, 1, 0, 0, 3},
    {"MSO-X 4032A", 0LL, 0LL, 4000000, 2, 13, 0, 1, 0, 0, 3},
    {"MSO-X 4034A", 0LL, 0LL, 4000000, 4, 13, 0, 1, 0, 0, 3},
    {"MSO-X 4052A", 0LL, 0LL, 4000000, 2, 13, 0, 1, 0, 0, 3},
    {"MSO-X 4054A", 0LL, 0LL, 4000000, 4, 13, 0, 1, 0, 0, 3},
    {"MSO-X 4104A", 0LL, 0LL, 4000000, 4, 13, 0, 1, 0, 0, 3},
    {"MSO-X 4154A", 0LL, 0LL, 4000000, 4, 13, 0, 1, 0, 0, 3},
    {"DSO-X 6002A", 0LL, 0LL, 4000000, 2, 14, 0, 1, 0, 0, 3},
    {"DSO-X 6004A", 0LL, 0LL, 4000000, 4, 14, 0, 1, 0, 0, 3},
    {"MSO-X 6002A", 0LL, 0LL, 4000000, 2, 14, 0, 1, 0, 0, 3},
    {"MSO-X 6004A", 0LL, 0LL, 4000000, 4, 14, 0, 1, 0, 0, 3},
    {"EXR404A", 16000000000LL, 4000000000LL, 100000000, 4, 15, 0, 1, 0, 0, 3},
    {"EXR408A", 0LL, 0LL, 100000000, 8, 15, 0, 1, 0, 0, 3},
    {"EXR104A", 0LL, 0LL, 100000000, 4, 15, 0, 1, 0, 0, 3},
    {"EXR108A", 0LL, 0LL, 100000000, 8, 15, 0, 1, 0, 0, 3},
    {"End", 0, 0, 0, 0, 0, 0, 1, 0, 0, 3},
};

// Four significant digits are what the time commands carry: 0.00123456 goes out as "0.001235", and
// a small value in exponent form, such as 0.00001 as "1e-05". What has to return to the instrument
// exactly must be kept as its own text, as readWaveforms does with the time range.
QByteArray fourDigits(double v)
{
    return QByteArray::number(v, 'g', 4);
}

} // namespace

// The pointer stays valid for the whole run, since the table is static. No length goes with it:
// the last row, named "End" and with zero channels, marks where a walk has to stop.
const DsoModelRecord *agiDsoModels()
{
    return kAgiDsoModels;
}

// The traits are filled by position, so their order must follow the struct: libraries, identity
// query, address prefix and suffix, time-out in ms, table, opensAnyListed. The query carries its
// own line feed because it is written with its exact length. The final true lets kind 2 open the
// first listed instrument.
AgiDso::AgiDso()
    : VisaStackDso({QStringList{QStringLiteral("AGVISA32.DLL")}, "*idn?\n",
                    QStringLiteral("TCPIP::"), QStringLiteral("::inst0::INSTR"), 10000, kAgiDsoModels, true})
{
    // A factor of 1 stands for each channel until probeAttenuation has read a number from the
    // instrument.
    for (double &p : m_probe)
        p = 1.0;
}

// Families 10, 11 and 12 take the :ANALog form of the rate query and the :PROBe nodes for coupling
// and attenuation. Family 15 is not among them, although arming and reading group it with these
// three under their own aux flag.
bool AgiDso::infiniium() const
{
    return inFamily({10, 11, 12});
}

// The table lookup comes first because it sets the model index, on which infiniium() and family()
// depend for the choice of commands. The sample rate then serves as a second check on the
// instrument. Each later failure puts the index back to -1, so no half-accepted model stays
// selected.
bool AgiDso::matchModel(const QByteArray &answer)
{
    if (!VisaStackDso::matchModel(answer))
        return false;
    const QByteArray q = infiniium() ? ":Acquire:SRATe:ANALog?" : ":Acquire:SRATe?";
    if (!write(q)) {
        m_error = StackErrorModel;
        m_model = -1;
        return false;
    }
    QByteArray a;
    read(64, a);
    const qint64 rate = dsoToIntegerOr<qint64>(answerNumber(a), 0);
    // An accepted rate is a whole multiple of 1000: 2000000000 leaves no remainder and passes,
    // 1234567 leaves 567 and the match is refused.
    if (rate % 1000 != 0) {
        m_error = StackErrorModel;
        m_model = -1;
        return false;
    }
    // Family 9 also has its key lock switched off, here and again at the end of readWaveforms; if
    // that command cannot be written, the instrument counts as not matched.
    if (family() == 9 && !write(":KEY:LOCK DISable")) {
        m_model = -1;
        return false;
    }
    return true;
}

// The channel is 1-based and goes into the text as it is. Channel 2 with AC gives
// ":CHANnel2:PROBe:COUPling AC" for families 10 to 12 and ":CHANnel2:COUPling AC" for the others.
QByteArray AgiDso::couplingCommand(int channel, bool ac) const
{
    if (infiniium())
        return stackCommand(ac ? ":CHANnel%d:PROBe:COUPling AC" : ":CHANnel%d:PROBe:COUPling DC", channel);
    return stackCommand(ac ? ":CHANnel%d:COUPling AC" : ":CHANnel%d:COUPling DC", channel);
}

// One spelling serves every family here; channel 3 switched on gives ":CHANnel3:BWLimit ON".
QByteArray AgiDso::bandwidthCommand(int channel, bool on) const
{
    return stackCommand(on ? ":CHANnel%d:BWLimit ON" : ":CHANnel%d:BWLimit OFF", channel);
}

// Only asks and changes no acquisition setting, so it can be called repeatedly while a capture
// runs. A query that fails answers "not done", which keeps a polling caller waiting rather than
// reading too early.
bool AgiDso::isCaptureDone()
{
    QByteArray a;
    if (family() == 9) {
        if (!query("*OPC?", 32, a))
            return false;
        // The pause paces the polling of family 9. The answer was taken before it, so a capture
        // that ends during the pause shows at the next call.
        waitMs(100);
        return dsoToIntegerOr<int>(answerNumber(a), 0) & 1;
    }
    if (!query(":OPER:COND?", 32, a))
        return false;
    // Bit 3 of the condition register is set while the acquisition is still going, hence the
    // negation: an answer of 8 means not done, an answer of 32 means done.
    return !(dsoToIntegerOr<int>(answerNumber(a), 0) & 8);
}

// Reports StackStatusArmed or 0, and 0 also when a query fails. Family 9 has only *OPC? to go by;
// the others are judged by the armed event register. A call blocks for the pause it contains, 100
// ms or 2 s, unless the wait is ended early.
int AgiDso::pollStatus()
{
    QByteArray a;
    if (family() == 9) {
        if (!query("*OPC?", 32, a))
            return 0;
        waitMs(100);
        // The & binds tighter than the ?:, so bit 0 of the answer alone chooses between armed and
        // 0.
        return dsoToIntegerOr<int>(answerNumber(a), 0) & 1 ? StackStatusArmed : 0;
    }
    // All three queries write into the same buffer, and the || runs them strictly in this order,
    // so what remains in it is the answer to :AER?. That query has to stay last, since the next
    // line evaluates the buffer.
    if (!query(":OPER:EVENT?", 32, a) || !query(":OPER:COND?", 32, a) || !query(":AER?", 32, a))
        return 0;
    const int aer = dsoToIntegerOr<int>(answerNumber(a), 0);
    // The rate is refreshed on each successful poll, so m_rate follows a change made at the
    // instrument while the driver waits for a trigger.
    readSampleRate();
    // The instrument's own pace between polls; a Stop ends it at once.
    waitMs(2000);
    return aer == 1 ? StackStatusArmed : 0;
}

// A failed query answers 0 but leaves the last known m_rate in place. Only the rate is updated
// here; m_interval, which readWaveforms derives from it, is not.
qint64 AgiDso::readSampleRate()
{
    double v = 0;
    if (!queryNumber(infiniium() ? ":Acquire:SRATe:ANALog?" : ":ACQuire:SRATe?", v))
        return 0;
    m_rate = dsoToIntegerOr<qint64>(v, 0);
    return m_rate;
}

bool AgiDso::setTriggerPosition(double &value)
{
    const int f = family();
    // Each command ends in a blank because the number is appended directly to it.
    const char *c = isOneOf(f, {10, 11, 12}) ? ":TIMebase:WINDow:DELay " : f == 9 ? ":TIMebase:OFFSet " : ":TIMebase:DELay ";
    if (!write(c + fourDigits(value)))
        return false;
    // The position is remembered only once the command has been written. The instrument gets four
    // digits, m_trigger keeps the full value.
    m_trigger = value;
    return true;
}

// Collects the whole dialogue for the family first and then sends it in order, giving up at the
// first command that cannot be written. The request is not used; the trigger is a rising edge on
// the external input for every family.
bool AgiDso::armForStack(StackTriggerRequest *)
{
    const int f = family();
    // Without a selected model there is no family to choose commands by.
    if (f < 0)
        return false;
    // These families name the trigger input AUX and take a level of 0.6; the others name it EXT
    // and take 1.4. The same flag picks the matching sweep and time base commands below.
    const bool aux = isOneOf(f, {10, 11, 12, 15});
    QList<QByteArray> steps;
    steps << ":TRIGger:MODE EDGE" << (aux ? ":TRIGger:EDGE:SOURce AUX" : ":TRIGger:EDGE:SOURce EXT") << "TRIGger:EDGE:SLOPe POSITIVE";
    // Families 3 and 4 are sent no coupling command for the trigger.
    if (!isOneOf(f, {3, 4}))
        steps << ":TRIGger:EDGE:COUPling DC";
    if (!aux)
        steps << ":TRIGger:EDGE:LEVel 1.4, EXT" << (f == 9 ? ":TRIGger:EDGE:SWEep NORMAL" : ":TRIGger:SWEep NORMAL");
    else
        steps << ":TRIGger:LEVel AUX,0.6" << ":TRIGger:SWEep SINGle";
    // Asks for a deep record in the way the family takes it: families 0, 7, 8, 9 and 14 by the
    // points mode, 1 to 6 and 13 by a number. Families 10, 11, 12 and 15 get neither command and
    // keep the depth set at the instrument.
    if (isOneOf(f, {0, 7, 8, 9, 14}))
        steps << ":WAVeform:POINts:MODE MAXimum";
    else if ((f >= 1 && f <= 6) || f == 13)
        steps << ":ACQuire:POINts 8000000";
    // :SINGle has to be the last step, as it starts the acquisition; anything sent after it would
    // change settings of a capture already under way.
    steps << (aux ? ":TIMebase:VIEW MAIN" : ":TIMebase:MODE MAIN") << ":SINGle";
    for (const QByteArray &s : steps) {
        if (!write(s))
            return false;
    }
    return true;
}

// The answer is true even if the command could not be written, so it does not tell whether the
// instrument stopped.
bool AgiDso::stop()
{
    write(":Stop");
    return true;
}

// Works in phases: rate and delay, the current time range, the record length, a time range that
// spans this record, then one block per displayed channel, and last the old range again. Before
// the channel loop a failure returns false at once. Inside the loop it only leaves the loop, so
// that the commands that restore the range still go out.
bool AgiDso::readWaveforms()
{
    m_reading = true;
    const int f = family();
    const DsoModelRecord *m = model();
    if (!m)
        return false;
    const bool aux = isOneOf(f, {10, 11, 12, 15});
    QByteArray interpolate, a;
    if (f == 15) {
        if (!query(":ACQuire:INTerpolate?", 64, a))
            return false;
        // The setting is kept as text without its line end, because it is appended to a command at
        // the end to put the old state back after the reading.
        interpolate = a.left(9).trimmed();
        if (!write(":ACQuire:INTerpolate 0"))
            return false;
    }
    double rate = 0;
    if (aux) {
        if (!write(":ACQuire:MODE RTIME") || !queryNumber(":ACQuire:SRATe:ANALog?", rate))
            return false;
    } else if (!queryNumber(":ACQuire:SRATe?", rate)) {
        return false;
    }
    // A rate below 1 or one that does not fit the integer is refused here, which also keeps the
    // division that follows away from zero. A rate of 2000000000 gives an interval of 5e-10 s.
    if (rate < 1 || !dsoToInteger(rate, m_rate))
        return false;
    m_interval = 1.0 / double(m_rate);
    double delay = 0;
    if (!queryNumber(aux ? ":TIMebase:WINDow:DELay?" : f == 9 ? ":TIMebase:OFFSet?" : ":TIMebase:DELay?", delay))
        return false;
    // The sign is turned: a delay of 0.001 s read from the instrument is held as a trigger
    // position of -0.001.
    m_trigger = -delay;
    QByteArray range;
    if (!query(f == 9 ? ":TIMebase:SCALe?" : ":TIMebase:RANGe?", 64, range))
        return false;
    // The range is kept as the instrument wrote it, so that it goes back without rounding. It is
    // cut at the first byte below 14, which takes off a carriage return (13), a line feed (10) or
    // a NUL that would otherwise end up inside the restoring command.
    for (int i = 0; i < range.size(); ++i) {
        if (quint8(range[i]) < 14) {
            range.truncate(i);
            break;
        }
    }
    const int channels = m->channels;
    qint64 count = 0;
    // For families 3 and 4 the length follows from the displayed channels instead of a points
    // query. Channels 1 and 3 together still give 8000000, channels 1 and 2 give 4000000. A
    // display query that fails counts as a channel switched off.
    if (isOneOf(f, {3, 4})) {
        bool on[kStackDsoChannels] = {};
        for (int c = 0; c < channels && c < kStackDsoChannels; ++c)
            on[c] = query(stackCommand(":CHANnel%d:DISPlay?", c + 1), 64, a) && a.trimmed().startsWith('1');
        // Channels 1 and 2 share a converter, as do 3 and 4: both on halves
        // the record.
        count = (on[0] && on[1]) || (on[2] && on[3]) ? 4000000 : 8000000;
    } else if (f == 0) {
        m_mask = 0;
        for (int c = 0; c < channels; ++c) {
            if (!query(stackCommand(":CHANnel%d:DISPlay?", c + 1), 64, a))
                break;
            if (a.trimmed().startsWith('1'))
                m_mask |= 1u << c;
        }
        double v = 0;
        if (!queryNumber(":WAVeform:POINts?", v))
            return false;
        // The table limits what the instrument reports: for a family 0 model with 8000000 points
        // an answer of 10000000 is taken as 8000000.
        count = qMin<qint64>(dsoToIntegerOr<qint64>(v, 0), m->maxPoints);
    } else {
        double v = 0;
        if (!queryNumber(aux ? ":ACQuire:POINts:ANALog?" : isOneOf(f, {7, 8, 9}) ? ":WAVeform:POINts?" : ":ACQuire:POINts?", v))
            return false;
        count = dsoToIntegerOr<qint64>(v, 0);
    }
    // An empty record ends the reading here. The upper limit also keeps the count well inside int,
    // to which it is narrowed for allocateSamples.
    if (count < 1 || count > 400000000)
        return false;
    // The time setting is made to span the record: 8000000 points at 5e-10 s give 0.004 s. Family
    // 9 gets the value through its scale command, the others through the range.
    if (!write((f == 9 ? ":TIMebase:SCALe " : ":TIMebase:RANGe ") + fourDigits(double(count) * m_interval)))
        return false;
    // The capacity counts samples per channel. A buffer that is already large enough is kept, so
    // repeated captures of the same length do not allocate again.
    if (m_capacity < count)
        allocateSamples(0, int(count));
    m_record = count;
    // The mask is built anew from the channels displayed now. A channel's bit is set before its
    // data is fetched, so it marks the channel as displayed, not its block as complete.
    m_mask = 0;
    for (int c = 0; c < channels; ++c) {
        if (!query(stackCommand(":CHANnel%d:DISPlay?", c + 1), 64, a))
            break;
        if (!a.trimmed().startsWith('1'))
            continue;
        m_mask |= 1u << c;
        // The source must be selected before the queries below, since the :WAVeform answers, the
        // increments as well as the data, refer to the selected source.
        write(stackCommand(":WAVeform:SOURce CHAN%d", c + 1));
        double xinc = 0, xorg = 0, xref = 0, yinc = 0, yorg = 0, vdiv = 0, yref = 0;
        // The || stops at the first command or query that fails, and the break then skips the
        // remaining channels, so no scale is computed from a partly read set of values.
        if (!write(":WAVeform:FORMat BYTE") || !queryNumber(":WAVeform:XINCrement?", xinc) || !queryNumber(":WAVeform:XORigin?", xorg)
            || !queryNumber(":WAVeform:XREFerence?", xref) || !queryNumber(":WAVeform:YINCrement?", yinc)
            || !queryNumber(":WAVeform:YORigin?", yorg) || !queryNumber(stackCommand(":CHANnel%d:SCALe?", c + 1), vdiv)
            || !queryNumber(":WAVeform:YREFerence?", yref))
            break;
        // The increment is turned from volts into microvolts per level: 0.004 V becomes 4000.
        m_scale[c] = yinc * 1000000.0;
        // The level of 0 V: the origin in levels, from the instrument's own
        // increment (the factor of levels per division differs by family).
        m_offset[c] = yinc != 0 ? -yorg / yinc : 0.0;
        if (!aux && !write(f == 9 ? ":WAVeform:POINts:MODE Maximum" : ":WAVeform:POINts Maximum"))
            break;
        // Only the request is written here. The answer has to be fetched in two parts, the block
        // header for the byte count and then exactly that many bytes, before another query may be
        // sent.
        if (!write(":WAVeform:DATA?"))
            break;
        const qint64 len = readBlockHeader();
        if (len < 0)
            break;
        if (len > m_record) {
            if (f != 9) {
                // More points than expected over the same time mean a higher rate. With 4000000
                // points at 5e-10 s the span is 0.002 s; a block of 8000000 then gives 4000000000
                // per second and an interval of 2.5e-10 s. This must use the old m_record, so it
                // stands before the new length is stored.
                const qint64 r = dsoToIntegerOr<qint64>(double(len) / (double(m_record) * m_interval), 0);
                if (r > 0) {
                    m_rate = r;
                    m_interval = 1.0 / double(r);
                }
            }
            m_record = len;
            if (m_capacity < len) {
                m_buffer.assign(size_t(len) * size_t(channels), 0);
                m_capacity = len;
            }
        }
        char *p = m_buffer.data() + size_t(c) * size_t(m_record);
        // At most one slot is filled, in chunks of up to 1048576 bytes. The count can be smaller
        // than the header announced, and the fill and the cut below go by this count, not by len.
        const qint64 got = readInto(p, qMin(len, m_record), 1 << 20);
        // The slot holds the alternating fill 0xFF, 0x00, ... wherever the
        // block put no byte: written after the read, over the part it left,
        // so the samples are not written twice.
        for (qint64 i = qMax<qint64>(got, 0); i < m_record; ++i)
            p[i] = (i % 2) ? char(0x00) : char(0xFF);
        if (m_status < 0)
            break;
        // Kept in a local because later VISA calls overwrite m_status. This status means the read
        // ended at the requested count and not at the end of the message, so the line end after
        // the block is still waiting.
        const bool lineEndWaits = m_status == kViSuccessMaxCnt;
        // Cut the fill that no sample replaced.
        qint64 n = m_record;
        // Walks back from the end as long as the bytes keep alternating. With a record of 8 and 5
        // bytes read, positions 7, 6 and 5 hold 0x00, 0xFF, 0x00 and are dropped. Should sample 4
        // happen to be 0xFF the walk drops it too, and the qMax with the read count brings n back
        // to 5.
        if (n > 0 && (quint8(p[n - 1]) == 0xFF || quint8(p[n - 1]) == 0x00)) {
            quint8 expect = quint8(p[n - 1]);
            while (n > 0 && quint8(p[n - 1]) == expect) {
                --n;
                expect ^= 0xFF;
            }
            // Samples can end in the fill's values: only the part the block
            // did not cover is cut.
            n = qMax(n, got);
            m_record = n;
        }
        if (aux || f == 15) {
            // These families send signed bytes, while the stored form has its zero at 128, as
            // sampleLevel expects. The subtraction wraps in a byte: 0 becomes 128, and -1, which
            // is 255 unsigned, becomes 127.
            for (qint64 i = 0; i < len && i < m_record; ++i)
                p[i] = char(quint8(p[i]) - 128);
        } else if (f == 9) {
            // Family 9 counts downwards, so the byte is mirrored as well as shifted: 100 becomes
            // 128, the zero level, and 90 becomes 138, ten levels above it.
            for (qint64 i = 0; i < len && i < m_record; ++i)
                p[i] = char(228 - quint8(p[i]));
        }
        // The rest of the message is fetched and thrown away; left in place, it would be read as
        // the start of the answer to the next query.
        if (lineEndWaits) {
            QByteArray tail;
            read(8, tail);
        }
    }
    // Puts back the range the user had, in the instrument's own text from before the reading.
    if (!write((f == 9 ? ":TIMebase:SCALe " : ":TIMebase:RANGe ") + range))
        return false;
    if (f == 9 && !write(":KEY:LOCK DISable"))
        return false;
    if (f == 15)
        write(":ACQuire:INTerpolate " + interpolate);
    return true;
}

// No user value is kept for this driver: asking for one clears the stored entry, if the channel is
// in range, and answers 0.
double AgiDso::channelUserValue(int channel)
{
    if (channel >= 0 && channel < kStackDsoChannels)
        m_userValue[channel] = 0.0;
    return 0.0;
}

// Both arguments are ignored. The attenuation itself is handled by the two methods that follow,
// which talk to the instrument.
int AgiDso::probeFactor(int, bool)
{
    return 1;
}

// The channel is 0-based here and 1-based in the commands. Only an answer that parses as a number
// is stored in m_probe; a bad channel, a failed query or other text gives 1.0 and leaves the
// stored value alone.
double AgiDso::probeAttenuation(int channel)
{
    if (!channelOk(channel))
        return 1.0;
    QByteArray a;
    const int f = family();
    if (infiniium()) {
        if (!query(stackCommand(":CHANnel%d:PROBe:ATTenuation?", channel + 1), 64, a))
            return 1.0;
        // The answer names the divider, as the commands of setProbeAttenuation do: dropping three
        // characters from "DIV10" leaves the number 10.
        a = a.trimmed().mid(3);
    } else {
        if (!query(stackCommand(":CHANnel%d:PROBe?", channel + 1), 64, a))
            return 1.0;
        if (f == 9) {
            // Family 9 writes the factor with a trailing X, as in "10X", which the number
            // conversion would refuse.
            const int x = a.indexOf('X');
            if (x >= 0)
                a.truncate(x);
        }
    }
    bool ok = false;
    const double v = a.trimmed().toDouble(&ok);
    if (!ok)
        return 1.0;
    m_probe[channel] = v;
    return v;
}

bool AgiDso::setProbeAttenuation(int channel, double value)
{
    if (!channelOk(channel))
        return true;
    const int f = family();
    if (infiniium()) {
        write(stackCommand(value == 10.0 ? ":CHANnel%d:PROBe:ATTenuation DIV10" : ":CHANnel%d:PROBe:ATTenuation DIV1", channel + 1));
    } else {
        char buf[64];
        std::snprintf(buf, sizeof buf, f == 9 ? ":CHANnel%d:PROBe %fX" : ":CHANnel%d:PROBe %f", channel + 1, value);
        write(buf);
    }
    return true;
}

// False means only that there is no label to ask for: family 9 or a channel the model lacks. A
// failed query still answers true and leaves out untouched, so the caller should preset it.
bool AgiDso::channelLabel(int channel, char *out)
{
    if (family() == 9 || !channelOk(channel))
        return false;
    QByteArray a;
    if (query(stackCommand(":CHANnel%d:LABel?", channel + 1), 64, a) && out) {
        // Up to 64 bytes are copied and a NUL follows them, so out must have room for 65. The text
        // is passed on as received, including any line end.
        const int n = qMin(a.size(), 64);
        std::memcpy(out, a.constData(), size_t(n));
        out[n] = '\0';
    }
    return true;
}

// The scale and offset are those the last readWaveforms stored, and the channel indexes both
// without a check, so it must be valid. Truncating each part can differ from truncating the sum:
// 4.5 and -2.7 give 4 - 2 = 2, while their sum of 1.8 would give 1.
int AgiDso::extentValue(int channel, int level)
{
    // Each part truncated, as the instrument's levels are; the sum held to int.
    return dsoSaturated<int>(double(dsoSaturated<int>(level * m_scale[channel])) + double(dsoSaturated<int>(m_offset[channel])));
}

void AgiDso::computeExtents()
{
    // The shared calculation runs first; the probe queries after it add instrument traffic to each
    // call, one query per channel with samples.
    VisaStackDso::computeExtents();
    // Each drawn channel's probe is asked again with its extents.
    const int n = pointCount(true);
    for (int c = 0; c < qMin(channelCount(), kStackDsoChannels); ++c) {
        // The returned factor is dropped on purpose: the call is made for the value it stores in
        // m_probe. Channels without samples are passed over, and with no points nothing is asked.
        if (channelSamples(c) && n > 0)
            probeAttenuation(c);
    }
}

} // namespace DsoStackV2

namespace dso::legacy::agilent {

// Both brands get the same factory, so an instrument is driven alike under either one. The factory
// ignores its argument and makes a new driver on each call, of which it keeps no pointer. Brands
// not registered here do not reach this driver through this function.
void registerModule()
{
    const auto create = [](qint32) -> DsoStackV2::StackDso * { return new DsoStackV2::AgiDso; };
    DsoStackV2::registerDedicatedStackDso(DsoStackV2::BrandAgilent, create);
    DsoStackV2::registerDedicatedStackDso(DsoStackV2::BrandKeysight, create);
}

} // namespace dso::legacy::agilent
