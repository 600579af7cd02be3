#pragma once
// Numbers an oscilloscope sent, turned into integers. A reply can hold
// anything (4.8e8 s/div, 1e10 points, "nan", "inf"), and converting a double
// to an integer type it does not fit is undefined behaviour: every such
// number of the stack (the generic devices and the dedicated drivers) goes
// through these, which look at the value before they convert it. All of
// them truncate toward zero, as a plain conversion does.

#include <QtGlobal>

#include <cmath>
#include <limits>
#include <type_traits>

namespace DsoStackV2 {

// Whether v truncated toward zero is a value of Int.
template <typename Int>
inline bool dsoFits(double v)
{
    static_assert(std::is_integral<Int>::value, "an integer type");
    // 2^digits, the first value above the type's range: exact in a double
    // for every integer type up to 64 bits.
    constexpr double above = 2.0 * double(std::numeric_limits<Int>::max() / 2 + 1);
    if (!(v == v))
        return false;
    return std::is_signed<Int>::value ? (v >= -above && v < above) : (v > -1.0 && v < above);
}

// v truncated into out; false (out unchanged) when it does not fit.
template <typename Int>
bool dsoToInteger(double v, Int &out)
{
    if (!dsoFits<Int>(v))
        return false;
    out = Int(v);
    return true;
}

// v truncated, or the fallback when it does not fit.
template <typename Int>
Int dsoToIntegerOr(double v, Int fallback)
{
    return dsoFits<Int>(v) ? Int(v) : fallback;
}

// v truncated, held to the type's range (NaN gives 0).
template <typename Int>
Int dsoSaturated(double v)
{
    if (!(v == v))
        return 0;
    if (dsoFits<Int>(v))
        return Int(v);
    return v < 0 ? std::numeric_limits<Int>::min() : std::numeric_limits<Int>::max();
}

// v rounded to the nearest integer (halves away from zero), or the fallback
// when that does not fit.
template <typename Int>
Int dsoRoundedOr(double v, Int fallback)
{
    return dsoToIntegerOr<Int>(std::round(v), fallback);
}

// A sample interval in whole picoseconds, rounded: 1e-8 s is 10000 ps,
// where its double times 10^12 (9999.999...) truncates to 9999, so a record
// would drift a picosecond a sample against the analyzer's time axis. 0
// when it does not fit.
inline qint64 dsoPicoseconds(double seconds)
{
    return dsoRoundedOr<qint64>(seconds * 1e12, 0);
}

} // namespace DsoStackV2
