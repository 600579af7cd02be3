// The settings-blob pieces of the modules on the I2C lines: which stored
// blobs may be read into a module's blob, the clock-stretching bytes of the
// firmware block, and the bytes-and-acknowledges packing of compact rows.

#include "pa/modules/common/AckedBytes.h"
#include "pa/modules/common/I2CFamilyParam.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace pa::modules::common;

// A stored blob of `len` bytes (its length field `lenField`) with the current
// header of length `header`, or the legacy header (header 0) with or without
// the layout mark.
std::vector<quint8> storedBlob(int len, int lenField, int header, bool layoutMark = false)
{
    std::vector<quint8> b(size_t(qMax(len, 4)), 0);
    PASetLE<qint32>(b.data(), PAParam::Length, lenField);
    if (header > 0 && len >= 68) {
        PASetLE<quint16>(b.data(), PAParam::Magic, PAParam::MagicValue);
        PASetLE<quint16>(b.data(), PAParam::HeaderLength, quint16(header));
    }
    if (layoutMark && len > PAParam::LayoutMark)
        b[PAParam::LayoutMark] = PAParam::LayoutMarkValue;
    return b;
}

TEST(StoredBlobFits, LengthsAndHeadersOfAModulesBlob)
{
    // A 160-byte blob: 120 header bytes and 40 of payload.
    constexpr int size = 160;
    struct Case {
        const char *what;
        int len, lenField, header;
        bool mark;
        bool fits;
    } cases[] = {
        {"the whole blob, current header", 160, 160, 120, false, true},
        {"one byte over the blob", 161, 161, 120, false, false},
        {"length field beyond the bytes read", 100, 160, 120, false, false},
        {"length field 0", 160, 0, 120, false, false},
        {"short current header leaves too much payload", 160, 160, 100, false, false},
        {"current header at its least, payload fits", 108, 108, 68, false, true},
        {"current header below 68", 160, 160, 67, false, false},
        {"current header over 120", 160, 160, 121, false, false},
        {"current header longer than the blob", 100, 100, 110, false, false},
        {"legacy header, payload fits", 104, 104, 0, false, true},
        {"legacy header, payload too long", 105, 105, 0, false, false},
        {"legacy header with the layout mark takes a longer payload", 140, 140, 0, true, true},
        {"shorter than a legacy header", 63, 63, 0, false, false},
        {"legacy header alone", 64, 64, 0, false, true},
    };
    for (const Case &c : cases) {
        const std::vector<quint8> b = storedBlob(c.len, c.lenField, c.header, c.mark);
        EXPECT_EQ(StoredBlobFits(b.data(), c.len, size), c.fits) << c.what;
    }
    quint8 three[3] = {3, 0, 0};
    EXPECT_FALSE(StoredBlobFits(three, 3, size));
    EXPECT_FALSE(StoredBlobFits(nullptr, 160, size));
}

TEST(WriteStretchFwBytes, ChecksTimeoutAndOption)
{
    struct Case {
        bool stretch, timeout, violation;
        qint32 timeoutNs;
        qint64 period;
        qint32 option;
        quint8 flags;
        quint32 ticks;
    } cases[] = {
        {false, false, false, 0, 20, 5, 0x00, 0},
        {true, false, false, 0, 20, 5, 0xA0, 0},
        {false, true, false, 1000, 20, 5, 0x50, 50},
        {false, false, true, 0, 20, 1, 0x88, 0},
        {true, true, true, 67108860, 4, 3, 0xF8, 16777215},   // 16,777,215 ticks: all 24 bits
        {false, true, false, 100, 0, 2, 0x50, 100},           // no period: one nanosecond a tick
        {false, true, false, 0x7FFFFFFF, 1, 4, 0x50, 0xFFFFFF},   // cut to 24 bits
    };
    for (const Case &c : cases) {
        quint8 fw[120] = {};
        WriteStretchFwBytes(fw, c.stretch, c.timeout, c.violation, c.timeoutNs, c.period, c.option);
        EXPECT_EQ(fw[112], c.flags) << c.timeoutNs;
        EXPECT_EQ(quint32(fw[113]) | quint32(fw[114]) << 8 | quint32(fw[115]) << 16, c.ticks) << c.timeoutNs;
        EXPECT_EQ(fw[116], quint8(1u << c.option));
        EXPECT_EQ(fw[111], 0);
        EXPECT_EQ(fw[117], 0);
    }
}

TEST(AckedBytes, PackedRunsGiveBackTheirBytesAndAcknowledges)
{
    for (int n : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 255, 1024}) {
        const std::vector<quint8>::size_type count = size_t(n);
        std::vector<quint8> bytes(count), acks(count);
        for (int j = 0; j < n; ++j) {
            bytes[size_t(j)] = quint8(j * 37 + 5);
            acks[size_t(j)] = quint8((j * 7 % 3 == 0) ? 1 : 2);   // only the low bit counts
        }
        const int size = AckedBytesSize(n);
        std::vector<quint8> out(size_t(size) + 1, 0xEE);
        const quint8 *end = PackAckedBytes(out.data(), bytes.data(), acks.data(), n);
        EXPECT_EQ(end, out.data() + size) << n;
        EXPECT_EQ(out[size_t(size)], 0xEE) << n;   // nothing written past the run
        ASSERT_EQ(AckedByteCount(quint32(size)), n);
        for (int j = 0; j < n; ++j) {
            EXPECT_EQ(out[size_t(j)], bytes[size_t(j)]);
            EXPECT_EQ((out[size_t(n + (j >> 3))] >> (j & 7)) & 1, acks[size_t(j)] & 1) << n << " " << j;
        }
    }
    // A run with room to spare (bytes after the packing) still counts its bytes.
    EXPECT_EQ(AckedByteCount(quint32(AckedBytesSize(8) + 1)), 8);
}

} // namespace
