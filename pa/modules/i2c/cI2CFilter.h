#pragma once
// The I2C row filter: holds the module's 124-byte filter blob. Its row
// conditions and the filter widget that edits them come with the I2C filter
// panel; until then the filter keeps every row.

#include "pa/modules/i2c/I2CModule.h"

class cI2CFilter : public cProtocolFilter {
public:
    explicit cI2CFilter(PAModuleCtx *ctx) : cProtocolFilter(ctx, m_data) { ClearFilter(I2CFilterBlobSize); }

private:
    quint8 m_data[I2CFilterBlobSize];
};
