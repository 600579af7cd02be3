#pragma once
// The I2C row filter: its 124-byte filter blob and the row predicate. Every
// condition that is switched on hides the rows that match it; the "Not" flags
// of the address and data conditions invert them. (The widget that edits the
// blob comes with the I2C filter panel.)

#include "pa/framework/PAFieldFilter.h"
#include "pa/modules/i2c/I2CModule.h"

namespace pa::modules::i2c {

namespace I2CFilterField {
enum : int {
    Enabled = 4,        // u8
    Flag = 5,           // u8, no effect
    Address = 40,       // i32 7-bit (or 8-bit) address
    AddressNot = 44,    // i32
    AddressOn = 48,     // u8
    Address10 = 52,     // i32
    Address10Not = 56,  // i32
    Address10On = 60,   // u8
    HideWrite = 64,     // i32, 3 hides write rows
    HideRead = 68,      // i32, 2 hides read rows
    HideAcked = 72,     // i32
    HideNacked = 76,    // i32
    Pattern = 80,       // i32[8]
    DataNot = 112,      // i32
    DataOn = 116,       // u8
    PatternLength = 120 // i32 0..8
};
}

// A field filter over the rows' address (and whether it is a 10-bit one),
// acknowledge, direction and data bytes.
class cI2CFilter : public cFieldFilterBase {
public:
    enum Field { FieldAddress = 0, FieldTenBit = 1, FieldNack = 2, FieldRW = 3, FieldRow = 4 };
    explicit cI2CFilter(PAModuleCtx *ctx) : cFieldFilterBase(ctx, m_data, I2CFilterBlobSize) {}

    // A null blob clears the filter; otherwise the blob is taken when its
    // length matches and its values are normalised.
    bool LoadFilter(const void *stored, int available) override;
    bool ReadFields(const PARowStore &store, qint64 row, PARowFields &out, QByteArray &scratch) const override;
    void Compile(PAFieldFilter &out) const override;
    // A compact row with its own or its packet's address has its address,
    // ten-bit, acknowledge and direction fields in its field word.
    quint32 WordFields() const override;
    bool FieldsFromWord(const PAReportRecord &row) const override;

private:
    quint8 m_data[I2CFilterBlobSize];
};

} // namespace pa::modules::i2c
